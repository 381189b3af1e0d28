#ifndef KIVO_BUFFEREDSTREAMBUFBASE_H
#define KIVO_BUFFEREDSTREAMBUFBASE_H

#include "kivo/bufferallocator.h"
#include "kivo/bugcheck.h"

#include <algorithm>
#include <climits>
#include <ios>
#include <streambuf>

namespace Kivo
{

// The buffering and the stream-buffer protocol shared by the one-buffer and
// the two-buffer stream buffer templates. A derived class supplies the device
// through readFromDevice() and writeToDevice() and leaves the rest to this
// class. Use BasicBufferedStreamBuf or BasicBufferedBidirectionalStreamBuf;
// this base is not meant to be derived from directly.
//
// Reading: the get area lies in the read block behind PUTBACK characters of
// put-back room; each refill keeps the last (up to) PUTBACK characters read
// in front of it, so they can still be put back.
// Writing: the put area is the write block less its last character, so that
// overflow() always has room for the character it is handed and a full block
// goes to the device in one writeToDevice() call.
// Each area exists only while the mode holds its direction: a buffer opened
// for input fails every write at once, one opened for output reads nothing.
template <typename ch, typename tr, typename ba>
class BasicBufferedStreamBufBase : public std::basic_streambuf<ch, tr>
{
protected:
    using Base = std::basic_streambuf<ch, tr>;
    using IOS = std::basic_ios<ch, tr>;
    using char_type = ch;
    using char_traits = tr;
    using int_type = typename Base::int_type;
    using openmode = std::ios::openmode;
    using Allocator = ba;

    // Characters that can always be put back after a refill.
    static constexpr std::streamsize PUTBACK = 4;

    // With separateWriteBuffer false, reading and writing share one block,
    // and the mode must hold only one of the two directions.
    BasicBufferedStreamBufBase(std::streamsize bufferSize, openmode mode, bool separateWriteBuffer)
        : _bufferSize(bufferSize), _pReadBuffer(nullptr), _pWriteBuffer(nullptr), _mode(mode)
    {
        KIVO_ASSERT(bufferSize > PUTBACK);
        _pReadBuffer = Allocator::allocate(_bufferSize);
        if (separateWriteBuffer)
        {
            try
            {
                _pWriteBuffer = Allocator::allocate(_bufferSize);
            }
            catch (...)
            {
                Allocator::deallocate(_pReadBuffer, _bufferSize);
                throw;
            }
        }
        else
        {
            _pWriteBuffer = _pReadBuffer;
        }
        checkMode(mode);
        resetBuffers();
    }

public:
    // Frees the blocks; pending output is not flushed.
    ~BasicBufferedStreamBufBase() override
    {
        if (_pWriteBuffer != _pReadBuffer)
            Allocator::deallocate(_pWriteBuffer, _bufferSize);
        Allocator::deallocate(_pReadBuffer, _bufferSize);
    }

    BasicBufferedStreamBufBase(const BasicBufferedStreamBufBase&) = delete;
    BasicBufferedStreamBufBase& operator=(const BasicBufferedStreamBufBase&) = delete;

    int_type overflow(int_type c) override
    {
        if (!(_mode & std::ios::out))
            return char_traits::eof();

        if (!char_traits::eq_int_type(c, char_traits::eof()))
        {
            // The reserved place at the end is still taken when an earlier flush
            // failed; those characters must go out before another one fits.
            if (this->pptr() == _pWriteBuffer + _bufferSize && flushBuffer() < 0)
                return char_traits::eof();
            *this->pptr() = char_traits::to_char_type(c);
            char_type* pNext = this->pptr() + 1;
            setPutArea(pNext, std::max(pNext, this->epptr()));
        }
        if (flushBuffer() < 0)
            return char_traits::eof();
        return char_traits::not_eof(c);
    }

    int_type underflow() override
    {
        if (!(_mode & std::ios::in))
            return char_traits::eof();

        if (this->gptr() && this->gptr() < this->egptr())
            return char_traits::to_int_type(*this->gptr());

        std::streamsize putback =
            this->gptr() ? std::min<std::streamsize>(this->gptr() - this->eback(), PUTBACK) : 0;
        char_type* pNewData = _pReadBuffer + PUTBACK;
        char_traits::move(pNewData - putback, this->gptr() - putback, static_cast<std::size_t>(putback));

        int n = readFromDevice(pNewData, _bufferSize - PUTBACK);
        // The get area describes the moved put-back characters even at the end
        // of the input, so putting them back still yields the right ones.
        this->setg(pNewData - putback, pNewData, pNewData + std::max(n, 0));
        if (n <= 0)
            return char_traits::eof();
        return char_traits::to_int_type(*this->gptr());
    }

    int sync() override
    {
        if (this->pptr() && this->pptr() > this->pbase())
        {
            if (flushBuffer() < 0)
                return -1;
        }
        return 0;
    }

protected:
    // Switching off a direction drops that direction's buffered characters,
    // so flush (sync) before. A one-block buffer drops both when its
    // direction changes, since both areas share the block.
    void setMode(openmode mode)
    {
        checkMode(mode);
        openmode changed = (_mode ^ mode) & (std::ios::in | std::ios::out);
        if (changed && _pWriteBuffer == _pReadBuffer)
            changed = std::ios::in | std::ios::out;
        _mode = mode;
        if (changed & std::ios::in)
            emptyGetArea();
        if (changed & std::ios::out)
            armPutArea();
    }

    openmode getMode() const { return _mode; }

    // The names the file and socket stream buffers use for the mode.
    void setOpenMode(openmode mode) { setMode(mode); }
    openmode openMode() const { return _mode; }

    // Empties both areas, dropping unread input and unflushed output; a
    // derived class that repositions its device syncs first and resets after.
    void resetBuffers()
    {
        emptyGetArea();
        armPutArea();
    }

private:
    // Fill at most length characters into buffer; return how many were
    // delivered, 0 or less at the end of the input.
    virtual int readFromDevice(char_type* /*buffer*/, std::streamsize /*length*/) { return 0; }

    // Consume length characters; any result other than length is a failure.
    virtual int writeToDevice(const char_type* /*buffer*/, std::streamsize /*length*/) { return 0; }

    // Hands the pending output to the device; on failure it stays in place.
    int flushBuffer()
    {
        std::streamsize n = this->pptr() - this->pbase();
        if (writeToDevice(this->pbase(), n) != n)
            return -1;
        armPutArea();
        return static_cast<int>(n);
    }

    void checkMode(openmode mode) const
    {
        KIVO_ASSERT(_pWriteBuffer != _pReadBuffer || !((mode & std::ios::in) && (mode & std::ios::out)));
    }

    void emptyGetArea()
    {
        char_type* pStart = _pReadBuffer + PUTBACK;
        this->setg(pStart, pStart, pStart);
    }

    void armPutArea()
    {
        if (_mode & std::ios::out)
            this->setp(_pWriteBuffer, _pWriteBuffer + (_bufferSize - 1));
        else
            this->setp(nullptr, nullptr);
    }

    // Moves the put position to pPos and the end of the put area to pEnd;
    // pbump() takes an int, so large positions are reached in steps.
    void setPutArea(char_type* pPos, char_type* pEnd)
    {
        char_type* pBegin = this->pbase();
        this->setp(pBegin, pEnd);
        std::streamsize offset = pPos - pBegin;
        while (offset > 0)
        {
            int step = static_cast<int>(std::min<std::streamsize>(offset, INT_MAX));
            this->pbump(step);
            offset -= step;
        }
    }

    std::streamsize _bufferSize;
    char_type* _pReadBuffer;
    char_type* _pWriteBuffer;
    openmode _mode;
};

} // namespace Kivo

#endif
