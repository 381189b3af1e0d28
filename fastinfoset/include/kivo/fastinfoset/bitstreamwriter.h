#ifndef KIVO_FASTINFOSET_BITSTREAMWRITER_H
#define KIVO_FASTINFOSET_BITSTREAMWRITER_H

#include "kivo/bugcheck.h"
#include "kivo/types.h"

#include <cstring>
#include <ostream>
#include <string>

namespace Kivo
{
namespace FastInfoset
{

// Writes bits and octets of a document to a std::ostream, most significant
// bit first. Whole octets collect in a buffer of the writer; at most one
// partial octet is held back between operations. The whole octets reach the
// stream at the end of each operation, unless the writer holds them (see
// setHolding) for a caller that writes one item in many small pieces.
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

    void write(bool value)
    {
        putBits(value ? 1 : 0, 1);
        sendUnlessHolding();
    }
    void write(unsigned char value, int numOfBits) { writeChecked(value, numOfBits, 8); }
    void write(char value, int numOfBits) { write(static_cast<unsigned char>(value), numOfBits); }
    void write(signed char value, int numOfBits) { write(static_cast<unsigned char>(value), numOfBits); }
    void write(unsigned short value, int numOfBits) { writeChecked(value, numOfBits, 16); }
    void write(short value, int numOfBits) { write(static_cast<unsigned short>(value), numOfBits); }
    void write(unsigned int value, int numOfBits) { writeChecked(value, numOfBits, 32); }
    void write(int value, int numOfBits) { write(static_cast<unsigned int>(value), numOfBits); }
    void write(UInt64 value, int numOfBits) { writeChecked(value, numOfBits, 64); }
    void write(Int64 value, int numOfBits) { write(static_cast<UInt64>(value), numOfBits); }
    void write(const std::string& data) { write(data.data(), static_cast<unsigned>(data.size())); }
    void write(const char* str);
    void write(const char* data, unsigned length)
    {
        if (!data || length == 0)
            return;
        if (_bits == 0 && length <= static_cast<unsigned>(_pEnd - _pPos))
        {
            std::memcpy(_pPos, data, length);
            _pPos += length;
        }
        else
            writeOctetsSlow(data, length);
        sendUnlessHolding();
    }

    // Writes count copies of one bit.
    void writeBits(int count, bool value);

    // Sends the whole octets held and flushes the stream; the partial octet stays.
    void flush();
    // Pads the partial octet with the construction fill bit (or fillBit) and flushes.
    void complete();
    void complete(bool fillBit);
    // Pads the partial octet with fillBit, without flushing the stream: the
    // next item starts on an octet boundary.
    void align(bool fillBit)
    {
        if (_bits != 0)
            putBits(fillBit ? 0xFF : 0, 8 - _bits);
        sendUnlessHolding();
    }
    int bitPos() const { return _bits; }

    // While holding, whole octets stay in the writer's buffer until send(),
    // flush() or complete(), or until the buffer is full.
    void setHolding(bool flag) { _holding = flag; }
    // Passes the whole octets in the buffer to the stream (without flushing it).
    void send()
    {
        if (_pPos != _buffer)
            sendBuffer();
    }

private:
    static const int BUFFER_SIZE = 4096;
    // putBits stores eight octets at a time: the room it needs.
    static const int SLACK = 8;

    template <class T> void writeChecked(T value, int numOfBits, int width)
    {
        KIVO_ASSERT(numOfBits > 0 && numOfBits <= width);
        if (numOfBits > MAX_FIELD)
            putWide(static_cast<UInt64>(value), numOfBits);
        else
            putBits(static_cast<UInt64>(value), numOfBits);
        sendUnlessHolding();
    }

    // The most bits putBits takes: with the held ones they fill one word.
    static const int MAX_FIELD = 56;

    // Appends the low numOfBits (1 to MAX_FIELD) bits of value: the held bits and
    // the field form one word whose whole octets are stored at once (the
    // octets past them are overwritten by the next store).
    void putBits(UInt64 value, int numOfBits)
    {
        if (_pEnd - _pPos < SLACK)
            sendBuffer();
        UInt64 word =
            (static_cast<UInt64>(_partial) << numOfBits) | (value & (~UInt64(0) >> (64 - numOfBits)));
        int total = _bits + numOfBits;
        UInt64 aligned = word << (64 - total);
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
        aligned = __builtin_bswap64(aligned);
        std::memcpy(_pPos, &aligned, 8);
#else
        for (int i = 0; i < 8; ++i)
            _pPos[i] = static_cast<char>(aligned >> (56 - 8 * i));
#endif
        _pPos += total >> 3;
        _bits = total & 7;
        _partial = static_cast<unsigned>(word) & ((1u << _bits) - 1);
    }

    void sendUnlessHolding()
    {
        if (!_holding && _pPos != _buffer)
            sendBuffer();
    }

    // Appends the low numOfBits (above MAX_FIELD) bits of value.
    void putWide(UInt64 value, int numOfBits)
    {
        putBits(value >> 32, numOfBits - 32);
        putBits(static_cast<UInt32>(value), 32);
    }
    void sendBuffer();
    void writeOctetsSlow(const char* data, unsigned length);
    void writeToStream(const char* data, std::streamsize length);

    std::ostream& _ostr;
    // The stream's state and buffer, found once: reaching them through the
    // stream takes two more loads, one after the other, at every event.
    std::ios& _ios;
    bool _fillBit;
    bool _holding;
    // The held bits of the partial octet, right-aligned, and their number.
    int _bits;
    unsigned _partial;
    char* _pPos;
    char* _pEnd;
    char _buffer[BUFFER_SIZE];
};

} // namespace FastInfoset
} // namespace Kivo

#endif
