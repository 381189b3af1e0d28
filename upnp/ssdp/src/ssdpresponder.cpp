/*
 * Announces local advertisements by multicast, answers searches for them and reports what other
 * devices announce. The receive loop of _datagramServer brings messages to handleRequest and
 * handleResponse, which check them and queue tasks on _pTimer, so slow work stays off the
 * receiving thread. Announcements, byebyes and search requests also go through the timer and leave
 * by _datagramClient. _mutex guards the advertisement table and the server string; the limiter and
 * the lifeline have locks of their own.
 */
#include "kivo/upnp/ssdp/ssdpresponder.h"

#include "kivo/monotonicclock.h"
#include "kivo/reportederrors.h"

#include "kivo/bugcheck.h"
#include "kivo/environment.h"
#include "kivo/exception.h"
#include "kivo/format.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/numberformatter.h"
#include "kivo/numberparser.h"
#include "kivo/util/timer.h"
#include "searchanswerlimiter.h"
#include "ssdpmessagehandler.h"
#include "ssdptasks.h"

#include <algorithm>
#include <climits>
#include <utility>
#include <vector>

namespace Kivo
{
namespace UPnP
{
namespace SSDP
{

const std::string SSDPResponder::MULTICAST_HOST("239.255.255.250");
const UInt16 SSDPResponder::MULTICAST_PORT = 1900;
const std::string SSDPResponder::UPNP_VERSION("UPnP/1.0");
const std::string SSDPResponder::PRODUCT_VERSION("Pellmark_UPnP/1.0");
const std::string SSDPResponder::NOTIFY("NOTIFY");
const std::string SSDPResponder::M_SEARCH("M-SEARCH");
const std::string SSDPResponder::WILDCARD_URI("*");
const std::string SSDPResponder::HOST("HOST");
const std::string SSDPResponder::CACHE_CONTROL("CACHE-CONTROL");
const std::string SSDPResponder::LOCATION("LOCATION");
const std::string SSDPResponder::NT("NT");
const std::string SSDPResponder::NTS("NTS");
const std::string SSDPResponder::SERVER("SERVER");
const std::string SSDPResponder::USN("USN");
const std::string SSDPResponder::ST("ST");
const std::string SSDPResponder::MAN("MAN");
const std::string SSDPResponder::MX("MX");
const std::string SSDPResponder::EXT("EXT");
const std::string SSDPResponder::SSDP_ALIVE("ssdp:alive");
const std::string SSDPResponder::SSDP_BYEBYE("ssdp:byebye");
// The quotes are part of the header value. handleRequest compares it exactly, so a search that
// sends MAN without them is ignored.
const std::string SSDPResponder::SSDP_DISCOVER("\"ssdp:discover\"");
const std::string SSDPResponder::SSDP_ALL("ssdp:all");
const std::string SSDPResponder::UPNP_ROOTDEVICE("upnp:rootdevice");
const std::string SSDPResponder::MAX_AGE_FORMAT("max-age=%d");
// A default with static lifetime: handleRequest keeps the result of get() as a reference, which
// must not end up on a temporary string.
const std::string SSDPResponder::EMPTY;

namespace
{

const Net::SocketAddress& defaultGroup()
{
    // Built on the first call; the language guarantees that concurrent first calls construct it
    // once.
    static const Net::SocketAddress group(SSDPResponder::MULTICAST_HOST, SSDPResponder::MULTICAST_PORT);
    return group;
}

// The first run of decimal digits in a CACHE-CONTROL value, so both
// "max-age=1800" and "max-age = 1800" give 1800; none gives 0. A run too
// long for an int saturates instead of overflowing.
int parseLifetime(const std::string& cacheControl)
{
    // For "max-age=1800" the loop goes through 1, 18, 180 and 1800, then ends with the string.
    std::string::size_type pos = cacheControl.find_first_of("0123456789");
    if (pos == std::string::npos)
        return 0;
    long long value = 0;
    for (; pos < cacheControl.size() && cacheControl[pos] >= '0' && cacheControl[pos] <= '9'; ++pos)
    {
        value = value * 10 + (cacheControl[pos] - '0');
        // Checked after each digit, so value is at most INT_MAX before the next multiplication and
        // cannot overflow a long long. Ten nines already exceed 2147483647 and give INT_MAX.
        if (value > INT_MAX)
            return INT_MAX;
    }
    return static_cast<int>(value);
}

// Microseconds in a number of milliseconds.
Timestamp::TimeDiff millis(long long milliseconds)
{
    return milliseconds * 1000;
}

} // namespace

// The public constructors differ in three choices that they pass to the private one: a borrowed or
// an owned timer, a given or a self-made unicast socket, and the default or a given group. A
// borrowed timer must outlive the responder.
SSDPResponder::SSDPResponder(Util::Timer& timer, const Net::MulticastSocket& multicastSocket,
                             const Net::MulticastSocket& unicastSocket)
    : SSDPResponder(&timer, false, multicastSocket, &unicastSocket, defaultGroup())
{
}

SSDPResponder::SSDPResponder(Util::Timer& timer, const Net::MulticastSocket& multicastSocket,
                             const Net::MulticastSocket& unicastSocket,
                             const Net::SocketAddress& groupAddress)
    : SSDPResponder(&timer, false, multicastSocket, &unicastSocket, groupAddress)
{
}

SSDPResponder::SSDPResponder(Util::Timer& timer, const Net::MulticastSocket& multicastSocket)
    : SSDPResponder(&timer, false, multicastSocket, nullptr, defaultGroup())
{
}

SSDPResponder::SSDPResponder(Util::Timer& timer, const Net::MulticastSocket& multicastSocket,
                             const Net::SocketAddress& groupAddress)
    : SSDPResponder(&timer, false, multicastSocket, nullptr, groupAddress)
{
}

// The true hands the new timer to the responder, which deletes it in its destructor, or in the
// private constructor if setting up the outgoing socket fails.
SSDPResponder::SSDPResponder(const Net::MulticastSocket& multicastSocket,
                             const Net::MulticastSocket& unicastSocket)
    : SSDPResponder(new Util::Timer, true, multicastSocket, &unicastSocket, defaultGroup())
{
}

SSDPResponder::SSDPResponder(const Net::MulticastSocket& multicastSocket,
                             const Net::MulticastSocket& unicastSocket,
                             const Net::SocketAddress& groupAddress)
    : SSDPResponder(new Util::Timer, true, multicastSocket, &unicastSocket, groupAddress)
{
}

SSDPResponder::SSDPResponder(const Net::MulticastSocket& multicastSocket)
    : SSDPResponder(new Util::Timer, true, multicastSocket, nullptr, defaultGroup())
{
}

SSDPResponder::SSDPResponder(const Net::MulticastSocket& multicastSocket,
                             const Net::SocketAddress& groupAddress)
    : SSDPResponder(new Util::Timer, true, multicastSocket, nullptr, groupAddress)
{
}

// The server and the client receive _unicastSocket before initOutgoingSocket binds it, which
// relies on copies of a socket standing for the same underlying socket. The factory gets this
// while the object is still being built; that works because it merely stores the pointer, and
// messages arrive only after start().
SSDPResponder::SSDPResponder(Util::Timer* pTimer, bool ownsTimer, const Net::MulticastSocket& multicastSocket,
                             const Net::MulticastSocket* pUnicastSocket,
                             const Net::SocketAddress& groupAddress)
    : _groupAddress(groupAddress), _multicastSocket(multicastSocket),
      _unicastSocket(pUnicastSocket ? *pUnicastSocket : Net::MulticastSocket()), _maxResponseTime(2),
      _server(createServerString()),
      _datagramServer(HTTPMUServer::FactoryPtr(new SSDPMessageHandlerFactory(this)), _multicastSocket,
                      _unicastSocket),
      _datagramClient(_unicastSocket), _pTimer(pTimer), _ownsTimer(ownsTimer), _running(false),
      _maxAnswerDelay(MAX_SEARCH_MX * 1000L), _random(256), _pLifeline(std::make_shared<SSDPTaskLifeline>()),
      _pSearchLimiter(std::make_shared<SearchAnswerLimiter>(SearchLimits()))
{
    if (!pUnicastSocket)
    {
        try
        {
            initOutgoingSocket();
        }
        catch (...)
        {
            // The destructor does not run when this constructor throws, so an owned timer has to
            // be deleted here.
            if (_ownsTimer)
                delete _pTimer;
            throw;
        }
    }
}

SSDPResponder::~SSDPResponder()
{
    try
    {
        // Silent, because byebye tasks queued now would find the responder gone. The server is
        // stopped again below since stop() returns early when _running is already false, although
        // a loop from before may still be ending.
        stop(STOP_SILENT);
        // The loop schedules tasks until it has ended, so the timer must
        // outlive it.
        _datagramServer.stop();
        _datagramServer.wait();
    }
    catch (...)
    {
        reportCurrentException();
    }
    {
        // Waits for a task running now; the ones still queued (byebyes of an
        // earlier stop(), say) find the responder gone and do nothing.
        std::lock_guard<std::mutex> lock(_pLifeline->mutex);
        _pLifeline->alive = false;
    }
    if (_ownsTimer)
        delete _pTimer;
}

void SSDPResponder::initOutgoingSocket()
{
    // Port 0 lets the system choose a free port on the interface address of the multicast socket.
    // Loopback and time to live are copied so that both sockets treat outgoing datagrams alike.
    _unicastSocket.bind(Net::SocketAddress(_multicastSocket.address().host(), 0), false);
    _unicastSocket.setLoopback(_multicastSocket.getLoopback());
    _unicastSocket.setTimeToLive(_multicastSocket.getTimeToLive());
}

void SSDPResponder::start()
{
    if (_running)
        return;
    // A loop asked to stop by an earlier stop() may still be ending; starting
    // the server then would do nothing and leave no loop.
    _datagramServer.wait();
    _datagramServer.start();
    // Set after the server has started, so an exception from it leaves the responder stopped and
    // start() can be tried again.
    _running = true;

    FastMutex::ScopedLock lock(_mutex);
    long long i = 0;
    for (auto& item : _advertisements)
    {
        scheduleAnnouncement(item.second, Timestamp() + 10 * i);
        ++i;
    }
}

// The byebyes are queued but not necessarily sent when this returns, so the responder has to live
// a little longer for them to go out.
void SSDPResponder::stop()
{
    stop(STOP_BYEBYE);
}

void SSDPResponder::stop(StopMode mode)
{
    if (!_running)
        return;
    // This asks the loop to end without waiting for it, so a message already received may still be
    // handled while the table is being cleared.
    _datagramServer.stop();
    _running = false;

    FastMutex::ScopedLock lock(_mutex);
    Timestamp sendTime;
    for (auto& item : _advertisements)
    {
        // Cancelled before the byebye is queued, so that no later announcement brings the
        // advertisement back for other devices.
        if (item.second.pAliveTask)
            item.second.pAliveTask->cancel();
        if (mode == STOP_BYEBYE)
        {
            _pTimer->schedule(new SendByeByeTask(*this, item.second.pAdvertisement), sendTime);
            // Spaces the byebyes 10 milliseconds apart: three advertisements are due after 0, 10
            // and 20 milliseconds. Each task has its own pointer to the advertisement, so clearing
            // the table does not affect it.
            sendTime += millis(10);
        }
    }
    // The table does not survive a stop: a later start() announces only what has been published
    // since.
    _advertisements.clear();
}

// Queues the periodic announcement of one entry and two early repeats. The caller holds _mutex, as
// start() and publish() do, because the entry's task pointer is replaced here.
void SSDPResponder::scheduleAnnouncement(Entry& entry, const Timestamp& first)
{
    if (entry.pAliveTask)
        entry.pAliveTask->cancel();
    entry.pAliveTask = new SendAliveTask(*this, entry.pAdvertisement);

    // The period lies between a quarter and a half of the lifetime, so the
    // next alive message always leaves before the last one expires. Lifetimes
    // too short for that get a period of one second.
    int lifetime = entry.pAdvertisement->lifetime();
    int spread = lifetime / 4;
    // A lifetime of 1800 gives a spread of 450 and a period between 450 and 900 seconds. The
    // random part keeps devices started together from announcing in step. Below a lifetime of 4
    // the spread is 0, and no random number is drawn from an empty range.
    long long period = lifetime / 2 - (spread > 0 ? static_cast<long long>(_random.next(spread)) : 0);
    // A lifetime of 1 or 0 gives 0 here, which would otherwise ask the timer for a period of zero.
    if (period < 1)
        period = 1;
    _pTimer->schedule(entry.pAliveTask, first, static_cast<long>(period * 1000));

    // Two quick repeats guard against a lost datagram.
    Timestamp repeat = first + millis(100 + _random.next(200));
    // The repeats use the same task object as the periodic schedule, so stop() and revoke() have
    // just one pAliveTask to cancel.
    _pTimer->schedule(entry.pAliveTask, repeat);
    repeat += millis(100 + _random.next(200));
    _pTimer->schedule(entry.pAliveTask, repeat);
}

void SSDPResponder::publish(Advertisement::Ptr pAdvertisement)
{
    FastMutex::ScopedLock lock(_mutex);
    std::string usn = pAdvertisement->uniqueServiceName().toString();
    // The unique service name is the key, so a second advertisement with the same name is refused
    // and the first stays as it was.
    if (_advertisements.find(usn) != _advertisements.end())
        throw ExistsException("Advertisement", usn);
    Entry entry{pAdvertisement, nullptr};
    // Scheduling comes before storing because it sets pAliveTask in this local entry, and the copy
    // in the table needs that pointer for a later cancel. When the responder is not running, the
    // entry waits for start().
    if (_running)
        scheduleAnnouncement(entry, Timestamp());
    _advertisements[usn] = entry;
}

void SSDPResponder::revoke(const std::string& usn)
{
    FastMutex::ScopedLock lock(_mutex);
    auto it = _advertisements.find(usn);
    if (it == _advertisements.end())
        throw NotFoundException("Advertisement", usn);
    // Copied out before the erase, because the byebye task still needs the advertisement after its
    // entry is gone.
    Advertisement::Ptr pAdvertisement = it->second.pAdvertisement;
    if (it->second.pAliveTask)
        it->second.pAliveTask->cancel();
    _advertisements.erase(it);
    if (_running)
        _pTimer->schedule(new SendByeByeTask(*this, pAdvertisement), Timestamp());
}

void SSDPResponder::search(const std::string& searchTarget)
{
    // The request leaves through _unicastSocket, so answers come back to that socket. The receive
    // loop listens on it too, but only once start() has been called.
    _pTimer->schedule(new SendSearchRequestTask(*this, searchTarget), Timestamp());
}

void SSDPResponder::setMaxResponseTime(int seconds)
{
    KIVO_ASSERT(seconds > 0);
    // Given in seconds, since sendSearchRequest sends the number unchanged as the MX header.
    _maxResponseTime = seconds;
}

void SSDPResponder::setServer(const std::string& server)
{
    FastMutex::ScopedLock lock(_mutex);
    _server = server;
}

// Returns a copy made under _mutex. The send methods call this, so they must not be entered with
// _mutex held.
std::string SSDPResponder::server() const
{
    FastMutex::ScopedLock lock(_mutex);
    return _server;
}

// Runs in the constructor's initialiser list, so it must not depend on members that are set up
// later.
std::string SSDPResponder::createServerString()
{
    return Environment::osName() + "/" + Environment::osVersion() + " " + UPNP_VERSION + " " +
           PRODUCT_VERSION;
}

// Runs on the receive loop's thread. Headers read with [] are required: a missing one throws and
// the message is dropped. Those read with get() may be absent and then match no branch.
void SSDPResponder::handleRequest(const Net::HTTPRequest& request, const Net::SocketAddress& sender)
{
    try
    {
        const std::string& method = request.getMethod();
        if (method == NOTIFY)
        {
            const std::string& nts = request.get(NTS, EMPTY);
            if (nts == SSDP_ALIVE)
            {
                // Without a listener there is nobody to tell, so the message is not even parsed
                // further.
                if (advertisementSeen.empty())
                    return;
                Advertisement::Ptr pAdvertisement = receivedAdvertisement(request, request[NT], sender);
                _pTimer->schedule(new NotifyAdvertisementSeenTask(*this, pAdvertisement), Timestamp());
            }
            else if (nts == SSDP_BYEBYE)
            {
                if (advertisementGone.empty())
                    return;
                _pTimer->schedule(new NotifyAdvertisementGoneTask(*this, request[USN]), Timestamp());
            }
        }
        else if (method == M_SEARCH && request.get(MAN, EMPTY) == SSDP_DISCOVER)
        {
            const std::string& mx = request[MX];
            const std::string& st = request[ST];
            // A value that is not a number makes parse throw, which drops the search in the
            // handler below.
            int mxValue = NumberParser::parse(mx);
            // A searcher must allow at least one second for answers; a search
            // that does not is malformed.
            if (mxValue < 1 || !_pSearchLimiter->admitSearch())
                return;
            _pTimer->schedule(new LocalSearchTask(*this, st, mxValue, sender), Timestamp());
        }
    }
    catch (const Exception&)
    {
        // A malformed message from a peer: dropped without a report.
    }
}

// Turns an alive message or a search answer into an Advertisement. LOCATION, USN and CACHE-CONTROL
// are required and throw when missing, while SERVER may be absent. A CACHE-CONTROL without digits
// gives a lifetime of 0.
Advertisement::Ptr SSDPResponder::receivedAdvertisement(const Net::HTTPMessage& message,
                                                        const std::string& notificationType,
                                                        const Net::SocketAddress& sender)
{
    const std::string& location = message[LOCATION];
    const std::string& usn = message[USN];
    int lifetime = parseLifetime(message[CACHE_CONTROL]);
    Advertisement::Ptr pAdvertisement = new Advertisement(notificationType, usn, location, lifetime);
    // This attribute holds the address the datagram came from, not the HOST header of the message.
    pAdvertisement->attributes().set(HOST, sender.toString());
    pAdvertisement->attributes().set(SERVER, message.get(SERVER, EMPTY));
    return pAdvertisement;
}

void SSDPResponder::handleResponse(const Net::HTTPResponse& response, const Net::SocketAddress& sender)
{
    try
    {
        if (response.getStatus() != Net::HTTPResponse::HTTP_OK || advertisementSeen.empty())
            return;
        Advertisement::Ptr pAdvertisement = receivedAdvertisement(response, response[ST], sender);
        // An answer names its type in ST where an announcement uses NT. Keeping ST as an attribute
        // lets a listener tell the two apart, as handleRequest does not set it.
        pAdvertisement->attributes().set(ST, response[ST]);
        _pTimer->schedule(new NotifyAdvertisementSeenTask(*this, pAdvertisement), Timestamp());
    }
    catch (const Exception&)
    {
        // A malformed message from a peer: dropped without a report.
    }
}

// Collects the advertisements that match the target, lets the limiter cut their number and
// schedules one delayed answer for each that is left.
void SSDPResponder::searchLocal(const std::string& searchTarget, int mx, const Net::SocketAddress& sender)
{
    // Parsed once here rather than per advertisement; a target that is no
    // URN matches nothing and is answered by nothing.
    bool byType = searchTarget != SSDP_ALL && searchTarget != UPNP_ROOTDEVICE;
    URN target;
    if (byType)
    {
        try
        {
            target = URN(searchTarget);
        }
        catch (const Exception&)
        {
            return;
        }
    }
    if (mx < 1)
        mx = 1;
    if (mx > MAX_SEARCH_MX)
        mx = MAX_SEARCH_MX;
    // The window is in milliseconds. With mx 2 and a _maxAnswerDelay of 500 it is 500; with a
    // _maxAnswerDelay of 5000 it is at most 2000.
    UInt32 window = static_cast<UInt32>(std::min(mx * 1000L, _maxAnswerDelay.load()));

    // Held through the calls to the limiter, which takes its own mutex inside. That order must be
    // kept: code holding the limiter's mutex must not ask for this one.
    FastMutex::ScopedLock lock(_mutex);
    std::vector<std::pair<Advertisement::Ptr, std::string>> answers;
    for (const auto& item : _advertisements)
    {
        const Advertisement::Ptr& pAdvertisement = item.second.pAdvertisement;
        // A search for everything gets each advertisement's own type in ST, while the other kinds
        // of search get their target echoed back.
        if (searchTarget == SSDP_ALL)
            answers.emplace_back(pAdvertisement, pAdvertisement->notificationType().toString());
        else if (searchTarget == UPNP_ROOTDEVICE)
        {
            if (pAdvertisement->type() == Advertisement::AD_ROOT_DEVICE)
                answers.emplace_back(pAdvertisement, searchTarget);
        }
        else if (pAdvertisement->notificationType().matches(target))
            answers.emplace_back(pAdvertisement, searchTarget);
    }
    // Rationing runs on the monotonic clock; the timer takes wall-clock due
    // times and keeps them as distances from now.
    const Timestamp now;
    const MonotonicClock::TimeVal rationed = MonotonicClock::now();
    // grant never returns more than it was asked for, so this only shortens the list. With 6
    // matches and 3 granted, the first 3 collected are answered and the rest are dropped.
    answers.resize(_pSearchLimiter->grant(sender, searchTarget, answers.size(), rationed));
    // A refused search is not recorded either, so the sender may repeat it and be answered as soon
    // as tokens are back.
    if (answers.empty())
        return;
    Timestamp::TimeDiff lastDelay = 0;
    for (const auto& answer : answers)
    {
        // Random delays keep many devices from answering the searcher at the same moment. A window
        // of 0 answers at once without drawing a number.
        const Timestamp::TimeDiff delay = millis(window > 0 ? _random.next(window) : 0);
        lastDelay = std::max(lastDelay, delay);
        _pTimer->schedule(new SendSearchResponseTask(*this, answer.first, answer.second, sender),
                          now + delay);
    }
    // With delays of 120 and 450 milliseconds, the same search gets no new answers for 450
    // milliseconds. The deadline is based on the monotonic time given to grant, not on the
    // wall-clock time used for the timer.
    _pSearchLimiter->recordSearch(sender, searchTarget, Deadline::at(rationed + lastDelay));
}

// Caps the answer window in milliseconds, with 0 meaning no delay. Since searchLocal takes the
// smaller of this and the searcher's MX, a large value cannot make answers later than the searcher
// allows.
void SSDPResponder::setMaxAnswerDelay(long milliseconds)
{
    KIVO_ASSERT(milliseconds >= 0);
    _maxAnswerDelay = milliseconds;
}

void SSDPResponder::setSearchLimits(const SearchLimits& limits)
{
    // Applies to later searches; answers already scheduled are still sent and go on counting as
    // pending.
    _pSearchLimiter->setLimits(limits);
}

SSDPResponder::SearchLimits SSDPResponder::getSearchLimits() const
{
    return _pSearchLimiter->limits();
}

void SSDPResponder::sendAliveMessage(Advertisement::Ptr pAdvertisement)
{
    Net::HTTPRequest request(NOTIFY, WILDCARD_URI, Net::HTTPMessage::HTTP_1_1);
    request.set(CACHE_CONTROL, format(MAX_AGE_FORMAT, pAdvertisement->lifetime()));
    // HOST names the group the message is sent to. As it is set here, sendRequest leaves it alone.
    request.set(HOST, _groupAddress.toString());
    request.set(LOCATION, pAdvertisement->location());
    request.set(NT, pAdvertisement->notificationType().toString());
    request.set(NTS, SSDP_ALIVE);
    request.set(SERVER, server());
    request.set(USN, pAdvertisement->uniqueServiceName().toString());
    _datagramClient.sendRequest(_groupAddress, request);
}

// Carries no location or lifetime, since a receiver only has to forget the service: the byebye
// branch of handleRequest reads nothing but USN.
void SSDPResponder::sendByeByeMessage(Advertisement::Ptr pAdvertisement)
{
    Net::HTTPRequest request(NOTIFY, WILDCARD_URI, Net::HTTPMessage::HTTP_1_1);
    request.set(HOST, _groupAddress.toString());
    request.set(NT, pAdvertisement->notificationType().toString());
    request.set(NTS, SSDP_BYEBYE);
    request.set(USN, pAdvertisement->uniqueServiceName().toString());
    _datagramClient.sendRequest(_groupAddress, request);
}

void SSDPResponder::sendSearchRequest(const std::string& searchTarget)
{
    Net::HTTPRequest request(M_SEARCH, WILDCARD_URI, Net::HTTPMessage::HTTP_1_1);
    request.set(HOST, _groupAddress.toString());
    request.set(MAN, SSDP_DISCOVER);
    // Tells other devices how many seconds they may spread their answers over.
    request.set(MX, NumberFormatter::format(static_cast<int>(_maxResponseTime)));
    request.set(ST, searchTarget);
    _datagramClient.sendRequest(_groupAddress, request);
}

// Sent straight to the searcher instead of the group. DATE is not set here because
// HTTPMUClient::sendResponse adds it when it is missing.
void SSDPResponder::sendSearchResponse(Advertisement::Ptr pAdvertisement, const std::string& searchTarget,
                                       const Net::SocketAddress& address)
{
    Net::HTTPResponse response(Net::HTTPMessage::HTTP_1_1, Net::HTTPResponse::HTTP_OK);
    response.set(CACHE_CONTROL, format(MAX_AGE_FORMAT, pAdvertisement->lifetime()));
    response.set(EXT, EMPTY);
    response.set(HOST, address.toString());
    response.set(LOCATION, pAdvertisement->location());
    response.set(SERVER, server());
    // Has to be the value searchLocal chose for this answer, because the searcher's handleResponse
    // takes the advertisement's type from ST.
    response.set(ST, searchTarget);
    response.set(USN, pAdvertisement->uniqueServiceName().toString());
    _datagramClient.sendResponse(address, response);
}

} // namespace SSDP
} // namespace UPnP
} // namespace Kivo
