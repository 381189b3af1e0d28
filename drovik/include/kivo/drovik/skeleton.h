#ifndef KIVO_DROVIK_SKELETON_H
#define KIVO_DROVIK_SKELETON_H

#include "kivo/autoptr.h"
#include "kivo/drovik/attributedobject.h"
#include "kivo/drovik/methodhandler.h"

#include <string>
#include <unordered_map>

namespace Kivo
{
namespace Drovik
{

class RemoteObject;
class ServerTransport;

// Dispatches the requests for one service class to its method handlers by
// method name. The handler table is filled by the constructor of a
// generated skeleton and read without a lock afterwards, so one skeleton
// serves concurrent requests for all objects of its class.
class Skeleton : public AttributedObject
{
public:
    Skeleton();

    // Reads the incoming message's name and lets its handler serve it;
    // true when a handler was found. An unknown method is answered with a
    // MethodNotFoundException fault (result false). Anything but a request
    // or an event throws UnexpectedMessageException, writing nothing.
    // pRemoteObject is null for event subscribers.
    bool invoke(ServerTransport& transport, Kivo::AutoPtr<RemoteObject> pRemoteObject);

protected:
    ~Skeleton() override;

    // The first handler registered under a name stays.
    void addMethodHandler(const std::string& methodName, Kivo::AutoPtr<MethodHandler> pMethodHandler);

private:
    // Found by the name's hash: one hash and one comparison per request.
    std::unordered_map<std::string, Kivo::AutoPtr<MethodHandler>> _handlers;
};

} // namespace Drovik
} // namespace Kivo

#endif
