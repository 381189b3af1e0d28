#include "kivo/fastinfoset/bitstreamwriter.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/fastinfoset/utility.h"

#include <cstring>

namespace Kivo
{
namespace FastInfoset
{

BitStreamWriter::BitStreamWriter(std::ostream& ostr, bool fillBit)
    : _ostr(ostr), _fillBit(fillBit), _cachedBits(0), _cache{}
{
}

BitStreamWriter::~BitStreamWriter()
{
    try
    {
        complete();
    }
    catch (...)
    {
    }
}

bool BitStreamWriter::checkInputParams(int maxBits, int& numOfBits)
{
    return numOfBits > 0 && numOfBits <= maxBits;
}

void BitStreamWriter::writeValue(UInt64 value, int numOfBits, int width)
{
    if (_cachedBits == 0 && numOfBits == width)
    {
        // Aligned full width: big-endian octets straight to the stream.
        char octets[8];
        int count = width / 8;
        for (int i = 0; i < count; ++i)
            octets[i] = static_cast<char>((value >> (8 * (count - 1 - i))) & 0xFF);
        writeToStream(octets, count);
        return;
    }
    if (numOfBits <= 32)
    {
        // The held bits and the field in one 64-bit word, most significant
        // first; the whole octets go out in one piece and the rest is held.
        int total = _cachedBits + numOfBits;
        UInt64 field = value & ((UInt64(1) << numOfBits) - 1);
        UInt64 word = (UInt64(_cache[0]) << 56) | (field << (64 - total));
        int whole = total / 8;
        if (whole > 0)
        {
            char octets[5];
            for (int i = 0; i < whole; ++i)
                octets[i] = static_cast<char>(word >> (56 - 8 * i));
            writeToStream(octets, whole);
        }
        _cache[0] = static_cast<unsigned char>(total % 8 ? word >> (56 - 8 * whole) : 0);
        _cachedBits = total % 8;
        return;
    }
    // As many bits as the current octet has room for at a time.
    while (numOfBits > 0)
    {
        int room = 8 - (_cachedBits & 7);
        int n = numOfBits < room ? numOfBits : room;
        unsigned bits = static_cast<unsigned>(value >> (numOfBits - n)) & ((1u << n) - 1);
        curByte() |= static_cast<unsigned char>(bits << (room - n));
        _cachedBits += n;
        numOfBits -= n;
    }
    writeFullBytes();
}

void BitStreamWriter::write(bool value)
{
    if (value)
        curByte() |= Utility::pow2[curBitOffsetInByte()];
    ++_cachedBits;
    writeFullBytes();
}

void BitStreamWriter::write(unsigned char value, int numOfBits)
{
    KIVO_ASSERT(checkInputParams(Utility::SIZEOFCHARINBIT, numOfBits));
    writeValue(value, numOfBits, Utility::SIZEOFCHARINBIT);
}

void BitStreamWriter::write(char value, int numOfBits)
{
    write(static_cast<unsigned char>(value), numOfBits);
}

void BitStreamWriter::write(signed char value, int numOfBits)
{
    write(static_cast<unsigned char>(value), numOfBits);
}

void BitStreamWriter::write(unsigned short value, int numOfBits)
{
    KIVO_ASSERT(checkInputParams(Utility::SIZEOFINT16INBIT, numOfBits));
    writeValue(value, numOfBits, Utility::SIZEOFINT16INBIT);
}

void BitStreamWriter::write(short value, int numOfBits)
{
    write(static_cast<unsigned short>(value), numOfBits);
}

void BitStreamWriter::write(unsigned int value, int numOfBits)
{
    KIVO_ASSERT(checkInputParams(Utility::SIZEOFINT32INBIT, numOfBits));
    writeValue(value, numOfBits, Utility::SIZEOFINT32INBIT);
}

void BitStreamWriter::write(int value, int numOfBits)
{
    write(static_cast<unsigned int>(value), numOfBits);
}

void BitStreamWriter::write(UInt64 value, int numOfBits)
{
    KIVO_ASSERT(checkInputParams(Utility::SIZEOFINT64INBIT, numOfBits));
    writeValue(value, numOfBits, Utility::SIZEOFINT64INBIT);
}

void BitStreamWriter::write(Int64 value, int numOfBits)
{
    write(static_cast<UInt64>(value), numOfBits);
}

void BitStreamWriter::write(const std::string& data)
{
    write(data.data(), static_cast<unsigned>(data.size()));
}

void BitStreamWriter::write(const char* str)
{
    if (str)
        write(str, static_cast<unsigned>(std::strlen(str)));
}

void BitStreamWriter::write(const char* data, unsigned length)
{
    if (!data || length == 0)
        return;
    if (_cachedBits == 0)
    {
        writeToStream(data, length);
        return;
    }
    for (unsigned i = 0; i < length; ++i)
        writeValue(static_cast<unsigned char>(data[i]), 8, Utility::SIZEOFCHARINBIT);
}

void BitStreamWriter::writeBits(int count, bool value)
{
    for (int i = 0; i < count; ++i)
        write(value);
}

void BitStreamWriter::writeFullBytes()
{
    if (_cachedBits > 7)
        writeFullBytesImpl();
}

void BitStreamWriter::writeFullBytesImpl()
{
    KIVO_ASSERT_DEBUG(_cachedBits >= Utility::SIZEOFCHARINBIT);
    int k = _cachedBits / 8;
    writeToStream(reinterpret_cast<const char*>(_cache), k);
    unsigned char partial = _cache[k];
    std::memset(_cache, 0, static_cast<std::size_t>(k) + 1);
    _cachedBits -= 8 * k;
    if (_cachedBits > 0)
        _cache[0] = partial;
}

void BitStreamWriter::writeToStream(const char* data, Int64 length)
{
    // Straight to the stream buffer: a document is written in many small
    // pieces, and each stream insertion would build a sentry.
    std::streambuf* pBuffer = _ostr.good() ? _ostr.rdbuf() : nullptr;
    bool ok = pBuffer && (length == 1 ? pBuffer->sputc(*data) != std::char_traits<char>::eof()
                                      : pBuffer->sputn(data, static_cast<std::streamsize>(length)) == length);
    if (!ok)
    {
        _ostr.setstate(std::ios::badbit);
        throw IOException("error while writing Fast Infoset document to stream");
    }
}

void BitStreamWriter::flush()
{
    writeFullBytes();
    _ostr.flush();
}

void BitStreamWriter::complete()
{
    complete(_fillBit);
}

void BitStreamWriter::align(bool fillBit)
{
    if (_cachedBits != 0)
        writeValue(fillBit ? 0xFF : 0, 8 - _cachedBits, Utility::SIZEOFCHARINBIT);
}

void BitStreamWriter::complete(bool fillBit)
{
    align(fillBit);
    _ostr.flush();
    if (!_ostr.good())
        throw IOException("error while writing Fast Infoset document to stream");
}

} // namespace FastInfoset
} // namespace Kivo
