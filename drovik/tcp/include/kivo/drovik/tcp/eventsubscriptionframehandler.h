#ifndef KIVO_DROVIK_TCP_EVENTSUBSCRIPTIONFRAMEHANDLER_H
#define KIVO_DROVIK_TCP_EVENTSUBSCRIPTIONFRAMEHANDLER_H

#include "kivo/drovik/tcp/framehandler.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

class Listener;

// Takes subscription frames (EVSU, EVUN) on a server connection and
// records or removes the subscriber with the addressed object's event
// dispatcher.
class EventSubscriptionFrameHandler : public FrameHandler
{
public:
    explicit EventSubscriptionFrameHandler(Kivo::AutoPtr<Listener> pListener);

    bool handleFrame(Kivo::AutoPtr<Connection> pConnection, Frame::Ptr pFrame) override;

protected:
    ~EventSubscriptionFrameHandler() override;

private:
    Kivo::AutoPtr<Listener> _pListener;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
