#ifndef KIVO_NET_HTTPBODYLENGTH_H
#define KIVO_NET_HTTPBODYLENGTH_H

#include "kivo/ascii.h"
#include "kivo/net/httpmessage.h"
#include "kivo/net/netexception.h"
#include "kivo/numberparser.h"

#include <algorithm>
#include <string>

namespace Kivo
{
namespace Net
{

// The length a Content-Length value gives: decimal digits only (no sign,
// no blanks) that fit 64 bits; false for anything else, which another
// reader might take for a different length.
inline bool parseBodyLength(const std::string& text, Int64& length)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return Ascii::isDigit(c); }) &&
           NumberParser::tryParse64(text, length);
}

// The Content-Length of a message head read from a peer. A value that
// parseBodyLength refuses throws MessageException: taken for a shorter body,
// it would let the rest of the body pass for the next message.
inline Int64 bodyLength(const HTTPMessage& message)
{
    const std::string& text = message.get(HTTPMessage::CONTENT_LENGTH);
    Int64 length = 0;
    if (!parseBodyLength(text, length))
        throw MessageException("Invalid Content-Length", text);
    return length;
}

} // namespace Net
} // namespace Kivo

#endif
