#ifndef KIVO_NET_HTTPBUFFEREDHEAD_H
#define KIVO_NET_HTTPBUFFEREDHEAD_H

#include "httpheadreader.h"

#include "kivo/exception.h"
#include "kivo/net/messageheader.h"

#include <optional>

namespace Kivo
{
namespace Net
{
namespace HeadReader
{

// Reads a message head from bytes in memory (what an HTTP session has
// buffered) as the session's header stream would take them: readFrom(in,
// fields) reads the start line and the fields from the source in. On
// success, or on a malformed head, begin moves past what was read and the
// fields join the message's own; false, with nothing read or changed, when
// the head goes on beyond end.
template <class ReadFrom>
bool readBufferedHead(MessageHeader& message, const char*& begin, const char* end, ReadFrom readFrom)
{
    BufferSource in(begin, end);
    // A message without fields, the common case, takes them straight in,
    // and gives them back when the head went on beyond end; others take
    // them from a collection of their own.
    const bool intoMessage = message.empty();
    std::optional<MessageHeader> fields;
    if (!intoMessage)
    {
        fields.emplace();
        fields->setFieldLimit(message.getFieldLimit());
    }
    MessageHeader& target = intoMessage ? message : *fields;
    const auto ranOut = [&]()
    {
        if (!in.ranOut())
            return false;
        if (intoMessage)
            message.clear();
        return true;
    };
    const auto keepFields = [&]()
    {
        begin = in.consumedTo();
        if (!intoMessage)
        {
            for (const auto& field : *fields)
                message.add(field.first, field.second);
        }
    };
    try
    {
        readFrom(in, target);
    }
    catch (const Exception&)
    {
        if (ranOut())
            return false;
        keepFields();
        throw;
    }
    if (ranOut())
        return false;
    keepFields();
    return true;
}

} // namespace HeadReader
} // namespace Net
} // namespace Kivo

#endif
