#ifndef KIVO_DROVIK_TCP_FRAMEFACTORY_H
#define KIVO_DROVIK_TCP_FRAMEFACTORY_H

#include "kivo/drovik/tcp/frame.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

// The creation policy of a connection's frame pool: every pooled frame has
// the full 1,024-byte buffer, so any received frame fits. The frames are
// taken by reference: a copy of a frame's pointer counts its references up
// and down, for every frame received.
class FrameFactory
{
public:
    Frame::Ptr createObject() { return new Frame(0, 0, 0, FRAME_DEFAULT_BUFFER_SIZE); }
    void activateObject(const Frame::Ptr&) {}
    bool validateObject(const Frame::Ptr&) { return true; }
    void deactivateObject(const Frame::Ptr&) {}
    void destroyObject(const Frame::Ptr&) {}
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
