// Responses from a peer to the HTTP client session: status lines, heads,
// chunked and sized bodies, and a second request on the same session after
// reading only part of the first answer.

#include "fuzzsupport.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/streamsocket.h"

namespace
{

using namespace Kivo::Net;

// One request and as much of its answer as the peer sends. The client's
// connect completes through the backlog; the peer's end is taken here,
// answers with the given bytes and closes.
void request(HTTPClientSession& session, ServerSocket& server, const std::string& answer,
             std::size_t readLimit)
{
    HTTPRequest request(HTTPRequest::HTTP_GET, "/", HTTPMessage::HTTP_1_1);
    session.sendRequest(request);
    if (server.poll(Kivo::Timespan(0), Kivo::Net::Socket::SELECT_READ))
    {
        StreamSocket peer = server.acceptConnection();
        if (!answer.empty())
            peer.sendBytes(answer.data(), static_cast<int>(answer.size()));
        peer.shutdownSend();
    }
    HTTPResponse response;
    std::istream& body = session.receiveResponse(response);
    char buffer[1024];
    for (std::size_t total = 0; total < readLimit && body.read(buffer, sizeof(buffer)).gcount() > 0;)
        total += std::size_t(body.gcount());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static ServerSocket server(SocketAddress("127.0.0.1", 0));
    Kivo::Fuzz::Input input(data, size);
    const std::size_t readLimit = std::size_t(input.byte()) * 64;
    const std::string answer = input.rest();
    HTTPClientSession session("127.0.0.1", server.address().port());
    session.setTimeout(Kivo::Timespan(0, 500000));
    Kivo::Fuzz::expectingFailures(
        [&]
        {
            request(session, server, answer, readLimit);
            // The peer has closed: the second request must fail cleanly or
            // find a new connection, whose peer closes without a word.
            request(session, server, std::string(), readLimit);
        });
    return 0;
}
