/*
 * Compresses data with zlib behind the standard stream interfaces, in one of two directions. Over
 * an output stream, written characters pass through writeToDevice into _buffer and on to the
 * target; over an input stream, readFromDevice pulls source data into _buffer and compresses it
 * straight into the reader's buffer. The single zlib state _zstr lives from construction to
 * destruction, and restart reuses it for another output stream. Compressed output is complete
 * after close, which the destructor also calls.
 */
#include "kivo/deflatingstream.h"

#include "zlibstreamio.h"

#include <cstring>

#include "kivo/reportederrors.h"

namespace Kivo
{

using ZlibStreamIO::BLOCK_SIZE;

namespace
{

int windowBitsFor(DeflatingStreamBuf::StreamType type)
{
    // 16 added to the window bits selects the gzip container.
    return type == DeflatingStreamBuf::STREAM_GZIP ? 15 + 16 : 15;
}

} // namespace

DeflatingStreamBuf::DeflatingStreamBuf(std::istream& istr, StreamType type, int level)
    : DeflatingStreamBuf(&istr, nullptr, std::ios::in, windowBitsFor(type), level)
{
}

DeflatingStreamBuf::DeflatingStreamBuf(std::istream& istr, int windowBits, int level)
    : DeflatingStreamBuf(&istr, nullptr, std::ios::in, windowBits, level)
{
}

DeflatingStreamBuf::DeflatingStreamBuf(std::ostream& ostr, StreamType type, int level)
    : DeflatingStreamBuf(nullptr, &ostr, std::ios::out, windowBitsFor(type), level)
{
}

DeflatingStreamBuf::DeflatingStreamBuf(std::ostream& ostr, int windowBits, int level)
    : DeflatingStreamBuf(nullptr, &ostr, std::ios::out, windowBits, level)
{
}

// The public constructors end up here with exactly one of the two stream pointers set, and that
// pointer decides the direction from then on.
DeflatingStreamBuf::DeflatingStreamBuf(std::istream* pIstr, std::ostream* pOstr, std::ios::openmode mode,
                                       int windowBits, int level)
    : BufferedStreamBuf(STREAM_BUFFER_SIZE, mode), _pIstr(pIstr), _pOstr(pOstr),
      _buffer(new char[BLOCK_SIZE]), _eof(false)
{
    // Zeroed allocator fields make zlib use its default memory functions.
    std::memset(&_zstr, 0, sizeof(_zstr));
    int rc = deflateInit2(&_zstr, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    if (rc != Z_OK)
        throw IOException(zError(rc));
    // When writing, _buffer receives the compressed output. When reading, it holds source data
    // instead, and readFromDevice sets the output pointers for each call.
    if (_pOstr)
    {
        _zstr.next_out = reinterpret_cast<Bytef*>(_buffer.get());
        _zstr.avail_out = static_cast<uInt>(BLOCK_SIZE);
    }
}

DeflatingStreamBuf::~DeflatingStreamBuf()
{
    // An exception must not leave a destructor, so a failure to finish the stream is reported
    // instead. deflateEnd comes last because close still needs the zlib state.
    try
    {
        close();
    }
    catch (...)
    {
        reportCurrentException();
    }
    deflateEnd(&_zstr);
}

void DeflatingStreamBuf::refill()
{
    if (ZlibStreamIO::refill(*_pIstr, _buffer.get(), _zstr) == 0)
    {
        // A source that broke is not the end of the data: finishing now
        // would pass a truncated message off as complete.
        if (_pIstr->bad())
            throw IOException("cannot read the data to compress");
        _zstr.next_in = nullptr;
        _eof = true;
    }
}

// Returns when the caller's buffer is full or the compressed stream has ended. One call may refill
// several times, since zlib can take in much input before it gives any output.
int DeflatingStreamBuf::readFromDevice(char* buffer, std::streamsize length)
{
    if (!_pIstr)
        return 0;
    if (_zstr.avail_in == 0 && !_eof)
        refill();
    _zstr.next_out = reinterpret_cast<Bytef*>(buffer);
    _zstr.avail_out = static_cast<uInt>(length);
    for (;;)
    {
        // Once the source has ended, _eof stays set, so later calls go on with Z_FINISH, as zlib
        // requires. If the buffer fills before the trailer is out, the next call delivers the
        // rest.
        int rc = deflate(&_zstr, _eof ? Z_FINISH : Z_NO_FLUSH);
        if (_eof && rc == Z_STREAM_END)
        {
            // Makes the next read return 0, the end of the data.
            _pIstr = nullptr;
            return static_cast<int>(length - _zstr.avail_out);
        }
        ZlibStreamIO::check(rc, Z_OK);
        if (_zstr.avail_out == 0)
            return static_cast<int>(length);
        if (_zstr.avail_in == 0 && !_eof)
            refill();
    }
}

int DeflatingStreamBuf::writeToDevice(const char* buffer, std::streamsize length)
{
    // An empty write must not reach deflate, which could make no progress and return Z_BUF_ERROR
    // instead of Z_OK.
    if (length == 0 || !_pOstr)
        return 0;
    _zstr.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(buffer));
    _zstr.avail_in = static_cast<uInt>(length);
    int rc;
    // Runs until zlib has taken all the input, because next_in points into the caller's buffer,
    // which may change after the return. zlib may still hold back compressed data until sync or
    // close.
    do
    {
        rc = deflate(&_zstr, Z_NO_FLUSH);
        ZlibStreamIO::check(rc, Z_OK);
        if (_zstr.avail_out == 0)
            ZlibStreamIO::drain(*_pOstr, _buffer.get(), _zstr, rc);
    } while (_zstr.avail_in != 0);
    ZlibStreamIO::drain(*_pOstr, _buffer.get(), _zstr, rc);
    return static_cast<int>(length);
}

int DeflatingStreamBuf::sync()
{
    // Characters still in the stream buffer must reach deflate before the flush below.
    if (BufferedStreamBuf::sync() == -1)
        return -1;
    if (_pOstr)
    {
        // A flush with nothing new to flush makes no progress, which zlib
        // reports as a buffer error; that is harmless here.
        do
        {
            int rc = deflate(&_zstr, Z_SYNC_FLUSH);
            ZlibStreamIO::check(rc, Z_OK, Z_BUF_ERROR);
            // Noted before drain empties the buffer. A full buffer may mean that more is pending:
            // a flush of one and a half blocks takes two passes, the second of which ends the
            // loop.
            bool full = _zstr.avail_out == 0;
            ZlibStreamIO::drain(*_pOstr, _buffer.get(), _zstr, rc);
            if (!full)
                break;
        } while (true);
    }
    return 0;
}

int DeflatingStreamBuf::close()
{
    // Has to come while _pOstr is still set, since writeToDevice discards its input without a
    // target.
    BufferedStreamBuf::sync();
    _pIstr = nullptr;
    // The end of the stream is written at most once, even when writing it
    // fails.
    std::ostream* pOstr = _pOstr;
    _pOstr = nullptr;
    if (pOstr)
    {
        int rc;
        // Each pass drains what deflate produced, until the trailer is out. With nothing written
        // before, this still yields a valid empty stream. A second close finds no target and
        // writes nothing.
        do
        {
            rc = deflate(&_zstr, Z_FINISH);
            ZlibStreamIO::check(rc, Z_OK, Z_STREAM_END);
            ZlibStreamIO::drain(*pOstr, _buffer.get(), _zstr, rc);
        } while (rc != Z_STREAM_END);
    }
    return 0;
}

// Points the compressor at a new target and begins a fresh stream. Close the old one first: the
// reset drops whatever zlib still holds and writes no trailer for it.
void DeflatingStreamBuf::restart(std::ostream& ostr)
{
    if (!(getMode() & std::ios::out))
        throw IllegalStateException("a deflating input buffer cannot restart on an output stream");
    // deflateReset keeps the container, level and memory zlib was set up
    // with, and fails only on a state that was never set up.
    ZlibStreamIO::check(deflateReset(&_zstr), Z_OK);
    resetBuffers();
    _pIstr = nullptr;
    _pOstr = &ostr;
    _eof = false;
    _zstr.next_in = nullptr;
    _zstr.avail_in = 0;
    _zstr.next_out = reinterpret_cast<Bytef*>(_buffer.get());
    _zstr.avail_out = static_cast<uInt>(BLOCK_SIZE);
}

DeflatingIOS::DeflatingIOS(std::ostream& ostr, DeflatingStreamBuf::StreamType type, int level)
    : _buf(ostr, type, level)
{
    init(&_buf);
}

DeflatingIOS::DeflatingIOS(std::ostream& ostr, int windowBits, int level) : _buf(ostr, windowBits, level)
{
    init(&_buf);
}

DeflatingIOS::DeflatingIOS(std::istream& istr, DeflatingStreamBuf::StreamType type, int level)
    : _buf(istr, type, level)
{
    init(&_buf);
}

DeflatingIOS::DeflatingIOS(std::istream& istr, int windowBits, int level) : _buf(istr, windowBits, level)
{
    init(&_buf);
}

DeflatingIOS::~DeflatingIOS() = default;

// Gives the buffer its own type, so that callers reach close and restart without a cast.
DeflatingStreamBuf* DeflatingIOS::rdbuf()
{
    return &_buf;
}

DeflatingOutputStream::DeflatingOutputStream(std::ostream& ostr, DeflatingStreamBuf::StreamType type,
                                             int level)
    : DeflatingIOS(ostr, type, level), std::ostream(&_buf)
{
}

DeflatingOutputStream::DeflatingOutputStream(std::ostream& ostr, int windowBits, int level)
    : DeflatingIOS(ostr, windowBits, level), std::ostream(&_buf)
{
}

DeflatingOutputStream::~DeflatingOutputStream() = default;

// Calls the buffer directly, so an exception reaches the caller and the stream's state flags stay
// as they were.
int DeflatingOutputStream::close()
{
    return _buf.close();
}

// Unlike flush(), a failure comes back as -1 and does not set badbit.
int DeflatingOutputStream::sync()
{
    return _buf.pubsync();
}

void DeflatingOutputStream::restart(std::ostream& ostr)
{
    _buf.restart(ostr);
    // Error flags left from the previous target would block further output. They are cleared last,
    // so they remain if the restart throws.
    clear();
}

DeflatingInputStream::DeflatingInputStream(std::istream& istr, DeflatingStreamBuf::StreamType type, int level)
    : DeflatingIOS(istr, type, level), std::istream(&_buf)
{
}

DeflatingInputStream::DeflatingInputStream(std::istream& istr, int windowBits, int level)
    : DeflatingIOS(istr, windowBits, level), std::istream(&_buf)
{
}

DeflatingInputStream::~DeflatingInputStream() = default;

} // namespace Kivo
