#ifndef KIVO_NET_PARTSOURCE_H
#define KIVO_NET_PARTSOURCE_H

#include "kivo/net/messageheader.h"

#include <istream>
#include <string>

namespace Kivo
{
namespace Net
{

// The content of a part to send in a multipart body, such as a file
// uploaded with an HTML form: its media type, extra header fields and a
// stream that delivers the content. Applications derive concrete sources.
class PartSource
{
public:
    virtual std::istream& stream() = 0;
    // The file name to announce; empty when there is none.
    virtual const std::string& filename();
    virtual ~PartSource();

    const std::string& mediaType() const;
    MessageHeader& headers();
    const MessageHeader& headers() const;

protected:
    // Media type "application/octet-stream".
    PartSource();
    explicit PartSource(const std::string& mediaType);

private:
    std::string _mediaType;
    MessageHeader _headers;
};

} // namespace Net
} // namespace Kivo

#endif
