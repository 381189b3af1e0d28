#ifndef KIVO_FASTINFOSET_BITSTREAMREADER_H
#define KIVO_FASTINFOSET_BITSTREAMREADER_H

#include "kivo/types.h"

#include <istream>
#include <memory>
#include <string>

namespace Kivo
{
namespace FastInfoset
{

// Reads bits and octets of a document, most significant bit first, either
// from a std::istream through its own 1024-octet buffer or from a memory
// block the caller owns (at most 2^28 - 1 octets). Every read returns false
// when the input ends before the requested bits.
class BitStreamReader
{
public:
    explicit BitStreamReader(std::istream& istr);
    BitStreamReader(const char* pBuffer, unsigned size);
    ~BitStreamReader();

    BitStreamReader(const BitStreamReader&) = delete;
    BitStreamReader& operator=(const BitStreamReader&) = delete;

    // The reads of up to eight bits are inline: with the bits already in the
    // buffer they are a shift and a mask; the buffer is refilled out of line.
    bool read(bool& value)
    {
        if (cachedBits() < 1)
            return readBitSlow(value);
        value = ((curByte() >> (7 - bitPos())) & 1) != 0;
        _bitOffset += 1;
        return true;
    }
    bool read(unsigned char& value, int numBits)
    {
        if (!peek(value, numBits))
            return false;
        _bitOffset += numBits;
        return true;
    }
    bool read(char& value, int numBits);
    bool read(signed char& value, int numBits);
    bool peek(unsigned char& value, int numBits)
    {
        // Sixteen bits from the current octet on cover any field of up to
        // eight bits; the second octet is only read when the field needs it.
        if (cachedBits() < numBits)
            return peekSlow(value, numBits);
        int p = bitPos();
        unsigned window = static_cast<unsigned>(curByte()) << 8;
        if (p + numBits > 8)
            window |= octets()[1];
        value = static_cast<unsigned char>((window >> (16 - p - numBits)) & ((1u << numBits) - 1));
        return true;
    }
    bool peek(char& value, int numBits);
    bool read(unsigned short& value, int numBits);
    bool read(short& value, int numBits);
    bool read(unsigned int& value, int numBits);
    bool read(int& value, int numBits);
    bool read(UInt64& value, int numBits);
    bool read(Int64& value, int numBits);

    // Reads length whole octets. At an octet boundary a truncated input
    // raises FISParseException; elsewhere it returns false. The string grows
    // only as octets actually arrive, so a forged length cannot allocate.
    bool read(std::string& value, unsigned length);

    // Moves forward by numBits (used for padding and short prefixes).
    void skip(int numBits)
    {
        if (numBits < cachedBits())
            _bitOffset += numBits;
        else
            skipSlow(numBits);
    }
    void skipToByteStart();
    // The offset is never negative: unsigned arithmetic spares the sign
    // corrections of division and remainder on every read.
    int bitPos() const { return static_cast<int>(static_cast<UInt32>(_bitOffset) & 7u); }

    // Whole-octet access for decoders that take several fields at once:
    // [octets(), octetsEnd()) are the buffered octets from the current one
    // on; consume(p) moves the reader to the start of octet p among them. buffer(n) makes at least n octets
    // (n at most 1024) available from the current one and returns false when the input has fewer.
    const unsigned char* octets() const { return _pBuffer + (static_cast<UInt32>(_bitOffset) >> 3); }
    const unsigned char* octetsEnd() const { return _pBuffer + (static_cast<UInt32>(_cachedBits) >> 3); }
    void consume(const unsigned char* p) { _bitOffset = static_cast<Int32>(p - _pBuffer) * 8; }
    bool buffer(unsigned n) { return static_cast<unsigned>(octetsEnd() - octets()) >= n || bufferSlow(n); }
    bool eof() const;

private:
    int cachedBits() const { return _cachedBits - _bitOffset; }
    static bool checkInputParams(int maxBits, int& numBits);
    bool readBitSlow(bool& value);
    bool peekSlow(unsigned char& value, int numBits);
    void skipSlow(int numBits);
    bool bufferSlow(unsigned n);
    unsigned char curByte() const { return *octets(); }
    Int64 readFromStream(char* buffer, Int64 length);
    void refillBuffer();
    void refillBufferIfLessThan(int numBits);
    void refillBufferIfLessThanImpl(int unreadBits);

    std::istream* _pStream;
    Int32 _cachedBits;
    Int32 _bitOffset;
    const unsigned char* _pBuffer;
    std::unique_ptr<unsigned char[]> _pOwnBuffer;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
