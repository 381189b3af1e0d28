#ifndef KIVO_DROVIK_EVENTSUBSCRIBER_H
#define KIVO_DROVIK_EVENTSUBSCRIBER_H

#include "kivo/drovik/skeleton.h"

#include <string>

namespace Kivo
{
namespace Drovik
{

// The client end of an event subscription: a skeleton named by a
// subscriber URI whose method handlers are the service's events. An event
// listener hands it the event messages addressed to that URI, and its
// handlers fire the proxy's events (no remote object is involved).
class EventSubscriber : public Skeleton
{
public:
    explicit EventSubscriber(const std::string& uri);

    const std::string& uri() const { return _uri; }

protected:
    ~EventSubscriber() override;

private:
    const std::string _uri;
};

} // namespace Drovik
} // namespace Kivo

#endif
