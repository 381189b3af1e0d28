#ifndef KIVO_DNSSD_BACKEND_EVENTLOOP_H
#define KIVO_DNSSD_BACKEND_EVENTLOOP_H

#include "kivo/dnssd/backend/dnssdclient.h"
#include "kivo/event.h"
#include "kivo/mutex.h"
#include "kivo/net/socket.h"
#include "kivo/runnable.h"
#include "kivo/scopedlock.h"

#include <atomic>
#include <map>
#include <set>

namespace Kivo
{
namespace DNSSD
{
namespace Bonjour
{

// The one thread of a responder's backend that delivers replies. It waits on
// the descriptors of every open platform reference and lets the client
// library process each readable one, which runs the backend's callbacks, and
// so raises every event, on this thread with the loop lock held.
//
// The loop also owns the release of references: other threads hand a
// reference to remove() and the loop frees it between two reads, never while
// the client library reads from it. The loop lock is recursive; the backend
// holds it around every call into the client library.
class EventLoop : public Kivo::Runnable
{
public:
    typedef Kivo::ScopedLock<EventLoop> ScopedLock;

    // Milliseconds: the wait for a first reference and the wait on the descriptors.
    enum
    {
        EVENTLOOP_TIMEOUT = 250
    };

    EventLoop();
    // Frees the references still held.
    ~EventLoop() override;

    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Watches the reference's descriptor from the next pass on; wakes a loop
    // that waits for its first reference.
    void add(DNSServiceRef sdRef);
    // Hands the reference over to be freed by the loop thread, at the latest
    // at the end of the next pass; its replies not yet processed are dropped.
    void remove(DNSServiceRef sdRef);
    // Asks the loop to end; does not wait. The owner then joins the thread.
    void stop();
    // Frees every reference the loop holds and empties its tables. Only while
    // no loop thread runs.
    void shutdown();

    void lock() { _mutex.lock(); }
    void unlock() { _mutex.unlock(); }

protected:
    void run() override;
    // Loop thread, lock held: forgets the reference and frees it.
    void removeImpl(DNSServiceRef sdRef);

private:
    std::map<DNSServiceRef, Kivo::Net::Socket> _refToSocket;
    std::map<Kivo::Net::Socket, DNSServiceRef> _sockets;
    std::set<DNSServiceRef> _invalidatedRefs;
    std::atomic<bool> _stop;
    Kivo::Event _refAdded;
    Kivo::Mutex _mutex;
};

} // namespace Bonjour
} // namespace DNSSD
} // namespace Kivo

#endif
