// HTTP request and response heads from a peer, read from a stream as the
// server and client sessions read them, then written back.

#include "fuzzsupport.h"
#include "kivo/net/httpcookie.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Kivo::Net;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Kivo::Fuzz::expectingFailures(
        [&]
        {
            std::istringstream in(text);
            HTTPRequest request;
            request.read(in);
            (void)request.getContentLength64();
            (void)request.getChunkedTransferEncoding();
            (void)request.getKeepAlive();
            std::ostringstream out;
            request.write(out);
        });
    Kivo::Fuzz::expectingFailures(
        [&]
        {
            std::istringstream in(text);
            HTTPResponse response;
            response.read(in);
            std::vector<HTTPCookie> cookies;
            response.getCookies(cookies);
            (void)response.getDate();
            std::ostringstream out;
            response.write(out);
        });
    return 0;
}
