// The servers the load script attacks, one per run, on 127.0.0.1:
//
//   kivo_loadserver http PORT [MAX_THREADS MAX_QUEUED]
//       an HTTP server answering every request with "ok", "/hello.txt"
//       with "hello, world!" and "/large" with 64 MB
//   kivo_loadserver drovik PORT
//       a remote-object TCP listener serving the calculator "calc1"
//   kivo_loadserver drovik-probe PORT CALLS
//       CALLS calls of calc1.add, each on a new connection; prints one line
//       "served N errors N p50_ms X p99_ms X"
//   kivo_loadserver gena PORT
//       a UPnP device's eventing end: SUBSCRIBE, renewals, UNSUBSCRIBE
//
// A server prints "ready" once it accepts and runs until it is terminated.

#include "genatestsupport.h"
#include "testservice.h"

#include "kivo/drovik/orb.h"
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/listener.h"
#include "kivo/drovik/tcp/transport.h"
#include "kivo/drovik/tcp/transportfactory.h"
#include "kivo/net/httprequesthandler.h"
#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/nullstream.h"
#include "kivo/streamcopier.h"
#include "kivo/upnp/gena/listener.h"
#include "kivo/upnp/gena/requesthandler.h"
#include "kivo/upnp/gena/transportfactory.h"
#include "kivo/util/timer.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

namespace
{

using Kivo::AutoPtr;

// Parks the main thread for good, so the servers and listeners held by the calling function's
// locals stay alive. std::endl flushes, so a script reading through a pipe sees the line at once.
// pause returns after a handled signal, hence the loop around it.
void waitForever()
{
    std::cout << "ready" << std::endl;
    for (;;)
        pause();
}

// Keeps no state between requests: the answer depends on the URI alone, compared as a whole, so
// "/large?x" gets "ok".
class OkHandler : public Kivo::Net::HTTPRequestHandler
{
public:
    void handleRequest(Kivo::Net::HTTPServerRequest& request,
                       Kivo::Net::HTTPServerResponse& response) override
    {
        response.setContentType("text/plain");
        if (request.getURI() == "/hello.txt")
        {
            // The answer of the throughput pair against nginx: 13 octets,
            // sent as a web server sends a small file.
            static const std::string HELLO = "hello, world!";
            response.sendBuffer(HELLO.data(), HELLO.size());
            return;
        }
        // The request body is read to its end before answering; on a connection kept open, octets
        // left unread would stand in front of the next request.
        Kivo::NullOutputStream discard;
        Kivo::StreamCopier::copyStream(request.stream(), discard);
        if (request.getURI() == "/large")
        {
            // 64 MB, for clients that stop reading.
            const std::string block(64 * 1024, 'x');
            // 65536 octets times 1024 blocks make 67108864. The cast comes before the
            // multiplication so that the product is computed in 64 bits, and the length must agree
            // with the loop below.
            response.setContentLength64(static_cast<Kivo::Int64>(block.size()) * 1024);
            std::ostream& body = response.send();
            // The check of the stream's state ends the loop early once a write has failed, for
            // example because the client went away.
            for (int i = 0; i < 1024 && body.good(); ++i)
                body.write(block.data(), static_cast<std::streamsize>(block.size()));
            return;
        }
        response.setContentLength(2);
        response.send() << "ok";
    }
};

// Hands every request to a new handler of type Handler built from args.
template <typename Handler, typename... Args> class Factory : public Kivo::Net::HTTPRequestHandlerFactory
{
public:
    // The arguments are captured by reference, not copied, so they must outlive the factory.
    // Taking them as Args& also keeps temporaries of non-const types from being passed.
    explicit Factory(Args&... args) : _make([&args...] { return new Handler(args...); }) {}
    Kivo::Net::HTTPRequestHandler* createRequestHandler(const Kivo::Net::HTTPServerRequest&) override
    {
        // The factory keeps no pointer to the handler it returns.
        return _make();
    }

private:
    std::function<Kivo::Net::HTTPRequestHandler*()> _make;
};

// Serves until terminated. A limit of 0 or less leaves the parameter at its default, which is how
// "http PORT" without limits runs.
int serveHTTP(int port, int maxThreads, int maxQueued)
{
    Kivo::Net::HTTPServerParams::Ptr pParams(new Kivo::Net::HTTPServerParams);
    if (maxThreads > 0)
        pParams->setMaxThreads(maxThreads);
    if (maxQueued > 0)
        pParams->setMaxQueued(maxQueued);
    // The pool's capacity never falls below the requested thread limit, so the limit under test is
    // the server's and not the pool's: MAX_THREADS 8 gives a pool of 16, MAX_THREADS 100 one of
    // 100.
    Kivo::ThreadPool pool("load", 2, std::max(maxThreads, 16));
    Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress("127.0.0.1", static_cast<Kivo::UInt16>(port)),
                                   1024);
    Kivo::Net::HTTPServer server(new Factory<OkHandler>(), pool, socket, pParams);
    server.start();
    waitForever();
    return 0;
}

// Shared by the serving and the probing side: the skeleton is for the end that holds the object,
// the proxy factory for the end that calls it. Both run this before they listen or connect, so
// that the class and the TCP transport are known to the ORB by then.
void registerCalculator(Kivo::Drovik::TCP::ConnectionManager& manager)
{
    using namespace Kivo::Drovik::Test;
    Kivo::Drovik::ORB::instance().registerClass(Calculator::TYPE_ID, new CalculatorProxyFactory,
                                                new CalculatorSkeleton);
    Kivo::Drovik::TCP::TransportFactory::registerFactory(manager);
}

// The order matters: the class first, then the listener, whose id is needed to register the
// object. The object id "calc1" is also written into the URI that probeDrovik builds, so the two
// must change together.
int serveDrovik(int port)
{
    Kivo::Drovik::TCP::ConnectionManager& manager = Kivo::Drovik::TCP::ConnectionManager::defaultManager();
    registerCalculator(manager);
    const std::string endPoint = "127.0.0.1:" + std::to_string(port);
    AutoPtr<Kivo::Drovik::TCP::Listener> pListener = new Kivo::Drovik::TCP::Listener(endPoint, manager);
    const std::string listenerId = Kivo::Drovik::ORB::instance().registerListener(pListener);
    Kivo::Drovik::ORB::instance().registerObject(new Kivo::Drovik::Test::CalculatorRemoteObject("calc1"),
                                                 listenerId);
    waitForever();
    return 0;
}

// Makes the calls one after another, never in parallel. A wrong sum or a Kivo exception counts as
// an error and the run goes on; the function returns 0 either way, so the outcome has to be read
// from the printed line.
int probeDrovik(int port, int calls)
{
    Kivo::Drovik::TCP::ConnectionManager& manager = Kivo::Drovik::TCP::ConnectionManager::defaultManager();
    registerCalculator(manager);
    const std::string uri = "drovik.tcp://127.0.0.1:" + std::to_string(port) + "/tcp/Calculator/calc1";
    std::vector<double> latencies;
    int errors = 0;
    for (int i = 0; i < calls; ++i)
    {
        // The clock starts before the proxy is created, so a latency includes connecting as well
        // as the call itself.
        const auto start = std::chrono::steady_clock::now();
        try
        {
            // Declared inside the try block, so this reference to the proxy is released before the
            // manager is shut down below, also when a call throws.
            AutoPtr<Kivo::Drovik::Test::CalculatorProxy> pProxy =
                new Kivo::Drovik::Test::CalculatorProxy("calc1");
            pProxy->drovik__connect(Kivo::Drovik::TCP::Transport::PROTOCOL, uri);
            if (pProxy->add(i, 1) == i + 1)
                latencies.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                        .count());
            else
                ++errors;
        }
        catch (const Kivo::Exception& exc)
        {
            ++errors;
            std::cerr << exc.displayText() << std::endl;
        }
        // Each call on a connection of its own, as a new client would; the
        // closed connection's reader gives its pool thread back first.
        manager.shutdown();
        Kivo::ThreadPool::defaultPool().joinAll();
    }
    // The lookup below picks by position, so the latencies must be in ascending order.
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q)
    {
        // Takes the element at q times the count, held to the last index. With 10 latencies, 0.5
        // gives index 5, the sixth smallest, and 0.99 gives 9.9, cut to index 9, the largest.
        // Without any successful call it reports -1.0, which cannot be mistaken for a time.
        return latencies.empty()
                   ? -1.0
                   : latencies[std::min(latencies.size() - 1, std::size_t(q * latencies.size()))];
    };
    std::printf("served %zu errors %d p50_ms %.1f p99_ms %.1f\n", latencies.size(), errors, at(0.5),
                at(0.99));
    return 0;
}

// Ties two halves together: the HTTP server accepts the connections, and its handlers work on the
// GENA listener that the ORB also knows. Both are given the same end point.
int serveGENA(int port)
{
    using namespace Kivo::UPnP::GENA;
    // Declared ahead of the listener that uses it, so it is destroyed after pListener has let go.
    Kivo::Util::Timer timer;
    const std::string endPoint = "127.0.0.1:" + std::to_string(port);
    Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress(endPoint), 1024);
    AutoPtr<Listener> pListener = new Listener(endPoint, timer);
    TransportFactory::registerFactory();
    Kivo::Drovik::ORB& orb = Kivo::Drovik::ORB::instance();
    const std::string listenerId = orb.registerListener(pListener);
    orb.registerSkeleton(Test::COUNTER_TYPE, new Test::CounterSkeleton);
    // The URI returned here is needed twice: to attach the event dispatcher to this object, and to
    // print the path below.
    const std::string objectURI = orb.registerObject(new Test::CounterRemoteObject("c1"), listenerId);
    orb.registerEventDispatcher(objectURI, new Test::CounterEventDispatcher);
    Listener& listener = *pListener;
    // The factory holds a reference to the listener, which pListener keeps alive for as long as
    // the server runs.
    Kivo::Net::HTTPServer server(new Factory<RequestHandler, Listener>(listener), socket,
                                 new Kivo::Net::HTTPServerParams);
    server.start();
    // Printed ahead of "ready", so a script that waits for that line has already been given the
    // path to subscribe to.
    std::cout << "event path " << Kivo::URI(objectURI).getPath() << std::endl;
    waitForever();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Gives the argument at index i as a number, or the fallback if it was left out. Text that
    // does not start with a number becomes 0 through atoi.
    const auto number = [&](std::size_t i, int fallback)
    { return args.size() > i ? std::atoi(args[i].c_str()) : fallback; };
    try
    {
        // The one mode that takes a varying number of arguments, as its two limits are optional;
        // the others ask for an exact count and otherwise fall through to the usage line.
        if (args.size() >= 2 && args[0] == "http")
            return serveHTTP(number(1, 0), number(2, 0), number(3, 0));
        if (args.size() == 2 && args[0] == "drovik")
            return serveDrovik(number(1, 0));
        if (args.size() == 3 && args[0] == "drovik-probe")
            return probeDrovik(number(1, 0), number(2, 10));
        if (args.size() == 2 && args[0] == "gena")
            return serveGENA(number(1, 0));
    }
    catch (const Kivo::Exception& exc)
    {
        // Exit status 1 means that a mode failed with an exception, for instance on a port already
        // in use; 2 means that the command line matched no mode.
        std::cerr << exc.displayText() << std::endl;
        return 1;
    }
    std::cerr << "usage: kivo_loadserver http|drovik|drovik-probe|gena PORT [...]" << std::endl;
    return 2;
}
