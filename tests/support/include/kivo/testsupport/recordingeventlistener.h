#ifndef KIVO_TESTSUPPORT_RECORDINGEVENTLISTENER_H
#define KIVO_TESTSUPPORT_RECORDINGEVENTLISTENER_H

// An event listener that opens nothing: objects registered with it get
// URIs "<protocol>://<end point>/<protocol>/<type id>/<object id>", and
// subscriptions are noted in a journal and kept, so a test can hand
// scripted event messages to the subscribers.

#include "kivo/drovik/eventlistener.h"
#include "kivo/drovik/eventsubscriber.h"
#include "kivo/drovik/remoteobject.h"
#include "kivo/drovik/skeleton.h"
#include "kivo/mutex.h"
#include "kivo/testsupport/recordingserializer.h"

#include <map>
#include <string>

namespace Kivo
{
namespace Test
{

class RecordingEventListener : public Kivo::Drovik::EventListener
{
public:
    RecordingEventListener(Journal& journal, const std::string& endPoint,
                           const std::string& protocol = "recording");

    void start() override {}
    void stop() override {}
    const std::string& protocol() const override { return _protocol; }
    std::string createURI(const std::string& typeId, const std::string& objectId) override;
    bool handlesURI(const std::string& uri) override;
    void registerObject(Kivo::AutoPtr<Kivo::Drovik::RemoteObject>,
                        Kivo::AutoPtr<Kivo::Drovik::Skeleton>) override
    {
    }
    void unregisterObject(Kivo::AutoPtr<Kivo::Drovik::RemoteObject>) override {}
    // Note "subscribe <uri>" / "unsubscribe <uri>"; fail with IOException
    // "recorded failure" while the flag is set.
    void subscribeToEvents(Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber) override;
    void unsubscribeFromEvents(Kivo::AutoPtr<Kivo::Drovik::EventSubscriber> pSubscriber) override;

    // Hands an event message with one argument "value" to the subscriber
    // of uri, as a transport would; returns what the skeleton returned.
    // An absent value is left out of the message.
    bool deliver(const std::string& uri, const std::string& name, const std::string* pValue);
    bool subscribed(const std::string& uri) const;

    bool failSubscribe = false;
    bool failUnsubscribe = false;

protected:
    ~RecordingEventListener() override;

private:
    Journal& _journal;
    const std::string _protocol;
    mutable Kivo::FastMutex _mutex;
    std::map<std::string, Kivo::AutoPtr<Kivo::Drovik::EventSubscriber>> _subscribers;
};

// A listener that carries no events.
class PlainListener : public Kivo::Drovik::Listener
{
public:
    PlainListener() : Kivo::Drovik::Listener("plain:1") {}
    void start() override {}
    void stop() override {}
    const std::string& protocol() const override { return _protocol; }
    std::string createURI(const std::string&, const std::string&) override { return std::string(); }
    bool handlesURI(const std::string&) override { return false; }
    void registerObject(Kivo::AutoPtr<Kivo::Drovik::RemoteObject>,
                        Kivo::AutoPtr<Kivo::Drovik::Skeleton>) override
    {
    }
    void unregisterObject(Kivo::AutoPtr<Kivo::Drovik::RemoteObject>) override {}

private:
    const std::string _protocol = "plain";
};

} // namespace Test
} // namespace Kivo

#endif
