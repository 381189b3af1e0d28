#ifndef KIVO_UPNP_SSDP_SEARCHANSWERLIMITER_H
#define KIVO_UPNP_SSDP_SEARCHANSWERLIMITER_H

#include "kivo/deadline.h"
#include "kivo/monotonicclock.h"
#include "kivo/net/socketaddress.h"
#include "kivo/upnp/ssdp/ssdpresponder.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace Kivo
{
namespace UPnP
{
namespace SSDP
{

// Decides how many answers a responder sends to a search, so that a flood
// of M-SEARCH requests, or searches with a forged sender, can neither turn
// the device into an amplifier nor grow its memory. Answers are rationed by
// token buckets (each holding one second's worth, refilled continuously):
// one per sending host and one for all hosts together. A search repeated
// from the same address for the same target while the answers to the first
// are still due is answered once. Every time it is given or keeps is on the
// monotonic clock (MonotonicClock::now() values and Deadlines). Answers
// scheduled and not yet sent, and searches received and not yet looked at,
// are counted and capped.
class SearchAnswerLimiter
{
public:
    using Limits = SSDPResponder::SearchLimits;

    explicit SearchAnswerLimiter(const Limits& limits);

    void setLimits(const Limits& limits);
    Limits limits() const;

    // Room for one more search to be looked at; taken until searchDone.
    bool admitSearch();
    void searchDone();

    // How many of wanted answers to a search of target from sender may be
    // scheduled now: none for a repeat whose first answers are still due,
    // otherwise wanted cut to the sender's and everyone's tokens and the room
    // left for pending answers. The granted answers are taken from all three
    // and count as pending until answerDone is called for each.
    std::size_t grant(const Net::SocketAddress& sender, const std::string& target, std::size_t wanted,
                      MonotonicClock::TimeVal now);
    // The answers granted to (sender, target) are due until lastDue; the same
    // search is not answered again before.
    void recordSearch(const Net::SocketAddress& sender, const std::string& target, Deadline lastDue);
    void answerDone();

private:
    struct Bucket
    {
        double tokens;
        MonotonicClock::TimeVal updated;
    };

    // Refills bucket for the time since its last update, up to capacity.
    static void refill(Bucket& bucket, double capacity, MonotonicClock::TimeVal now);
    // Forgets searches whose answers have gone and senders whose buckets
    // are full again; the caller holds _mutex.
    void prune(MonotonicClock::TimeVal now);

    mutable std::mutex _mutex;
    Limits _limits;
    Bucket _total;
    std::map<std::string, Bucket> _senders;
    std::map<std::pair<std::string, std::string>, Deadline> _recentSearches;
    std::size_t _pendingAnswers;
    std::size_t _pendingSearches;
    MonotonicClock::TimeVal _lastPrune;
};

} // namespace SSDP
} // namespace UPnP
} // namespace Kivo

#endif
