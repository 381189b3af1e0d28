#ifndef KIVO_SAMPLESTEST_RECORDINGSERVER_H
#define KIVO_SAMPLESTEST_RECORDINGSERVER_H

#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpserver.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Kivo
{
namespace Test
{

// What the server saw of one request.
struct RecordedRequest
{
    std::string method;
    std::string uri;
    std::map<std::string, std::string> fields;
    std::string body;

    bool has(const std::string& name) const { return fields.count(name) > 0; }
    std::string get(const std::string& name) const { return has(name) ? fields.at(name) : "<absent>"; }
};

// An HTTP server on 127.0.0.1 with an ephemeral port that records every
// request and answers each with the reply set last.
class RecordingServer
{
public:
    RecordingServer();
    ~RecordingServer();

    RecordingServer(const RecordingServer&) = delete;
    RecordingServer& operator=(const RecordingServer&) = delete;

    void reply(int status, const std::string& contentType, const std::string& body);
    // A SOAP 1.1 envelope whose body holds bodyContent, with status 200.
    void replySOAP11(const std::string& bodyContent);
    // A SOAP 1.1 fault with the fault string, with status 500.
    void replyFault(const std::string& faultString);

    std::string uri(const std::string& path) const;
    std::vector<RecordedRequest> requests() const;
    std::size_t count() const;
    RecordedRequest last() const;

private:
    class Handler;
    class Factory;

    struct Reply
    {
        int status = 200;
        std::string contentType;
        std::string body;
    };

    void record(const RecordedRequest& request, Reply& reply);

    mutable std::mutex _mutex;
    std::vector<RecordedRequest> _requests;
    Reply _reply;
    std::unique_ptr<Kivo::Net::HTTPServer> _pServer;
    unsigned short _port = 0;
};

} // namespace Test
} // namespace Kivo

#endif
