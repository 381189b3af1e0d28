#ifndef KIVO_DROVIK_TRANSPORT_H
#define KIVO_DROVIK_TRANSPORT_H

#include "kivo/drovik/attributedobject.h"
#include "kivo/drovik/serializerbase.h"

#include <string>

namespace Kivo
{
namespace Drovik
{

class Serializer;
class Deserializer;

// The client end of a transport: carries the messages of one proxy (or one
// event subscriber entry) to one end point. A two-way call is
// beginRequest, write, sendRequest, read, endRequest; a one-way message is
// beginMessage, write, sendMessage; both halves get the same arguments.
class Transport : public AttributedObject
{
public:
    Transport();

    // The end point given to connect.
    virtual const std::string& endPoint() const = 0;
    // Prepares the transport for an object URI or a subscriber's address.
    virtual void connect(const std::string& endPoint) = 0;
    virtual void disconnect() = 0;
    virtual bool connected() const = 0;
    virtual Serializer& beginMessage(const std::string& oid, const std::string& tid,
                                     const std::string& messageName,
                                     SerializerBase::MessageType messageType) = 0;
    // Sends what was written since beginMessage; reads no reply.
    virtual void sendMessage(const std::string& oid, const std::string& tid, const std::string& messageName,
                             SerializerBase::MessageType messageType) = 0;
    virtual Serializer& beginRequest(const std::string& oid, const std::string& tid,
                                     const std::string& messageName,
                                     SerializerBase::MessageType messageType) = 0;
    // Sends the request, waits for the reply and returns its reader.
    virtual Deserializer& sendRequest(const std::string& oid, const std::string& tid,
                                      const std::string& messageName,
                                      SerializerBase::MessageType messageType) = 0;
    virtual void endRequest() = 0;

protected:
    ~Transport() override;
};

} // namespace Drovik
} // namespace Kivo

#endif
