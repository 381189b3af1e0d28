// Our HTTP server driven by a real HTTP client program on the loopback
// interface.

#include "kivo/md5engine.h"
#include "kivo/net/htmlform.h"
#include "kivo/net/httpdigestcredentials.h"
#include "kivo/net/httprequesthandler.h"
#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/messageheader.h"
#include "kivo/net/parthandler.h"
#include "kivo/net/serversocket.h"
#include "kivo/streamcopier.h"
#include "kivo/testsupport/loopbackpeer.h"
#include "kivo/testsupport/peerprocess.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/threadpool.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;
using Kivo::Test::PeerProcess;

namespace
{

// Keeps the uploaded files of a form as "name:file name:content".
class UploadCollector : public PartHandler
{
public:
    // Called for a part that carries a file; the loop over the form in PeerHandler yields the
    // ordinary fields. The stream is read to its end here, so the content is already in memory
    // when the part is done. A missing parameter becomes an empty string, and the colons stay.
    void handlePart(const MessageHeader& header, std::istream& stream) override
    {
        std::string disposition;
        NameValueCollection parameters;
        // Splits a value such as form-data; name="upload"; filename="upload.bin" into the leading
        // word and its parameters, which gives "upload:upload.bin:" before the content. The
        // leading word itself is not used.
        MessageHeader::splitParameters(header.get("Content-Disposition", ""), disposition, parameters);
        std::string content;
        StreamCopier::copyToString(stream, content);
        uploads += parameters.get("name", "") + ":" + parameters.get("filename", "") + ":" + content + "\n";
    }

    std::string uploads;
};

// /echo answers with the request body, /form with the fields and uploads
// of a form, /digest with a welcome to the user "ix" with the password
// "ixpass", whom it asks for Digest credentials.
class PeerHandler : public HTTPRequestHandler
{
public:
    // Each branch only fills body; the length and the sending are shared at the end. A path that
    // matches no branch gets an empty 200 answer.
    void handleRequest(HTTPServerRequest& request, HTTPServerResponse& response) override
    {
        std::string body;
        if (request.getURI() == "/echo")
        {
            // The request's stream yields the decoded body, so this one branch serves chunked and
            // Content-Length uploads alike.
            StreamCopier::copyToString(request.stream(), body);
        }
        else if (request.getURI() == "/form")
        {
            // The collector must exist before the form, whose constructor is handed it along with
            // the stream. The fields are written first and the uploads after them, an order
            // ReadsMultipartForms relies on.
            UploadCollector collector;
            HTMLForm form(request, request.stream(), collector);
            for (const auto& field : form)
                body += field.first + "=" + field.second + "\n";
            body += collector.uploads;
        }
        else if (request.getURI() == "/digest")
        {
            // The test for credentials comes first, so verifyAuthInfo is asked only about a
            // request that has some. The client's first request has none; the 401 and its nonce
            // give it what it needs to compute the second.
            if (!request.hasCredentials() || !HTTPDigestCredentials("ix", "ixpass").verifyAuthInfo(request))
            {
                response.setStatusAndReason(HTTPResponse::HTTP_UNAUTHORIZED);
                response.set("WWW-Authenticate", "Digest realm=\"kivo\", qop=\"auth\", nonce=\"" +
                                                     HTTPDigestCredentials::createNonce() + "\"");
            }
            // The status doubles as the result of the check: it is still 200 unless the branch
            // above made it 401, and a refused user gets an empty body.
            body = response.getStatus() == HTTPResponse::HTTP_OK ? "welcome\n" : "";
        }
        // Set before send() and for an empty body too, so that the client knows where the answer
        // ends and can keep the connection for its next request.
        response.setContentLength(std::streamsize(body.size()));
        response.send() << body;
    }
};

class PeerHandlerFactory : public HTTPRequestHandlerFactory
{
public:
    HTTPRequestHandler* createRequestHandler(const HTTPServerRequest&) override { return new PeerHandler; }
};

class HTTPServerWithClientProgramTest : public testing::Test
{
protected:
    // Port 0 lets the system pick a free port, which url() reads back from the listener. The
    // server is running before SetUp and the test body begin.
    HTTPServerWithClientProgramTest() : listener(SocketAddress("127.0.0.1", 0)), pool(1, 4)
    {
        HTTPServerParams::Ptr pParams(new HTTPServerParams);
        pParams->setTimeout(Timespan(10, 0));
        pServer.reset(new HTTPServer(new PeerHandlerFactory, pool, listener, pParams));
        pServer->start();
    }

    // The server is stopped before the pool is joined; joining waits for the pool's threads, which
    // a server still at work would keep busy.
    ~HTTPServerWithClientProgramTest() override
    {
        pServer->stopAll(true);
        pool.joinAll();
    }

    // A skip in SetUp keeps the test body from running, while the destructor still shuts down the
    // server.
    void SetUp() override
    {
        if (Kivo::Test::findProgram("curl").empty())
            GTEST_SKIP() << "curl is not installed (./test.sh installs it)";
    }

    std::string url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(listener.address().port()) + path;
    }

    // Runs curl with the arguments; its verbose report, and the bodies it
    // received in body.
    std::string curl(std::vector<std::string> arguments, std::string& body)
    {
        // The body goes to a file of its own, so the output holds curl's report without it. One -o
        // covers one URL; with several, the later bodies go to standard output.
        const std::string bodyPath = directory.file("body");
        arguments.insert(arguments.begin(),
                         {"curl", "-sS", "-v", "--http1.1", "--max-time", "20", "-o", bodyPath});
        PeerProcess curl(arguments, 30);
        // curl gives up by itself after 20 seconds, so a stuck transfer shows as a non-zero exit
        // with its report. A 401 still exits with 0, since --fail is not given.
        EXPECT_EQ(curl.wait(30000), 0) << curl.output();
        body = directory.readFile("body");
        return curl.output();
    }

    ServerSocket listener;
    ThreadPool pool;
    std::unique_ptr<HTTPServer> pServer;
    Kivo::Test::TemporaryDirectory directory{"kivo-curl"};
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST_F(HTTPServerWithClientProgramTest, TakesUploadsInEveryFraming)
{
    std::string data;
    // The repeating alphabet makes a lost or displaced piece of the upload show in the comparison,
    // where a single repeated letter would show only a wrong length.
    for (int i = 0; i < 200000; ++i)
        data += static_cast<char>('a' + i % 26);
    const std::string file = directory.writeFile("data.txt", data);
    const struct
    {
        const char* name;
        std::vector<std::string> arguments;
        const char* sign; // in curl's report when the framing was the one asked for
    } rows[] = {
        {"chunked",
         {"-H", "Transfer-Encoding: chunked", "--data-binary", "@" + file},
         "> Transfer-Encoding: chunked"},
        {"100-continue",
         {"-H", "Expect: 100-continue", "--data-binary", "@" + file},
         "< HTTP/1.1 100 Continue"},
        {"length", {"--data-binary", "@" + file}, "> Content-Length: 200000"},
    };
    // In curl's report "> " marks what it sent and "< " what it received: the chunked and length
    // rows check the request, the 100-continue row checks the server's interim answer.
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        std::vector<std::string> arguments = row.arguments;
        arguments.push_back(url("/echo"));
        std::string body;
        const std::string report = curl(arguments, body);
        EXPECT_TRUE(contains(report, row.sign)) << report;
        EXPECT_EQ(body, data);
    }
}

TEST_F(HTTPServerWithClientProgramTest, ReadsMultipartForms)
{
    // The middle line starts with two dashes as a delimiter does, but does not match the form's
    // boundary, so it must come through as content.
    const std::string file = directory.writeFile("upload.bin", "line one\r\n--not a boundary\r\nline three");
    std::string body;
    curl({"-F", "title=kivo test", "-F", "upload=@" + file + ";type=application/octet-stream", url("/form")},
         body);
    EXPECT_EQ(body, "title=kivo test\nupload:upload.bin:line one\r\n--not a boundary\r\nline three\n");
}

TEST_F(HTTPServerWithClientProgramTest, KeepsTheConnectionAcrossRequests)
{
    std::string body;
    // All three URLs go to one run of curl, since only a single process can reuse its connection.
    // The GET requests carry no body, so the answers are empty and only the report matters.
    const std::string report = curl({url("/echo"), url("/echo"), url("/echo")}, body);
    EXPECT_TRUE(contains(report, "Re-using existing connection")) << report;
    EXPECT_FALSE(contains(report, "Closing connection")) << report;
}

TEST_F(HTTPServerWithClientProgramTest, AcceptsDigestCredentials)
{
    const struct
    {
        const char* credentials;
        const char* status;
        const char* body;
    } rows[] = {
        {"ix:ixpass", "< HTTP/1.1 200 OK", "welcome\n"},
        {"ix:wrong", "< HTTP/1.1 401 Unauthorized", ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.credentials);
        std::string body;
        const std::string report = curl({"--digest", "-u", row.credentials, url("/digest")}, body);
        EXPECT_TRUE(contains(report, "> Authorization: Digest username=\"ix\"")) << report;
        // The report holds two status lines, the challenge's 401 and the final one. Searching from
        // the end picks the final one; the first would be 401 in both rows.
        EXPECT_EQ(report.substr(report.rfind("< HTTP/1.1 "), std::string(row.status).size()), row.status)
            << report;
        EXPECT_EQ(body, row.body);
    }
}
