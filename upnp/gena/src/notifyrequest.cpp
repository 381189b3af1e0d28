/*
 * Turns a subscriber's callback header into checked URLs and fills in the head of the
 * notifications sent to them. callbackURLs splits the header by its brackets alone and does not
 * judge what they hold; callbackURI then parses and checks one URL at a time. prepareNotifyRequest
 * takes a parsed URL and writes into a request the caller owns.
 */
#include "notifyrequest.h"

#include "kivo/exception.h"
#include "kivo/net/httprequest.h"
#include "kivo/numberformatter.h"
#include "kivo/upnp/gena/transport.h"

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

Kivo::URI callbackURI(const std::string& url)
{
    Kivo::URI uri;
    try
    {
        uri = Kivo::URI(url);
    }
    catch (const Kivo::SyntaxException&)
    {
        // Rethrown as the type used for a wrong scheme, so that a caller such as handleSubscribe
        // needs a single catch.
        throw Kivo::InvalidArgumentException("invalid event callback URL", url);
    }
    if (uri.getScheme() != "http" || uri.getHost().empty())
        throw Kivo::InvalidArgumentException("event callback URL must be an http URL", url);
    return uri;
}

std::vector<std::string> callbackURLs(const std::string& header)
{
    std::vector<std::string> urls;
    for (std::size_t open = header.find('<'); open != std::string::npos; open = header.find('<', open))
    {
        const std::size_t close = header.find('>', open);
        if (close == std::string::npos)
            break;
        // For "x<ab>" open is 1 and close is 4, so substr(2, 2) gives "ab" and the search resumes
        // at 5. An unclosed bracket ends the scan but keeps the URLs found before it.
        urls.push_back(header.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    if (urls.empty())
        throw Kivo::InvalidArgumentException("no event callback URL in angle brackets", header);
    if (urls.size() > MAX_CALLBACK_URLS)
        throw Kivo::InvalidArgumentException("too many event callback URLs", header);
    return urls;
}

void prepareNotifyRequest(Kivo::Net::HTTPRequest& request, const Kivo::URI& callback, const std::string& sid,
                          Kivo::UInt32 sequence)
{
    request.setMethod(Transport::NOTIFY);
    const std::string target = callback.getPathEtc();
    // The request line needs a path, so a callback URL without one goes to the root.
    request.setURI(target.empty() ? "/" : target);
    request.setVersion(Kivo::Net::HTTPMessage::HTTP_1_1);
    request.setChunkedTransferEncoding(true);
    request.setContentType(Transport::CONTENT_TYPE);
    request.set(Transport::HDR_NT, Transport::UPNP_EVENT);
    request.set(Transport::HDR_NTS, Transport::UPNP_PROPCHANGE);
    request.set(Transport::HDR_SEQ, Kivo::NumberFormatter::format(static_cast<unsigned>(sequence)));
    request.set(Transport::HDR_SID, sid);
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
