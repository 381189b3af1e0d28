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
// (extensions ignored) and delivers the chunk data; after the last chunk it
// consumes the trailer fields up to the empty line, bounded like a message
// head. A size line without hexadecimal digits, or a malformed trailer,
// throws MessageException (the stream goes bad), now and at every later
// read: the body cannot be framed, and the connection must not be used for
// another message. A peer that closes ends the body. Output sends each flush
// of the buffer as one chunk, and close() sends the last, empty chunk.
class HTTPChunkedStreamBuf : public HTTPBasicStreamBuf
{
public:
    // Hexadecimal digits accepted in a chunk size, leading zeros included;
    // a longer size is malformed.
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
    enum class State
    {
        DATA,
        END,
        MALFORMED
    };

    // Reads a chunk-size line; false when the peer closed before it.
    // MessageException when it holds no valid size.
    bool readChunkSize();
    // Consumes the trailer fields and the empty line after the last chunk.
    void readTrailer();
    // Consumes bytes up to and including the next LF, or to the end.
    void skipLine();

    HTTPSession& _session;
    std::ios::openmode _mode;
    Int64 _chunk;
    State _state;
    std::string _chunkBuffer;
};

using HTTPChunkedIOS = HTTPBasicIOS<HTTPChunkedStreamBuf>;
using HTTPChunkedInputStream = HTTPBasicInputStream<HTTPChunkedIOS>;
// Destroying it sends the last chunk.
using HTTPChunkedOutputStream = HTTPBasicOutputStream<HTTPChunkedIOS>;

} // namespace Net
} // namespace Kivo

#endif
