/*
 * Decompresses zlib and gzip data, either while it is read from an input stream or while it is
 * written towards an output stream. readFromDevice() serves the first direction and
 * writeToDevice() the second, with one z_stream carrying the state from call to call. _buffer
 * holds compressed input when reading and decompressed output when writing. _eof records that the
 * compressed data has ended, after which reading yields nothing until a reset. The stream classes
 * at the end wrap this buffer for use as ordinary streams.
 */
#include "kivo/inflatingstream.h"

#include "zlibstreamio.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "kivo/reportederrors.h"

namespace Kivo
{

using ZlibStreamIO::BLOCK_SIZE;

namespace
{

int windowBitsFor(InflatingStreamBuf::StreamType type)
{
    // 16 added to the window bits selects the gzip container.
    return type == InflatingStreamBuf::STREAM_GZIP ? 15 + 16 : 15;
}

// The result becomes _check. When it is false, close() accepts data that stops early, and
// readFromDevice() forgives some data errors at the end of the input.
bool checkFor(InflatingStreamBuf::StreamType type)
{
    return type != InflatingStreamBuf::STREAM_ZLIB_LENIENT;
}

// The first two bytes of every gzip member (RFC 1952).
const unsigned char GZIP_ID1 = 0x1F;
const unsigned char GZIP_ID2 = 0x8B;

} // namespace

InflatingStreamBuf::InflatingStreamBuf(std::istream& istr, StreamType type)
    : InflatingStreamBuf(&istr, nullptr, std::ios::in, windowBitsFor(type), checkFor(type))
{
}

// With explicit window bits the checks are off, as for the lenient type.
InflatingStreamBuf::InflatingStreamBuf(std::istream& istr, int windowBits)
    : InflatingStreamBuf(&istr, nullptr, std::ios::in, windowBits, false)
{
}

InflatingStreamBuf::InflatingStreamBuf(std::ostream& ostr, StreamType type)
    : InflatingStreamBuf(nullptr, &ostr, std::ios::out, windowBitsFor(type), checkFor(type))
{
}

InflatingStreamBuf::InflatingStreamBuf(std::ostream& ostr, int windowBits)
    : InflatingStreamBuf(nullptr, &ostr, std::ios::out, windowBits, false)
{
}

InflatingStreamBuf::InflatingStreamBuf(std::istream* pIstr, std::ostream* pOstr, std::ios::openmode mode,
                                       int windowBits, bool check)
    : BufferedStreamBuf(STREAM_BUFFER_SIZE, mode), _pIstr(pIstr), _pOstr(pOstr),
      _buffer(new char[BLOCK_SIZE]), _eof(false), _check(check),
      // Window bits above 15 read gzip (16 + n) or detect the container (32 + n).
      _gzip(windowBits > 15)
{
    // zlib reads the allocator and input fields during initialisation; null allocators select its
    // own defaults.
    std::memset(&_zstr, 0, sizeof(_zstr));
    int rc = inflateInit2(&_zstr, windowBits);
    if (rc != Z_OK)
        throw IOException(zError(rc));
}

InflatingStreamBuf::~InflatingStreamBuf()
{
    try
    {
        close();
    }
    catch (...)
    {
        // An exception must not leave a destructor, so a failed close() is reported here.
        // inflateEnd() comes last because close() may still decompress pending data.
        reportCurrentException();
    }
    inflateEnd(&_zstr);
}

int InflatingStreamBuf::close()
{
    // Pending input has to be flushed while _pOstr is still set, since writeToDevice() does
    // nothing without it.
    sync();
    _pIstr = nullptr;
    // The member is cleared before the check can throw, so a later close(), such as the one in the
    // destructor, does not raise the same error again. A stream that consumed no input passes the
    // check.
    std::ostream* pOstr = _pOstr;
    _pOstr = nullptr;
    // Compressed data that stops before its end must not pass for complete.
    if (pOstr && _check && _zstr.total_in > 0 && !_eof)
        throw IOException(zError(Z_BUF_ERROR));
    return 0;
}

// Source and unread compressed bytes are kept, so decompression goes on with whatever follows the
// finished data.
void InflatingStreamBuf::reset()
{
    if (inflateReset(&_zstr) == Z_OK)
        _eof = false;
}

void InflatingStreamBuf::reset(std::istream& istr)
{
    if (!(getMode() & std::ios::in))
        throw IllegalStateException("an inflating output buffer cannot read from an input stream");
    ZlibStreamIO::check(inflateReset(&_zstr), Z_OK);
    resetBuffers();
    _pIstr = &istr;
    _eof = false;
    // Bytes left from the old source must not be decoded as part of the new one. With avail_in at
    // 0 the next read starts with a refill.
    _zstr.next_in = nullptr;
    _zstr.avail_in = 0;
}

// Called at the end of a member; returns true if another one follows and zlib is ready for it.
// Anything else behind the member, such as padding, ends the data.
bool InflatingStreamBuf::startNextMember()
{
    if (!_gzip)
        return false;
    // The two signature bytes may lie in different blocks. If one byte is left, it moves to the
    // start of the block and the read fills in from the second position.
    if (_zstr.avail_in < 2)
    {
        // Keep a lone byte left over and read behind it.
        char* block = _buffer.get();
        uInt left = _zstr.avail_in;
        if (left > 0)
            std::memmove(block, _zstr.next_in, left);
        std::streamsize n = 0;
        if (_pIstr->good())
        {
            _pIstr->read(block + left, BLOCK_SIZE - left);
            n = _pIstr->gcount();
        }
        _zstr.next_in = reinterpret_cast<Bytef*>(block);
        _zstr.avail_in = left + static_cast<uInt>(n);
    }
    if (_zstr.avail_in < 2 || _zstr.next_in[0] != GZIP_ID1 || _zstr.next_in[1] != GZIP_ID2)
        return false;
    // The signature was inspected but not consumed, because inflate() has to parse the whole
    // header itself.
    return inflateReset(&_zstr) == Z_OK;
}

// Serves a large request in three steps: buffered characters first, then big pieces decompressed
// straight into the caller's memory, and the remainder through the base class. The middle step
// saves a copy through the get area.
std::streamsize InflatingStreamBuf::xsgetn(char* s, std::streamsize count)
{
    // First what the stream buffer already holds.
    std::streamsize done = std::min<std::streamsize>(count, egptr() - gptr());
    if (done > 0)
    {
        std::memcpy(s, gptr(), static_cast<std::size_t>(done));
        setg(eback(), gptr() + done, egptr());
    }
    bool direct = false;
    while (count - done >= DIRECT_READ_SIZE)
    {
        // readFromDevice() reports its count as an int, so one piece may not be longer than
        // INT_MAX.
        const std::streamsize length = std::min<std::streamsize>(count - done, INT_MAX);
        const int n = readFromDevice(s + done, length);
        if (n <= 0)
            break;
        done += n;
        direct = true;
    }
    if (direct)
    {
        // The get area is empty now; the characters in front of it are the
        // last ones delivered, so that they can still be put back. The
        // buffer has room for them from its start on.
        const std::streamsize putback = std::min<std::streamsize>(done, PUTBACK);
        char* const start = eback();
        std::memcpy(start, s + done - putback, static_cast<std::size_t>(putback));
        setg(start, start + putback, start + putback);
    }
    if (done < count)
        done += BufferedStreamBuf::xsgetn(s + done, count - done);
    return done;
}

// Returns the number of decompressed bytes, or 0 once the data has ended or the buffer was closed.
// Compressed input that is not needed yet stays in _zstr for the next call.
int InflatingStreamBuf::readFromDevice(char* buffer, std::streamsize length)
{
    if (_eof || !_pIstr)
        return 0;
    if (_zstr.avail_in == 0)
        ZlibStreamIO::refill(*_pIstr, _buffer.get(), _zstr);
    _zstr.next_out = reinterpret_cast<Bytef*>(buffer);
    _zstr.avail_out = static_cast<uInt>(length);
    for (;;)
    {
        int rc = inflate(&_zstr, Z_NO_FLUSH);
        // Without _check, a data error that appears just as the input runs out counts as the end
        // of the data if the source has no more to give. A wrong checksum in the last bytes is one
        // such case.
        if (rc == Z_DATA_ERROR && !_check && _zstr.avail_in == 0)
            rc = _pIstr->good() ? Z_OK : Z_STREAM_END;
        if (rc == Z_STREAM_END)
        {
            // A gzip file may hold several members; it reads as one.
            if (startNextMember())
            {
                // The caller's buffer is full exactly at the end of a member, so the next call
                // continues with the new one.
                if (_zstr.avail_out == 0)
                    return static_cast<int>(length);
                continue;
            }
            _eof = true;
            // avail_out is the space left over: with 4096 bytes requested and 96 still free, 4000
            // were produced.
            return static_cast<int>(length - _zstr.avail_out);
        }
        ZlibStreamIO::check(rc, Z_OK);
        if (_zstr.avail_out == 0)
            return static_cast<int>(length);
        if (_zstr.avail_in == 0 && ZlibStreamIO::refill(*_pIstr, _buffer.get(), _zstr) == 0)
        {
            std::streamsize produced = length - _zstr.avail_out;
            // With nothing produced, going round once more lets zlib report
            // that the data stops short, rather than taking it for the end.
            if (produced > 0)
                return static_cast<int>(produced);
        }
    }
}

int InflatingStreamBuf::writeToDevice(const char* buffer, std::streamsize length)
{
    if (length == 0 || !_pOstr)
        return 0;
    // zlib declares its input pointer without const but does not write through it.
    _zstr.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(buffer));
    _zstr.avail_in = static_cast<uInt>(length);
    // Each call can start with an empty output block, because the calls before it drain theirs
    // before returning.
    _zstr.next_out = reinterpret_cast<Bytef*>(_buffer.get());
    _zstr.avail_out = static_cast<uInt>(BLOCK_SIZE);
    for (;;)
    {
        int rc = inflate(&_zstr, Z_NO_FLUSH);
        if (rc == Z_STREAM_END)
        {
            // Input after the end of the compressed stream is dropped.
            _eof = true;
            ZlibStreamIO::drain(*_pOstr, _buffer.get(), _zstr, rc);
            return static_cast<int>(length);
        }
        ZlibStreamIO::check(rc, Z_OK);
        // A full block is passed on at once to make room for the rest of the input.
        if (_zstr.avail_out == 0)
            ZlibStreamIO::drain(*_pOstr, _buffer.get(), _zstr, rc);
        if (_zstr.avail_in == 0)
        {
            // The partly filled block goes out as well, so no decompressed data waits in _buffer
            // between calls.
            ZlibStreamIO::drain(*_pOstr, _buffer.get(), _zstr, rc);
            return static_cast<int>(length);
        }
    }
}

InflatingIOS::InflatingIOS(std::ostream& ostr, InflatingStreamBuf::StreamType type) : _buf(ostr, type)
{
    init(&_buf);
}

InflatingIOS::InflatingIOS(std::ostream& ostr, int windowBits) : _buf(ostr, windowBits)
{
    init(&_buf);
}

InflatingIOS::InflatingIOS(std::istream& istr, InflatingStreamBuf::StreamType type) : _buf(istr, type)
{
    init(&_buf);
}

InflatingIOS::InflatingIOS(std::istream& istr, int windowBits) : _buf(istr, windowBits)
{
    init(&_buf);
}

InflatingIOS::~InflatingIOS() = default;

InflatingStreamBuf* InflatingIOS::rdbuf()
{
    return &_buf;
}

// _buf is a member of InflatingIOS, so that base has to be constructed before std::istream starts
// to use the buffer.
InflatingInputStream::InflatingInputStream(std::istream& istr, InflatingStreamBuf::StreamType type)
    : InflatingIOS(istr, type), std::istream(&_buf)
{
}

InflatingInputStream::InflatingInputStream(std::istream& istr, int windowBits)
    : InflatingIOS(istr, windowBits), std::istream(&_buf)
{
}

InflatingInputStream::~InflatingInputStream() = default;

void InflatingInputStream::reset()
{
    _buf.reset();
    // Reaching the end of the data has set the stream's eof state, and reads would keep failing
    // until it is cleared.
    clear();
}

void InflatingInputStream::reset(std::istream& istr)
{
    _buf.reset(istr);
    clear();
}

InflatingOutputStream::InflatingOutputStream(std::ostream& ostr, InflatingStreamBuf::StreamType type)
    : InflatingIOS(ostr, type), std::ostream(&_buf)
{
}

InflatingOutputStream::InflatingOutputStream(std::ostream& ostr, int windowBits)
    : InflatingIOS(ostr, windowBits), std::ostream(&_buf)
{
}

InflatingOutputStream::~InflatingOutputStream() = default;

// Calling this before destruction lets the caller receive the exception for incomplete data, which
// the buffer's destructor would catch and report instead.
int InflatingOutputStream::close()
{
    return _buf.close();
}

} // namespace Kivo
