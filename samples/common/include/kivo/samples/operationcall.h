#ifndef KIVO_SAMPLES_OPERATIONCALL_H
#define KIVO_SAMPLES_OPERATIONCALL_H

#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/proxy.h"
#include "kivo/drovik/serializer.h"
#include "kivo/drovik/soap/transport.h"
#include "kivo/drovik/transport.h"
#include "kivo/drovik/typedeserializer.h"

#include <functional>
#include <string>

namespace Kivo
{
namespace Samples
{

// One request of a proxy and its reply, in the message namespace
// namespaceURI: sets the transport's namespace attribute and, when action
// is not null, its SOAP action; writes the request requestName with the
// values write writes; reads the reply replyName with read; ends the
// request only after a complete reply. Every failure reaches the caller;
// a call while another thread's is in progress on the proxy is one.
inline void callOperation(Kivo::Drovik::Proxy& proxy, const std::string& namespaceURI,
                          const std::string* action, const std::string& requestName,
                          const std::string& replyName,
                          const std::function<void(Kivo::Drovik::Serializer&)>& write,
                          const std::function<void(Kivo::Drovik::Deserializer&)>& read)
{
    using Kivo::Drovik::SerializerBase;
    const Kivo::Drovik::Proxy::CallScope call(proxy);
    Kivo::Drovik::Transport& transport = proxy.drovik__transport();
    // The services these clients call may stand behind servers that read no
    // chunked request bodies; a request of a known length is read by all.
    if (auto* pSOAP = dynamic_cast<Kivo::Drovik::SOAP::Transport*>(&transport))
        pSOAP->enableChunkedTransferEncoding(false);
    transport.setAttribute(SerializerBase::PROP_NAMESPACE, namespaceURI);
    if (action)
        transport.setAttribute(SerializerBase::PROP_ACTION, *action);
    Kivo::Drovik::Serializer& serializer = transport.beginRequest(
        proxy.drovik__objectId(), proxy.drovik__typeId(), requestName, SerializerBase::MESSAGE_REQUEST);
    serializer.pushProperty(SerializerBase::PROP_NAMESPACE, namespaceURI);
    serializer.serializeMessageBegin(requestName, SerializerBase::MESSAGE_REQUEST);
    write(serializer);
    serializer.serializeMessageEnd(requestName, SerializerBase::MESSAGE_REQUEST);
    serializer.popProperty(SerializerBase::PROP_NAMESPACE);

    Kivo::Drovik::Deserializer& deserializer = transport.sendRequest(
        proxy.drovik__objectId(), proxy.drovik__typeId(), requestName, SerializerBase::MESSAGE_REQUEST);
    deserializer.pushProperty(SerializerBase::PROP_NAMESPACE, namespaceURI);
    deserializer.deserializeMessageBegin(replyName, SerializerBase::MESSAGE_REPLY);
    read(deserializer);
    deserializer.deserializeMessageEnd(replyName, SerializerBase::MESSAGE_REPLY);
    deserializer.popProperty(SerializerBase::PROP_NAMESPACE);
    transport.endRequest();
}

// The request values of an operation that has none.
inline void noValues(Kivo::Drovik::Serializer&) {}

// A reader of one mandatory reply value named name into target, which is
// emptied first when clearFirst is set. name and target must outlive the
// call.
template <class T>
std::function<void(Kivo::Drovik::Deserializer&)> readValue(const std::string& name, T& target,
                                                           bool clearFirst = false)
{
    return [&name, &target, clearFirst](Kivo::Drovik::Deserializer& deserializer)
    {
        if (clearFirst)
            target = T();
        Kivo::Drovik::TypeDeserializer<T>::deserialize(name, true, deserializer, target);
    };
}

} // namespace Samples
} // namespace Kivo

#endif
