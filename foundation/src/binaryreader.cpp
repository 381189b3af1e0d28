#include "kivo/binaryreader.h"

#include "binaryformat.h"
#include "kivo/textconverter.h"
#include "kivo/textencoding.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Kivo
{

BinaryReader::BinaryReader(std::istream& istr, StreamByteOrder byteOrder)
    : _istr(istr), _flipBytes(BinaryFormat::flipNeeded(byteOrder))
{
}

BinaryReader::BinaryReader(std::istream& istr, TextEncoding& encoding, StreamByteOrder byteOrder)
    : _istr(istr), _flipBytes(BinaryFormat::flipNeeded(byteOrder)),
      _pTextConverter(new TextConverter(encoding, TextEncoding::defaultEncoding(), '?'))
{
}

BinaryReader::~BinaryReader() = default;

void BinaryReader::readNumberSlow(char* bytes, std::size_t size)
{
    BinaryFormat::readBytes(_istr, bytes, static_cast<std::streamsize>(size));
    // Reversing the bytes is flipping the number, whatever its type.
    if (_flipBytes && size > 1)
        std::reverse(bytes, bytes + size);
}

BinaryReader& BinaryReader::operator>>(long& value)
{
    Int32 v = static_cast<Int32>(value);
    readNumber(v);
    value = v;
    return *this;
}

BinaryReader& BinaryReader::operator>>(unsigned long& value)
{
    UInt32 v = static_cast<UInt32>(value);
    readNumber(v);
    value = v;
    return *this;
}

BinaryReader& BinaryReader::operator>>(std::string& value)
{
    UInt32 size = 0;
    read7BitEncoded(size);
    value.clear();
    if (!_istr.good())
        return *this;
    append(value, size);
    if (_pTextConverter)
    {
        std::string converted;
        _pTextConverter->convert(value, converted);
        std::swap(value, converted);
    }
    return *this;
}

void BinaryReader::append(std::string& value, UInt64 length)
{
    if (length <= static_cast<UInt64>(std::numeric_limits<std::streamsize>::max()))
    {
        // Bytes already buffered have arrived: they are taken in one piece.
        const std::streamsize n = static_cast<std::streamsize>(length);
        if (const char* p = BinaryFormat::takeBuffered(_istr, n))
        {
            value.append(p, static_cast<std::size_t>(n));
            return;
        }
    }
    appendArriving(value, length);
}

void BinaryReader::appendArriving(std::string& value, UInt64 length)
{
    const UInt64 CHUNK = 4096;
    if (length <= CHUNK)
    {
        // One chunk goes straight into the string.
        const std::size_t old = value.size();
        const std::streamsize n = static_cast<std::streamsize>(length);
        value.resize(old + static_cast<std::size_t>(length));
        const std::streamsize got = BinaryFormat::readBytes(_istr, &value[old], n);
        if (got < n)
            value.resize(old + static_cast<std::size_t>(got));
        return;
    }
    char buffer[CHUNK];
    while (length > 0)
    {
        std::streamsize n = static_cast<std::streamsize>(std::min(length, CHUNK));
        std::streamsize got = BinaryFormat::readBytes(_istr, buffer, n);
        value.append(buffer, static_cast<std::size_t>(got));
        if (got < n || !_istr.good())
            break;
        length -= static_cast<UInt64>(n);
    }
}

template <class T> void BinaryReader::read7Bit(T& value)
{
    // The longest valid form: 5 bytes for 32 bits, 10 for 64; its last byte
    // carries the bits left over (4 and 1).
    const int BITS = static_cast<int>(sizeof(T) * 8);
    const int MAX_BYTES = (BITS + 6) / 7;
    char bytes[MAX_BYTES];
    int count = 0;
    // A form whose last byte is buffered is taken from the buffer at once;
    // otherwise the bytes come one at a time up to the last or the end.
    const char* p = nullptr;
    const std::streamsize available = BinaryFormat::buffered(_istr, p);
    if (available > 0 && !(p[0] & 0x80))
    {
        // One byte: the form of every length below 128.
        value = static_cast<unsigned char>(p[0]);
        BinaryFormat::skipBuffered(_istr, 1);
        return;
    }
    bool whole = false;
    while (!whole && count < available && count < MAX_BYTES)
        whole = !(p[count++] & 0x80);
    if (whole || count == MAX_BYTES)
    {
        std::memcpy(bytes, p, static_cast<std::size_t>(count));
        BinaryFormat::skipBuffered(_istr, count);
    }
    else
    {
        count = 0;
        while (count < MAX_BYTES && BinaryFormat::readBytes(_istr, &bytes[count], 1) == 1 &&
               (bytes[count++] & 0x80))
        {
        }
    }
    value = 0;
    int shift = 0;
    for (int i = 0; i < count; ++i)
    {
        const unsigned c = static_cast<unsigned char>(bytes[i]);
        if (i == MAX_BYTES - 1 && (c >> (BITS - shift)) != 0)
        {
            // Continuation or bits beyond the type's width: no such value.
            _istr.setstate(std::ios::failbit);
            return;
        }
        value |= static_cast<T>(c & 0x7F) << shift;
        shift += 7;
    }
}

void BinaryReader::read7BitEncoded(UInt64& value)
{
    read7Bit(value);
}

void BinaryReader::readBOM()
{
    UInt16 bom = 0;
    if (BinaryFormat::readBytes(_istr, reinterpret_cast<char*>(&bom), sizeof(bom)) == sizeof(bom))
        _flipBytes = bom != 0xFEFF;
}

void BinaryReader::readRaw(std::streamsize length, std::string& value)
{
    value.clear();
    if (length > 0)
        append(value, static_cast<UInt64>(length));
}

} // namespace Kivo
