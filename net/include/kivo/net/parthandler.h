#ifndef KIVO_NET_PARTHANDLER_H
#define KIVO_NET_PARTHANDLER_H

#include <istream>

namespace Kivo
{
namespace Net
{

class MessageHeader;

// Receives the parts of a multipart body that a reader does not keep
// itself, such as the file uploads of an HTML form. The header and the
// file name in it come from the peer.
class PartHandler
{
public:
    virtual void handlePart(const MessageHeader& header, std::istream& stream) = 0;
    virtual ~PartHandler();

protected:
    PartHandler();
};

} // namespace Net
} // namespace Kivo

#endif
