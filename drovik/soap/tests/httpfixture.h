/*
 * Lets a test play the server side of an HTTP exchange with a function of its own. The constructor
 * binds and starts the server, uri() gives the address to connect to, and setHandle() swaps the
 * function while the server runs. For each request the factory copies the current function into a
 * new handler, so a request already being handled keeps the function it began with.
 */
#ifndef KIVO_DROVIK_SOAP_TESTS_HTTPFIXTURE_H
#define KIVO_DROVIK_SOAP_TESTS_HTTPFIXTURE_H

#include "kivo/net/httprequesthandler.h"
#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/timespan.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{
namespace Test
{

using Handle = std::function<void(Kivo::Net::HTTPServerRequest&, Kivo::Net::HTTPServerResponse&)>;

// An HTTP server on 127.0.0.1 with an ephemeral port that runs the function
// set last for every request.
class ScriptedHTTPServer
{
public:
    ScriptedHTTPServer() : _pRawFactory(new Factory), _pFactory(_pRawFactory)
    {
        // Port 0 lets the system choose a free port, which is read back from the bound socket for
        // uri().
        Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress("127.0.0.1", 0));
        _port = socket.address().port();
        Kivo::Net::HTTPServerParams::Ptr pParams = new Kivo::Net::HTTPServerParams;
        pParams->setTimeout(Kivo::Timespan(10, 0));
        _pServer.reset(new Kivo::Net::HTTPServer(_pFactory, socket, pParams));
        _pServer->start();
    }

    ~ScriptedHTTPServer() { _pServer->stopAll(true); }

    void setHandle(const Handle& handle) { _pRawFactory->setHandle(handle); }
    std::string uri(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

private:
    class Handler : public Kivo::Net::HTTPRequestHandler
    {
    public:
        explicit Handler(const Handle& handle) : _handle(handle) {}
        void handleRequest(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response) override
        {
            _handle(request, response);
        }

    private:
        Handle _handle;
    };

    class Factory : public Kivo::Net::HTTPRequestHandlerFactory
    {
    public:
        void setHandle(const Handle& handle)
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _handle = handle;
        }
        Kivo::Net::HTTPRequestHandler* createRequestHandler(const Kivo::Net::HTTPServerRequest&) override
        {
            // Guards only the copy: the function runs later without the lock, so it may call
            // setHandle() itself.
            std::lock_guard<std::mutex> lock(_mutex);
            return new Handler(_handle);
        }

    private:
        std::mutex _mutex;
        // Empty until setHandle() is called, and calling an empty std::function throws, so a test
        // sets it before the first request.
        Handle _handle;
    };

    // The object _pFactory holds, under its own type for setHandle(). It must stay declared before
    // _pFactory, which is initialised from it.
    Factory* _pRawFactory;
    Kivo::Net::HTTPRequestHandlerFactory::Ptr _pFactory;
    std::unique_ptr<Kivo::Net::HTTPServer> _pServer;
    unsigned short _port = 0;
};

} // namespace Test
} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
