/*
 * Hands out bit fields of 1 to 64 bits and octet strings, taken from an input stream or from a
 * caller's memory block. _cachedBits counts the bits loaded at _pBuffer, consumed ones included,
 * and _bitOffset is the position of the next bit among them. The slow functions run when the
 * loaded bits do not suffice: they refill, compare again and then go back to the ordinary read or
 * peek. Wide integers are put together from narrower reads. A stream reader refills its own
 * buffer, while a memory reader just moves its pointer towards the end of the block.
 */
#include "kivo/fastinfoset/bitstreamreader.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/fastinfoset/fisexception.h"
#include "kivo/fastinfoset/utility.h"

#include <algorithm>
#include <cstring>

namespace Kivo
{
namespace FastInfoset
{

namespace
{

const int BUFFER_SIZE = 1024;
// The largest size whose bit count still fits a signed 32-bit value: (2^28 - 1) * 8 = 2147483640,
// while one octet more would give 2^31.
const unsigned MAX_MEMORY_BLOCK = (1u << 28) - 1;

} // namespace

BitStreamReader::BitStreamReader(std::istream& istr)
    : _pStream(&istr), _cachedBits(0), _bitOffset(0), _pBuffer(nullptr),
      _pOwnBuffer(new unsigned char[BUFFER_SIZE])
{
    _pBuffer = _pOwnBuffer.get();
}

// The block is not copied, so it must stay alive and unchanged as long as the reader is used. A
// null pointer is accepted for size 0.
BitStreamReader::BitStreamReader(const char* pBuffer, unsigned size)
    : _pStream(nullptr), _cachedBits(0), _bitOffset(0),
      _pBuffer(reinterpret_cast<const unsigned char*>(pBuffer)), _pOwnBuffer(nullptr)
{
    // Bit counts are signed 32-bit values.
    KIVO_ASSERT(size <= MAX_MEMORY_BLOCK);
    KIVO_ASSERT(pBuffer || size == 0);
    _cachedBits = static_cast<Int32>(size) * 8;
}

BitStreamReader::~BitStreamReader() = default;

bool BitStreamReader::checkInputParams(int maxBits, int& numBits)
{
    return numBits > 0 && numBits <= maxBits;
}

bool BitStreamReader::eof() const
{
    // Consumed octets still count in _cachedBits until a refill drops them, so the end shows up
    // after a refill has found nothing more, not right after the last bit is read.
    return _cachedBits == 0 && (!_pStream || _pStream->eof());
}

Int64 BitStreamReader::readFromStream(char* buffer, Int64 length)
{
    _pStream->read(buffer, static_cast<std::streamsize>(length));
    Int64 n = _pStream->gcount();
    // A short read at the end of the input sets the stream's fail and eof flags together and is no
    // error. The exception is for a stream that failed without reaching its end and delivered
    // nothing.
    if (n == 0 && !_pStream->good() && !_pStream->eof())
        throw IOException("error reading stream while parsing Fast Infoset document");
    return n;
}

// Drops whatever is still unread, so callers first consume or give up the cached bits.
void BitStreamReader::refillBuffer()
{
    if (_pStream)
    {
        Int64 n = readFromStream(reinterpret_cast<char*>(_pOwnBuffer.get()), BUFFER_SIZE);
        _cachedBits = static_cast<Int32>(n * 8);
    }
    else
    {
        // The memory block is the whole input: discarding it leaves nothing.
        _pBuffer += _cachedBits / 8;
        _cachedBits = 0;
    }
    _bitOffset = 0;
}

void BitStreamReader::refillBufferIfLessThan(int numBits)
{
    if (cachedBits() < numBits)
        refillBufferIfLessThanImpl(cachedBits());
}

void BitStreamReader::refillBufferIfLessThanImpl(int unreadBits)
{
    KIVO_ASSERT_DEBUG(unreadBits == cachedBits());
    KIVO_ASSERT_DEBUG(unreadBits >= 0);
    KIVO_ASSERT_DEBUG((_cachedBits % Utility::SIZEOFCHARINBIT) == 0);
    // Rounded up, so that a partly read octet is kept. With 1024 octets loaded and _bitOffset
    // 8181, 11 bits are unread: keep is 2, first is 1022, and after the move _bitOffset becomes
    // 8181 % 8 = 5.
    int keep = (unreadBits + 7) / 8;
    int first = _cachedBits / 8 - keep;
    if (_pStream)
    {
        if (keep > 0 && first > 0)
            std::memmove(_pOwnBuffer.get(), _pOwnBuffer.get() + first, static_cast<std::size_t>(keep));
        _bitOffset %= 8;
        // The new octets go directly behind the kept ones, so a field may run across the old end
        // of the buffer.
        Int64 n = readFromStream(reinterpret_cast<char*>(_pOwnBuffer.get()) + keep, BUFFER_SIZE - keep);
        _cachedBits = static_cast<Int32>((keep + n) * 8);
    }
    else
    {
        // Nothing more to obtain: drop the consumed octets so that eof()
        // reports the end once every octet is gone.
        _pBuffer += first;
        _cachedBits = keep * 8;
        _bitOffset %= 8;
    }
}

bool BitStreamReader::peekSlow(unsigned char& value, int numBits)
{
    KIVO_ASSERT_DEBUG(checkInputParams(Utility::SIZEOFCHARINBIT, numBits));
    refillBufferIfLessThan(numBits);
    // Too few bits even after the refill means the input has ended; value is left untouched.
    // Otherwise peek() finds enough bits and does not come back here.
    if (cachedBits() < numBits)
        return false;
    return peek(value, numBits);
}

bool BitStreamReader::peek(char& value, int numBits)
{
    unsigned char v = 0;
    bool ok = peek(v, numBits);
    value = static_cast<char>(v);
    return ok;
}

bool BitStreamReader::readBitSlow(bool& value)
{
    refillBufferIfLessThan(1);
    if (cachedBits() < 1)
        return false;
    return read(value);
}

bool BitStreamReader::read(char& value, int numBits)
{
    unsigned char v = 0;
    bool ok = read(v, numBits);
    value = static_cast<char>(v);
    return ok;
}

bool BitStreamReader::read(signed char& value, int numBits)
{
    unsigned char v = 0;
    bool ok = read(v, numBits);
    value = static_cast<signed char>(v);
    return ok;
}

namespace
{

// A read of up to twice the width of Half: a narrow value in one read,
// otherwise the high part first and then a full-width low part.
template <class Wide, class Half> bool readWide(BitStreamReader& reader, Wide& value, int numBits)
{
    const int halfBits = static_cast<int>(8 * sizeof(Half));
    Half high = 0;
    Half low = 0;
    // A 20-bit read into an unsigned int has halves of 16 bits: 4 bits go to high, 16 to low, and
    // the result is high * 65536 + low.
    if (numBits <= halfBits)
    {
        bool ok = reader.read(low, numBits);
        value = low;
        return ok;
    }
    // If the low part fails, the bits of the high part are already consumed, so a failed read
    // cannot simply be repeated.
    bool ok = reader.read(high, numBits - halfBits) && reader.read(low, halfBits);
    // The cast has to come before the shift: shifting a 32-bit half by 32 bits would be undefined.
    value = static_cast<Wide>((static_cast<Wide>(high) << halfBits) + low);
    return ok;
}

// The signed overloads deliver the bits of the unsigned ones.
template <class Unsigned, class Signed> bool readSigned(BitStreamReader& reader, Signed& value, int numBits)
{
    Unsigned v = 0;
    bool ok = reader.read(v, numBits);
    // There is no sign extension: four one bits read as 15, not -1. A negative result needs a
    // field of the type's full width.
    value = static_cast<Signed>(v);
    return ok;
}

} // namespace

bool BitStreamReader::read(unsigned short& value, int numBits)
{
    KIVO_ASSERT_DEBUG(checkInputParams(Utility::SIZEOFINT16INBIT, numBits));
    return readWide<unsigned short, unsigned char>(*this, value, numBits);
}

bool BitStreamReader::read(short& value, int numBits)
{
    return readSigned<unsigned short>(*this, value, numBits);
}

bool BitStreamReader::read(unsigned int& value, int numBits)
{
    KIVO_ASSERT_DEBUG(checkInputParams(Utility::SIZEOFINT32INBIT, numBits));
    return readWide<unsigned int, unsigned short>(*this, value, numBits);
}

bool BitStreamReader::read(int& value, int numBits)
{
    return readSigned<unsigned int>(*this, value, numBits);
}

bool BitStreamReader::read(UInt64& value, int numBits)
{
    KIVO_ASSERT_DEBUG(checkInputParams(Utility::SIZEOFINT64INBIT, numBits));
    // A full 64-bit read splits into 32-bit, then 16-bit, then 8-bit reads, so the bits are
    // finally taken by the unsigned char overload.
    return readWide<UInt64, unsigned int>(*this, value, numBits);
}

bool BitStreamReader::read(Int64& value, int numBits)
{
    return readSigned<UInt64>(*this, value, numBits);
}

bool BitStreamReader::read(std::string& value, unsigned length)
{
    value.clear();
    if (length == 0)
        return true;
    // Off an octet boundary each octet spans two buffer octets and is assembled singly. On short
    // input this path returns false, while the aligned path below throws; callers have to handle
    // both.
    if (bitPos() != 0)
    {
        for (unsigned i = 0; i < length; ++i)
        {
            unsigned char c = 0;
            if (!read(c, 8))
                return false;
            value += static_cast<char>(c);
        }
        return true;
    }
    // Copies whole runs from the buffer. For 3000 octets with 100 cached and full refills, the
    // runs are 100, 1024, 1024 and 852. The string grows with the octets received, not with the
    // length announced.
    unsigned missing = length;
    for (;;)
    {
        unsigned available = static_cast<unsigned>(cachedBits() / 8);
        unsigned n = std::min(available, missing);
        value.append(reinterpret_cast<const char*>(_pBuffer) + _bitOffset / 8, n);
        _bitOffset += static_cast<Int32>(n * 8);
        missing -= n;
        if (missing == 0)
            return true;
        // Nothing is lost here: missing is above 0 only when the cached octets have been used up.
        refillBuffer();
        if (_cachedBits == 0)
            throw FISParseException("Unexpected end of stream while parsing octet string");
    }
}

void BitStreamReader::skipSlow(int numBits)
{
    // With 10 unread bits and 14 to skip, 4 remain and become the offset in the fresh buffer.
    // numBits must not be below the unread count, or remaining would be negative.
    int remaining = numBits - cachedBits();
    _bitOffset = _cachedBits;
    refillBuffer();
    // Past the end of the input the reader stands at the end.
    _bitOffset = std::min(remaining, static_cast<int>(_cachedBits));
}

bool BitStreamReader::bufferSlow(unsigned n)
{
    KIVO_ASSERT_DEBUG(n <= static_cast<unsigned>(BUFFER_SIZE));
    // A memory block has no further octets to fetch. After false the caller falls back to ordinary
    // reads, as nothing has been consumed.
    if (!_pStream)
        return false;
    refillBufferIfLessThanImpl(cachedBits());
    return static_cast<unsigned>(octetsEnd() - octets()) >= n;
}

void BitStreamReader::skipToByteStart()
{
    // From bit 3 this moves on by 5 bits; on a boundary it does nothing. Whole octets are loaded,
    // so it cannot pass the end of the buffer.
    if (bitPos() != 0)
        _bitOffset += 8 - bitPos();
    KIVO_ASSERT_DEBUG(cachedBits() >= 0);
    KIVO_ASSERT_DEBUG(_bitOffset % Utility::SIZEOFCHARINBIT == 0);
}

} // namespace FastInfoset
} // namespace Kivo
