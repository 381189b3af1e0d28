/*
 * Answers HTTP requests on a loopback port with a preset reply and keeps each request for a test
 * to look at. The factory makes a Handler, which copies the request into a RecordedRequest, passes
 * it to record() and sends the reply it gets back. Server threads and the test share the stored
 * requests and the reply, so both are touched only under _mutex. A reply stays in force until the
 * next one is set, so a test sets it before the call that should get it.
 */
#include "kivo/samplestest/recordingserver.h"

#include "kivo/net/httprequesthandler.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/streamcopier.h"

namespace Kivo
{
namespace Test
{

class RecordingServer::Handler : public Kivo::Net::HTTPRequestHandler
{
public:
    explicit Handler(RecordingServer& owner) : _owner(owner) {}

    void handleRequest(Kivo::Net::HTTPServerRequest& request,
                       Kivo::Net::HTTPServerResponse& response) override
    {
        RecordedRequest seen;
        seen.method = request.getMethod();
        seen.uri = request.getURI();
        // A field sent twice keeps its last value, since each assignment replaces the one before.
        for (const auto& field : request)
            seen.fields[field.first] = field.second;
        Kivo::StreamCopier::copyToString(request.stream(), seen.body);
        Reply reply;
        // Recorded before anything is sent, so once a client has its answer, last() and count()
        // already include that request.
        _owner.record(seen, reply);
        response.setStatusAndReason(Kivo::Net::HTTPResponse::HTTPStatus(reply.status));
        response.setContentType(reply.contentType);
        response.setContentLength(std::streamsize(reply.body.size()));
        response.send() << reply.body;
    }

private:
    RecordingServer& _owner;
};

class RecordingServer::Factory : public Kivo::Net::HTTPRequestHandlerFactory
{
public:
    explicit Factory(RecordingServer& owner) : _owner(owner) {}

    Kivo::Net::HTTPRequestHandler* createRequestHandler(const Kivo::Net::HTTPServerRequest&) override
    {
        return new Handler(_owner);
    }

private:
    RecordingServer& _owner;
};

RecordingServer::RecordingServer()
{
    // Set before the server starts, so a request that comes before any reply() call gets a
    // well-formed envelope with an empty body.
    replySOAP11("");
    // Port 0 lets the system pick a free port, so servers can run side by side; the port chosen is
    // read back for uri().
    Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress("127.0.0.1", 0));
    _port = socket.address().port();
    Kivo::Net::HTTPServerParams::Ptr pParams = new Kivo::Net::HTTPServerParams;
    pParams->setTimeout(Kivo::Timespan(10, 0));
    _pServer.reset(new Kivo::Net::HTTPServer(Kivo::Net::HTTPRequestHandlerFactory::Ptr(new Factory(*this)),
                                             socket, pParams));
    _pServer->start();
}

RecordingServer::~RecordingServer()
{
    // Handlers refer to this object, so the server is stopped while the mutex, the requests and
    // the reply still exist.
    _pServer->stopAll(true);
}

void RecordingServer::reply(int status, const std::string& contentType, const std::string& body)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _reply = Reply{status, contentType, body};
}

// bodyContent goes in as it stands, so it must already be escaped XML; the prefixes soap and xsi
// are declared for it.
void RecordingServer::replySOAP11(const std::string& bodyContent)
{
    reply(200, "text/xml; charset=utf-8",
          "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>" +
              bodyContent + "</soap:Body></soap:Envelope>");
}

void RecordingServer::replyFault(const std::string& faultString)
{
    reply(500, "text/xml; charset=utf-8",
          "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
          "<faultcode>soap:Server</faultcode><faultstring>" +
              faultString + "</faultstring></soap:Fault></soap:Body></soap:Envelope>");
}

std::string RecordingServer::uri(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(_port) + path;
}

void RecordingServer::record(const RecordedRequest& request, Reply& reply)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // Storing the request and copying the reply under one lock ties each request to the reply in
    // force at that moment.
    _requests.push_back(request);
    reply = _reply;
}

std::vector<RecordedRequest> RecordingServer::requests() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests;
}

std::size_t RecordingServer::count() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _requests.size();
}

RecordedRequest RecordingServer::last() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    // With no request yet this is a default RecordedRequest, so a caller that must tell the two
    // apart asks count().
    return _requests.empty() ? RecordedRequest() : _requests.back();
}

} // namespace Test
} // namespace Kivo
