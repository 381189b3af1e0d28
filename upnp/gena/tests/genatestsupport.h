/*
 * Supplies both ends of an event test: a dispatcher that sends "Count" events, a subscriber that
 * records what arrives, and an HTTP server that captures raw requests. Events leave through
 * countChanged and come back through the Handler registered under the same name, which appends
 * them to a list read by received. LoopbackServer passes each request through a Factory and
 * Handler to one function, and startRecording makes that function store the request before
 * answering. Recorded data is guarded by a mutex and handed out as copies, so a test can look
 * while server threads still add to it.
 */
#ifndef KIVO_UPNP_GENA_TESTS_GENATESTSUPPORT_H
#define KIVO_UPNP_GENA_TESTS_GENATESTSUPPORT_H

// What generated code would supply for a small evented service (remote
// object, skeleton, event dispatcher, event subscriber, state provider),
// and a loopback HTTP server whose answers a test writes as a function.

#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/eventdispatcher.h"
#include "kivo/drovik/eventsubscriber.h"
#include "kivo/drovik/methodhandler.h"
#include "kivo/drovik/remoteobject.h"
#include "kivo/drovik/serializer.h"
#include "kivo/drovik/skeleton.h"
#include "kivo/event.h"
#include "kivo/exception.h"
#include "kivo/mutex.h"
#include "kivo/net/httprequesthandler.h"
#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/numberformatter.h"
#include "kivo/runnable.h"
#include "kivo/scopedlock.h"
#include "kivo/streamcopier.h"
#include "kivo/threadpool.h"
#include "kivo/upnp/gena/stateprovider.h"

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Kivo
{
namespace UPnP
{
namespace GENA
{
namespace Test
{

// A namespace-scope const has internal linkage, so several test sources can include this header
// without clashing definitions.
const std::string COUNTER_TYPE = "Counter";

class CounterRemoteObject : public Kivo::Drovik::RemoteObject
{
public:
    explicit CounterRemoteObject(const std::string& oid) : Kivo::Drovik::RemoteObject(oid) {}
    const std::string& drovik__typeId() const override { return COUNTER_TYPE; }
};

// Adds no method handlers of its own: the test service only sends events.
class CounterSkeleton : public Kivo::Drovik::Skeleton
{
};

// Sends the evented variable "Count".
class CounterEventDispatcher : public Kivo::Drovik::EventDispatcher
{
public:
    // The protocol name equals Transport::PROTOCOL, the key under which TransportFactory
    // registers.
    CounterEventDispatcher() : Kivo::Drovik::EventDispatcher("upnp-eventing") {}

    void countChanged(Kivo::Int32 value)
    {
        // The value is captured by copy, so the function does not depend on countChanged's
        // argument still existing when it runs. Its name "value" must match the one
        // RecordingSubscriber's Handler reads.
        deliverEvent("c1", COUNTER_TYPE, "Count",
                     [value](Kivo::Drovik::Serializer& ser) { ser.serialize("value", value); });
    }

    // Gives the key of the first entry, or an empty string with no subscribers. The key is copied
    // under the lock, so it stays valid if that subscriber is then removed.
    std::string firstSID()
    {
        Kivo::ScopedLock<Kivo::FastMutex> lock(_mutex);
        return _subscribers.empty() ? std::string() : _subscribers.begin()->first;
    }

    std::size_t subscriberCount()
    {
        Kivo::ScopedLock<Kivo::FastMutex> lock(_mutex);
        return _subscribers.size();
    }
};

// Records every variable it is sent, in arrival order.
class RecordingSubscriber : public Kivo::Drovik::EventSubscriber
{
public:
    class Handler : public Kivo::Drovik::MethodHandler
    {
    public:
        Handler(RecordingSubscriber& owner, const std::string& name) : _owner(owner), _name(name) {}

        // Reads the value as a string whatever its type: a "Count" event whose value text is 5 is
        // recorded as the pair "Count", "5".
        void invoke(Kivo::Drovik::ServerTransport&, Kivo::Drovik::Deserializer& des,
                    Kivo::AutoPtr<Kivo::Drovik::RemoteObject>) override
        {
            std::string value;
            des.deserializeMessageBegin(_name, Kivo::Drovik::SerializerBase::MESSAGE_EVENT);
            des.deserialize("value", true, value);
            des.deserializeMessageEnd(_name, Kivo::Drovik::SerializerBase::MESSAGE_EVENT);
            // Locked only after the event has been read whole, so an exception while reading
            // records nothing and the lock covers just the append.
            Kivo::ScopedLock<Kivo::FastMutex> lock(_owner._mutex);
            _owner._received.emplace_back(_name, value);
        }

    private:
        RecordingSubscriber& _owner;
        std::string _name;
    };

    // Fails as a handler whose event cannot be read would.
    class BrokenHandler : public Kivo::Drovik::MethodHandler
    {
    public:
        void invoke(Kivo::Drovik::ServerTransport&, Kivo::Drovik::Deserializer&,
                    Kivo::AutoPtr<Kivo::Drovik::RemoteObject>) override
        {
            throw Kivo::DataFormatException("broken event");
        }
    };

    explicit RecordingSubscriber(const std::string& uri) : Kivo::Drovik::EventSubscriber(uri)
    {
        // Each handler is registered under the event name it also expects in the message. An event
        // named "Broken" makes invoke throw, which lets a test mix a failing variable with good
        // ones.
        addMethodHandler("Count", new Handler(*this, "Count"));
        addMethodHandler("Name", new Handler(*this, "Name"));
        addMethodHandler("Broken", new BrokenHandler);
    }

    std::vector<std::pair<std::string, std::string>> received()
    {
        Kivo::ScopedLock<Kivo::FastMutex> lock(_mutex);
        return _received;
    }

private:
    Kivo::FastMutex _mutex;
    std::vector<std::pair<std::string, std::string>> _received;
};

// Gives the same variables on each call. With an empty list, Transport::sendInitialEvent would
// have nothing to send.
class FixedStateProvider : public StateProvider
{
public:
    explicit FixedStateProvider(std::vector<std::pair<std::string, std::string>> state)
        : _state(std::move(state))
    {
    }
    ~FixedStateProvider() override = default;

    std::vector<std::pair<std::string, std::string>> provideState() override { return _state; }

private:
    std::vector<std::pair<std::string, std::string>> _state;
};

// Keeps every thread of the shared default pool busy while it lives, as a
// loaded application would; work that needs one of them cannot start.
class BusyDefaultPool
{
public:
    BusyDefaultPool() : _release(false)
    {
        // Starts blockers until the pool refuses one. With 3 threads available, 3 blockers start
        // and the fourth throws, ending the loop; that last one was not started and is freed by
        // its unique_ptr.
        for (;;)
        {
            std::unique_ptr<Blocker> pBlocker(new Blocker(_release));
            try
            {
                Kivo::ThreadPool::defaultPool().start(*pBlocker);
            }
            catch (const Kivo::NoThreadAvailableException&)
            {
                break;
            }
            // The pool runs the blocker by reference. Holding it through a pointer keeps its
            // address fixed while the vector grows.
            _blockers.push_back(std::move(pBlocker));
        }
    }

    // The event is set before joining, or joinAll would wait for the blockers' 30-second limit.
    // Joining must finish before the members go, because running blockers still use _release. It
    // also waits for other work in the default pool.
    ~BusyDefaultPool()
    {
        _release.set();
        Kivo::ThreadPool::defaultPool().joinAll();
    }

private:
    class Blocker : public Kivo::Runnable
    {
    public:
        explicit Blocker(Kivo::Event& release) : _release(release) {}
        // Bounded, so a failed test cannot hang the run.
        void run() override { _release.tryWait(30000); }

    private:
        Kivo::Event& _release;
    };

    Kivo::Event _release;
    std::vector<std::unique_ptr<Blocker>> _blockers;
};

// A request as the server saw it.
struct SeenRequest
{
    std::string method;
    std::string uri;
    // The map compares names case-sensitively, so a test must ask for a header in the spelling
    // that was sent. If a name repeats, the last value stays.
    std::map<std::string, std::string> headers;
    std::string body;

    // An absent header and an empty one both give an empty string; search headers directly to tell
    // them apart.
    std::string header(const std::string& name) const
    {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

// An HTTP server on 127.0.0.1 and an ephemeral port with its own small
// pool; each request goes to handle, or, when handle is empty, is recorded
// and answered through answer.
class LoopbackServer
{
public:
    using Handle = std::function<void(Kivo::Net::HTTPServerRequest&, Kivo::Net::HTTPServerResponse&)>;
    // Sets the answer's status and headers for a recorded request.
    using Answer = std::function<void(const SeenRequest&, Kivo::Net::HTTPServerResponse&)>;

    // Port 0 lets the system choose a free port, so servers in parallel tests do not collide;
    // endPoint reads the chosen one back.
    LoopbackServer() : _socket(Kivo::Net::SocketAddress("127.0.0.1", 0)), _pool(1, 8) {}

    // Handlers refer to this object, so the server is stopped and its threads joined before any
    // member is destroyed. _pServer is null if start was not called.
    ~LoopbackServer()
    {
        if (_pServer)
            _pServer->stopAll(true);
        _pool.joinAll();
    }

    void start(Handle handle)
    {
        // Stored before the server starts, because the request threads read _handle without a
        // lock.
        _handle = std::move(handle);
        Kivo::Net::HTTPServerParams::Ptr pParams(new Kivo::Net::HTTPServerParams);
        pParams->setMaxThreads(8);
        // Without keep-alive, each request arrives on its own connection.
        pParams->setKeepAlive(false);
        _pServer.reset(new Kivo::Net::HTTPServer(
            Kivo::Net::HTTPRequestHandlerFactory::Ptr(new Factory(*this)), _pool, _socket, pParams));
        _pServer->start();
    }

    void startRecording(Answer answer)
    {
        start(
            [this, answer](Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response)
            {
                SeenRequest seen;
                seen.method = request.getMethod();
                seen.uri = request.getURI();
                for (const auto& field : request)
                    seen.headers[field.first] = field.second;
                // Body-less GENA requests announce no length: read only real bodies.
                if (request.getChunkedTransferEncoding() || request.has("Content-Length"))
                {
                    std::ostringstream body;
                    Kivo::StreamCopier::copyStream(request.stream(), body);
                    seen.body = body.str();
                }
                {
                    // Recorded before the answer goes out, so a client that has its response can
                    // already find the request in seen(). The lock ends before answer is called,
                    // so answer may itself call seen().
                    Kivo::ScopedLock<Kivo::FastMutex> lock(_mutex);
                    _seen.push_back(seen);
                }
                // Up to 8 threads may run this at once, so an answer function that keeps state
                // must guard it.
                answer(seen, response);
                response.send();
            });
    }

    std::string endPoint() const
    {
        return "127.0.0.1:" + Kivo::NumberFormatter::format(static_cast<unsigned>(_socket.address().port()));
    }

    std::vector<SeenRequest> seen()
    {
        Kivo::ScopedLock<Kivo::FastMutex> lock(_mutex);
        return _seen;
    }

private:
    class Handler : public Kivo::Net::HTTPRequestHandler
    {
    public:
        explicit Handler(LoopbackServer& server) : _server(server) {}
        void handleRequest(Kivo::Net::HTTPServerRequest& request,
                           Kivo::Net::HTTPServerResponse& response) override
        {
            _server._handle(request, response);
        }

    private:
        LoopbackServer& _server;
    };

    class Factory : public Kivo::Net::HTTPRequestHandlerFactory
    {
    public:
        explicit Factory(LoopbackServer& server) : _server(server) {}
        // Makes a new handler for each request; they all share the server's one _handle.
        Kivo::Net::HTTPRequestHandler* createRequestHandler(const Kivo::Net::HTTPServerRequest&) override
        {
            return new Handler(_server);
        }

    private:
        LoopbackServer& _server;
    };

    // The socket and pool are declared before _pServer, so they are destroyed after the server
    // that was built on them. _mutex and _seen go before it, which is one more reason the
    // destructor joins the threads first.
    Kivo::Net::ServerSocket _socket;
    Kivo::ThreadPool _pool;
    Handle _handle;
    std::unique_ptr<Kivo::Net::HTTPServer> _pServer;
    Kivo::FastMutex _mutex;
    std::vector<SeenRequest> _seen;
};

} // namespace Test
} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
