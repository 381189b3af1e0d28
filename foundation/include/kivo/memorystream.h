#ifndef KIVO_MEMORYSTREAM_H
#define KIVO_MEMORYSTREAM_H

#include <istream>
#include <ostream>
#include <streambuf>
#include <string>

namespace Kivo
{

// A stream buffer over a caller's array, read and written in place: it never
// allocates or copies and does not own the array. Reading stops at the end of
// the array; a write past the end fails. No seeking.
template <typename ch, typename tr = std::char_traits<ch>>
class BasicMemoryStreamBuf : public std::basic_streambuf<ch, tr>
{
protected:
    using Base = std::basic_streambuf<ch, tr>;
    using char_type = ch;
    using char_traits = tr;
    using int_type = typename Base::int_type;

public:
    BasicMemoryStreamBuf(char_type* pBuffer, std::streamsize bufferSize)
        : _pBuffer(pBuffer), _bufferSize(bufferSize)
    {
        this->setg(_pBuffer, _pBuffer, _pBuffer + _bufferSize);
        this->setp(_pBuffer, _pBuffer + _bufferSize);
    }

    ~BasicMemoryStreamBuf() override = default;

    BasicMemoryStreamBuf(const BasicMemoryStreamBuf&) = delete;
    BasicMemoryStreamBuf& operator=(const BasicMemoryStreamBuf&) = delete;

    int_type overflow(int_type /*c*/) override { return char_traits::eof(); }
    int_type underflow() override { return char_traits::eof(); }
    int sync() override { return 0; }

    // Characters written so far, from the start of the array.
    std::streamsize charsWritten() const
    {
        return static_cast<std::streamsize>(this->pptr() - this->pbase());
    }

private:
    char_type* _pBuffer;
    std::streamsize _bufferSize;
};

using MemoryStreamBuf = BasicMemoryStreamBuf<char>;

// The stream base of the memory streams: holds their stream buffer.
class MemoryIOS : public virtual std::ios
{
public:
    MemoryIOS(char* pBuffer, std::streamsize bufferSize) : _buf(pBuffer, bufferSize) { init(&_buf); }
    ~MemoryIOS() override = default;

    MemoryStreamBuf* rdbuf() { return &_buf; }

protected:
    MemoryStreamBuf _buf;
};

// Reads the bufferSize characters of the caller's array, which must outlive
// the stream.
class MemoryInputStream : public MemoryIOS, public std::istream
{
public:
    MemoryInputStream(const char* pBuffer, std::streamsize bufferSize)
        : MemoryIOS(const_cast<char*>(pBuffer), bufferSize), std::istream(&_buf)
    {
    }
    ~MemoryInputStream() override = default;
};

// Writes into the caller's array; a write past its end sets the bad state.
class MemoryOutputStream : public MemoryIOS, public std::ostream
{
public:
    MemoryOutputStream(char* pBuffer, std::streamsize bufferSize)
        : MemoryIOS(pBuffer, bufferSize), std::ostream(&_buf)
    {
    }
    ~MemoryOutputStream() override = default;

    std::streamsize charsWritten() const { return _buf.charsWritten(); }
};

} // namespace Kivo

#endif
