/*
 * Translates message types to the one-byte codes of the binary format and back, searching one
 * table in both directions.
 */
#include "kivo/drovik/binarymessagetype.h"

namespace Kivo
{
namespace Drovik
{

namespace
{

// Each type and each code appears once, so that both searches undo each other.
const struct
{
    SerializerBase::MessageType type;
    UInt8 code;
} TYPE_CODES[] = {
    {SerializerBase::MESSAGE_REQUEST, 0x01}, {SerializerBase::MESSAGE_REPLY, 0x11},
    {SerializerBase::MESSAGE_EVENT, 0x02},   {SerializerBase::MESSAGE_EVENT_REPLY, 0x12},
    {SerializerBase::MESSAGE_FAULT, 0x18},
};

} // namespace

bool BinaryMessageType::toCode(SerializerBase::MessageType type, UInt8& code)
{
    for (const auto& entry : TYPE_CODES)
    {
        if (entry.type == type)
        {
            code = entry.code;
            return true;
        }
    }
    // The output argument stays unchanged when nothing matches, so callers must test the result
    // before using it.
    return false;
}

bool BinaryMessageType::fromCode(UInt8 code, SerializerBase::MessageType& type)
{
    for (const auto& entry : TYPE_CODES)
    {
        if (entry.code == code)
        {
            type = entry.type;
            return true;
        }
    }
    return false;
}

} // namespace Drovik
} // namespace Kivo
