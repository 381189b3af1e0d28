#ifndef KIVO_NET_HTTPHEADERSTREAM_H
#define KIVO_NET_HTTPHEADERSTREAM_H

#include "kivo/net/httpbasicstream.h"

namespace Kivo
{
namespace Net
{

// Reads the start line and header fields of a message from a session and
// ends after the empty line (CR LF, or a lone LF) that closes them, so that
// the body stays in the session; a line of any length may come in pieces,
// and only a whole empty line ends the head. Writes a head through the
// session.
class HTTPHeaderStreamBuf : public HTTPBasicStreamBuf
{
public:
    HTTPHeaderStreamBuf(HTTPSession& session, std::ios::openmode mode);
    ~HTTPHeaderStreamBuf() override;

    // Flushes pending output.
    void close();

private:
    int readFromDevice(char* buffer, std::streamsize length) override;
    int writeToDevice(const char* buffer, std::streamsize length) override;

    HTTPSession& _session;
    bool _end;
    // The bytes of the current line delivered so far, and whether the
    // first of them is a CR.
    std::streamsize _lineLength;
    bool _lineStartsWithCR;
};

using HTTPHeaderIOS = HTTPBasicIOS<HTTPHeaderStreamBuf>;
// The head of a message read from a session.
using HTTPHeaderInputStream = HTTPBasicInputStream<HTTPHeaderIOS>;
// The head of a message written to a session.
using HTTPHeaderOutputStream = HTTPBasicOutputStream<HTTPHeaderIOS>;

} // namespace Net
} // namespace Kivo

#endif
