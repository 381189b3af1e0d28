#ifndef KIVO_NET_HTTPSTREAM_H
#define KIVO_NET_HTTPSTREAM_H

#include "kivo/net/httpbasicstream.h"

namespace Kivo
{
namespace Net
{

// A body that runs to the end of the connection: input reads until the
// peer closes; output ends by shutting down the sending direction.
class HTTPStreamBuf : public HTTPBasicStreamBuf
{
public:
    HTTPStreamBuf(HTTPSession& session, std::ios::openmode mode);
    ~HTTPStreamBuf() override;

    // Output: flushes, then shuts down the sending direction of the socket,
    // which tells the peer that the body has ended. Input: nothing.
    void close();

protected:
    // Large reads go straight into the caller's buffer.
    std::streamsize xsgetn(char* buffer, std::streamsize length) override;

private:
    int readFromDevice(char* buffer, std::streamsize length) override;
    int writeToDevice(const char* buffer, std::streamsize length) override;

    HTTPSession& _session;
    std::ios::openmode _mode;
};

using HTTPIOS = HTTPBasicIOS<HTTPStreamBuf>;
using HTTPInputStream = HTTPBasicInputStream<HTTPIOS>;
// Destroying it ends the body and the connection's output.
using HTTPOutputStream = HTTPBasicOutputStream<HTTPIOS>;

} // namespace Net
} // namespace Kivo

#endif
