#include "kivo/binarywriter.h"

#include "binaryformat.h"
#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/textconverter.h"
#include "kivo/textencoding.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Kivo
{

BinaryWriter::BinaryWriter(std::ostream& ostr, StreamByteOrder byteOrder)
    : _ostr(ostr), _flipBytes(BinaryFormat::flipNeeded(byteOrder))
{
}

BinaryWriter::BinaryWriter(std::ostream& ostr, TextEncoding& encoding, StreamByteOrder byteOrder)
    : _ostr(ostr), _flipBytes(BinaryFormat::flipNeeded(byteOrder)),
      _pTextConverter(new TextConverter(TextEncoding::defaultEncoding(), encoding, '?'))
{
}

BinaryWriter::~BinaryWriter() = default;

void BinaryWriter::writeNumberSlow(const char* bytes, std::size_t size)
{
    char ordered[sizeof(UInt64)];
    std::memcpy(ordered, bytes, size);
    // Reversing the bytes is flipping the number, whatever its type.
    if (_flipBytes)
        std::reverse(ordered, ordered + size);
    BinaryFormat::writeBytes(_ostr, ordered, static_cast<std::streamsize>(size));
}

BinaryWriter& BinaryWriter::operator<<(long value)
{
    // A long is 4 bytes in this format, so peers of either width agree.
    if (value < std::numeric_limits<Int32>::min() || value > std::numeric_limits<Int32>::max())
        throw RangeException("long value does not fit in 32 bits");
    writeNumber(static_cast<Int32>(value));
    return *this;
}

BinaryWriter& BinaryWriter::operator<<(unsigned long value)
{
    if (value > std::numeric_limits<UInt32>::max())
        throw RangeException("unsigned long value does not fit in 32 bits");
    writeNumber(static_cast<UInt32>(value));
    return *this;
}

BinaryWriter& BinaryWriter::operator<<(const char* value)
{
    KIVO_ASSERT_NOT_NULL(value);
    writeString(value, std::strlen(value));
    return *this;
}

namespace
{

// The longest 7-bit form, that of a 64-bit number.
const std::size_t MAX_7BIT_BYTES = 10;

// Puts value in groups of 7 bits, least significant first, into bytes;
// returns how many.
template <class T> std::streamsize encode7Bit(char* bytes, T value)
{
    std::streamsize n = 0;
    do
    {
        unsigned char c = static_cast<unsigned char>(value & 0x7F);
        value >>= 7;
        if (value)
            c |= 0x80;
        bytes[n++] = static_cast<char>(c);
    } while (value);
    return n;
}

template <class T> void write7Bit(std::ostream& ostr, T value)
{
    char bytes[MAX_7BIT_BYTES];
    BinaryFormat::writeBytes(ostr, bytes, encode7Bit(bytes, value));
}

// A string's bytes after their length. The length prefix is 32 bits; a
// longer string cannot be framed.
void writePrefixed(std::ostream& ostr, const char* data, std::size_t length)
{
    if (length > std::numeric_limits<UInt32>::max())
        throw RangeException("string too long for a binary stream");
    // Length and bytes go into the buffer together when it has room.
    const std::streamsize n = static_cast<std::streamsize>(length);
    if (char* p = BinaryFormat::roomFor(ostr, static_cast<std::streamsize>(MAX_7BIT_BYTES) + n))
    {
        const std::streamsize prefix = encode7Bit(p, static_cast<UInt32>(length));
        std::memcpy(p + prefix, data, length);
        BinaryFormat::commitWritten(ostr, prefix + n);
        return;
    }
    write7Bit(ostr, static_cast<UInt32>(length));
    BinaryFormat::writeBytes(ostr, data, n);
}

} // namespace

void BinaryWriter::writeStringSlow(const char* data, std::size_t length)
{
    if (!_pTextConverter)
    {
        writePrefixed(_ostr, data, length);
        return;
    }
    std::string converted;
    _pTextConverter->convert(std::string(data, length), converted);
    writePrefixed(_ostr, converted.data(), converted.size());
}

void BinaryWriter::write7BitEncoded(UInt32 value)
{
    write7Bit(_ostr, value);
}

void BinaryWriter::write7BitEncoded(UInt64 value)
{
    write7Bit(_ostr, value);
}

void BinaryWriter::flush()
{
    _ostr.flush();
}

} // namespace Kivo
