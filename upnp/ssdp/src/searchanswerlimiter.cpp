/*
 * Rations search answers with token buckets, a table of recent searches and two counters, all
 * guarded by _mutex. A caller takes a place with admitSearch, asks grant how many answers it may
 * schedule, and reports their latest due time through recordSearch. searchDone and answerDone give
 * the places back, so a missed call lowers the capacity for good. Old table entries are swept from
 * within grant, without a timer.
 */
#include "searchanswerlimiter.h"

#include "kivo/monotonicclock.h"

#include <algorithm>

namespace Kivo
{
namespace UPnP
{
namespace SSDP
{

namespace
{

// How often the tables of senders and recent searches are swept, in
// microseconds; both only hold entries of the last few seconds.
const MonotonicClock::TimeVal PRUNE_INTERVAL = Timespan::SECONDS;

} // namespace

SearchAnswerLimiter::SearchAnswerLimiter(const Limits& limits)
    : _limits(limits), _total{static_cast<double>(limits.answersPerSecond), MonotonicClock::now()},
      _pendingAnswers(0), _pendingSearches(0), _lastPrune(MonotonicClock::now())
{
}

void SearchAnswerLimiter::setLimits(const Limits& limits)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _limits = limits;
    // A lower limit takes effect at once, while a higher one is reached by refilling: going from
    // 10 to 50 keeps the 10 tokens. Sender buckets are dropped and start full under the new limit.
    _total.tokens = std::min(_total.tokens, static_cast<double>(limits.answersPerSecond));
    _senders.clear();
}

SearchAnswerLimiter::Limits SearchAnswerLimiter::limits() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _limits;
}

bool SearchAnswerLimiter::admitSearch()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_pendingSearches >= _limits.pendingSearches)
        return false;
    ++_pendingSearches;
    return true;
}

void SearchAnswerLimiter::searchDone()
{
    std::lock_guard<std::mutex> lock(_mutex);
    // The counter is unsigned, so an extra call must not take it below zero.
    if (_pendingSearches > 0)
        --_pendingSearches;
}

void SearchAnswerLimiter::refill(Bucket& bucket, double capacity, MonotonicClock::TimeVal now)
{
    const double seconds = static_cast<double>(now - bucket.updated) / Timespan::SECONDS;
    // Capacity is also the rate per second. With capacity 10, a quarter of a second adds 2.5
    // tokens, and a bucket at 9 stops at 10.
    if (seconds > 0)
        bucket.tokens = std::min(capacity, bucket.tokens + seconds * capacity);
    bucket.updated = now;
}

std::size_t SearchAnswerLimiter::grant(const Net::SocketAddress& sender, const std::string& target,
                                       std::size_t wanted, MonotonicClock::TimeVal now)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (now - _lastPrune >= PRUNE_INTERVAL)
        prune(now);
    // Repeats are matched on the full address with its port, but the tokens below go by host, so
    // changing ports wins a sender no extra answers.
    auto recent = _recentSearches.find(std::make_pair(sender.toString(), target));
    if (recent != _recentSearches.end() && Deadline::at(now) <= recent->second)
        return 0;

    const double perSecond = static_cast<double>(_limits.answersPerSecond);
    const double perSender = static_cast<double>(_limits.answersPerSender);
    refill(_total, perSecond, now);
    std::size_t granted = std::min(wanted, static_cast<std::size_t>(_total.tokens));
    // The inner min keeps the unsigned subtraction from wrapping when the limit was lowered below
    // the pending count: limit 5 with 8 pending leaves room for 0.
    granted = std::min(granted, _limits.pendingAnswers - std::min(_limits.pendingAnswers, _pendingAnswers));
    if (granted == 0)
        return 0;
    // A sender's bucket is made only once there is something to give it, so
    // the table holds no more senders than the total allows answers.
    const std::string host = sender.host().toString();
    auto it = _senders.find(host);
    if (it == _senders.end())
        it = _senders.emplace(host, Bucket{perSender, now}).first;
    refill(it->second, perSender, now);
    // Fractions of a token stay in the bucket. With 6 wanted, 4.5 tokens in total, enough room and
    // 3.2 for the sender, 3 are granted, leaving 1.5 and 0.2.
    granted = std::min(granted, static_cast<std::size_t>(it->second.tokens));
    it->second.tokens -= static_cast<double>(granted);
    _total.tokens -= static_cast<double>(granted);
    _pendingAnswers += granted;
    return granted;
}

void SearchAnswerLimiter::recordSearch(const Net::SocketAddress& sender, const std::string& target,
                                       Deadline lastDue)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _recentSearches[std::make_pair(sender.toString(), target)] = lastDue;
}

void SearchAnswerLimiter::answerDone()
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_pendingAnswers > 0)
        --_pendingAnswers;
}

void SearchAnswerLimiter::prune(MonotonicClock::TimeVal now)
{
    _lastPrune = now;
    for (auto it = _recentSearches.begin(); it != _recentSearches.end();)
        it = it->second < Deadline::at(now) ? _recentSearches.erase(it) : std::next(it);
    const double perSender = static_cast<double>(_limits.answersPerSender);
    for (auto it = _senders.begin(); it != _senders.end();)
    {
        refill(it->second, perSender, now);
        // A full bucket equals the one grant would create, so dropping it changes no decision.
        it = it->second.tokens >= perSender ? _senders.erase(it) : std::next(it);
    }
}

} // namespace SSDP
} // namespace UPnP
} // namespace Kivo
