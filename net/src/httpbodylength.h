#ifndef KIVO_NET_HTTPBODYLENGTH_H
#define KIVO_NET_HTTPBODYLENGTH_H

#include "kivo/net/httpmessage.h"
#include "kivo/net/netexception.h"
#include "kivo/numberparser.h"

namespace Kivo
{
namespace Net
{

// The Content-Length of a message head read from a peer. A value that is
// not a non-negative number in range throws MessageException: taken for a
// shorter body, it would let the rest of the body pass for the next message.
inline Int64 bodyLength(const HTTPMessage& message)
{
    const std::string& text = message.get(HTTPMessage::CONTENT_LENGTH);
    Int64 length = 0;
    if (!NumberParser::tryParse64(text, length) || length < 0)
        throw MessageException("Invalid Content-Length", text);
    return length;
}

} // namespace Net
} // namespace Kivo

#endif
