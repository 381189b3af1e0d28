#ifndef KIVO_SAMPLES_DESCRIPTIONFETCH_H
#define KIVO_SAMPLES_DESCRIPTIONFETCH_H

#include "kivo/autoptr.h"
#include "kivo/deadline.h"
#include "kivo/exception.h"
#include "kivo/monotonicclock.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/socketaddress.h"
#include "kivo/net/streamsocket.h"
#include "kivo/samples/devicedescription.h"
#include "kivo/upnp/ssdp/advertisement.h"
#include "kivo/uri.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <sys/socket.h>

namespace Kivo
{
namespace Samples
{

// The largest device description a control point reads, as the SOAP paths
// bound a reply, how long reading one may take in all, and how long the
// connection may take of that: a host on the link answers a connection at
// once, and an address nobody has (one an advertisement spoofed) must not
// hold a fetch for long.
const std::size_t MAX_DESCRIPTION_SIZE = 1024 * 1024;
const Kivo::Timespan DESCRIPTION_TIMEOUT(10, 0);
const Kivo::Timespan DESCRIPTION_CONNECT_TIMEOUT(2, 0);

// How often a fetch that waits looks whether it is to end.
const Kivo::Timespan FETCH_CANCEL_CHECK(0, 100000);

// Waits until socket is ready for mode, at most until deadline; throws
// TimeoutException with what once the deadline has passed, and
// IOException once cancelled is set (checked every FETCH_CANCEL_CHECK).
inline void awaitSocket(const Kivo::Net::Socket& socket, int mode, Kivo::Deadline deadline,
                        const std::atomic<bool>* pCancelled, const std::string& what)
{
    for (;;)
    {
        if (pCancelled && *pCancelled)
            throw Kivo::IOException("Description fetch cancelled");
        if (deadline.hasPassed())
            throw Kivo::TimeoutException(what);
        if (socket.poll(std::min(deadline.remaining(), FETCH_CANCEL_CHECK), mode))
            return;
    }
}

// A connection to address within the connect time-out (and the fetch's
// deadline), given up once cancelled is set.
inline Kivo::Net::StreamSocket connectDescriptionHost(const Kivo::Net::SocketAddress& address,
                                                      Kivo::Deadline deadline,
                                                      const std::atomic<bool>* pCancelled)
{
    Kivo::Net::StreamSocket socket;
    socket.connectNB(address);
    awaitSocket(socket, Kivo::Net::Socket::SELECT_WRITE | Kivo::Net::Socket::SELECT_ERROR,
                Kivo::Deadline::earliest(deadline, Kivo::Deadline::after(DESCRIPTION_CONNECT_TIMEOUT)),
                pCancelled, "Description host " + address.toString() + " not reached in time");
    int error = 0;
    socket.impl()->getOption(SOL_SOCKET, SO_ERROR, error);
    if (error != 0)
        throw Kivo::IOException("Cannot connect to the description host " + address.toString(),
                                std::system_category().message(error));
    socket.impl()->setBlocking(true);
    return socket;
}

// An HTTP client session over a connection made beforehand, whose every
// receive waits for input only until one deadline, so that neither the head
// nor the body of an answer that trickles in a byte at a time outlasts it;
// and none outlasts the fetch being cancelled.
class DeadlineClientSession : public Kivo::Net::HTTPClientSession
{
public:
    DeadlineClientSession(const Kivo::Net::StreamSocket& socket, Kivo::Deadline deadline,
                          const std::atomic<bool>* pCancelled)
        : Kivo::Net::HTTPClientSession(socket), _deadline(deadline), _pCancelled(pCancelled)
    {
        // The connection is the one given: the session must not close it
        // for a fresh one before the request.
        setKeepAlive(true);
    }

protected:
    void beforeReceive() override
    {
        awaitSocket(socket(), Kivo::Net::Socket::SELECT_READ, _deadline, _pCancelled,
                    "Description not read in time");
    }

private:
    const Kivo::Deadline _deadline;
    const std::atomic<bool>* const _pCancelled;
};

// The address of the host an advertisement came from, as the SSDP
// responder noted it (its HOST attribute); 0.0.0.0 when it says none.
inline std::string advertisingHost(const Kivo::UPnP::SSDP::Advertisement& advertisement)
{
    return Kivo::Net::SocketAddress(advertisement.attributes().get("HOST", "0.0.0.0:0")).host().toString();
}

// The description an advertisement names, read and parsed as data
// (DeviceDescription). An advertisement is a datagram anyone can send, so
// its location is believed only as far as it names the host the
// advertisement came from (its HOST attribute), over http: a spoofed one
// cannot make us fetch from ourselves or a third host. Reading is bounded
// in size and in time, and ends soon after cancelled is set. Throws a
// Kivo::Exception naming what failed: another host (IOException), a status
// other than 200 (IOException), a description too large
// (DataFormatException) or too slow (TimeoutException), a cancelled fetch
// (IOException), and the errors of the connection and the parser.
inline DeviceDescription fetchDescription(const Kivo::UPnP::SSDP::Advertisement& advertisement,
                                          const std::atomic<bool>* pCancelled = nullptr)
{
    const std::string& location = advertisement.location();
    const Kivo::URI uri(location);
    const std::string sender = advertisingHost(advertisement);
    if (uri.getScheme() != "http" || uri.getHost() != sender)
        throw Kivo::IOException("Description location does not name the advertising host " + sender,
                                location);
    const Kivo::Deadline deadline = Kivo::Deadline::after(DESCRIPTION_TIMEOUT);
    DeadlineClientSession session(
        connectDescriptionHost(Kivo::Net::SocketAddress(uri.getHost(), uri.getPort()), deadline, pCancelled),
        deadline, pCancelled);
    session.setTimeout(DESCRIPTION_TIMEOUT);
    Kivo::Net::HTTPRequest request("GET", uri.getPathEtc(), Kivo::Net::HTTPMessage::HTTP_1_1);
    request.setHost(uri.getHost(), uri.getPort());
    request.setKeepAlive(false);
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
    return DeviceDescription(text, uri);
}

// A control point's description fetches, run on threads of the queue's own
// (never on the timer that delivers the advertisements). Anyone on the link
// may send advertisements, from any source address they care to write, and
// every fetch may take up to DESCRIPTION_TIMEOUT; without bounds a flood of
// them would queue fetches without end and hold back the discovery of
// every other device. So: a location is pending (queued or being fetched)
// at most once; an advertising host has at most MAX_PENDING_PER_HOST
// locations pending, so one with several devices still has each of them
// fetched; at most MAX_PENDING_HOSTS hosts have anything pending; and the
// FETCH_THREADS take the hosts in turn, one fetch per host at a time, so a
// host with slow servers holds one thread at most. An advertisement beyond
// a bound is dropped; once the pending fetches have ended, new ones are
// taken again. Fetches to addresses nobody has end at the connect
// time-out, so a flood from spoofed addresses is worked off in a few
// seconds.
class DescriptionFetchQueue
{
public:
    // Runs on one of the queue's threads; cancelled is set when the queue
    // stops, and the fetch should end soon after.
    using Fetch =
        std::function<void(const Kivo::UPnP::SSDP::Advertisement&, const std::atomic<bool>& cancelled)>;

    static constexpr std::size_t MAX_PENDING_PER_HOST = 4;
    static constexpr std::size_t MAX_PENDING_HOSTS = 16;
    static constexpr std::size_t FETCH_THREADS = 4;

    explicit DescriptionFetchQueue(Fetch fetch)
        : _fetch(std::move(fetch)), _cancelled(false), _stopping(false)
    {
        for (std::size_t i = 0; i < FETCH_THREADS; ++i)
            _threads.emplace_back(&DescriptionFetchQueue::work, this);
    }

    // Stops: whatever uses the fetch must stay until then.
    ~DescriptionFetchQueue() { stop(); }

    DescriptionFetchQueue(const DescriptionFetchQueue&) = delete;
    DescriptionFetchQueue& operator=(const DescriptionFetchQueue&) = delete;

    // Queues the fetch of the advertisement's description; false when it
    // was dropped, its location being pending, its host's places or all
    // hosts' places taken, or the queue stopped.
    bool add(const Kivo::UPnP::SSDP::Advertisement::Ptr& pAdvertisement)
    {
        const std::string host = advertisingHost(*pAdvertisement);
        {
            std::lock_guard<std::mutex> lock(_mutex);
            if (_stopping || _locations.count(pAdvertisement->location()) != 0)
                return false;
            auto it = _hosts.find(host);
            if (it == _hosts.end())
            {
                if (_hosts.size() >= MAX_PENDING_HOSTS)
                    return false;
                it = _hosts.emplace(host, Host()).first;
            }
            Host& pending = it->second;
            if (pending.queued.size() + (pending.running ? 1 : 0) >= MAX_PENDING_PER_HOST)
                return false;
            _locations.insert(pAdvertisement->location());
            pending.queued.push_back(pAdvertisement);
            if (!pending.running && pending.queued.size() == 1)
                _turns.push_back(host);
        }
        _changed.notify_one();
        return true;
    }

    // Drops what is queued, has the fetches under way end (through their
    // cancelled flag) and waits for the threads: afterwards no fetch runs.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _stopping = true;
            _cancelled = true;
        }
        _changed.notify_all();
        for (std::thread& thread : _threads)
        {
            if (thread.joinable())
                thread.join();
        }
    }

private:
    struct Host
    {
        std::deque<Kivo::UPnP::SSDP::Advertisement::Ptr> queued;
        bool running = false;
    };

    void work()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        for (;;)
        {
            _changed.wait(lock, [this] { return _stopping || !_turns.empty(); });
            if (_stopping)
                return;
            const std::string host = std::move(_turns.front());
            _turns.pop_front();
            Host& pending = _hosts.at(host);
            const Kivo::UPnP::SSDP::Advertisement::Ptr pAdvertisement = pending.queued.front();
            pending.queued.pop_front();
            pending.running = true;
            lock.unlock();
            try
            {
                _fetch(*pAdvertisement, _cancelled);
            }
            catch (...)
            {
                // The fetch says what failed itself; the thread goes on.
            }
            lock.lock();
            _locations.erase(pAdvertisement->location());
            Host& after = _hosts.at(host);
            after.running = false;
            if (!after.queued.empty())
            {
                // Behind the hosts that wait, for their turn.
                _turns.push_back(host);
                _changed.notify_one();
            }
            else
                _hosts.erase(host);
        }
    }

    const Fetch _fetch;
    std::mutex _mutex;
    std::condition_variable _changed;
    std::set<std::string> _locations;
    std::map<std::string, Host> _hosts;
    // Hosts with a fetch queued and none running, in the order of their turn.
    std::deque<std::string> _turns;
    std::atomic<bool> _cancelled;
    bool _stopping;
    std::vector<std::thread> _threads;
};

} // namespace Samples
} // namespace Kivo

#endif
