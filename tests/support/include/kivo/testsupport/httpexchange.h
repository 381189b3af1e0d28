#ifndef KIVO_TESTSUPPORT_HTTPEXCHANGE_H
#define KIVO_TESTSUPPORT_HTTPEXCHANGE_H

#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/socketaddress.h"
#include "kivo/streamcopier.h"
#include "kivo/timespan.h"

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace Kivo
{
namespace Test
{

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Sends one HTTP/1.1 request with the headers and, when not empty, the
// body of that length over a new session to server, and returns the
// response; its body goes to responseBody. The session gives up after
// timeout.
inline Kivo::Net::HTTPResponse exchangeHTTP(const Kivo::Net::SocketAddress& server, const std::string& method,
                                            const std::string& path, const HeaderList& headers,
                                            const std::string& body, std::string& responseBody,
                                            const Kivo::Timespan& timeout = Kivo::Timespan(10, 0))
{
    Kivo::Net::HTTPClientSession session(server.host().toString(), server.port());
    session.setTimeout(timeout);
    Kivo::Net::HTTPRequest request(method, path, Kivo::Net::HTTPMessage::HTTP_1_1);
    for (const auto& header : headers)
        request.set(header.first, header.second);
    if (!body.empty())
        request.setContentLength(static_cast<std::streamsize>(body.size()));
    session.sendRequest(request) << body;
    Kivo::Net::HTTPResponse response;
    std::istream& answer = session.receiveResponse(response);
    std::ostringstream text;
    Kivo::StreamCopier::copyStream(answer, text);
    responseBody = text.str();
    return response;
}

} // namespace Test
} // namespace Kivo

#endif
