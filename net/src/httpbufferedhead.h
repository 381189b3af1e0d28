#ifndef KIVO_NET_HTTPBUFFEREDHEAD_H
#define KIVO_NET_HTTPBUFFEREDHEAD_H

#include "httpheadreader.h"

#include "kivo/exception.h"
#include "kivo/net/messageheader.h"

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
    MessageHeader fields;
    fields.setFieldLimit(message.getFieldLimit());
    const auto keepFields = [&]()
    {
        begin = in.consumedTo();
        if (message.empty())
            message.swap(fields);
        else
        {
            for (const auto& field : fields)
                message.add(field.first, field.second);
        }
    };
    try
    {
        readFrom(in, fields);
    }
    catch (const Exception&)
    {
        if (in.ranOut())
            return false;
        keepFields();
        throw;
    }
    if (in.ranOut())
        return false;
    keepFields();
    return true;
}

} // namespace HeadReader
} // namespace Net
} // namespace Kivo

#endif
