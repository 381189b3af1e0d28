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
    for (int i = numOfBits - 1; i >= 0; --i)
    {
        if ((value >> i) & 1)
            curByte() |= Utility::pow2[curBitOffsetInByte()];
        ++_cachedBits;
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
    std::memset(_cache, 0, sizeof(_cache));
    _cachedBits -= 8 * k;
    if (_cachedBits > 0)
        _cache[0] = partial;
}

void BitStreamWriter::writeToStream(const char* data, Int64 length)
{
    _ostr.write(data, static_cast<std::streamsize>(length));
    if (!_ostr.good())
        throw IOException("error while writing Fast Infoset document to stream");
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

void BitStreamWriter::complete(bool fillBit)
{
    while (_cachedBits != 0)
        write(fillBit);
    _ostr.flush();
    if (!_ostr.good())
        throw IOException("error while writing Fast Infoset document to stream");
}

} // namespace FastInfoset
} // namespace Kivo
