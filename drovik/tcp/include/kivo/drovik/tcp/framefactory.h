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
// the full 1,024-byte buffer, so any received frame fits.
class FrameFactory
{
public:
    Frame::Ptr createObject() { return new Frame(0, 0, 0, FRAME_DEFAULT_BUFFER_SIZE); }
    void activateObject(Frame::Ptr) {}
    bool validateObject(Frame::Ptr) { return true; }
    void deactivateObject(Frame::Ptr) {}
    void destroyObject(Frame::Ptr) {}
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
