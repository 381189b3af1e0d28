#ifndef KIVO_NET_SOCKET_H
#define KIVO_NET_SOCKET_H

#include "kivo/net/socketimpl.h"

#include <vector>

namespace Kivo
{
namespace Net
{

// A handle on a SocketImpl. Copies share the implementation, so the
// descriptor stays open until the last handle is gone; the base of every
// socket class.
class Socket
{
public:
    enum SelectMode
    {
        SELECT_READ = 1,  // a connection can be accepted; data or a close can be read
        SELECT_WRITE = 2, // data can be sent; a pending connect has completed
        SELECT_ERROR = 4  // out-of-band data or a failed pending connect
    };

    typedef std::vector<Socket> SocketList;

    // A handle on a new stream implementation without a descriptor.
    Socket();
    Socket(const Socket& socket);
    Socket& operator=(const Socket& socket);
    virtual ~Socket();

    void close();
    bool poll(const Timespan& timeout, int mode) const;
    SocketAddress address() const;
    SocketAddress peerAddress() const;
    void setNoDelay(bool flag);
    void setReceiveTimeout(const Timespan& timeout);
    void setSendTimeout(const Timespan& timeout);
    bool secure() const;
    kivo_socket_t sockfd() const;
    // The implementation; option operations are reached through it.
    SocketImpl* impl() const { return _pImpl; }

    // An order on the implementations, so sockets can be keys.
    bool operator<(const Socket& socket) const { return _pImpl < socket._pImpl; }
    bool operator==(const Socket& socket) const { return _pImpl == socket._pImpl; }
    bool operator!=(const Socket& socket) const { return _pImpl != socket._pImpl; }

    static bool supportsIPv6() { return false; }

    // Waits up to the timeout until a socket of one of the lists is ready,
    // then leaves in each list only its ready sockets (duplicates kept) and
    // returns the count of ready descriptors over the three lists. Sockets
    // without a descriptor are dropped; with none at all it returns 0 at once.
    static int select(SocketList& readList, SocketList& writeList, SocketList& exceptList,
                      const Timespan& timeout);

protected:
    // Takes over the caller's reference; null is refused.
    explicit Socket(SocketImpl* pImpl);
    void init(int af);

    // Refuses an implementation of another class than I with
    // InvalidArgumentException "Cannot assign incompatible socket".
    template <class I> static void requireImpl(const Socket& socket)
    {
        if (!dynamic_cast<I*>(socket._pImpl))
            incompatible();
    }

private:
    [[noreturn]] static void incompatible();

    SocketImpl* _pImpl;
};

} // namespace Net
} // namespace Kivo

#endif
