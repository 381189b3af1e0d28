#ifndef KIVO_SAMPLES_DESCRIPTIONFETCH_H
#define KIVO_SAMPLES_DESCRIPTIONFETCH_H

#include "kivo/autoptr.h"
#include "kivo/exception.h"
#include "kivo/monotonicclock.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/socketaddress.h"
#include "kivo/upnp/ssdp/advertisement.h"
#include "kivo/uri.h"
#include "kivo/util/xmlconfiguration.h"

#include <cstddef>
#include <sstream>
#include <string>

namespace Kivo
{
namespace Samples
{

// The largest device description a control point reads, as the SOAP paths
// bound a reply, and how long reading one may take in all.
const std::size_t MAX_DESCRIPTION_SIZE = 1024 * 1024;
const Kivo::Timespan DESCRIPTION_TIMEOUT(10, 0);

// An HTTP client session whose every receive waits for input only until
// one deadline, so that neither the head nor the body of an answer that
// trickles in a byte at a time outlasts it.
class DeadlineClientSession : public Kivo::Net::HTTPClientSession
{
public:
    DeadlineClientSession(const std::string& host, Kivo::UInt16 port, Kivo::MonotonicClock::TimeVal deadline)
        : Kivo::Net::HTTPClientSession(host, port), _deadline(deadline)
    {
    }

protected:
    void beforeReceive() override
    {
        const Kivo::MonotonicClock::TimeVal left = _deadline - Kivo::MonotonicClock::now();
        if (left <= 0 || !socket().poll(Kivo::Timespan(left), Kivo::Net::Socket::SELECT_READ))
            throw Kivo::TimeoutException("Description not read in time");
    }

private:
    const Kivo::MonotonicClock::TimeVal _deadline;
};

// The description an advertisement names, read and parsed. An advertisement
// is a datagram anyone can send, so its location is believed only as far as
// it names the host the advertisement came from (its HOST attribute), over
// http: a spoofed one cannot make us fetch from ourselves or a third host.
// Reading is bounded in size and in time. Throws a Kivo::Exception naming
// what failed: another host (IOException), a status other than 200
// (IOException), a description too large (DataFormatException) or too slow
// (TimeoutException), and the errors of the connection and the parser.
inline Kivo::AutoPtr<Kivo::Util::XMLConfiguration>
fetchDescription(const Kivo::UPnP::SSDP::Advertisement& advertisement)
{
    const std::string& location = advertisement.location();
    const Kivo::URI uri(location);
    const Kivo::Net::SocketAddress sender(advertisement.attributes().get("HOST", "0.0.0.0:0"));
    if (uri.getScheme() != "http" || uri.getHost() != sender.host().toString())
        throw Kivo::IOException(
            "Description location does not name the advertising host " + sender.host().toString(), location);
    DeadlineClientSession session(uri.getHost(), uri.getPort(),
                                  Kivo::MonotonicClock::deadlineAfter(DESCRIPTION_TIMEOUT));
    session.setTimeout(DESCRIPTION_TIMEOUT);
    Kivo::Net::HTTPRequest request("GET", uri.getPathEtc(), Kivo::Net::HTTPMessage::HTTP_1_1);
    session.sendRequest(request);
    Kivo::Net::HTTPResponse response;
    std::istream& body = session.receiveResponse(response);
    if (response.getStatus() != Kivo::Net::HTTPResponse::HTTP_OK)
        throw Kivo::IOException("Description not served: " + std::to_string(response.getStatus()) + " " +
                                    response.getReason(),
                                location);
    std::string text;
    char buffer[8192];
    while (body.read(buffer, 1))
    {
        const std::streamsize more = body.readsome(buffer + 1, sizeof(buffer) - 1);
        text.append(buffer, static_cast<std::size_t>(1 + more));
        if (text.size() > MAX_DESCRIPTION_SIZE)
            throw Kivo::DataFormatException("Description larger than 1 MB", location);
    }
    if (body.bad())
    {
        // The stream keeps what ended the reading (the deadline, the
        // connection) in its session.
        if (const Kivo::Exception* pCause = session.networkException())
            pCause->rethrow();
        throw Kivo::IOException("Description not read whole", location);
    }
    std::istringstream document(text);
    return new Kivo::Util::XMLConfiguration(document);
}

} // namespace Samples
} // namespace Kivo

#endif
