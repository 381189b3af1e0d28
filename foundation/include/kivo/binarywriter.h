#ifndef KIVO_BINARYWRITER_H
#define KIVO_BINARYWRITER_H

#include "kivo/foundation.h"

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

    BinaryWriter& operator<<(bool value);
    BinaryWriter& operator<<(char value);
    BinaryWriter& operator<<(signed char value);
    BinaryWriter& operator<<(unsigned char value);
    BinaryWriter& operator<<(short value);
    BinaryWriter& operator<<(unsigned short value);
    BinaryWriter& operator<<(int value);
    BinaryWriter& operator<<(unsigned int value);
    BinaryWriter& operator<<(long value);
    BinaryWriter& operator<<(unsigned long value);
    BinaryWriter& operator<<(Int64 value);
    BinaryWriter& operator<<(UInt64 value);
    BinaryWriter& operator<<(float value);
    BinaryWriter& operator<<(double value);
    BinaryWriter& operator<<(const std::string& value);
    // value must not be null.
    BinaryWriter& operator<<(const char* value);

    // Groups of 7 bits, least significant first, bit 0x80 set on every byte
    // but the last: at most 5 bytes for 32 bits, 10 for 64.
    void write7BitEncoded(UInt32 value);
    void write7BitEncoded(UInt64 value);
    // The 16-bit value 0xFEFF in the writer's byte order.
    void writeBOM();
    void writeRaw(const std::string& rawData);
    void writeRaw(const char* buffer, std::streamsize length);
    void flush();

private:
    template <class T> void writeNumber(T value);
    void writeString(const char* data, std::size_t length);

    std::ostream& _ostr;
    bool _flipBytes;
    std::unique_ptr<TextConverter> _pTextConverter;
};

} // namespace Kivo

#endif
