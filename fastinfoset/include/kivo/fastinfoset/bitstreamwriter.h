#ifndef KIVO_FASTINFOSET_BITSTREAMWRITER_H
#define KIVO_FASTINFOSET_BITSTREAMWRITER_H

#include "kivo/types.h"

#include <ostream>
#include <string>

namespace Kivo
{
namespace FastInfoset
{

// Writes bits and octets of a document to a std::ostream, most significant
// bit first. Between operations at most one partial octet is held back;
// octet-aligned full-width values and octet strings go straight to the
// stream.
class BitStreamWriter
{
public:
    // fillBit pads the last partial octet in complete() and the destructor.
    BitStreamWriter(std::ostream& ostr, bool fillBit);
    // Completes the last octet; a stream failure here is swallowed (call
    // complete() first to see it).
    virtual ~BitStreamWriter();

    BitStreamWriter(const BitStreamWriter&) = delete;
    BitStreamWriter& operator=(const BitStreamWriter&) = delete;

    void write(bool value);
    void write(unsigned char value, int numOfBits);
    void write(char value, int numOfBits);
    void write(signed char value, int numOfBits);
    void write(unsigned short value, int numOfBits);
    void write(short value, int numOfBits);
    void write(unsigned int value, int numOfBits);
    void write(int value, int numOfBits);
    void write(UInt64 value, int numOfBits);
    void write(Int64 value, int numOfBits);
    void write(const std::string& data);
    void write(const char* str);
    void write(const char* data, unsigned length);

    // Writes count copies of one bit.
    void writeBits(int count, bool value);

    // Sends the whole octets held and flushes the stream; the partial octet stays.
    void flush();
    // Pads the partial octet with the construction fill bit (or fillBit) and flushes.
    void complete();
    void complete(bool fillBit);
    // Pads the partial octet with fillBit and sends it, without flushing the
    // stream: the next item starts on an octet boundary.
    void align(bool fillBit);
    int bitPos() const { return _cachedBits & 7; }

private:
    static bool checkInputParams(int maxBits, int& numOfBits);
    int curBitOffsetInByte() const { return 7 - (_cachedBits & 7); }
    unsigned char& curByte() { return _cache[_cachedBits / 8]; }
    void writeValue(UInt64 value, int numOfBits, int width);
    void writeFullBytes();
    void writeFullBytesImpl();
    void writeToStream(const char* data, Int64 length);

    std::ostream& _ostr;
    bool _fillBit;
    Int32 _cachedBits;
    unsigned char _cache[10];
};

} // namespace FastInfoset
} // namespace Kivo

#endif
