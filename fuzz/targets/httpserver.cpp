// Requests from a peer to the HTTP server on the loopback interface: request
// heads, chunked and sized bodies, forms and multipart bodies, kept-alive
// sequences of requests. The handler reads the whole body and the form.

#include "kivo/net/httpserver.h"
#include "fuzzsupport.h"
#include "kivo/net/htmlform.h"
#include "kivo/net/httprequesthandler.h"
#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/parthandler.h"
#include "kivo/net/serversocket.h"
#include "kivo/nullstream.h"
#include "kivo/streamcopier.h"
#include "kivo/threadpool.h"
#include "loopbackexchange.h"

namespace
{

using namespace Kivo::Net;

class Parts : public PartHandler
{
public:
    void handlePart(const MessageHeader&, std::istream& stream) override
    {
        Kivo::NullOutputStream sink;
        Kivo::StreamCopier::copyStream(stream, sink);
    }
};

class Handler : public HTTPRequestHandler
{
public:
    void handleRequest(HTTPServerRequest& request, HTTPServerResponse& response) override
    {
        Parts parts;
        HTMLForm form;
        form.load(request, request.stream(), parts);
        Kivo::NullOutputStream sink;
        Kivo::StreamCopier::copyStream(request.stream(), sink);
        response.setContentLength(2);
        response.send() << "ok";
    }
};

class Factory : public HTTPRequestHandlerFactory
{
public:
    HTTPRequestHandler* createRequestHandler(const HTTPServerRequest&) override { return new Handler; }
};

// Short time-outs, so a request the peer leaves unfinished ends quickly.
HTTPServerParams::Ptr serverParams()
{
    HTTPServerParams::Ptr pParams = new HTTPServerParams;
    pParams->setTimeout(Kivo::Timespan(1, 0));
    pParams->setKeepAliveTimeout(Kivo::Timespan(1, 0));
    pParams->setMaxThreads(4);
    return pParams;
}

struct Server
{
    Server() { server.start(); }

    Kivo::ThreadPool pool{2, 8};
    ServerSocket socket{SocketAddress("127.0.0.1", 0)};
    HTTPServer server{new Factory, pool, socket, serverParams()};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Kivo::Fuzz::exchange(Kivo::Fuzz::serverUntilExit<Server>().socket.address(),
                         std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
