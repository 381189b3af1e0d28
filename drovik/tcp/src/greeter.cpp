/*
 * Moves accepted connections through their handshake and on to a dispatcher's queue. A connection
 * gets its first look in greet on the caller's thread, and if its peer is not ready it passes
 * through _arrivals to run, which keeps its own list and looks again when select reports input or
 * the deadline comes. _mutex guards _arrivals, _waiting and _stopped; the list inside run belongs
 * to its thread alone. Once stop has set _stopped, greet hands unanswered connections straight to
 * the dispatcher.
 */
#include "greeter.h"

#include <algorithm>
#include <chrono>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

namespace
{

// The longest wait for input before the thread looks at connections that
// arrived meanwhile.
const std::chrono::microseconds LOOK(10000);
// The sockets one select watches.
const std::size_t SELECT_BATCH = 64;

} // namespace

Greeter::Greeter() = default;

Greeter::~Greeter()
{
    stop();
}

void Greeter::greet(std::unique_ptr<ServerConnection> pConnection, const Kivo::Net::StreamSocket& socket,
                    const std::shared_ptr<Kivo::Net::TCPServerDispatcher>& pDispatcher,
                    const Kivo::Timespan& handshakeTimeout)
{
    switch (pConnection->greet())
    {
    case Connection::GREETING_DONE:
        pDispatcher->enqueue(std::move(pConnection));
        return;
    case Connection::GREETING_FAILED:
        return;
    case Connection::GREETING_WAITING:
        break;
    }
    {
        std::lock_guard<std::mutex> lock(_mutex);
        if (!_stopped && _waiting < MAX_WAITING)
        {
            // No later than the connection's own deadline, which began
            // with the first look.
            const Clock::time_point deadline =
                handshakeTimeout > Kivo::Timespan(0)
                    ? Clock::now() + std::chrono::microseconds(handshakeTimeout.totalMicroseconds())
                    : Clock::time_point::max();
            _arrivals.push_back(Waiting{std::move(pConnection), socket, pDispatcher, deadline});
            ++_waiting;
            // Started by the first connection that has to wait. Doing so under the lock that
            // checked _stopped means no thread can appear once stop has set the flag.
            if (!_thread.joinable())
                _thread = std::thread([this] { run(); });
        }
    }
    // Still set only if the connection was not moved into _arrivals above.
    if (pConnection)
        pDispatcher->enqueue(std::move(pConnection));
    else
        _arrived.notify_one();
}

void Greeter::stop()
{
    // Outlives the locked block, so the connections are destroyed after the join and without
    // holding _mutex.
    std::vector<Waiting> dropped;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopped = true;
        dropped.swap(_arrivals);
    }
    _arrived.notify_one();
    // A second call, such as the destructor's after an explicit stop, finds nothing to join.
    if (_thread.joinable())
        _thread.join();
}

bool Greeter::settled(Waiting& waiting)
{
    switch (waiting.pConnection->greet())
    {
    case Connection::GREETING_WAITING:
        return false;
    case Connection::GREETING_DONE:
        // The dispatcher is held weakly; if it has gone, the reset below drops the answered
        // connection.
        if (std::shared_ptr<Kivo::Net::TCPServerDispatcher> pDispatcher = waiting.pDispatcher.lock())
            pDispatcher->enqueue(std::move(waiting.pConnection));
        break;
    case Connection::GREETING_FAILED:
        break;
    }
    waiting.pConnection.reset();
    return true;
}

void Greeter::run()
{
    // Dropped on this thread when it stops.
    std::vector<Waiting> waiting;
    for (;;)
    {
        {
            std::unique_lock<std::mutex> lock(_mutex);
            // With connections in hand this does not block; the pause is then made in select, so
            // arrivals and stop are noticed after about LOOK at the latest.
            _arrived.wait(lock, [&] { return _stopped || !waiting.empty() || !_arrivals.empty(); });
            if (_stopped)
                break;
            std::move(_arrivals.begin(), _arrivals.end(), std::back_inserter(waiting));
            _arrivals.clear();
        }

        Clock::time_point now = Clock::now();
        Clock::duration wait = LOOK;
        for (const Waiting& w : waiting)
            wait = std::max(Clock::duration::zero(), std::min(wait, w.deadline - now));
        // The sockets with input; the wait is made on the last batch.
        Kivo::Net::Socket::SocketList ready;
        // With 150 waiting, the batches are 64, 64 and 22: the first two only poll, the last may
        // wait.
        for (std::size_t begin = 0; begin < waiting.size(); begin += SELECT_BATCH)
        {
            const std::size_t end = std::min(waiting.size(), begin + SELECT_BATCH);
            Kivo::Net::Socket::SocketList readList, writeList, exceptList;
            for (std::size_t i = begin; i < end; ++i)
                readList.push_back(waiting[i].socket);
            const Kivo::Timespan timeout(
                end == waiting.size() ? std::chrono::duration_cast<std::chrono::microseconds>(wait).count()
                                      : 0);
            try
            {
                Kivo::Net::Socket::select(readList, writeList, exceptList, timeout);
            }
            catch (const Kivo::Exception&)
            {
                // Each connection of the batch looks at its own socket.
                readList.clear();
                for (std::size_t i = begin; i < end; ++i)
                    readList.push_back(waiting[i].socket);
            }
            ready.insert(ready.end(), readList.begin(), readList.end());
        }

        std::sort(ready.begin(), ready.end());
        now = Clock::now();
        // Closes gaps in place: if entries 1 and 3 of 5 are settled, 0, 2 and 4 move to 0, 1 and
        // 2, kept ends at 3 and _waiting falls by 2.
        std::size_t kept = 0;
        for (Waiting& w : waiting)
        {
            const bool hasInput = std::binary_search(ready.begin(), ready.end(), w.socket);
            // A passed deadline forces a look even without input; a connection that still reports
            // waiting is kept.
            if ((hasInput || now >= w.deadline) && settled(w))
                continue;
            if (&waiting[kept] != &w)
                waiting[kept] = std::move(w);
            ++kept;
        }
        if (kept < waiting.size())
        {
            {
                std::lock_guard<std::mutex> lock(_mutex);
                _waiting -= waiting.size() - kept;
            }
            waiting.erase(waiting.begin() + std::ptrdiff_t(kept), waiting.end());
        }
    }
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
