#ifndef KIVO_BINARYREADER_H
#define KIVO_BINARYREADER_H

#include "kivo/binarybuffer.h"
#include "kivo/foundation.h"

#include <cstring>
#include <istream>
#include <memory>
#include <string>

namespace Kivo
{

class TextEncoding;
class TextConverter;

// Reads the values that BinaryWriter writes, in a byte order that readBOM()
// can switch to that of the peer. Input is treated as untrusted: a 7-bit
// encoded number longer than its type allows fails the stream, and a string
// grows only as its bytes arrive, however long its announced length.
//
// Errors and end of input are left in the stream's state (see good()); the
// reader owns neither the stream nor a given encoding.
class BinaryReader
{
public:
    enum StreamByteOrder
    {
        NATIVE_BYTE_ORDER = 1,
        BIG_ENDIAN_BYTE_ORDER = 2,
        NETWORK_BYTE_ORDER = 2,
        LITTLE_ENDIAN_BYTE_ORDER = 3
    };

    explicit BinaryReader(std::istream& istr, StreamByteOrder byteOrder = NATIVE_BYTE_ORDER);
    // Strings read are converted from encoding to the default text
    // encoding; what cannot be converted becomes '?'.
    BinaryReader(std::istream& istr, TextEncoding& encoding, StreamByteOrder byteOrder = NATIVE_BYTE_ORDER);
    ~BinaryReader();

    BinaryReader(const BinaryReader&) = delete;
    BinaryReader& operator=(const BinaryReader&) = delete;

    // Any nonzero byte reads as true.
    BinaryReader& operator>>(bool& value)
    {
        char c = 0;
        readRaw(&c, 1);
        value = c != 0;
        return *this;
    }
    BinaryReader& operator>>(char& value) { return readNumber(value); }
    BinaryReader& operator>>(signed char& value) { return readNumber(value); }
    BinaryReader& operator>>(unsigned char& value) { return readNumber(value); }
    BinaryReader& operator>>(short& value) { return readNumber(value); }
    BinaryReader& operator>>(unsigned short& value) { return readNumber(value); }
    BinaryReader& operator>>(int& value) { return readNumber(value); }
    BinaryReader& operator>>(unsigned int& value) { return readNumber(value); }
    // 4 bytes, as the writer writes them.
    BinaryReader& operator>>(long& value);
    BinaryReader& operator>>(unsigned long& value);
    BinaryReader& operator>>(Int64& value) { return readNumber(value); }
    BinaryReader& operator>>(UInt64& value) { return readNumber(value); }
    BinaryReader& operator>>(float& value) { return readNumber(value); }
    BinaryReader& operator>>(double& value) { return readNumber(value); }
    // Keeps the bytes that arrived when the input ends early.
    BinaryReader& operator>>(std::string& value);

    // More than 5 (10) bytes, or bits beyond the type's width, fail the
    // stream; input that ends early ends the value with the bits so far.
    void read7BitEncoded(UInt32& value)
    {
        // One buffered byte: the form of every length below 128.
        const char* p = nullptr;
        if (BinaryFormat::buffered(_istr, p) > 0 && !(p[0] & 0x80))
        {
            value = static_cast<unsigned char>(p[0]);
            BinaryFormat::skipBuffered(_istr, 1);
            return;
        }
        read7Bit(value);
    }
    void read7BitEncoded(UInt64& value);
    // Reads a mark and from then on reads in the order it shows: the
    // host's when it reads as 0xFEFF, the other one otherwise. The order is
    // unchanged when fewer than two bytes arrive.
    void readBOM();
    void readRaw(char* buffer, std::streamsize length) { BinaryFormat::readBytes(_istr, buffer, length); }
    // Reads up to length bytes into value (replacing its content).
    void readRaw(std::streamsize length, std::string& value);

    // True while the stream has neither failed nor reached its end.
    bool good() const { return _istr.good(); }

private:
    // The value's bytes, reversed when the stream's order is not the host's.
    template <class T> BinaryReader& readNumber(T& value)
    {
        if (!_flipBytes || sizeof(T) == 1)
        {
            if (const char* p = BinaryFormat::takeBuffered(_istr, sizeof(T)))
            {
                std::memcpy(&value, p, sizeof(T));
                return *this;
            }
        }
        readNumberSlow(reinterpret_cast<char*>(&value), sizeof(T));
        return *this;
    }
    void readNumberSlow(char* bytes, std::size_t size);
    template <class T> void read7Bit(T& value);
    // Appends up to length bytes to value: at once when they are buffered,
    // otherwise in bounded chunks (appendArriving).
    void append(std::string& value, UInt64 length);
    // The length comes from the peer: memory grows with the bytes that
    // actually arrive, never with the length announced.
    void appendArriving(std::string& value, UInt64 length);

    std::istream& _istr;
    bool _flipBytes;
    std::unique_ptr<TextConverter> _pTextConverter;
};

} // namespace Kivo

#endif
