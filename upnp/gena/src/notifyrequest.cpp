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
        throw Kivo::InvalidArgumentException("invalid event callback URL", url);
    }
    if (uri.getScheme() != "http" || uri.getHost().empty())
        throw Kivo::InvalidArgumentException("event callback URL must be an http URL", url);
    return uri;
}

void prepareNotifyRequest(Kivo::Net::HTTPRequest& request, const Kivo::URI& callback, const std::string& sid,
                          Kivo::UInt32 sequence)
{
    request.setMethod(Transport::NOTIFY);
    const std::string target = callback.getPathEtc();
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
