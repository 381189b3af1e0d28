#ifndef KIVO_NET_TCPSERVERSENDER_H
#define KIVO_NET_TCPSERVERSENDER_H

#include "kivo/net/tcpserverconnection.h"
#include "kivo/runnable.h"
#include "kivo/thread.h"
#include "wakeableepoll.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Kivo
{
namespace Net
{

// Sends the pending output of a TCP server's connections (a file body, say)
// as their sockets drain: one thread waits for room on all their sockets,
// so that a slow reader holds no worker. A connection whose output went out
// is handed back (done), one whose output failed, or whose client took
// nothing for its stall timeout, is handed back to be deleted. The thread
// starts with the first connection that has to wait; stop() ends it and
// deletes the connections still sending.
class TCPServerSender : private Runnable
{
public:
    using Clock = std::chrono::steady_clock;
    // Called on the sender's thread, without its lock.
    using Handback = std::function<void(std::unique_ptr<TCPServerConnection>, bool done)>;

    explicit TCPServerSender(Handback handback);
    ~TCPServerSender() override;

    // A slot for one connection's output, held while the token lives; null
    // when maxTotal slots are taken, or maxPerClient for the client.
    std::shared_ptr<void> claim(const std::string& client, int maxTotal, int maxPerClient);
    // Sends the connection's pending output as far as the socket takes it
    // now, on the calling thread. Gives the connection back when all went
    // out; deletes it when the output failed; otherwise keeps it until the
    // rest went out from the sender's thread.
    std::unique_ptr<TCPServerConnection> add(std::unique_ptr<TCPServerConnection> pConnection);
    void stop();

private:
    struct Sending
    {
        std::unique_ptr<TCPServerConnection> pConnection;
        Clock::time_point stallDeadline;
    };
    // Shared with the slot tokens, which may outlive the sender.
    struct Slots
    {
        std::mutex mutex;
        int total = 0;
        std::unordered_map<std::string, int> perClient;
    };

    void run() override;
    // Takes the connection sending on fd out of the set; null when none.
    std::unique_ptr<TCPServerConnection> take(int fd);
    // When the connection's client loses it if it takes nothing more from
    // now on; never for a stall timeout of 0.
    static Clock::time_point nextStallDeadline(const TCPServerConnection& connection);
    // Leaves the connection ready for its worker again: blocking socket,
    // no pending output.
    static void finish(TCPServerConnection& connection);

    Handback _handback;
    std::shared_ptr<Slots> _pSlots;
    WakeableEpoll _epoll;
    std::mutex _mutex;
    std::unordered_map<int, Sending> _sending;
    std::atomic<bool> _stopped;
    std::mutex _startMutex;
    bool _started;
    Thread _thread;
};

} // namespace Net
} // namespace Kivo

#endif
