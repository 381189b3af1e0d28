#ifndef KIVO_NET_HTTPCHUNKEDBODYSCAN_H
#define KIVO_NET_HTTPCHUNKEDBODYSCAN_H

#include "kivo/types.h"

#include <string>

namespace Kivo
{
namespace Net
{

// Follows the framing of a chunked body (RFC 9112 section 7.1) as its bytes
// come, without decoding the data: a chunk-size line is 1*HEXDIG, optional
// chunk extensions after ";" (blanks allowed before it), and CR LF; the data
// is followed by CR LF; the last chunk (size 0) by trailer lines up to an
// empty one (CR LF or LF). Anything else is malformed, at the byte where it
// shows. The server uses it to tell whether a request body has all come, so
// that it can await the rest without a worker; HTTPChunkedStreamBuf reads
// the size lines with it, so that the two agree on every split of the
// input. The trailer's fields are judged by the stream alone.
class HTTPChunkedBodyScan
{
public:
    enum Verdict
    {
        INCOMPLETE, // more is to come
        COMPLETE,   // the body, trailer included, ended within the bytes seen
        MALFORMED,  // the framing is broken
    };

    // The most bytes of chunk extensions on one size line.
    static constexpr std::size_t MAX_EXTENSIONS_LENGTH = 4096;

    // Reads on through the bytes from begin to end, which follow those seen
    // before; once the body ended or proved malformed, later bytes are not
    // looked at.
    Verdict scan(const char* begin, const char* end);
    Verdict verdict() const { return _verdict; }
    // The bytes of the current chunk's data still to come: that many can be
    // taken without reading past the body.
    UInt64 dataDue() const { return _state == State::DATA ? _dataDue : 0; }
    // Whether the next byte is chunk data (dataDue() of them are due).
    bool inData() const { return _verdict == INCOMPLETE && _state == State::DATA; }
    // Whether the last chunk's size line has ended: the trailer follows.
    bool inTrailer() const { return _verdict != MALFORMED && _state >= State::TRAILER_LINE_START; }

private:
    enum class State
    {
        SIZE_START,  // the first digit of a chunk size
        SIZE,        // its further digits
        SIZE_BLANKS, // blanks after them, before a ";"
        EXTENSIONS,  // after a ";", up to the CR
        SIZE_LF,     // the LF after the size line's CR
        DATA,
        DATA_CR, // the CR LF after a chunk's data
        DATA_LF,
        TRAILER_LINE_START,
        TRAILER_LINE,
        LAST_LF, // the LF of the line that ends the trailer
    };

    // The size's digits ended: their value, or false when they do not fit.
    bool sizeEnded();
    // The size line ended: the chunk's data, or the trailer, follows.
    void sizeLineEnded();

    State _state = State::SIZE_START;
    Verdict _verdict = INCOMPLETE;
    std::string _digits;
    bool _tooManyDigits = false;
    UInt64 _chunkSize = 0;
    UInt64 _dataDue = 0;
    std::size_t _extensionsLength = 0;
};

} // namespace Net
} // namespace Kivo

#endif
