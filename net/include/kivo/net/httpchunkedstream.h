#ifndef KIVO_NET_HTTPCHUNKEDSTREAM_H
#define KIVO_NET_HTTPCHUNKEDSTREAM_H

#include "kivo/net/httpbasicstream.h"
#include "kivo/types.h"

#include <string>

namespace Kivo
{
namespace Net
{

// The chunked transfer coding of HTTP/1.1. Input reads chunk-size lines
// (extensions ignored) and delivers the chunk data; a size line without
// hexadecimal digits ends the body. Output sends each flush of the buffer
// as one chunk, and close() sends the last, empty chunk.
class HTTPChunkedStreamBuf : public HTTPBasicStreamBuf
{
public:
    // Hexadecimal digits accepted in a chunk size, leading zeros included;
    // a longer size line ends the body like any other malformed one.
    enum
    {
        MAX_CHUNK_SIZE_DIGITS = 64
    };

    HTTPChunkedStreamBuf(HTTPSession& session, std::ios::openmode mode);
    ~HTTPChunkedStreamBuf() override;

    // Output: flushes, then writes the last chunk "0" CR LF CR LF. Input:
    // nothing.
    void close();

private:
    int readFromDevice(char* buffer, std::streamsize length) override;
    int writeToDevice(const char* buffer, std::streamsize length) override;
    // Reads a chunk-size line; false when it holds no valid size.
    bool readChunkSize();
    // Consumes bytes up to and including the next LF, or to the end.
    void skipLine();

    HTTPSession& _session;
    std::ios::openmode _mode;
    Int64 _chunk;
    bool _end;
    std::string _chunkBuffer;
};

using HTTPChunkedIOS = HTTPBasicIOS<HTTPChunkedStreamBuf>;
using HTTPChunkedInputStream = HTTPBasicInputStream<HTTPChunkedIOS>;
// Destroying it sends the last chunk.
using HTTPChunkedOutputStream = HTTPBasicOutputStream<HTTPChunkedIOS>;

} // namespace Net
} // namespace Kivo

#endif
