#ifndef KIVO_NET_HTTPREQUESTHANDLERFACTORY_H
#define KIVO_NET_HTTPREQUESTHANDLERFACTORY_H

#include "kivo/basicevent.h"
#include "kivo/sharedptr.h"

namespace Kivo
{
namespace Net
{

class HTTPRequestHandler;
class HTTPServerRequest;

// Chooses the handler for each request. Shared by the server, its connection
// factory and every connection; connections call it concurrently, so an
// implementation must be safe for that.
class HTTPRequestHandlerFactory
{
public:
    typedef SharedPtr<HTTPRequestHandlerFactory> Ptr;

    virtual ~HTTPRequestHandlerFactory();

    // Called once the request head has been read and before anything is
    // answered. Returns a new handler, owned by the caller, or null when none
    // fits (the connection then answers 501).
    virtual HTTPRequestHandler* createRequestHandler(const HTTPServerRequest& request) = 0;

    // Fired by HTTPServer::stopAll with the server as sender; the argument
    // asks to abort the requests being handled. Every connection listens to
    // it while it lives.
    BasicEvent<const bool> serverStopped;

protected:
    HTTPRequestHandlerFactory();

private:
    HTTPRequestHandlerFactory(const HTTPRequestHandlerFactory&) = delete;
    HTTPRequestHandlerFactory& operator=(const HTTPRequestHandlerFactory&) = delete;
};

} // namespace Net
} // namespace Kivo

#endif
