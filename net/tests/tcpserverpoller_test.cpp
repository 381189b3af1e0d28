#include "../src/tcpserverpoller.h"

#include "loopbackconnection.h"

#include "kivo/testsupport/waituntil.h"

#include <gtest/gtest.h>

#include <algorithm>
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
