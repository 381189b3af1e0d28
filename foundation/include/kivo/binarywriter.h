#ifndef KIVO_BINARYWRITER_H
#define KIVO_BINARYWRITER_H

#include "kivo/binarybuffer.h"
#include "kivo/foundation.h"

#include <cstring>
#include <memory>
#include <ostream>
#include <string>

namespace Kivo
{

class TextEncoding;
class TextConverter;

// Writes values of the built-in types to a stream in a fixed binary form:
// integers of 1, 2, 4 and 8 bytes and IEEE 754 floats in the writer's byte
// order, strings as a 7-bit encoded byte length followed by the bytes.
// long and unsigned long are 4 bytes, as on the platforms the format was
// made for; a value that does not fit throws RangeException.
//
// Stream errors are left in the stream's state; the writer owns neither
// the stream nor a given encoding.
class BinaryWriter
{
public:
    enum StreamByteOrder
    {
        NATIVE_BYTE_ORDER = 1,
        BIG_ENDIAN_BYTE_ORDER = 2,
        NETWORK_BYTE_ORDER = 2,
        LITTLE_ENDIAN_BYTE_ORDER = 3
    };

    explicit BinaryWriter(std::ostream& ostr, StreamByteOrder byteOrder = NATIVE_BYTE_ORDER);
    // Strings are converted from the default text encoding to encoding
    // before they are written; what encoding cannot hold becomes '?'.
    BinaryWriter(std::ostream& ostr, TextEncoding& encoding, StreamByteOrder byteOrder = NATIVE_BYTE_ORDER);
    // Does not flush.
    ~BinaryWriter();

    BinaryWriter(const BinaryWriter&) = delete;
    BinaryWriter& operator=(const BinaryWriter&) = delete;

    BinaryWriter& operator<<(bool value) { return putByte(value ? 1 : 0); }
    BinaryWriter& operator<<(char value) { return putByte(value); }
    BinaryWriter& operator<<(signed char value) { return putByte(static_cast<char>(value)); }
    BinaryWriter& operator<<(unsigned char value) { return putByte(static_cast<char>(value)); }
    BinaryWriter& operator<<(short value) { return writeNumber(static_cast<Int16>(value)); }
    BinaryWriter& operator<<(unsigned short value) { return writeNumber(static_cast<UInt16>(value)); }
    BinaryWriter& operator<<(int value) { return writeNumber(static_cast<Int32>(value)); }
    BinaryWriter& operator<<(unsigned int value) { return writeNumber(static_cast<UInt32>(value)); }
    BinaryWriter& operator<<(long value);
    BinaryWriter& operator<<(unsigned long value);
    BinaryWriter& operator<<(Int64 value) { return writeNumber(value); }
    BinaryWriter& operator<<(UInt64 value) { return writeNumber(value); }
    BinaryWriter& operator<<(float value) { return writeNumber(value); }
    BinaryWriter& operator<<(double value) { return writeNumber(value); }
    BinaryWriter& operator<<(const std::string& value)
    {
        writeString(value.data(), value.size());
        return *this;
    }
    // value must not be null.
    BinaryWriter& operator<<(const char* value);

    // Groups of 7 bits, least significant first, bit 0x80 set on every byte
    // but the last: at most 5 bytes for 32 bits, 10 for 64.
    void write7BitEncoded(UInt32 value);
    void write7BitEncoded(UInt64 value);
    // The 16-bit value 0xFEFF in the writer's byte order.
    void writeBOM() { writeNumber(static_cast<UInt16>(0xFEFF)); }
    void writeRaw(const std::string& rawData)
    {
        writeRaw(rawData.data(), static_cast<std::streamsize>(rawData.size()));
    }
    void writeRaw(const char* buffer, std::streamsize length)
    {
        BinaryFormat::writeBytes(_ostr, buffer, length);
    }
    void flush();

private:
    // What std::ostream::put does.
    BinaryWriter& putByte(char c)
    {
        BinaryFormat::writeBytes(_ostr, &c, 1);
        return *this;
    }
    // The value's bytes, reversed when the writer's order is not the host's.
    template <class T> BinaryWriter& writeNumber(T value)
    {
        if (!_flipBytes)
        {
            if (char* p = BinaryFormat::roomFor(_ostr, sizeof(T)))
            {
                std::memcpy(p, &value, sizeof(T));
                BinaryFormat::commitWritten(_ostr, sizeof(T));
                return *this;
            }
        }
        writeNumberSlow(reinterpret_cast<const char*>(&value), sizeof(T));
        return *this;
    }
    void writeNumberSlow(const char* bytes, std::size_t size);
    // The 7-bit length and the bytes; a length below 128 and bytes that fit
    // the buffer's room go in at once.
    void writeString(const char* data, std::size_t length)
    {
        const std::streamsize n = static_cast<std::streamsize>(length);
        if (length < 0x80 && !_pTextConverter)
        {
            if (char* p = BinaryFormat::roomFor(_ostr, n + 1))
            {
                *p = static_cast<char>(length);
                std::memcpy(p + 1, data, length);
                BinaryFormat::commitWritten(_ostr, n + 1);
                return;
            }
        }
        writeStringSlow(data, length);
    }
    void writeStringSlow(const char* data, std::size_t length);

    std::ostream& _ostr;
    bool _flipBytes;
    std::unique_ptr<TextConverter> _pTextConverter;
};

} // namespace Kivo

#endif
