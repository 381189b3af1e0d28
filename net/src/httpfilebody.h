#ifndef KIVO_NET_HTTPFILEBODY_H
#define KIVO_NET_HTTPFILEBODY_H

#include "kivo/net/tcpserverconnection.h"
#include "kivo/types.h"

#include <iosfwd>
#include <memory>
#include <string>

namespace Kivo
{
namespace Net
{

// A part of a file sent as an HTTP body: to a plain socket straight from
// the file (sendfile), without a copy through the process, either by the
// TCP server's poller as the socket drains or on the calling thread; to
// any other socket through the stream of the answer.
class HTTPFileBody : public TCPServerConnection::PendingOutput
{
public:
    // Opens the file for reading; OpenFileException with the path when it
    // cannot be opened.
    explicit HTTPFileBody(const std::string& path);
    // Sends from a file the caller has opened: the descriptor is duplicated
    // (the caller keeps and closes its own). OpenFileException with the
    // name when it is no regular file.
    HTTPFileBody(int fd, const std::string& name);
    ~HTTPFileBody() override;

    // The size of the file as opened.
    UInt64 fileSize() const { return _fileSize; }
    // The byte range to send; it must lie within the file.
    void setPart(UInt64 offset, UInt64 length);
    // Holds one of the server's output slots while the body lives.
    void holdSlot(std::shared_ptr<void> pSlot) { _pSlot = std::move(pSlot); }
    UInt64 remaining() const { return _remaining; }

    // Sends until the socket takes no more (or, on a blocking socket, its
    // send timeout passes without progress). A file that ended early fails,
    // as does a client that has gone, without SIGPIPE.
    Progress sendSome(int socketFd) override;
    // Writes the rest of the byte range to the stream and flushes it;
    // ReadFileException when the file ended early, WriteFileException when
    // the stream failed.
    void copyTo(std::ostream& ostr);

private:
    // Takes over fd (closing it on failure): a regular file's size.
    void adopt(int fd, const std::string& name);

    HTTPFileBody(const HTTPFileBody&) = delete;
    HTTPFileBody& operator=(const HTTPFileBody&) = delete;

    int _fd;
    UInt64 _fileSize;
    UInt64 _offset;
    UInt64 _remaining;
    std::shared_ptr<void> _pSlot;
};

} // namespace Net
} // namespace Kivo

#endif
