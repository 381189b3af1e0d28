/*
 * Implements the socket handle and a select() built on poll(2). Copies share one reference-counted
 * SocketImpl, so closing the socket or setting an option through one copy affects the others too.
 * Many members only forward to that implementation, while select() works on the descriptors of
 * whole lists and narrows the lists in place.
 */
#include "kivo/net/socket.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/net/streamsocketimpl.h"

#include <algorithm>
#include <poll.h>

namespace Kivo
{
namespace Net
{

namespace
{

// A descriptor set holds at most this many descriptors, as select's did.
const std::size_t MAX_SET_SIZE = 64;

// The poll(2) events that make a descriptor ready for each list, as select(2)
// reports them: an error or hang-up counts as readable.
const short READ_READY = POLLIN | POLLRDNORM | POLLRDBAND | POLLHUP | POLLERR;
const short WRITE_READY = POLLOUT | POLLWRNORM | POLLWRBAND | POLLERR;
const short EXCEPT_READY = POLLPRI | POLLERR;

} // namespace

Socket::Socket() : _pImpl(new StreamSocketImpl) {}

// Adopts the caller's reference without adding one, so the caller must not release pImpl
// afterwards.
Socket::Socket(SocketImpl* pImpl) : _pImpl(pImpl)
{
    KIVO_ASSERT_NOT_NULL(_pImpl);
}

Socket::Socket(const Socket& socket) : _pImpl(socket._pImpl)
{
    KIVO_ASSERT_NOT_NULL(_pImpl);
    _pImpl->duplicate();
}

Socket& Socket::operator=(const Socket& socket)
{
    if (&socket != this)
    {
        socket._pImpl->duplicate();
        _pImpl->release();
        _pImpl = socket._pImpl;
    }
    return *this;
}

Socket::~Socket()
{
    _pImpl->release();
}

void Socket::close()
{
    _pImpl->close();
}

bool Socket::poll(const Timespan& timeout, int mode) const
{
    return _pImpl->poll(timeout, mode);
}

SocketAddress Socket::address() const
{
    return _pImpl->address();
}

SocketAddress Socket::peerAddress() const
{
    return _pImpl->peerAddress();
}

void Socket::setNoDelay(bool flag)
{
    _pImpl->setNoDelay(flag);
}

void Socket::setReceiveTimeout(const Timespan& timeout)
{
    _pImpl->setReceiveTimeout(timeout);
}

void Socket::setSendTimeout(const Timespan& timeout)
{
    _pImpl->setSendTimeout(timeout);
}

bool Socket::secure() const
{
    return _pImpl->secure();
}

kivo_socket_t Socket::sockfd() const
{
    return _pImpl->sockfd();
}

void Socket::incompatible()
{
    throw InvalidArgumentException("Cannot assign incompatible socket");
}

void Socket::init(int af)
{
    _pImpl->init(af);
}

// Waits until a listed socket is ready, then cuts each list down to its ready sockets; a time-out
// empties all three. The result counts a descriptor once per list, so one that is both readable
// and writable in two lists counts as 2. Without a valid descriptor it returns 0 at once and
// leaves the lists alone.
int Socket::select(SocketList& readList, SocketList& writeList, SocketList& exceptList,
                   const Timespan& timeout)
{
    SocketList* lists[3] = {&readList, &writeList, &exceptList};
    const short requested[3] = {POLLIN, POLLOUT, POLLPRI};
    const short ready[3] = {READ_READY, WRITE_READY, EXCEPT_READY};

    // One poll entry per distinct descriptor; each list adds its event to
    // the entry, up to the capacity of its set.
    std::vector<struct pollfd> pfds;
    std::vector<kivo_socket_t> sets[3];
    for (int i = 0; i < 3; ++i)
    {
        for (const Socket& socket : *lists[i])
        {
            kivo_socket_t fd = socket.sockfd();
            // A repeated descriptor is counted once, though each of its copies is returned when
            // ready. Those beyond the limit are never waited for and drop out of the list: of 70
            // distinct descriptors, the last 6 do not come back.
            if (fd == KIVO_INVALID_SOCKET || sets[i].size() >= MAX_SET_SIZE ||
                std::find(sets[i].begin(), sets[i].end(), fd) != sets[i].end())
                continue;
            sets[i].push_back(fd);
            auto it = std::find_if(pfds.begin(), pfds.end(), [fd](const pollfd& p) { return p.fd == fd; });
            if (it == pfds.end())
                pfds.push_back(pollfd{fd, requested[i], 0});
            else
                it->events |= requested[i];
        }
    }
    if (pfds.empty())
        return 0;

    if (SocketImpl::waitReady(pfds.data(), pfds.size(), timeout) < 0)
        SocketImpl::error();

    auto isReady = [&](int i, kivo_socket_t fd)
    {
        // The revents are shared by the three lists, so an event counts for a list only if the
        // descriptor is in its set. Passing this test also guarantees that the search below finds
        // an entry.
        if (std::find(sets[i].begin(), sets[i].end(), fd) == sets[i].end())
            return false;
        auto it = std::find_if(pfds.begin(), pfds.end(), [fd](const pollfd& p) { return p.fd == fd; });
        return (it->revents & ready[i]) != 0;
    };
    int count = 0;
    for (int i = 0; i < 3; ++i)
    {
        for (kivo_socket_t fd : sets[i])
        {
            if (isReady(i, fd))
                ++count;
        }
        SocketList readyList;
        for (const Socket& socket : *lists[i])
        {
            kivo_socket_t fd = socket.sockfd();
            if (fd != KIVO_INVALID_SOCKET && isReady(i, fd))
                readyList.push_back(socket);
        }
        std::swap(*lists[i], readyList);
    }
    return count;
}

} // namespace Net
} // namespace Kivo
