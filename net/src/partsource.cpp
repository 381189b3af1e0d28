/*
 * Keeps a part's media type, application/octet-stream unless given, and its headers.
 */
#include "kivo/net/partsource.h"

namespace Kivo
{
namespace Net
{

PartSource::PartSource() : _mediaType("application/octet-stream") {}

PartSource::PartSource(const std::string& mediaType) : _mediaType(mediaType) {}

PartSource::~PartSource() = default;

// There is no name here; the static string lets the returned reference outlive the call.
const std::string& PartSource::filename()
{
    static const std::string none;
    return none;
}

const std::string& PartSource::mediaType() const
{
    return _mediaType;
}

MessageHeader& PartSource::headers()
{
    return _headers;
}

const MessageHeader& PartSource::headers() const
{
    return _headers;
}

} // namespace Net
} // namespace Kivo
