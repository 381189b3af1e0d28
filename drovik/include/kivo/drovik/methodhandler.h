#ifndef KIVO_DROVIK_METHODHANDLER_H
#define KIVO_DROVIK_METHODHANDLER_H

#include "kivo/autoptr.h"
#include "kivo/refcountedobject.h"

#include <string>

namespace Kivo
{
namespace Drovik
{

class Deserializer;
class RemoteObject;
class ServerTransport;

// Serves one remote method (or one event, for an event subscriber). The
// skeleton has found the message; the handler reads it, calls the service
// object, and writes the reply through transport.sendReply(MESSAGE_REPLY),
// or a fault when reading or the call failed before the reply was begun.
// It never calls endRequest; the skeleton does.
class MethodHandler : public Kivo::RefCountedObject
{
public:
    MethodHandler();

    // pRemoteObject is null when the handler serves events.
    virtual void invoke(ServerTransport& transport, Deserializer& deserializer,
                        Kivo::AutoPtr<RemoteObject> pRemoteObject) = 0;

    // Call from a catch handler: writes the exception in flight as a fault
    // reply for methodName. A foreign exception travels as a Kivo::Exception
    // carrying its text, an unknown one as "Unknown Exception".
    static void sendFault(ServerTransport& transport, const std::string& methodName);

protected:
    ~MethodHandler() override;
};

} // namespace Drovik
} // namespace Kivo

#endif
