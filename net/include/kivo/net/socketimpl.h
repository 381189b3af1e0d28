#ifndef KIVO_NET_SOCKETIMPL_H
#define KIVO_NET_SOCKETIMPL_H

#include "kivo/net/ipaddress.h"
#include "kivo/net/socketaddress.h"
#include "kivo/net/socketdefs.h"
#include "kivo/refcountedobject.h"
#include "kivo/timespan.h"

#include <cstddef>
#include <string>

struct pollfd;

namespace Kivo
{
namespace Net
{

// The owner of one platform socket descriptor, shared by counted reference
// between Socket handles. Operations other than connect and bind refuse a
// missing descriptor with InvalidSocketException; every platform failure goes
// through error(), which maps errno onto the network exceptions. Nothing is
// locked: one implementation is used by one thread at a time.
class SocketImpl : public RefCountedObject
{
public:
    // Accepts a pending connection; the caller owns the returned StreamSocketImpl.
    virtual SocketImpl* acceptConnection(SocketAddress& clientAddr);
    virtual void connect(const SocketAddress& address);
    // Connects within the timeout (TimeoutException "connect timed out" with
    // the address otherwise); the socket is blocking afterwards in every case.
    virtual void connect(const SocketAddress& address, const Timespan& timeout);
    // Starts a connect and returns at once; the socket stays non-blocking.
    virtual void connectNB(const SocketAddress& address);
    virtual void bind(const SocketAddress& address, bool reuseAddress = false);
    // Always throws NotImplementedException: IPv4 only.
    virtual void bind6(const SocketAddress& address, bool reuseAddress = false, bool ipV6Only = false);
    virtual void listen(int backlog = 64);
    // Closes the descriptor, if any; never throws.
    virtual void close();
    virtual void shutdownReceive();
    virtual void shutdownSend();
    virtual void shutdown();
    // Returns the count sent, which may be less than length.
    virtual int sendBytes(const void* buffer, int length, int flags = 0);
    // Returns the count received, 0 when the peer has closed; TimeoutException
    // when a receive timeout passes or a non-blocking socket has no data.
    virtual int receiveBytes(void* buffer, int length, int flags = 0);
    virtual int sendTo(const void* buffer, int length, const SocketAddress& address, int flags = 0);
    virtual int receiveFrom(void* buffer, int length, SocketAddress& address, int flags = 0);
    // Sends one byte of out-of-band data.
    virtual void sendUrgent(unsigned char data);
    // The count of bytes readable without blocking.
    virtual int available();
    // Waits up to the timeout until the socket is ready for one of the modes
    // (Socket::SelectMode bits); false on time-out.
    virtual bool poll(const Timespan& timeout, int mode);
    virtual void setSendBufferSize(int size);
    virtual int getSendBufferSize();
    virtual void setReceiveBufferSize(int size);
    virtual int getReceiveBufferSize();
    // Timeouts are kept in whole milliseconds; 0 means none.
    virtual void setSendTimeout(const Timespan& timeout);
    virtual Timespan getSendTimeout();
    virtual void setReceiveTimeout(const Timespan& timeout);
    virtual Timespan getReceiveTimeout();
    virtual SocketAddress address();
    virtual SocketAddress peerAddress();
    virtual void setRawOption(int level, int option, const void* value, kivo_socklen_t length);
    // length: in the buffer size, out the count of bytes stored.
    virtual void getRawOption(int level, int option, void* value, kivo_socklen_t& length);
    virtual void setBlocking(bool flag);
    // The mode last set; the platform is not asked.
    virtual bool getBlocking() const;
    virtual bool secure() const;

    void setOption(int level, int option, int value);
    void setOption(int level, int option, unsigned value);
    void setOption(int level, int option, unsigned char value);
    void setOption(int level, int option, const IPAddress& value);
    void setOption(int level, int option, const Timespan& value);
    void getOption(int level, int option, int& value);
    void getOption(int level, int option, unsigned& value);
    void getOption(int level, int option, unsigned char& value);
    void getOption(int level, int option, IPAddress& value);
    void getOption(int level, int option, Timespan& value);

    void setLinger(bool on, int seconds);
    void getLinger(bool& on, int& seconds);
    void setNoDelay(bool flag);
    bool getNoDelay();
    void setKeepAlive(bool flag);
    bool getKeepAlive();
    void setReuseAddress(bool flag);
    bool getReuseAddress();
    // Port reuse is not offered: the setter does nothing, the getter answers false.
    void setReusePort(bool flag);
    bool getReusePort();
    void setOOBInline(bool flag);
    bool getOOBInline();
    void setBroadcast(bool flag);
    bool getBroadcast();

    kivo_socket_t sockfd() const { return _sockfd; }
    bool initialized() const { return _sockfd != KIVO_INVALID_SOCKET; }

    // The errno of the last failed call.
    static int lastError();
    // Throws the network exception for a platform error code; never returns.
    [[noreturn]] static void error();
    [[noreturn]] static void error(const std::string& arg);
    [[noreturn]] static void error(int code);
    [[noreturn]] static void error(int code, const std::string& arg);

protected:
    // No descriptor yet; connect and bind make one.
    SocketImpl();
    // Takes over an open descriptor.
    explicit SocketImpl(kivo_socket_t sockfd);
    ~SocketImpl() override;

    // Creates the descriptor for the family (a stream socket here).
    virtual void init(int af);
    void initSocket(int af, int type, int proto = 0);
    void ioctl(unsigned long request, int& arg);
    // The pending error of the socket (SO_ERROR).
    int socketError();
    // Stores a descriptor without closing the old one.
    void reset(kivo_socket_t fd = KIVO_INVALID_SOCKET);

private:
    void checkInitialized() const;
    // Boolean options, stored as int 1 or 0.
    void setFlag(int level, int option, bool flag);
    bool getFlag(int level, int option);
    // The send and receive paths with and without an address.
    int sendToImpl(const void* buffer, int length, const SocketAddress* pAddress, int flags);
    int receiveFromImpl(void* buffer, int length, SocketAddress* pAddress, int flags);
    // poll(2) over the descriptors, resumed after interruptions with the time
    // that is left; returns the count of ready descriptors, or -1 on failure.
    static int waitReady(struct pollfd* pfds, std::size_t count, const Timespan& timeout);

    kivo_socket_t _sockfd;
    bool _blocking;

    friend class Socket;
};

} // namespace Net
} // namespace Kivo

#endif
