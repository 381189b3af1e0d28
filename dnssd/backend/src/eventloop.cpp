/*
 * Waits on the sockets of the open DNSServiceRefs and lets the client library process what
 * arrives, so callbacks run on the thread that calls run(). Two maps, changed together, tie each
 * reference to its socket; add(), remove() and run() share them under the object's lock. remove()
 * merely notes a reference, and run() frees it later. shutdown() frees whatever is left without
 * taking the lock, so run() must have returned before it is called.
 */
#include "kivo/dnssd/backend/eventloop.h"

#include "kivo/bugcheck.h"
#include "kivo/net/socketdefs.h"
#include "kivo/net/streamsocket.h"
#include "kivo/net/streamsocketimpl.h"
#include "kivo/reportederrors.h"
#include "kivo/timespan.h"

namespace Kivo
{
namespace DNSSD
{
namespace Bonjour
{

namespace
{

// A socket around a descriptor that belongs to the client library: it serves
// only to wait on, and leaves the descriptor open when it goes, because
// DNSServiceRefDeallocate closes it.
class BorrowedSocketImpl : public Kivo::Net::StreamSocketImpl
{
public:
    explicit BorrowedSocketImpl(Kivo::Net::kivo_socket_t fd) : StreamSocketImpl(fd) {}

protected:
    ~BorrowedSocketImpl() override { reset(); }
};

// Scaled by 1000 for Timespan's finer unit, while tryWait() in run() takes the constant as it is:
// a timeout of 250 would become 250000 here.
const Kivo::Timespan WAIT_TIMEOUT(Kivo::Timespan::TimeDiff(EventLoop::EVENTLOOP_TIMEOUT) * 1000);

} // namespace

EventLoop::EventLoop() : _stop(false), _refAdded(true) {}

EventLoop::~EventLoop()
{
    try
    {
        shutdown();
    }
    catch (...)
    {
        reportCurrentException();
    }
}

void EventLoop::add(DNSServiceRef sdRef)
{
    Kivo::Net::StreamSocket socket(new BorrowedSocketImpl(DNSServiceRefSockFD(sdRef)));
    {
        ScopedLock lock(*this);
        _sockets[socket] = sdRef;
        _refToSocket[sdRef] = socket;
    }
    _refAdded.set();
}

void EventLoop::remove(DNSServiceRef sdRef)
{
    ScopedLock lock(*this);
    _invalidatedRefs.insert(sdRef);
}

void EventLoop::stop()
{
    _stop = true;
    _refAdded.set();
}

void EventLoop::shutdown()
{
    for (auto& entry : _refToSocket)
        DNSServiceRefDeallocate(entry.first);
    _refToSocket.clear();
    _sockets.clear();
    _invalidatedRefs.clear();
}

void EventLoop::removeImpl(DNSServiceRef sdRef)
{
    // Only a reference the loop still holds is freed: a handle ended twice
    // (a resolve cancelled after its reply, say) must not free it again.
    auto it = _refToSocket.find(sdRef);
    if (it == _refToSocket.end())
        return;
    // The socket is the key into the other map, so its entry goes while the iterator is still
    // valid; both entries are gone before the deallocation closes the descriptor.
    _sockets.erase(it->second);
    _refToSocket.erase(it);
    DNSServiceRefDeallocate(sdRef);
}

void EventLoop::run()
{
    Kivo::Net::Socket::SocketList readList;
    Kivo::Net::Socket::SocketList writeList;
    Kivo::Net::Socket::SocketList errorList;

    while (!_stop)
    {
        readList.clear();
        bool waiting = true;
        {
            ScopedLock lock(*this);
            waiting = _refToSocket.empty();
        }
        // Without references there is nothing to select on, so the loop sleeps on the event until
        // add() or stop() sets it; a timeout goes straight to the clean-up below.
        if (!waiting || _refAdded.tryWait(EVENTLOOP_TIMEOUT))
        {
            {
                ScopedLock lock(*this);
                for (auto& entry : _refToSocket)
                    readList.push_back(entry.second);
            }
            if (!readList.empty() &&
                Kivo::Net::Socket::select(readList, writeList, errorList, WAIT_TIMEOUT) > 0)
            {
                for (const Kivo::Net::Socket& socket : readList)
                {
                    ScopedLock lock(*this);
                    auto itSock = _sockets.find(socket);
                    KIVO_ASSERT(itSock != _sockets.end());
                    DNSServiceRef sdRef = itSock->second;
                    auto itInvalid = _invalidatedRefs.find(sdRef);
                    // A reference already removed is freed instead of processed, so a reply that
                    // was still waiting on its socket runs no callback.
                    if (itInvalid != _invalidatedRefs.end())
                    {
                        removeImpl(sdRef);
                        _invalidatedRefs.erase(itInvalid);
                    }
                    else
                    {
                        DNSServiceProcessResult(sdRef);
                    }
                }
            }
        }
        // Frees the removed references whose sockets stayed silent and so were not met above.
        ScopedLock lock(*this);
        for (DNSServiceRef sdRef : _invalidatedRefs)
            removeImpl(sdRef);
        _invalidatedRefs.clear();
    }
}

} // namespace Bonjour
} // namespace DNSSD
} // namespace Kivo
