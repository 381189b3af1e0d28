#ifndef KIVO_NET_HTTPCHUNKEDBODYSCAN_H
#define KIVO_NET_HTTPCHUNKEDBODYSCAN_H

#include "kivo/types.h"

#include <string>

namespace Kivo
{
namespace Net
{

// Follows the framing of a chunked request body as its bytes come, without
// decoding them, to tell whether the body has all come: so that the server
// can await the rest without a worker and hand the request on once it is
// there. It takes the bytes as HTTPChunkedStreamBuf reads them (blanks
// before a size, a size of at most MAX_CHUNK_SIZE_DIGITS hexadecimal digits
// that fits its parser, the rest of the size line skipped, trailer lines up
// to an empty one), but only that stream buffer judges the body: where the
// two differ, the stream finds more to wait for, under the body's deadline,
// or a malformed body, which is answered as any other.
class HTTPChunkedBodyScan
{
public:
    enum Verdict
    {
        INCOMPLETE, // more is to come
        COMPLETE,   // the body, trailer included, ended within the bytes seen
        MALFORMED,  // a chunk size the stream buffer refuses
    };

    // Reads on through the bytes from begin to end, which follow those seen
    // before; once the body ended or proved malformed, later bytes are not
    // looked at.
    Verdict scan(const char* begin, const char* end);
    Verdict verdict() const { return _verdict; }
    // The bytes of the current chunk's data still to come: that many can be
    // taken without reading past the body.
    UInt64 dataDue() const { return _state == State::DATA ? _dataDue : 0; }

private:
    enum class State
    {
        BEFORE_SIZE, // blanks before a chunk size
        SIZE,        // its digits
        SIZE_LINE,   // the rest of its line (extensions, CR)
        DATA,
        TRAILER_LINE_START,
        TRAILER_LINE,
        LAST_LINE, // the line that ends the trailer, up to its LF
    };

    // The size's digits ended with the byte ch (consumed with them).
    void sizeEnded(char ch);
    // The size line ended: the chunk's data, or the trailer, follows.
    void sizeLineEnded();

    State _state = State::BEFORE_SIZE;
    Verdict _verdict = INCOMPLETE;
    std::string _digits;
    bool _tooManyDigits = false;
    UInt64 _chunkSize = 0;
    UInt64 _dataDue = 0;
    // The bytes of the trailer line so far.
    std::size_t _lineLength = 0;
};

} // namespace Net
} // namespace Kivo

#endif
