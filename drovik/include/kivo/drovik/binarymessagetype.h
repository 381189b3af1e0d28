#ifndef KIVO_DROVIK_BINARYMESSAGETYPE_H
#define KIVO_DROVIK_BINARYMESSAGETYPE_H

#include "kivo/drovik/serializerbase.h"
#include "kivo/types.h"

#include <cstddef>

namespace Kivo
{
namespace Drovik
{

// The one-byte codes of the message types in the binary format. Requests
// and events have the low nibble set; their answers add 0x10.
class BinaryMessageType
{
public:
    // False for a type the format does not carry.
    static bool toCode(SerializerBase::MessageType type, Kivo::UInt8& code);
    // False for a byte that is not a message type code.
    static bool fromCode(Kivo::UInt8 code, SerializerBase::MessageType& type);

    // The tags around each message, TAG_SIZE bytes each, as constants of
    // that size for the writes and comparisons of the tags.
    static constexpr std::size_t TAG_SIZE = 4;
    static constexpr char START_TAG[TAG_SIZE + 1] = "!msg";
    static constexpr char END_TAG[TAG_SIZE + 1] = "!eom";
};

} // namespace Drovik
} // namespace Kivo

#endif
