#ifndef KIVO_DROVIK_SERVERTRANSPORT_H
#define KIVO_DROVIK_SERVERTRANSPORT_H

#include "kivo/drovik/serializerbase.h"

namespace Kivo
{
namespace Drovik
{

class Serializer;
class Deserializer;

// The server end of one incoming request. The skeleton calls beginRequest
// once, sendReply at most once (through a method handler or for a fault)
// and endRequest once. Not reference counted: the listener that creates it
// decides how long it lives.
class ServerTransport
{
public:
    ServerTransport();
    virtual ~ServerTransport();

    ServerTransport(const ServerTransport&) = delete;
    ServerTransport& operator=(const ServerTransport&) = delete;

    // The reader of the incoming request.
    virtual Deserializer& beginRequest() = 0;
    // Starts a reply (MESSAGE_REPLY) or a fault (MESSAGE_FAULT).
    virtual Serializer& sendReply(SerializerBase::MessageType messageType) = 0;
    virtual void endRequest() = 0;
};

} // namespace Drovik
} // namespace Kivo

#endif
