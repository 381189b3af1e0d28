#include "services/timeserviceproxy.h"

#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/serializer.h"
#include "kivo/drovik/staticinitguard.h"
#include "kivo/drovik/transport.h"
#include "kivo/drovik/typedeserializer.h"
#include "kivo/drovik/typeserializer.h"
#include "services/timeserviceeventsubscriber.h"

namespace Services
{

using Kivo::Drovik::SerializerBase;

namespace
{

// Ends the transport's request on every way out of a call, so a call that
// failed half-way (a fault reply among others) leaves no request open for
// the next one.
class RequestScope
{
public:
    explicit RequestScope(Kivo::Drovik::Transport& transport) : _transport(transport) {}

    ~RequestScope()
    {
        if (!_ended)
        {
            try
            {
                _transport.endRequest();
            }
            catch (...)
            {
                // The call's own failure is the one the caller sees.
            }
        }
    }

    RequestScope(const RequestScope&) = delete;
    RequestScope& operator=(const RequestScope&) = delete;

    // Ends the request of a call that succeeded; its failure is the call's.
    void end()
    {
        _ended = true;
        _transport.endRequest();
    }

private:
    Kivo::Drovik::Transport& _transport;
    bool _ended = false;
};

} // namespace

TimeServiceProxy::TimeServiceProxy(const std::string& objectId) : Kivo::Drovik::Proxy(objectId) {}

TimeServiceProxy::~TimeServiceProxy()
{
    Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pEventSubscriber(_pEventSubscriber);
    dropEventSubscriber();
    if (!_pEventListener)
        return;
    try
    {
        _pEventListener->unsubscribeFromEvents(pEventSubscriber);
    }
    catch (...)
    {
        // The server lets an unrenewed subscription expire.
    }
}

Kivo::DateTime TimeServiceProxy::currentTime() const
{
    Kivo::Drovik::StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"currentTime"};
    static const std::string DROVIK__REPLY_NAME("currentTimeReply");
    DROVIK__NAMES__GUARD.release();
    // The result is the caller's own: once the call has ended, another
    // thread's call may run on the proxy.
    Kivo::DateTime result;
    drovik__call(
        DROVIK__NAMES[0], DROVIK__REPLY_NAME, [](Kivo::Drovik::Serializer&) {},
        [&result](Kivo::Drovik::Deserializer& reply)
        {
            Kivo::Drovik::TypeDeserializer<Kivo::DateTime>::deserialize(SerializerBase::RETURN_PARAM, true,
                                                                        reply, result);
        });
    return result;
}

void TimeServiceProxy::wakeMeUp(const Kivo::DateTime& time, const std::string& message)
{
    Kivo::Drovik::StaticInitGuard DROVIK__NAMES__GUARD;
    static const std::string DROVIK__NAMES[] = {"wakeMeUp", "time", "message"};
    static const std::string DROVIK__REPLY_NAME("wakeMeUpReply");
    DROVIK__NAMES__GUARD.release();
    drovik__call(
        DROVIK__NAMES[0], DROVIK__REPLY_NAME,
        [&](Kivo::Drovik::Serializer& request)
        {
            Kivo::Drovik::TypeSerializer<Kivo::DateTime>::serialize(DROVIK__NAMES[1], time, request);
            Kivo::Drovik::TypeSerializer<std::string>::serialize(DROVIK__NAMES[2], message, request);
        },
        [](Kivo::Drovik::Deserializer&) {});
}

void TimeServiceProxy::drovik__call(const std::string& name, const std::string& replyName,
                                    const std::function<void(Kivo::Drovik::Serializer&)>& writeArguments,
                                    const std::function<void(Kivo::Drovik::Deserializer&)>& readResults) const
{
    const Kivo::Drovik::Proxy::CallScope call(*this);
    Kivo::Drovik::Transport& transport = drovik__transport();
    RequestScope request(transport);
    Kivo::Drovik::Serializer& serializer =
        transport.beginRequest(drovik__objectId(), drovik__typeId(), name, SerializerBase::MESSAGE_REQUEST);
    serializer.serializeMessageBegin(name, SerializerBase::MESSAGE_REQUEST);
    writeArguments(serializer);
    serializer.serializeMessageEnd(name, SerializerBase::MESSAGE_REQUEST);
    Kivo::Drovik::Deserializer& deserializer =
        transport.sendRequest(drovik__objectId(), drovik__typeId(), name, SerializerBase::MESSAGE_REQUEST);
    deserializer.deserializeMessageBegin(replyName, SerializerBase::MESSAGE_REPLY);
    readResults(deserializer);
    deserializer.deserializeMessageEnd(replyName, SerializerBase::MESSAGE_REPLY);
    request.end();
}

void TimeServiceProxy::drovik__enableEvents(Kivo::AutoPtr<Kivo::Drovik::Listener> pListener, bool enable)
{
    const bool eventsOn = static_cast<bool>(_pEventListener);
    if (enable == eventsOn)
        return;
    Kivo::AutoPtr<Kivo::Drovik::EventListener> pEventListener = pListener.cast<Kivo::Drovik::EventListener>();
    if (!pEventListener)
        throw Kivo::Drovik::DrovikException("Listener is not an EventListener", 0);
    if (enable)
    {
        const std::string uri =
            drovik__getEventURI().empty() ? drovik__getURI().toString() : drovik__getEventURI().toString();
        dropEventSubscriber();
        _pEventSubscriber = new TimeServiceEventSubscriber(uri, this);
        try
        {
            pEventListener->subscribeToEvents(_pEventSubscriber);
        }
        catch (...)
        {
            // Whatever the listener kept of the failed subscription goes,
            // and the subscriber can no longer reach this proxy.
            try
            {
                pEventListener->unsubscribeFromEvents(_pEventSubscriber);
            }
            catch (...)
            {
                // The subscription's own failure, passed on below, is the one the caller sees.
            }
            dropEventSubscriber();
            throw;
        }
        _pEventListener = pEventListener;
    }
    else
    {
        if (_pEventListener != pEventListener)
            throw Kivo::Drovik::DrovikException("EventListener mismatch", 0);
        // Events are off afterwards, also when the listener fails.
        Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pEventSubscriber(_pEventSubscriber);
        dropEventSubscriber();
        _pEventListener = nullptr;
        pEventListener->unsubscribeFromEvents(pEventSubscriber);
    }
}

const std::string& TimeServiceProxy::drovik__typeId() const
{
    return ITimeService::drovik__typeId();
}

void TimeServiceProxy::dropEventSubscriber()
{
    if (_pEventSubscriber)
        _pEventSubscriber->detach();
    _pEventSubscriber = nullptr;
}

} // namespace Services
