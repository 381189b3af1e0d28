#include "../src/tcpserverpoller.h"

#include "loopbackconnection.h"

#include "kivo/testsupport/waituntil.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;
using Kivo::Test::waitUntil;

namespace
{

std::atomic<int> liveConnections{0};

class CountedConnection : public TCPServerConnection
{
public:
    explicit CountedConnection(const StreamSocket& socket) : TCPServerConnection(socket)
    {
        ++liveConnections;
    }
    ~CountedConnection() override { --liveConnections; }
    void run() override {}
};

// A poller whose workers are always awake but never look for input
// themselves, and what its thread hands back.
struct PollerWithIdleWorkers
{
    explicit PollerWithIdleWorkers(int lanes = 1)
        : poller(
              [this](std::unique_ptr<TCPServerConnection> pConnection, TCPServerPoller::Outcome outcome)
              {
                  std::lock_guard<std::mutex> lock(mutex);
                  if (outcome == TCPServerPoller::INPUT_CAME)
                      handedBack.push_back(std::move(pConnection));
              },
              [] { return true; }, nullptr, lanes)
    {
    }
    std::mutex mutex;
    std::vector<std::unique_ptr<TCPServerConnection>> handedBack;
    TCPServerPoller poller;

    // The connection whose input came: taken by a worker's look, or handed
    // back by the thread when no worker looked in time; null when none came.
    std::unique_ptr<TCPServerConnection> takeWithInput()
    {
        std::unique_ptr<TCPServerConnection> pTaken;
        waitUntil(
            [&]
            {
                std::vector<std::unique_ptr<TCPServerConnection>> ready =
                    poller.takeReady(1, std::chrono::milliseconds(10));
                std::lock_guard<std::mutex> lock(mutex);
                if (ready.empty() && !handedBack.empty())
                    ready.push_back(std::move(handedBack.back()));
                handedBack.clear();
                if (!ready.empty())
                    pTaken = std::move(ready.front());
                return pTaken != nullptr;
            });
        return pTaken;
    }

    // Whether the connection, served on the calling worker and waiting
    // again with its input unread still, is found in that worker's own lane.
    // A worker kept from its lane for a while (the system ran other threads)
    // may have the thread take the input first and hand it back: the
    // connection then waits again, from here, in the lane it is in now,
    // one-shot: its socket stays in the lane, and the wait arms it anew,
    // which reports the input still unread, whose edge the thread took.
    bool comesToOwnLane(std::unique_ptr<TCPServerConnection> pConnection)
    {
        const TCPServerConnection* pServed = pConnection.get();
        bool handedBackByThread = false;
        for (int i = 0; i < 200; ++i)
        {
            if (pConnection && poller.add(std::move(pConnection),
                                          Kivo::Deadline::after(Kivo::Timespan(10, 0)), handedBackByThread))
                return false;
            std::vector<std::unique_ptr<TCPServerConnection>> ready =
                poller.takeOwnReady(64, std::chrono::milliseconds(10));
            if (!ready.empty())
                return ready.size() == 1 && ready.front().get() == pServed;
            std::lock_guard<std::mutex> lock(mutex);
            for (auto& pHanded : handedBack)
            {
                if (pHanded.get() == pServed)
                {
                    pConnection = std::move(pHanded);
                    handedBackByThread = true;
                }
            }
            handedBack.clear();
        }
        return false;
    }

    bool handedBackHas(const TCPServerConnection* pConnection)
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& pHanded : handedBack)
        {
            if (pHanded.get() == pConnection)
                return true;
        }
        return false;
    }
};

} // namespace

TEST(TCPServerPoller, InputIsTakenOnceByAWorkerThatLooksOrElseByTheThread)
{
    // The thread starts with its first waiting connection, which gets no
    // input; it then leaves input to the awake workers.
    Kivo::Test::LoopbackConnection<> quiet;
    Kivo::Test::LoopbackConnection<> clients[3];
    {
        PollerWithIdleWorkers fixture;
        EXPECT_EQ(nullptr, fixture.poller.add(std::make_unique<CountedConnection>(quiet.accepted),
                                              Kivo::Deadline::after(Kivo::Timespan(10, 0)), false));
        std::vector<const TCPServerConnection*> parked;
        for (int i = 0; i < 3; ++i)
        {
            std::unique_ptr<TCPServerConnection> pConnection =
                std::make_unique<CountedConnection>(clients[i].accepted);
            parked.push_back(pConnection.get());
            // Watched both ways: until input comes, and for good.
            EXPECT_EQ(nullptr, fixture.poller.add(std::move(pConnection),
                                                  Kivo::Deadline::after(Kivo::Timespan(10, 0)), i == 0));
        }
        for (auto& client : clients)
            client.client.sendBytes("x", 1);

        // A worker takes no more than it asks for; what it leaves is taken
        // by the next look, or, when no worker looks for a while, handed back
        // by the thread. Each connection once.
        std::vector<std::unique_ptr<TCPServerConnection>> taken = fixture.poller.takeReady(1);
        EXPECT_LE(taken.size(), 1u);
        for (auto& pNext : fixture.poller.takeReady(2))
            taken.push_back(std::move(pNext));
        EXPECT_LE(taken.size(), 3u);
        const auto delivered = [&](const TCPServerConnection* pConnection)
        {
            const bool byWorker = std::any_of(
                taken.begin(), taken.end(), [&](const auto& pTaken) { return pTaken.get() == pConnection; });
            return int(byWorker) + int(fixture.handedBackHas(pConnection));
        };
        for (const TCPServerConnection* pConnection : parked)
        {
            EXPECT_TRUE(waitUntil([&] { return delivered(pConnection) != 0; }));
            EXPECT_EQ(1, delivered(pConnection));
        }

        // The quiet one is deleted when the poller stops.
        fixture.poller.stop();
        std::lock_guard<std::mutex> lock(fixture.mutex);
        EXPECT_EQ(int(taken.size() + fixture.handedBack.size()), liveConnections.load());
    }
    EXPECT_EQ(0, liveConnections.load());
}

TEST(TCPServerPoller, AWorkersWaitInTheSetIsRoundedUpToMillisecondsWhereOnlyThoseCanBeWaited)
{
    // As on a kernel without epoll_pwait2: a wait shorter than a
    // millisecond still waits, not a look that returns at once (which a
    // worker waiting briefly for input would repeat in a loop), and input
    // is still taken.
    struct MillisecondWaits
    {
        MillisecondWaits() { TCPServerPoller::waitInMilliseconds(true); }
        ~MillisecondWaits() { TCPServerPoller::waitInMilliseconds(false); }
    } millisecondWaits;
    Kivo::Test::LoopbackConnection<> client;
    PollerWithIdleWorkers fixture;
    auto pConnection = std::make_unique<CountedConnection>(client.accepted);
    const TCPServerConnection* pParked = pConnection.get();
    EXPECT_EQ(nullptr,
              fixture.poller.add(std::move(pConnection), Kivo::Deadline::after(Kivo::Timespan(10, 0)), true));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(fixture.poller.takeReady(1, std::chrono::microseconds(300)).empty());
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::microseconds(300));

    client.client.sendBytes("x", 1);
    EXPECT_EQ(pParked, fixture.takeWithInput().get());
    fixture.poller.stop();
}

TEST(TCPServerPoller, AWorkersWaitInTheSetEndsWhileTheThreadsWakeUpIsUp)
{
    // The wake-up stays up until the thread takes it; stopped before any
    // connection came, the poller has no thread that would. A worker told
    // so stops waiting in the set instead of asking it again and again.
    PollerWithIdleWorkers fixture;
    fixture.poller.stop();
    bool woken = false;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(fixture.poller.takeReady(1, std::chrono::seconds(2), &woken).empty());
    EXPECT_TRUE(woken);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(TCPServerPoller, AConnectionThatWaitsAgainUntilLaterExpiresAtItsLastDeadlineOnly)
{
    // A kept-alive connection waits again and again, each wait ending later
    // than the one before: it is deleted once its last wait has run out,
    // not at the end of an earlier one.
    Kivo::Test::LoopbackConnection<> client;
    PollerWithIdleWorkers fixture;
    const int before = liveConnections.load();
    auto pConnection = std::make_unique<CountedConnection>(client.accepted);
    EXPECT_EQ(nullptr, fixture.poller.add(std::move(pConnection),
                                          Kivo::Deadline::after(Kivo::Timespan(0, 100000)), false));
    client.client.sendBytes("x", 1);
    std::unique_ptr<TCPServerConnection> pTaken = fixture.takeWithInput();
    ASSERT_NE(nullptr, pTaken);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(nullptr,
              fixture.poller.add(std::move(pTaken), Kivo::Deadline::after(Kivo::Timespan(0, 600000)), false));
    // Past the first wait's end, the connection still waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(before + 1, liveConnections.load());
    EXPECT_TRUE(waitUntil([&] { return liveConnections.load() == before; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(550));
}

// The processors counted are the ones the server's threads may run on, as
// their affinity allows, not every one the machine has.
TEST(TCPServerPoller, CountsTheProcessorsItsThreadsMayRunOn)
{
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(0, ::sched_getaffinity(0, sizeof(all), &all));
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "needs two processors";
    int counted = 0;
    std::thread(
        [&]
        {
            cpu_set_t two;
            CPU_ZERO(&two);
            for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
            {
                if (CPU_ISSET(cpu, &all))
                {
                    CPU_SET(cpu, &two);
                    ++taken;
                }
            }
            ASSERT_EQ(0, ::sched_setaffinity(0, sizeof(two), &two));
            counted = TCPServerPoller::usableProcessors();
        })
        .join();
    EXPECT_EQ(2, counted);
}

TEST(TCPServerPoller, TheInputOfALaneWhoseWorkerDoesNotLookIsHandedBackWhileOthersLookInTheirs)
{
    // Two lanes, each with a worker: the one whose socket gets input is busy
    // (it never looks), the other looks in its own lane all the time. The
    // thread hands the input back, so that another worker serves it.
    Kivo::Test::LoopbackConnection<> client;
    std::mutex mutex;
    std::vector<std::unique_ptr<TCPServerConnection>> handedBack;
    TCPServerPoller poller(
        [&](std::unique_ptr<TCPServerConnection> pConnection, TCPServerPoller::Outcome outcome)
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (outcome == TCPServerPoller::INPUT_CAME)
                handedBack.push_back(std::move(pConnection));
        },
        [] { return true; }, nullptr, 2);
    // The worker of the first lane has its socket wait there, and is busy
    // from then on (its lane stays its own).
    std::thread busy(
        [&]
        {
            poller.joinLane();
            EXPECT_EQ(0, poller.ownLane());
            EXPECT_EQ(nullptr, poller.add(std::make_unique<CountedConnection>(client.accepted),
                                          Kivo::Deadline::after(Kivo::Timespan(10, 0)), false));
        });
    busy.join();
    std::atomic<bool> done{false};
    std::thread looking(
        [&]
        {
            poller.joinLane();
            EXPECT_EQ(1, poller.ownLane());
            while (!done)
                EXPECT_TRUE(poller.takeOwnReady(64, std::chrono::microseconds(100)).empty());
            poller.leaveLane();
        });
    client.client.sendBytes("x", 1);
    EXPECT_TRUE(waitUntil(
        [&]
        {
            std::lock_guard<std::mutex> lock(mutex);
            return handedBack.size() == 1;
        },
        std::chrono::seconds(2)));
    done = true;
    looking.join();
    poller.stop();
}

TEST(TCPServerPoller, AWorkerParkedInItsLaneIsWokenByItsSocketsInputAndByAWakeUp)
{
    Kivo::Test::LoopbackConnection<> client;
    PollerWithIdleWorkers fixture;
    fixture.poller.joinLane();
    auto pConnection = std::make_unique<CountedConnection>(client.accepted);
    const TCPServerConnection* pParked = pConnection.get();
    EXPECT_EQ(nullptr, fixture.poller.add(std::move(pConnection),
                                          Kivo::Deadline::after(Kivo::Timespan(10, 0)), false));
    std::vector<std::unique_ptr<TCPServerConnection>> ready;
    EXPECT_FALSE(fixture.poller.parkInOwnLane(std::chrono::milliseconds(20), ready));
    EXPECT_TRUE(ready.empty());
    std::thread sender(
        [&]
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            client.client.sendBytes("x", 1);
        });
    EXPECT_TRUE(fixture.poller.parkInOwnLane(std::chrono::seconds(5), ready));
    sender.join();
    ASSERT_EQ(1u, ready.size());
    EXPECT_EQ(pParked, ready.front().get());
    // A wake-up ends the next wait at once, and only that one.
    fixture.poller.wakeLane(0);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::unique_ptr<TCPServerConnection>> none;
    EXPECT_TRUE(fixture.poller.parkInOwnLane(std::chrono::seconds(5), none));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(fixture.poller.parkInOwnLane(std::chrono::milliseconds(10), none));
    fixture.poller.leaveLane();
    fixture.poller.stop();
}

TEST(TCPServerPoller, ASocketWhoseLaneLostItsWorkerMovesToTheLaneOfTheWorkerThatServesIt)
{
    Kivo::Test::LoopbackConnection<> client;
    PollerWithIdleWorkers fixture{2};
    fixture.poller.joinLane();
    ASSERT_EQ(0, fixture.poller.ownLane());
    // A worker of the other lane has the socket wait there, and ends.
    std::thread(
        [&]
        {
            fixture.poller.joinLane();
            EXPECT_EQ(1, fixture.poller.ownLane());
            EXPECT_EQ(nullptr, fixture.poller.add(std::make_unique<CountedConnection>(client.accepted),
                                                  Kivo::Deadline::after(Kivo::Timespan(10, 0)), false));
            fixture.poller.leaveLane();
        })
        .join();
    client.client.sendBytes("x", 1);
    std::unique_ptr<TCPServerConnection> pTaken = fixture.takeWithInput();
    ASSERT_NE(nullptr, pTaken);
    // Served here and waiting again, its input (unread still) comes to this
    // worker's own lane.
    EXPECT_TRUE(fixture.comesToOwnLane(std::move(pTaken)));
    fixture.poller.leaveLane();
    fixture.poller.stop();
}

TEST(TCPServerPoller, ASocketWhoseLanesWorkerIsHeldMovesToTheLaneOfTheWorkerThatServesIt)
{
    // The worker of the other lane has the socket wait there and is then
    // held by a long run: it does not look. The poller's thread takes the
    // socket's input and hands it back; served here and waiting again, the
    // socket comes to this worker's lane rather than back to the held one,
    // where each of its requests would wait for the thread again.
    Kivo::Test::LoopbackConnection<> client;
    PollerWithIdleWorkers fixture{2};
    fixture.poller.joinLane();
    ASSERT_EQ(0, fixture.poller.ownLane());
    std::atomic<bool> added{false};
    std::atomic<bool> release{false};
    std::thread held(
        [&]
        {
            fixture.poller.joinLane();
            EXPECT_EQ(1, fixture.poller.ownLane());
            EXPECT_EQ(nullptr, fixture.poller.add(std::make_unique<CountedConnection>(client.accepted),
                                                  Kivo::Deadline::after(Kivo::Timespan(10, 0)), false));
            added = true;
            waitUntil([&] { return release.load(); }, std::chrono::seconds(10));
            fixture.poller.leaveLane();
        });
    ASSERT_TRUE(waitUntil([&] { return added.load(); }));
    client.client.sendBytes("x", 1);
    std::unique_ptr<TCPServerConnection> pTaken;
    waitUntil(
        [&]
        {
            std::lock_guard<std::mutex> lock(fixture.mutex);
            if (!fixture.handedBack.empty())
                pTaken = std::move(fixture.handedBack.back());
            fixture.handedBack.clear();
            return pTaken != nullptr;
        });
    ASSERT_NE(nullptr, pTaken);
    EXPECT_TRUE(fixture.comesToOwnLane(std::move(pTaken)));
    release = true;
    held.join();
    fixture.poller.leaveLane();
    fixture.poller.stop();
}
