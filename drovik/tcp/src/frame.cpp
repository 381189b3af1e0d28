/*
 * Lays out a frame as one buffer, header fields first and payload behind them, and keeps the
 * payload size within that buffer.
 */
#include "kivo/drovik/tcp/frame.h"

#include "kivo/bugcheck.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

namespace
{

// Runs in the initialiser list, so the size is checked before reset writes the header.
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
    writeField<UInt32>(FRAME_OFFSET_TYPE, type);
    writeField<UInt32>(FRAME_OFFSET_CHANNEL, channel);
    writeField<UInt16>(FRAME_OFFSET_FLAGS, flags);
    // Old payload bytes stay; only their count is cleared.
    writeField<UInt16>(FRAME_OFFSET_PAYLOAD_SIZE, 0);
}

Frame::~Frame() = default;

void Frame::setPayloadSize(UInt16 size)
{
    KIVO_ASSERT(size <= maxPayloadSize());
    writeField<UInt16>(FRAME_OFFSET_PAYLOAD_SIZE, size);
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
