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
#include "kivo/util/timer.h"
#include "kivo/util/timertask.h"
#include "kivo/util/xmlconfiguration.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <utility>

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

// The address of the host an advertisement came from, as the SSDP
// responder noted it (its HOST attribute); 0.0.0.0 when it says none.
inline std::string advertisingHost(const Kivo::UPnP::SSDP::Advertisement& advertisement)
{
    return Kivo::Net::SocketAddress(advertisement.attributes().get("HOST", "0.0.0.0:0")).host().toString();
}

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
    const std::string sender = advertisingHost(advertisement);
    if (uri.getScheme() != "http" || uri.getHost() != sender)
        throw Kivo::IOException("Description location does not name the advertising host " + sender,
                                location);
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

// A control point's description fetches, run on its timer one after the
// other: a location is pending (queued or running) at most once, and an
// advertising host has at most MAX_PENDING_PER_HOST locations pending.
// Each fetch may take up to DESCRIPTION_TIMEOUT and anyone on the link may
// send advertisements: without the bound one host flooding them, each
// naming its own slow server, would queue fetches without end and hold
// back the discovery of every other device; with a few places a host with
// several devices still has each of them fetched. An advertisement beyond
// the bound is dropped; those after its fetches have ended are fetched
// anew.
class DescriptionFetchQueue
{
public:
    using Fetch = std::function<void(const Kivo::UPnP::SSDP::Advertisement&)>;

    // fetch runs on timer, which must stop before whatever fetch uses goes.
    DescriptionFetchQueue(Kivo::Util::Timer& timer, Fetch fetch)
        : _timer(timer), _fetch(std::move(fetch)), _pPending(std::make_shared<Pending>())
    {
    }

    DescriptionFetchQueue(const DescriptionFetchQueue&) = delete;
    DescriptionFetchQueue& operator=(const DescriptionFetchQueue&) = delete;

    static constexpr std::size_t MAX_PENDING_PER_HOST = 4;

    // Queues the fetch of the advertisement's description; false when it
    // was dropped, its location or its host's places being pending.
    bool add(const Kivo::UPnP::SSDP::Advertisement::Ptr& pAdvertisement)
    {
        const std::string host = advertisingHost(*pAdvertisement);
        const std::string& location = pAdvertisement->location();
        {
            std::lock_guard<std::mutex> lock(_pPending->mutex);
            std::size_t& hostPending = _pPending->perHost[host];
            if (hostPending >= MAX_PENDING_PER_HOST || !_pPending->locations.insert(location).second)
            {
                if (hostPending == 0)
                    _pPending->perHost.erase(host);
                return false;
            }
            ++hostPending;
        }
        _timer.schedule(new Task(_fetch, pAdvertisement, host, _pPending), Kivo::Timestamp());
        return true;
    }

private:
    // Shared with the queued tasks, which may outlive the queue on the
    // timer.
    struct Pending
    {
        std::mutex mutex;
        std::set<std::string> locations;
        std::map<std::string, std::size_t> perHost;
    };

    class Task : public Kivo::Util::TimerTask
    {
    public:
        Task(Fetch fetch, Kivo::UPnP::SSDP::Advertisement::Ptr pAdvertisement, std::string host,
             std::shared_ptr<Pending> pPending)
            : _fetch(std::move(fetch)), _pAdvertisement(std::move(pAdvertisement)), _host(std::move(host)),
              _pPending(std::move(pPending))
        {
        }

        void run() override
        {
            // The location and its host's place are free again however the
            // fetch ends.
            struct Release
            {
                Task& task;
                ~Release()
                {
                    Pending& pending = *task._pPending;
                    std::lock_guard<std::mutex> lock(pending.mutex);
                    pending.locations.erase(task._pAdvertisement->location());
                    const auto it = pending.perHost.find(task._host);
                    if (it != pending.perHost.end() && --it->second == 0)
                        pending.perHost.erase(it);
                }
            } release{*this};
            _fetch(*_pAdvertisement);
        }

    private:
        const Fetch _fetch;
        const Kivo::UPnP::SSDP::Advertisement::Ptr _pAdvertisement;
        const std::string _host;
        const std::shared_ptr<Pending> _pPending;
    };

    Kivo::Util::Timer& _timer;
    const Fetch _fetch;
    const std::shared_ptr<Pending> _pPending;
};

} // namespace Samples
} // namespace Kivo

#endif
