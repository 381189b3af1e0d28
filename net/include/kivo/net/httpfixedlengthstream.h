#ifndef KIVO_NET_HTTPFIXEDLENGTHSTREAM_H
#define KIVO_NET_HTTPFIXEDLENGTHSTREAM_H

#include "kivo/net/httpbasicstream.h"
#include "kivo/types.h"

namespace Kivo
{
namespace Net
{

// A body of a given length (Content-Length): input ends after exactly that
// many bytes, leaving what follows in the session; a peer that closes before
// throws MessageException (the stream goes bad), since a body cut short is
// not the one that was sent. Output sends no more than that many, and a flush that holds more
// sends the rest of the length only and fails.
class HTTPFixedLengthStreamBuf : public HTTPBasicStreamBuf
{
public:
    HTTPFixedLengthStreamBuf(HTTPSession& session, std::ios::openmode mode, Int64 length);
    ~HTTPFixedLengthStreamBuf() override;

    // Flushes pending output.
    void close();

    // Starts another body of length bytes, as a new buffer would: nothing
    // of the last body is kept but the storage.
    void reopen(Int64 length);

protected:
    // A write of at least a buffer's size leaves in one piece after what is
    // buffered, instead of a buffer at a time: a large answer is written
    // with far fewer system calls.
    std::streamsize xsputn(const char* data, std::streamsize length) override;

    // Large reads go straight into the caller's buffer.
    std::streamsize xsgetn(char* buffer, std::streamsize length) override;

private:
    int readFromDevice(char* buffer, std::streamsize length) override;
    int writeToDevice(const char* buffer, std::streamsize length) override;
    // How much of a transfer of length bytes still fits the body.
    std::streamsize remaining(std::streamsize length) const;
    int count(int n);

    HTTPSession& _session;
    Int64 _length;
    Int64 _count;
};

using HTTPFixedLengthIOS = HTTPBasicIOS<HTTPFixedLengthStreamBuf>;
// Constructed from the session and the length.
using HTTPFixedLengthInputStream = HTTPBasicInputStream<HTTPFixedLengthIOS>;
using HTTPFixedLengthOutputStream = HTTPBasicOutputStream<HTTPFixedLengthIOS>;

} // namespace Net
} // namespace Kivo

#endif
