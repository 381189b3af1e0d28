#ifndef KIVO_DROVIK_TCP_FRAME_H
#define KIVO_DROVIK_TCP_FRAME_H

#include "kivo/autoptr.h"
#include "kivo/buffer.h"
#include "kivo/byteorder.h"
#include "kivo/refcountedobject.h"
#include "kivo/types.h"

#include <cstring>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

// The frame header: 12 bytes, every field big-endian.
enum FrameOffsets : UInt16
{
    FRAME_OFFSET_TYPE = 0,
    FRAME_OFFSET_CHANNEL = 4,
    FRAME_OFFSET_FLAGS = 8,
    FRAME_OFFSET_PAYLOAD_SIZE = 10,
    FRAME_OFFSET_PAYLOAD = 12
};

// Frame types: four ASCII characters read as one big-endian number.
enum FrameTypes : UInt32
{
    FRAME_TYPE_HELO = 0x48454C4F, // "HELO": handshake
    FRAME_TYPE_BYE = 0x42594521,  // "BYE!": orderly close
    FRAME_TYPE_REQU = 0x52455155, // "REQU": request
    FRAME_TYPE_REPL = 0x5245504C, // "REPL": reply to a request
    FRAME_TYPE_EVNT = 0x45564E54, // "EVNT": event
    FRAME_TYPE_EVNR = 0x45564E52, // "EVNR": reply to an event
    FRAME_TYPE_EVSU = 0x45565355, // "EVSU": event subscription
    FRAME_TYPE_EVUN = 0x4556554E  // "EVUN": cancelled event subscription
};

enum FrameFlags : UInt16
{
    FRAME_FLAG_EOM = 0x0001,    // last frame of a message
    FRAME_FLAG_CONT = 0x0002,   // not the first frame of its message
    FRAME_FLAG_ONEWAY = 0x0004, // the receiver sends no reply
    FRAME_FLAG_DEFLATE = 0x0008 // the message bytes form one zlib stream
};

enum FrameSizes : UInt16
{
    // Every frame of a message and every received frame has this buffer.
    FRAME_DEFAULT_BUFFER_SIZE = 1024,
    FRAME_MAX_PAYLOAD_SIZE = FRAME_DEFAULT_BUFFER_SIZE - FRAME_OFFSET_PAYLOAD
};

// One frame, held in a buffer exactly as it travels on the wire: the header
// then the payload. Sending is one write of frameSize() bytes from
// bufferBegin(). Used by one thread at a time.
class Frame : public Kivo::RefCountedObject
{
public:
    using Ptr = Kivo::AutoPtr<Frame>;

    // bufferSize must hold at least the header; the payload size starts at 0.
    Frame(UInt32 type, UInt32 channel, UInt16 flags, UInt16 bufferSize);

    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // The header fields, read and written on every frame's way: inline.
    UInt32 type() const { return readField<UInt32>(FRAME_OFFSET_TYPE); }
    UInt32 channel() const { return readField<UInt32>(FRAME_OFFSET_CHANNEL); }
    UInt16 flags() const { return readField<UInt16>(FRAME_OFFSET_FLAGS); }
    // Starts the frame afresh, as the constructor does, in the same buffer.
    void reset(UInt32 type, UInt32 channel, UInt16 flags);
    // Replaces the whole flags field; callers OR bits in themselves.
    void updateFlags(UInt16 flags) { writeField<UInt16>(FRAME_OFFSET_FLAGS, flags); }
    UInt16 getPayloadSize() const { return readField<UInt16>(FRAME_OFFSET_PAYLOAD_SIZE); }
    // size must not exceed maxPayloadSize().
    void setPayloadSize(UInt16 size);
    UInt16 maxPayloadSize() const { return static_cast<UInt16>(_buffer.size() - FRAME_OFFSET_PAYLOAD); }
    // The number of bytes to send: header plus payload.
    UInt16 frameSize() const { return static_cast<UInt16>(getPayloadSize() + FRAME_OFFSET_PAYLOAD); }
    UInt16 bufferSize() const { return static_cast<UInt16>(_buffer.size()); }

    char* bufferBegin() { return _buffer.begin(); }
    const char* bufferBegin() const { return _buffer.begin(); }
    char* bufferEnd() { return _buffer.end(); }
    const char* bufferEnd() const { return _buffer.end(); }
    char* payloadBegin() { return _buffer.begin() + FRAME_OFFSET_PAYLOAD; }
    const char* payloadBegin() const { return _buffer.begin() + FRAME_OFFSET_PAYLOAD; }
    char* payloadEnd() { return payloadBegin() + getPayloadSize(); }
    const char* payloadEnd() const { return payloadBegin() + getPayloadSize(); }

protected:
    ~Frame() override;

private:
    // The header fields are not aligned for their width, so they are copied.
    template <typename T> T readField(UInt16 offset) const
    {
        T value;
        std::memcpy(&value, _buffer.begin() + offset, sizeof(value));
        return ByteOrder::fromNetwork(value);
    }
    template <typename T> void writeField(UInt16 offset, T value)
    {
        value = ByteOrder::toNetwork(value);
        std::memcpy(_buffer.begin() + offset, &value, sizeof(value));
    }

    Kivo::Buffer<char> _buffer;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
