#include "kivo/fastinfoset/bitstreamreader.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/fastinfoset/fisexception.h"
#include "kivo/fastinfoset/utility.h"

#include <algorithm>
#include <cstring>

namespace Kivo {
namespace FastInfoset {

namespace {

const int BUFFER_SIZE = 1024;
const unsigned MAX_MEMORY_BLOCK = (1u << 28) - 1;

} // namespace

BitStreamReader::BitStreamReader(std::istream& istr)
    : _pStream(&istr), _cachedBits(0), _bitOffset(0), _pBuffer(nullptr), _pOwnBuffer(new unsigned char[BUFFER_SIZE])
{
    _pBuffer = _pOwnBuffer;
}

BitStreamReader::BitStreamReader(const char* pBuffer, unsigned size)
    : _pStream(nullptr), _cachedBits(0), _bitOffset(0),
      _pBuffer(reinterpret_cast<const unsigned char*>(pBuffer)), _pOwnBuffer(nullptr)
{
    // Bit counts are signed 32-bit values.
    KIVO_ASSERT(size <= MAX_MEMORY_BLOCK);
    KIVO_ASSERT(pBuffer || size == 0);
    _cachedBits = static_cast<Int32>(size) * 8;
}

BitStreamReader::~BitStreamReader()
{
    delete[] _pOwnBuffer;
}

bool BitStreamReader::checkInputParams(int maxBits, int& numBits)
{
    return numBits > 0 && numBits <= maxBits;
}

bool BitStreamReader::eof() const
{
    return _cachedBits == 0 && (!_pStream || _pStream->eof());
}

Int64 BitStreamReader::readFromStream(char* buffer, Int64 length)
{
    _pStream->read(buffer, static_cast<std::streamsize>(length));
    Int64 n = _pStream->gcount();
    if (n == 0 && !_pStream->good() && !_pStream->eof())
        throw IOException("error reading stream while parsing Fast Infoset document");
    return n;
}

void BitStreamReader::refillBuffer()
{
    if (_pStream)
    {
        Int64 n = readFromStream(reinterpret_cast<char*>(_pOwnBuffer), BUFFER_SIZE);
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
    int keep = (unreadBits + 7) / 8;
    int first = _cachedBits / 8 - keep;
    if (_pStream)
    {
        if (keep > 0 && first > 0)
            std::memmove(_pOwnBuffer, _pOwnBuffer + first, static_cast<std::size_t>(keep));
        _bitOffset %= 8;
        Int64 n = readFromStream(reinterpret_cast<char*>(_pOwnBuffer) + keep, BUFFER_SIZE - keep);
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

bool BitStreamReader::peek(unsigned char& value, int numBits)
{
    KIVO_ASSERT_DEBUG(checkInputParams(Utility::SIZEOFCHARINBIT, numBits));
    refillBufferIfLessThan(numBits);
    if (cachedBits() < numBits)
        return false;
    int p = bitPos();
    unsigned cur = curByte();
    if (p + numBits <= 8)
    {
        value = static_cast<unsigned char>((cur >> (8 - p - numBits)) & Utility::lowBitMask[numBits]);
    }
    else
    {
        int c = numBits - (8 - p);
        unsigned next = _pBuffer[_bitOffset / 8 + 1];
        value = static_cast<unsigned char>(((cur & Utility::lowBitMask[8 - p]) << c) + (next >> (8 - c)));
    }
    return true;
}

bool BitStreamReader::peek(char& value, int numBits)
{
    unsigned char v = 0;
    bool ok = peek(v, numBits);
    value = static_cast<char>(v);
    return ok;
}

bool BitStreamReader::read(bool& value)
{
    refillBufferIfLessThan(1);
    if (cachedBits() < 1)
        return false;
    value = (curByte() & Utility::revertedPow2[bitPos()]) != 0;
    _bitOffset += 1;
    return true;
}

bool BitStreamReader::read(unsigned char& value, int numBits)
{
    if (!peek(value, numBits))
        return false;
    _bitOffset += numBits;
    return true;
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

bool BitStreamReader::read(unsigned short& value, int numBits)
{
    KIVO_ASSERT_DEBUG(checkInputParams(Utility::SIZEOFINT16INBIT, numBits));
    unsigned char high = 0;
    unsigned char low = 0;
    if (numBits <= 8)
    {
        bool ok = read(low, numBits);
        value = low;
        return ok;
    }
    bool ok = read(high, numBits - 8) && read(low, 8);
    value = static_cast<unsigned short>((high << 8) + low);
    return ok;
}

bool BitStreamReader::read(short& value, int numBits)
{
    unsigned short v = 0;
    bool ok = read(v, numBits);
    value = static_cast<short>(v);
    return ok;
}

bool BitStreamReader::read(unsigned int& value, int numBits)
{
    KIVO_ASSERT_DEBUG(checkInputParams(Utility::SIZEOFINT32INBIT, numBits));
    unsigned short high = 0;
    unsigned short low = 0;
    if (numBits <= 16)
    {
        bool ok = read(low, numBits);
        value = low;
        return ok;
    }
    bool ok = read(high, numBits - 16) && read(low, 16);
    value = (static_cast<unsigned>(high) << 16) + low;
    return ok;
}

bool BitStreamReader::read(int& value, int numBits)
{
    unsigned v = 0;
    bool ok = read(v, numBits);
    value = static_cast<int>(v);
    return ok;
}

bool BitStreamReader::read(UInt64& value, int numBits)
{
    KIVO_ASSERT_DEBUG(checkInputParams(Utility::SIZEOFINT64INBIT, numBits));
    unsigned high = 0;
    unsigned low = 0;
    if (numBits <= 32)
    {
        bool ok = read(low, numBits);
        value = low;
        return ok;
    }
    bool ok = read(high, numBits - 32) && read(low, 32);
    value = (static_cast<UInt64>(high) << 32) + low;
    return ok;
}

bool BitStreamReader::read(Int64& value, int numBits)
{
    UInt64 v = 0;
    bool ok = read(v, numBits);
    value = static_cast<Int64>(v);
    return ok;
}

bool BitStreamReader::read(std::string& value, unsigned length)
{
    value.clear();
    if (length == 0)
        return true;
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
        refillBuffer();
        if (_cachedBits == 0)
            throw FISParseException("Unexpected end of stream while parsing octet string");
    }
}

void BitStreamReader::skip(int numBits)
{
    if (numBits < cachedBits())
    {
        _bitOffset += numBits;
        return;
    }
    int remaining = numBits - cachedBits();
    _bitOffset = _cachedBits;
    refillBuffer();
    // Past the end of the input the reader stands at the end.
    _bitOffset = std::min(remaining, static_cast<int>(_cachedBits));
}

void BitStreamReader::skipToByteStart()
{
    if (bitPos() != 0)
        _bitOffset += 8 - bitPos();
    KIVO_ASSERT_DEBUG(cachedBits() >= 0);
    KIVO_ASSERT_DEBUG(_bitOffset % Utility::SIZEOFCHARINBIT == 0);
}

} // namespace FastInfoset
} // namespace Kivo
