#ifndef KIVO_NET_HTTPCHUNKEDSTREAM_H
#define KIVO_NET_HTTPCHUNKEDSTREAM_H

#include "kivo/net/httpbasicstream.h"
#include "kivo/net/httpchunkedbodyscan.h"
#include "kivo/types.h"

#include <string>

namespace Kivo
{
namespace Net
{

// The chunked transfer coding of HTTP/1.1. Input reads chunk-size lines as
// RFC 9112 section 7.1 has them (1*HEXDIG, extensions after ";", CR LF;
// extensions are ignored), delivers the chunk data, and after the last chunk
// consumes the trailer fields up to the empty line, bounded like a message
// head. A malformed size line or trailer, and a connection that ends before
// the trailer's empty line, throw MessageException (the stream goes bad),
// now and at every later read: the body cannot be framed, and the connection
// must not be used for another message. Output sends each flush
// of the buffer as one chunk, and close() sends the last, empty chunk. A head
// given at construction waits for the first chunk, a flush or the last chunk
// and leaves in the same write, and close() sends the data still buffered
// together with the last chunk: a short message is one write, not three.
class HTTPChunkedStreamBuf : public HTTPBasicStreamBuf
{
public:
    // Hexadecimal digits accepted in a chunk size, leading zeros included;
    // a longer size is malformed.
    enum
    {
        MAX_CHUNK_SIZE_DIGITS = 64
    };

    // head: the message head that precedes the body (output only).
    HTTPChunkedStreamBuf(HTTPSession& session, std::ios::openmode mode, std::string head = std::string());
    ~HTTPChunkedStreamBuf() override;

    // Output: writes what is buffered as a chunk and the last chunk "0" CR
    // LF CR LF. Input: nothing.
    void close();

    // Starts another body, as a new buffer with head would (output; input
    // takes no head): nothing of the last body is kept but the storage.
    void reopen(const std::string& head = std::string());

    // Sends what is buffered as a chunk; also a head still waiting when
    // nothing is buffered.
    int sync() override;

protected:
    // Large reads go straight into the caller's buffer.
    std::streamsize xsgetn(char* buffer, std::streamsize length) override;

private:
    int readFromDevice(char* buffer, std::streamsize length) override;
    int writeToDevice(const char* buffer, std::streamsize length) override;
    enum class State
    {
        DATA,
        END,
        MALFORMED
    };

    // Reads the CR LF after the previous chunk's data and the next size
    // line; MessageException when they are malformed or cut short.
    void readChunkSize();
    // Consumes the trailer fields and the empty line after the last chunk.
    void readTrailer();
    // Writes _chunkBuffer in one write and empties it.
    void sendChunkBuffer();

    HTTPSession& _session;
    std::ios::openmode _mode;
    Int64 _chunk;
    State _state;
    // The framing of the input read so far.
    HTTPChunkedBodyScan _scan;
    // The head still waiting, then each outgoing chunk as it is assembled.
    std::string _chunkBuffer;
    // Set by close(): the next chunk written is followed by the last one.
    bool _lastChunkDue;
};

using HTTPChunkedIOS = HTTPBasicIOS<HTTPChunkedStreamBuf>;
using HTTPChunkedInputStream = HTTPBasicInputStream<HTTPChunkedIOS>;
// Destroying it sends the last chunk.
using HTTPChunkedOutputStream = HTTPBasicOutputStream<HTTPChunkedIOS>;

} // namespace Net
} // namespace Kivo

#endif
