#ifndef KIVO_DROVIK_PROXY_H
#define KIVO_DROVIK_PROXY_H

#include "kivo/autoptr.h"
#include "kivo/drovik/identifiable.h"
#include "kivo/drovik/transport.h"
#include "kivo/mutex.h"

#include <atomic>
#include <string>

namespace Kivo
{
namespace Drovik
{

// The client-side stand-in for a remote object: generated proxies derive
// from it and turn each service call into a message on their transport.
// A proxy serves one thread at a time: its transport holds one request
// and one reply. Connecting and disconnecting must not race with calls in
// progress.
class Proxy : public Identifiable
{
public:
    // Marks a call on the proxy as in progress for its lifetime; generated
    // proxies open one around each call. A call entered while another is
    // in progress, from another thread or nested on the same one (an event
    // handler calling the proxy whose call it interrupts), gets a
    // DrovikException that says so, instead of sharing the request under
    // way.
    class CallScope
    {
    public:
        explicit CallScope(const Proxy& proxy);
        ~CallScope();

        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        const Proxy& _proxy;
    };

    explicit Proxy(const std::string& oid);

    // Replaces the transport by a new one of protocol connected to uri and
    // takes uri as the proxy's URI. On failure the proxy keeps its previous
    // transport and URI.
    void drovik__connect(const std::string& protocol, const std::string& uri);
    // Drops the proxy's reference to its transport; nothing is sent.
    void drovik__disconnect();
    bool drovik__isConnected() const;
    // NullPointerException when the proxy has no transport.
    Transport& drovik__transport() const;

    // The URI under which the proxy subscribes to events; when empty,
    // generated proxies use their own URI.
    void drovik__setEventURI(const Kivo::URI& uri) { _eventURI = uri; }
    const Kivo::URI& drovik__getEventURI() const { return _eventURI; }

protected:
    ~Proxy() override;

    // For derived classes; the framework never locks it.
    Kivo::FastMutex& drovik__mutex() const { return _mutex; }

private:
    Kivo::AutoPtr<Transport> _pTransport;
    Kivo::URI _eventURI;
    mutable Kivo::FastMutex _mutex;
    mutable std::atomic<bool> _callInProgress{false};
};

} // namespace Drovik
} // namespace Kivo

#endif
