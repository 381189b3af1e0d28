#include "kivo/net/httpchunkedstream.h"

#include "httpheadreader.h"

#include "kivo/ascii.h"
#include "kivo/net/httpheaderstream.h"
#include "kivo/net/httpsession.h"
#include "kivo/net/messageheader.h"
#include "kivo/net/netexception.h"
#include "kivo/numberformatter.h"
#include "kivo/numberparser.h"

namespace Kivo
{
namespace Net
{

namespace
{

const std::string CRLF = "\r\n";
const std::string LAST_CHUNK = "0\r\n\r\n";

} // namespace

HTTPChunkedStreamBuf::HTTPChunkedStreamBuf(HTTPSession& session, std::ios::openmode mode, std::string head)
    : HTTPBasicStreamBuf(HTTPBufferAllocator::BUFFER_SIZE, mode), _session(session), _mode(mode), _chunk(0),
      _state(State::DATA), _chunkBuffer(std::move(head)), _lastChunkDue(false)
{
}

HTTPChunkedStreamBuf::~HTTPChunkedStreamBuf() = default;

void HTTPChunkedStreamBuf::reopen(const std::string& head)
{
    resetBuffers();
    _chunk = 0;
    _state = State::DATA;
    _scan = HTTPChunkedBodyScan();
    _chunkBuffer.assign(head);
    _lastChunkDue = false;
}

void HTTPChunkedStreamBuf::close()
{
    if (_mode & std::ios::out)
    {
        // The data still buffered, the last chunk and a head still waiting
        // leave in one write: the peer wakes once for a short message.
        _lastChunkDue = true;
        HTTPBasicStreamBuf::sync();
        if (_lastChunkDue)
        {
            _lastChunkDue = false;
            _chunkBuffer += LAST_CHUNK;
            sendChunkBuffer();
        }
    }
}

int HTTPChunkedStreamBuf::sync()
{
    if (HTTPBasicStreamBuf::sync() < 0)
        return -1;
    // A flush delivers the head even before there is data for it.
    if ((_mode & std::ios::out) && !_chunkBuffer.empty())
        sendChunkBuffer();
    return 0;
}

void HTTPChunkedStreamBuf::sendChunkBuffer()
{
    // Emptied also when the write fails, so that nothing is sent twice.
    struct Clear
    {
        std::string& text;
        ~Clear() { text.clear(); }
    } clear{_chunkBuffer};
    _session.write(_chunkBuffer.data(), static_cast<std::streamsize>(_chunkBuffer.size()));
}

std::streamsize HTTPChunkedStreamBuf::xsgetn(char* buffer, std::streamsize length)
{
    return readBlock(buffer, length, [this](char* p, std::streamsize n) { return readFromDevice(p, n); });
}

int HTTPChunkedStreamBuf::readFromDevice(char* buffer, std::streamsize length)
{
    if (_state == State::MALFORMED)
        throw MessageException("Invalid chunked body");
    if (_state == State::END)
        return 0;
    try
    {
        if (_chunk == 0)
            readChunkSize();
        if (_chunk > 0)
        {
            if (length > _chunk)
                length = static_cast<std::streamsize>(_chunk);
            const int n = _session.read(buffer, length);
            if (n <= 0)
                throw MessageException("Chunked body cut short within a chunk");
            _chunk -= n;
            _scan.scan(buffer, buffer + n);
            return n;
        }
        readTrailer();
    }
    catch (const MessageException&)
    {
        // Whatever follows cannot be framed: taken for the start of another
        // message, it would be one the peer slipped past the first.
        _state = State::MALFORMED;
        throw;
    }
    _state = State::END;
    return 0;
}

void HTTPChunkedStreamBuf::readChunkSize()
{
    // The CR LF behind the previous chunk's data, then the size line, a byte
    // at a time: nothing behind the line is taken.
    const int eof = std::char_traits<char>::eof();
    while (!_scan.inData() && !_scan.inTrailer())
    {
        const int ch = _session.get();
        if (ch == eof)
            throw MessageException("Chunked body cut short before its last chunk");
        const char byte = static_cast<char>(ch);
        if (_scan.scan(&byte, &byte + 1) == HTTPChunkedBodyScan::MALFORMED)
            throw MessageException("Invalid chunk size line");
    }
    _chunk = static_cast<Int64>(_scan.dataDue());
}

void HTTPChunkedStreamBuf::readTrailer()
{
    // Trailer fields up to the empty line, under the limits of a message
    // head; what follows belongs to the next message. Most bodies have no
    // trailer: an empty line already buffered is taken without a header
    // stream.
    const char* pBegin = _session.bufferedBegin();
    const std::ptrdiff_t available = _session.bufferedEnd() - pBegin;
    if (available >= 1 && pBegin[0] == '\n')
    {
        _session.consumeBuffered(pBegin + 1);
        return;
    }
    if (available >= 2 && pBegin[0] == '\r' && pBegin[1] == '\n')
    {
        _session.consumeBuffered(pBegin + 2);
        return;
    }
    HTTPHeaderInputStream trailerStream(_session);
    HeadReader::StreambufSource in(trailerStream);
    MessageHeader trailer;
    HeadReader::readFields(in, trailer, false);
    HeadReader::readEmptyLine(in, false);
}

int HTTPChunkedStreamBuf::writeToDevice(const char* buffer, std::streamsize length)
{
    // An empty chunk would be the last one: nothing to send ends nothing.
    if (length == 0)
        return 0;
    // Size line, data and CR LF go out in one write, behind a head still
    // waiting and, when closing, before the last chunk.
    NumberFormatter::appendHex(_chunkBuffer, static_cast<Int64>(length));
    _chunkBuffer += CRLF;
    _chunkBuffer.append(buffer, static_cast<std::size_t>(length));
    _chunkBuffer += CRLF;
    if (_lastChunkDue)
    {
        _lastChunkDue = false;
        _chunkBuffer += LAST_CHUNK;
    }
    sendChunkBuffer();
    return static_cast<int>(length);
}

} // namespace Net
} // namespace Kivo
