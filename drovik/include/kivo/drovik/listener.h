#ifndef KIVO_DROVIK_LISTENER_H
#define KIVO_DROVIK_LISTENER_H

#include "kivo/autoptr.h"
#include "kivo/refcountedobject.h"

#include <string>

namespace Kivo
{
namespace Drovik
{

class RemoteObject;
class Skeleton;

// The server end of a transport on one end point. Registered with the
// object request broker, which starts it; for every incoming request it
// makes a ServerTransport and calls ORB::invoke with itself and the target.
// The broker calls registerObject and unregisterObject with its own mutex
// held: they must not call back into the broker.
class Listener : public Kivo::RefCountedObject
{
public:
    // endPoint must not be empty (host and port, such as "10.0.0.1:7777").
    explicit Listener(const std::string& endPoint);

    const std::string& endPoint() const { return _endPoint; }

    virtual void start() = 0;
    virtual void stop() = 0;
    // The transport's protocol name, such as "tcp"; constant.
    virtual const std::string& protocol() const = 0;
    // The object URI of an object served here; deterministic.
    virtual std::string createURI(const std::string& typeId, const std::string& objectId) = 0;
    // Whether this listener serves uri directly.
    virtual bool handlesURI(const std::string& uri) = 0;
    virtual void registerObject(Kivo::AutoPtr<RemoteObject> pRemoteObject,
                                Kivo::AutoPtr<Skeleton> pSkeleton) = 0;
    virtual void unregisterObject(Kivo::AutoPtr<RemoteObject> pRemoteObject) = 0;

protected:
    ~Listener() override;

private:
    const std::string _endPoint;
};

} // namespace Drovik
} // namespace Kivo

#endif
