#include "kivo/drovik/tcp/frame.h"

#include "kivo/bugcheck.h"
#include "kivo/byteorder.h"

#include <cstring>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

namespace
{

// The header fields are not aligned for their width, so they are copied.
template <typename T> T readField(const char* pBuffer, UInt16 offset)
{
    T value;
    std::memcpy(&value, pBuffer + offset, sizeof(value));
    return ByteOrder::fromNetwork(value);
}

template <typename T> void writeField(char* pBuffer, UInt16 offset, T value)
{
    value = ByteOrder::toNetwork(value);
    std::memcpy(pBuffer + offset, &value, sizeof(value));
}

std::size_t checkedBufferSize(UInt16 bufferSize)
{
    KIVO_ASSERT(bufferSize >= FRAME_OFFSET_PAYLOAD);
    return bufferSize;
}

} // namespace

Frame::Frame(UInt32 type, UInt32 channel, UInt16 flags, UInt16 bufferSize)
    : _buffer(checkedBufferSize(bufferSize))
{
    reset(type, channel, flags);
}

void Frame::reset(UInt32 type, UInt32 channel, UInt16 flags)
{
    writeField<UInt32>(_buffer.begin(), FRAME_OFFSET_TYPE, type);
    writeField<UInt32>(_buffer.begin(), FRAME_OFFSET_CHANNEL, channel);
    writeField<UInt16>(_buffer.begin(), FRAME_OFFSET_FLAGS, flags);
    writeField<UInt16>(_buffer.begin(), FRAME_OFFSET_PAYLOAD_SIZE, 0);
}

Frame::~Frame() = default;

UInt32 Frame::type() const
{
    return readField<UInt32>(_buffer.begin(), FRAME_OFFSET_TYPE);
}

UInt32 Frame::channel() const
{
    return readField<UInt32>(_buffer.begin(), FRAME_OFFSET_CHANNEL);
}

UInt16 Frame::flags() const
{
    return readField<UInt16>(_buffer.begin(), FRAME_OFFSET_FLAGS);
}

void Frame::updateFlags(UInt16 flags)
{
    writeField<UInt16>(_buffer.begin(), FRAME_OFFSET_FLAGS, flags);
}

UInt16 Frame::getPayloadSize() const
{
    return readField<UInt16>(_buffer.begin(), FRAME_OFFSET_PAYLOAD_SIZE);
}

void Frame::setPayloadSize(UInt16 size)
{
    KIVO_ASSERT(size <= maxPayloadSize());
    writeField<UInt16>(_buffer.begin(), FRAME_OFFSET_PAYLOAD_SIZE, size);
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
