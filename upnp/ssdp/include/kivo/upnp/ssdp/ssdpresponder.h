#ifndef KIVO_UPNP_SSDP_SSDPRESPONDER_H
#define KIVO_UPNP_SSDP_SSDPRESPONDER_H

#include "kivo/basicevent.h"
#include "kivo/mutex.h"
#include "kivo/net/multicastsocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/random.h"
#include "kivo/upnp/ssdp/advertisement.h"
#include "kivo/upnp/ssdp/httpmuclient.h"
#include "kivo/upnp/ssdp/httpmuserver.h"
#include "kivo/util/timertask.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace Kivo
{
namespace Net
{
class HTTPMessage;
class HTTPRequest;
class HTTPResponse;
} // namespace Net

namespace Util
{
class Timer;
} // namespace Util

namespace UPnP
{
namespace SSDP
{

struct SSDPTaskLifeline;
class SearchAnswerLimiter;

// One SSDP end point, for devices and control points alike.
//
// A device publishes advertisements; while the responder runs it announces
// each with NOTIFY ssdp:alive (three times at first, then periodically
// within half the lifetime), withdraws it with NOTIFY ssdp:byebye, and
// answers M-SEARCH requests after a random delay within the searcher's MX.
// A control point sends searches and learns of devices through
// advertisementSeen (every alive message and positive search response, as a
// new Advertisement) and advertisementGone (every byebye, as the USN text).
//
// The caller creates the multicast socket, binds it to the SSDP port, sets
// its options and joins the group. Every message leaves from the unicast
// socket, which also receives the answers to this responder's searches. All
// sending and all event delivery run as tasks on one timer, the caller's or
// one the responder owns; the receive loop only parses and schedules.
// Malformed messages from peers are dropped without a trace.
class SSDPResponder
{
public:
    enum StopMode
    {
        STOP_SILENT = 0, // no byebye messages
        STOP_BYEBYE = 1  // a byebye message for every published advertisement
    };

    static const std::string MULTICAST_HOST;
    static const UInt16 MULTICAST_PORT;
    static const std::string UPNP_VERSION;
    static const std::string PRODUCT_VERSION;

    // A search's MX beyond this many seconds is taken as this many: devices
    // answer within 5 seconds whatever a searcher allows, and a peer cannot
    // keep answers pending for long.
    static constexpr int MAX_SEARCH_MX = 5;

    // How much a responder answers searches, so that a flood of searches,
    // or searches with a forged sender, can neither make it an amplifier
    // nor grow its memory. A search repeated from the same address for the
    // same target while the first one's answers are still due is answered
    // once; beyond that, searches and answers past these bounds are dropped.
    // The defaults let a host take in up to 40 answers at once (a search
    // for ssdp:all of a device with many services, repeated for several
    // targets) and ten such hosts search at the same moment, while one
    // sender's flood draws at most 40 datagrams a second and a flood from
    // forged senders at most 400 a second in all. Pending answers are at most
    // what the total allows over the longest answer delay (5 s).
    struct SearchLimits
    {
        // Answers to one host per second (a burst of this many at most).
        std::size_t answersPerSender = 40;
        // Answers to all hosts together per second.
        std::size_t answersPerSecond = 400;
        // Answers scheduled and not yet sent.
        std::size_t pendingAnswers = 2000;
        // Searches received and not yet looked at.
        std::size_t pendingSearches = 256;
    };

    // Sender is the responder; delegates run on the timer thread.
    BasicEvent<Advertisement::Ptr> advertisementSeen;
    BasicEvent<std::string> advertisementGone;

    // With the caller's timer, which must outlive the responder and every task
    // it scheduled.
    SSDPResponder(Util::Timer& timer, const Net::MulticastSocket& multicastSocket,
                  const Net::MulticastSocket& unicastSocket);
    SSDPResponder(Util::Timer& timer, const Net::MulticastSocket& multicastSocket,
                  const Net::MulticastSocket& unicastSocket, const Net::SocketAddress& groupAddress);
    SSDPResponder(Util::Timer& timer, const Net::MulticastSocket& multicastSocket);
    SSDPResponder(Util::Timer& timer, const Net::MulticastSocket& multicastSocket,
                  const Net::SocketAddress& groupAddress);
    // With a timer of its own.
    SSDPResponder(const Net::MulticastSocket& multicastSocket, const Net::MulticastSocket& unicastSocket);
    SSDPResponder(const Net::MulticastSocket& multicastSocket, const Net::MulticastSocket& unicastSocket,
                  const Net::SocketAddress& groupAddress);
    explicit SSDPResponder(const Net::MulticastSocket& multicastSocket);
    SSDPResponder(const Net::MulticastSocket& multicastSocket, const Net::SocketAddress& groupAddress);

    // Stops silently, waits for the receive loop to end, then deletes an owned
    // timer with every task still pending on it.
    ~SSDPResponder();

    SSDPResponder(const SSDPResponder&) = delete;
    SSDPResponder& operator=(const SSDPResponder&) = delete;

    // Starts receiving and announces every published advertisement.
    void start();
    // stop(STOP_BYEBYE).
    void stop();
    // Ends announcing and answering and forgets every advertisement; byebye
    // messages leave 10 milliseconds apart after the call returns.
    void stop(StopMode mode);

    // ExistsException when an advertisement of the same USN is published.
    void publish(Advertisement::Ptr pAdvertisement);
    // NotFoundException when no advertisement has that USN.
    void revoke(const std::string& usn);
    // Sends one M-SEARCH for the target; answers arrive only while running.
    void search(const std::string& searchTarget);

    // The MX of outgoing searches; must be at least 1.
    void setMaxResponseTime(int seconds);
    int getMaxResponseTime() const { return _maxResponseTime; }
    // The longest an answer to a search is held back, whatever the
    // searcher's MX allows (MAX_SEARCH_MX seconds unless set). A shorter one
    // answers sooner on a network of few devices, and keeps tests short.
    void setMaxAnswerDelay(long milliseconds);
    long getMaxAnswerDelay() const { return _maxAnswerDelay; }
    void setSearchLimits(const SearchLimits& limits);
    SearchLimits getSearchLimits() const;
    void setServer(const std::string& server);
    const std::string& getServer() const { return _server; }
    const Net::SocketAddress& groupAddress() const { return _groupAddress; }

protected:
    static const std::string NOTIFY;
    static const std::string M_SEARCH;
    static const std::string WILDCARD_URI;
    static const std::string HOST;
    static const std::string CACHE_CONTROL;
    static const std::string LOCATION;
    static const std::string NT;
    static const std::string NTS;
    static const std::string SERVER;
    static const std::string USN;
    static const std::string ST;
    static const std::string MAN;
    static const std::string MX;
    static const std::string EXT;
    static const std::string SSDP_ALIVE;
    static const std::string SSDP_BYEBYE;
    static const std::string SSDP_DISCOVER;
    static const std::string SSDP_ALL;
    static const std::string UPNP_ROOTDEVICE;
    static const std::string MAX_AGE_FORMAT;
    static const std::string EMPTY;

    // "<os name>/<os version> UPnP/1.0 <product>/<version>".
    static std::string createServerString();

    // Called on the receive loop's thread.
    void handleRequest(const Net::HTTPRequest& request, const Net::SocketAddress& sender);
    void handleResponse(const Net::HTTPResponse& response, const Net::SocketAddress& sender);
    // Called on the timer thread.
    void searchLocal(const std::string& searchTarget, int mx, const Net::SocketAddress& sender);
    void sendAliveMessage(Advertisement::Ptr pAdvertisement);
    void sendByeByeMessage(Advertisement::Ptr pAdvertisement);
    void sendSearchRequest(const std::string& searchTarget);
    void sendSearchResponse(Advertisement::Ptr pAdvertisement, const std::string& searchTarget,
                            const Net::SocketAddress& address);

private:
    struct Entry
    {
        Advertisement::Ptr pAdvertisement;
        // Null while the advertisement has not been announced.
        Util::TimerTask::Ptr pAliveTask;
    };
    typedef std::map<std::string, Entry> AdvertisementMap;

    SSDPResponder(Util::Timer* pTimer, bool ownsTimer, const Net::MulticastSocket& multicastSocket,
                  const Net::MulticastSocket* pUnicastSocket, const Net::SocketAddress& groupAddress);

    // Binds a created unicast socket beside the multicast socket and copies
    // its loopback and time-to-live settings.
    void initOutgoingSocket();
    // Sets up the alive messages of one advertisement, the first due at first.
    // Call with the mutex held.
    void scheduleAnnouncement(Entry& entry, const Timestamp& first);
    // The advertisement of an alive message or search response, with the
    // sender as HOST and the SERVER value; throws when a field is missing or
    // cannot be parsed.
    Advertisement::Ptr receivedAdvertisement(const Net::HTTPMessage& message,
                                             const std::string& notificationType,
                                             const Net::SocketAddress& sender);
    // The server string, copied under the mutex for the timer thread.
    std::string server() const;

    Net::SocketAddress _groupAddress;
    Net::MulticastSocket _multicastSocket;
    Net::MulticastSocket _unicastSocket;
    std::atomic<int> _maxResponseTime;
    std::string _server;
    HTTPMUServer _datagramServer;
    HTTPMUClient _datagramClient;
    Util::Timer* _pTimer;
    bool _ownsTimer;
    AdvertisementMap _advertisements;
    std::atomic<bool> _running;
    std::atomic<long> _maxAnswerDelay;
    Random _random;
    mutable FastMutex _mutex;
    // Shared with every task scheduled on the timer; cut by the destructor.
    std::shared_ptr<SSDPTaskLifeline> _pLifeline;
    // Shared with the search and answer tasks, which count themselves out
    // when they end, run or not.
    std::shared_ptr<SearchAnswerLimiter> _pSearchLimiter;

    friend class SSDPMessageHandler;
    friend class SSDPTask;
    friend class SendAliveTask;
    friend class SendByeByeTask;
    friend class SendSearchResponseTask;
    friend class NotifyAdvertisementSeenTask;
    friend class SendSearchRequestTask;
    friend class LocalSearchTask;
    friend class NotifyAdvertisementGoneTask;
};

} // namespace SSDP
} // namespace UPnP
} // namespace Kivo

#endif
