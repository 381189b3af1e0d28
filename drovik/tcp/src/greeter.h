#ifndef KIVO_DROVIK_TCP_GREETER_H
#define KIVO_DROVIK_TCP_GREETER_H

#include "kivo/drovik/tcp/serverconnection.h"
#include "kivo/net/streamsocket.h"
#include "kivo/net/tcpserverdispatcher.h"
#include "kivo/timespan.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

// Answers the handshake of a listener's accepted connections before they
// wait for a worker of its server: a client waits only so long for the
// server's HELO, and the workers may all be busy with other connections
// for longer. A connection whose peer's HELO is all there when it is
// accepted is answered on the accept thread; one whose HELO is still
// coming waits here, without a worker, watched by a thread of the
// greeter's own, until it has come or the handshake time-out has passed.
// Answered connections go to the server's queue, where their first request
// waits for a worker under the client's call time-out.
class Greeter
{
public:
    Greeter();
    // Stops.
    ~Greeter();

    // On the accept thread: answers the connection or keeps it until its
    // HELO has come, then queues it at the dispatcher. A connection whose
    // handshake fails is dropped. Beyond MAX_WAITING connections waiting
    // here, or after stop, a connection is queued unanswered and shakes
    // hands on its worker, as all did once.
    void greet(std::unique_ptr<ServerConnection> pConnection, const Kivo::Net::StreamSocket& socket,
               const std::shared_ptr<Kivo::Net::TCPServerDispatcher>& pDispatcher,
               const Kivo::Timespan& handshakeTimeout);
    // Drops the connections still waiting and ends the thread.
    void stop();

    // Bounds the descriptors that peers slow to say HELO hold here.
    static const std::size_t MAX_WAITING = 1024;

private:
    using Clock = std::chrono::steady_clock;

    struct Waiting
    {
        std::unique_ptr<ServerConnection> pConnection;
        Kivo::Net::StreamSocket socket;
        std::weak_ptr<Kivo::Net::TCPServerDispatcher> pDispatcher;
        Clock::time_point deadline;
    };

    void run();
    // Answers the connection if it can now: true when it is done with here,
    // queued at its dispatcher or dropped.
    static bool settled(Waiting& waiting);

    std::mutex _mutex;
    std::condition_variable _arrived;
    // Handed from the accept thread to the greeter's thread.
    std::vector<Waiting> _arrivals;
    // Waiting connections, here and on the thread.
    std::size_t _waiting = 0;
    bool _stopped = false;
    std::thread _thread;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
