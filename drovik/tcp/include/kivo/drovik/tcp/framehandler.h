#ifndef KIVO_DROVIK_TCP_FRAMEHANDLER_H
#define KIVO_DROVIK_TCP_FRAMEHANDLER_H

#include "kivo/autoptr.h"
#include "kivo/drovik/tcp/frame.h"
#include "kivo/refcountedobject.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

class Connection;

// A consumer of received frames. A connection offers each frame to its
// handlers, newest first, on its reader thread until one takes it.
class FrameHandler : public Kivo::RefCountedObject
{
public:
    using Ptr = Kivo::AutoPtr<FrameHandler>;

    FrameHandler();

    // Returns true when the handler took the frame; it then owns it and must
    // give it back with Connection::returnFrame when done. A handler that
    // returns false leaves the frame alone. Must not block for long.
    virtual bool handleFrame(Kivo::AutoPtr<Connection> pConnection, Frame::Ptr pFrame) = 0;

protected:
    ~FrameHandler() override;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
