#include "../src/tcpserverpoller.h"

#include "loopbackconnection.h"

#include "kivo/testsupport/waituntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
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
    std::mutex mutex;
    std::vector<std::unique_ptr<TCPServerConnection>> handedBack;
    TCPServerPoller poller{[this](std::unique_ptr<TCPServerConnection> pConnection, bool ready)
                           {
                               std::lock_guard<std::mutex> lock(mutex);
                               if (ready)
                                   handedBack.push_back(std::move(pConnection));
                           },
                           [] { return true; }};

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

TEST(TCPServerPoller, AConnectionKeptForTheWorkersIsNeverLost)
{
    // The thread starts with its first waiting connection, which gets no
    // input; it then leaves input to the awake workers.
    Kivo::Test::LoopbackConnection<> quiet;
    Kivo::Test::LoopbackConnection<> first;
    Kivo::Test::LoopbackConnection<> second;
    Kivo::Test::LoopbackConnection<> third;
    {
        PollerWithIdleWorkers fixture;
        EXPECT_EQ(nullptr,
                  fixture.poller.add(std::make_unique<CountedConnection>(quiet.accepted),
                                     TCPServerPoller::Clock::now() + std::chrono::seconds(10), false));

        // No worker looks: the thread hands the kept connection back.
        std::unique_ptr<TCPServerConnection> pFirst = std::make_unique<CountedConnection>(first.accepted);
        TCPServerConnection* const pFirstSeen = pFirst.get();
        ASSERT_TRUE(waitUntil([&] { return fixture.poller.keep(pFirst); }));
        EXPECT_TRUE(waitUntil([&] { return fixture.handedBackHas(pFirstSeen); }));

        // Taken by a worker that looks, or handed back: one of the two, once.
        std::unique_ptr<TCPServerConnection> pSecond = std::make_unique<CountedConnection>(second.accepted);
        TCPServerConnection* const pSecondSeen = pSecond.get();
        ASSERT_TRUE(waitUntil([&] { return fixture.poller.keep(pSecond); }));
        std::vector<std::unique_ptr<TCPServerConnection>> taken = fixture.poller.takeReady();
        ASSERT_LE(taken.size(), 1u);
        if (taken.empty())
            EXPECT_TRUE(waitUntil([&] { return fixture.handedBackHas(pSecondSeen); }));
        else
            EXPECT_EQ(pSecondSeen, taken.front().get());

        // Kept when the poller stops: deleted with the waiting ones.
        std::unique_ptr<TCPServerConnection> pThird = std::make_unique<CountedConnection>(third.accepted);
        ASSERT_TRUE(waitUntil([&] { return fixture.poller.keep(pThird); }));
        fixture.poller.stop();
        std::unique_ptr<TCPServerConnection> pLate = std::make_unique<CountedConnection>(third.accepted);
        EXPECT_FALSE(fixture.poller.keep(pLate));
        EXPECT_NE(nullptr, pLate);
        const int held = int(taken.size()) + 1;
        std::lock_guard<std::mutex> lock(fixture.mutex);
        EXPECT_EQ(held + int(fixture.handedBack.size()), liveConnections.load());
    }
    EXPECT_EQ(0, liveConnections.load());
}
