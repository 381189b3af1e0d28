/*
 * Wraps one socket descriptor and the system calls on it, turning failures into exceptions.
 * connect(), connectNB() and bind() create the descriptor through init() if there is none yet;
 * many other calls demand one through checkInitialized(). Failures pass to error(), which looks up
 * the errno value in ERROR_TABLE and always throws. _blocking mirrors the descriptor's mode and
 * decides whether a stalled send counts as a time-out. The typed option overloads pack their
 * values for setRawOption() and getRawOption().
 */
#include "kivo/net/socketimpl.h"

#include "kivo/bugcheck.h"
#include "kivo/deadline.h"
#include "kivo/exception.h"
#include "kivo/net/netexception.h"
#include "kivo/net/networkinitializer.h"
#include "kivo/net/socket.h"
#include "kivo/net/streamsocketimpl.h"
#include "kivo/numberformatter.h"

#include <cerrno>
#include <climits>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

namespace Kivo
{
namespace Net
{

namespace
{

// How a platform error is reported: the exception class, its message (null:
// none) and whether the argument is appended to the message.
enum ErrorClass
{
    IO_ERROR,
    INVALID_ARGUMENT,
    NET_ERROR,
    CONNECTION_ABORTED,
    CONNECTION_RESET,
    CONNECTION_REFUSED,
    TIMED_OUT
};

struct ErrorRow
{
    int code;
    ErrorClass errorClass;
    const char* message;
    bool withArgument;
};

// errno values in place of the Windows Sockets codes they stand for. EBADF
// is what a call on a closed descriptor reports; Windows calls that a
// non-socket. EPIPE is a send on a connection the peer has reset.
const ErrorRow ERROR_TABLE[] = {
    {EINTR, IO_ERROR, "Interrupted", false},
    {EACCES, IO_ERROR, "Permission denied", false},
    {EFAULT, IO_ERROR, "Bad address", false},
    {EINVAL, INVALID_ARGUMENT, nullptr, false},
    {EMFILE, IO_ERROR, "Too many open files", false},
    {EWOULDBLOCK, IO_ERROR, "Operation would block", false},
    {EINPROGRESS, IO_ERROR, "Operation now in progress", false},
    {EALREADY, IO_ERROR, "Operation already in progress", false},
    {ENOTSOCK, IO_ERROR, "Socket operation attempted on non-socket", false},
    {EBADF, IO_ERROR, "Socket operation attempted on non-socket", false},
    {EDESTADDRREQ, NET_ERROR, "Destination address required", false},
    {EMSGSIZE, NET_ERROR, "Message too long", false},
    {EPROTOTYPE, NET_ERROR, "Wrong protocol type", false},
    {ENOPROTOOPT, NET_ERROR, "Protocol not available", false},
    {EPROTONOSUPPORT, NET_ERROR, "Protocol not supported", false},
    {ESOCKTNOSUPPORT, NET_ERROR, "Socket type not supported", false},
    {EOPNOTSUPP, NET_ERROR, "Operation not supported", false},
    {EPFNOSUPPORT, NET_ERROR, "Protocol family not supported", false},
    {EAFNOSUPPORT, NET_ERROR, "Address family not supported", false},
    {EADDRINUSE, NET_ERROR, "Address already in use", true},
    {EADDRNOTAVAIL, NET_ERROR, "Cannot assign requested address", true},
    {ENETDOWN, NET_ERROR, "Network is down", false},
    {ENETUNREACH, NET_ERROR, "Network is unreachable", false},
    {ENETRESET, NET_ERROR, "Network dropped connection on reset", false},
    {ECONNABORTED, CONNECTION_ABORTED, nullptr, false},
    {ECONNRESET, CONNECTION_RESET, nullptr, false},
    {EPIPE, CONNECTION_RESET, nullptr, false},
    {ENOBUFS, IO_ERROR, "No buffer space available", false},
    {EISCONN, NET_ERROR, "Socket is already connected", false},
    {ENOTCONN, NET_ERROR, "Socket is not connected", false},
    {ESHUTDOWN, NET_ERROR, "Cannot send after socket shutdown", false},
    {ETIMEDOUT, TIMED_OUT, nullptr, false},
    {ECONNREFUSED, CONNECTION_REFUSED, nullptr, true},
    {EHOSTDOWN, NET_ERROR, "Host is down", true},
    {EHOSTUNREACH, NET_ERROR, "No route to host", true},
};

[[noreturn]] void throwFor(const ErrorRow& row, int code, const std::string& arg)
{
    // A row without a message reports the argument alone where it has one.
    std::string message = row.message ? row.message : (row.withArgument ? arg : std::string());
    std::string argument = row.message && row.withArgument ? arg : std::string();
    switch (row.errorClass)
    {
    case IO_ERROR:
        throw IOException(message, argument, code);
    case INVALID_ARGUMENT:
        throw InvalidArgumentException(message, argument, code);
    case NET_ERROR:
        throw NetException(message, argument, code);
    case CONNECTION_ABORTED:
        throw ConnectionAbortedException(message, argument, code);
    case CONNECTION_RESET:
        throw ConnectionResetException(message, argument, code);
    case CONNECTION_REFUSED:
        throw ConnectionRefusedException(message, argument, code);
    case TIMED_OUT:
        throw TimeoutException(message, argument, code);
    }
    // Reached only by a value outside the enumeration; without it the function could return, which
    // [[noreturn]] forbids.
    throw IOException(message, argument, code);
}

// POSIX allows the two codes to differ, so both are tested; on Linux they are equal.
bool isWouldBlock(int code)
{
    return code == EWOULDBLOCK || code == EAGAIN;
}

} // namespace

SocketImpl::SocketImpl() : _sockfd(KIVO_INVALID_SOCKET), _blocking(true)
{
    initializeNetwork();
}

// Takes ownership of sockfd, which the destructor closes. _blocking starts as true without asking
// the system, so the descriptor should come in blocking mode.
SocketImpl::SocketImpl(kivo_socket_t sockfd) : _sockfd(sockfd), _blocking(true)
{
    initializeNetwork();
}

SocketImpl::~SocketImpl()
{
    close();
    uninitializeNetwork();
}

void SocketImpl::checkInitialized() const
{
    if (_sockfd == KIVO_INVALID_SOCKET)
        throw InvalidSocketException();
}

// Returns a new implementation around the accepted descriptor, and the caller takes over its
// reference. Interrupted calls are repeated.
SocketImpl* SocketImpl::acceptConnection(SocketAddress& clientAddr)
{
    checkInitialized();
    struct sockaddr_in buffer;
    kivo_socklen_t length;
    kivo_socket_t fd;
    do
    {
        // accept4 reads the length as the buffer's capacity and writes the actual size back, so
        // each attempt starts from the full size.
        length = sizeof(buffer);
        fd = ::accept4(_sockfd, reinterpret_cast<struct sockaddr*>(&buffer), &length, SOCK_CLOEXEC);
    } while (fd == KIVO_INVALID_SOCKET && lastError() == EINTR);
    if (fd == KIVO_INVALID_SOCKET)
        error();
    StreamSocketImpl* pImpl = new StreamSocketImpl(fd);
    try
    {
        clientAddr = SocketAddress(reinterpret_cast<struct sockaddr*>(&buffer), int(length));
    }
    catch (...)
    {
        // pImpl owns the descriptor by now, so releasing it also closes the accepted connection.
        pImpl->release();
        throw;
    }
    return pImpl;
}

// Waits for the outcome with no time limit of its own; the overload with a timeout bounds the
// wait.
void SocketImpl::connect(const SocketAddress& address)
{
    if (!initialized())
        init(address.af());
    int rc = ::connect(_sockfd, address.addr(), kivo_socklen_t(address.length()));
    if (rc != 0 && lastError() == EINTR)
    {
        // An interrupted connect goes on in the background; calling connect
        // again would only report that, so wait for its outcome instead.
        struct pollfd pfd = {_sockfd, POLLOUT, 0};
        do
            rc = ::poll(&pfd, 1, -1);
        while (rc < 0 && lastError() == EINTR);
        if (rc < 0)
            error(address.toString());
        // The socket becomes writable when the attempt fails as well, so only SO_ERROR tells
        // success from failure.
        int err = socketError();
        if (err != 0)
            error(err, address.toString());
        return;
    }
    if (rc != 0)
        error(address.toString());
}

// Makes the socket non-blocking so that poll() can bound the wait, then sets it to blocking on
// success and on a Kivo::Exception alike. A socket that was non-blocking before the call therefore
// comes back blocking.
void SocketImpl::connect(const SocketAddress& address, const Timespan& timeout)
{
    if (!initialized())
        init(address.af());
    setBlocking(false);
    try
    {
        int rc = ::connect(_sockfd, address.addr(), kivo_socklen_t(address.length()));
        if (rc != 0)
        {
            // Saved at once, since later calls may change errno.
            int err = lastError();
            if (err != EINPROGRESS && !isWouldBlock(err))
                error(err, address.toString());
            // False means that nothing happened within the time given. A finished attempt, good or
            // bad, makes the socket ready, so its result still has to be read from SO_ERROR.
            if (!poll(timeout, Socket::SELECT_READ | Socket::SELECT_WRITE | Socket::SELECT_ERROR))
                throw TimeoutException("connect timed out", address.toString());
            err = socketError();
            if (err != 0)
                error(err);
        }
    }
    catch (Kivo::Exception&)
    {
        setBlocking(true);
        throw;
    }
    setBlocking(true);
}

// Starts the attempt and returns without waiting. The socket stays non-blocking, and the caller
// learns the outcome by polling it. A connection that is made at once looks the same to the
// caller.
void SocketImpl::connectNB(const SocketAddress& address)
{
    if (!initialized())
        init(address.af());
    setBlocking(false);
    int rc = ::connect(_sockfd, address.addr(), kivo_socklen_t(address.length()));
    if (rc != 0)
    {
        int err = lastError();
        if (err != EINPROGRESS && !isWouldBlock(err))
            error(err, address.toString());
    }
}

void SocketImpl::bind(const SocketAddress& address, bool reuseAddress)
{
    if (!initialized())
        init(address.af());
    if (reuseAddress)
    {
        // The options have to be set before ::bind, because the system applies the reuse rules at
        // that moment. SO_REUSEADDR lets a restarted server take its port while old connections
        // are still in TIME_WAIT.
        setReuseAddress(true);
        setReusePort(true);
    }
    if (::bind(_sockfd, address.addr(), kivo_socklen_t(address.length())) != 0)
        error(address.toString());
}

void SocketImpl::bind6(const SocketAddress&, bool, bool)
{
    throw NotImplementedException("No IPv6 support available");
}

void SocketImpl::listen(int backlog)
{
    checkInitialized();
    if (::listen(_sockfd, backlog) != 0)
        error();
}

void SocketImpl::close()
{
    if (_sockfd != KIVO_INVALID_SOCKET)
    {
        ::close(_sockfd);
        // Cleared so that a second close() does nothing; the system may already have given the
        // same number to another file.
        _sockfd = KIVO_INVALID_SOCKET;
    }
}

void SocketImpl::shutdownReceive()
{
    checkInitialized();
    if (::shutdown(_sockfd, SHUT_RD) != 0)
        error();
}

void SocketImpl::shutdownSend()
{
    checkInitialized();
    if (::shutdown(_sockfd, SHUT_WR) != 0)
        error();
}

void SocketImpl::shutdown()
{
    checkInitialized();
    if (::shutdown(_sockfd, SHUT_RDWR) != 0)
        error();
}

int SocketImpl::sendBytes(const void* buffer, int length, int flags)
{
    return sendToImpl(buffer, length, nullptr, flags);
}

int SocketImpl::sendTo(const void* buffer, int length, const SocketAddress& address, int flags)
{
    return sendToImpl(buffer, length, &address, flags);
}

// Serves sendBytes() and sendTo(); a null pAddress means the connected peer. The result can be
// less than length, so a caller with more to send must go on from there.
int SocketImpl::sendToImpl(const void* buffer, int length, const SocketAddress* pAddress, int flags)
{
    int rc;
    do
    {
        // Tested on each pass, so a socket closed during an interrupted call raises
        // InvalidSocketException instead of being tried again.
        checkInitialized();
        // A peer that has gone must not end the process with SIGPIPE.
        rc = int(::sendto(_sockfd, buffer, std::size_t(length), flags | MSG_NOSIGNAL,
                          pAddress ? pAddress->addr() : nullptr,
                          pAddress ? kivo_socklen_t(pAddress->length()) : 0));
    } while (rc < 0 && lastError() == EINTR);
    if (rc < 0)
    {
        int err = lastError();
        // A blocking socket only reports "would block" when its send timeout
        // has passed.
        if (_blocking && isWouldBlock(err))
            err = ETIMEDOUT;
        // A blocking socket thus throws TimeoutException, while a non-blocking one throws
        // IOException with "Operation would block".
        error(err);
    }
    return rc;
}

int SocketImpl::receiveBytes(void* buffer, int length, int flags)
{
    return receiveFromImpl(buffer, length, nullptr, flags);
}

int SocketImpl::receiveFrom(void* buffer, int length, SocketAddress& address, int flags)
{
    return receiveFromImpl(buffer, length, &address, flags);
}

// Returns the number of bytes received, which is 0 once a stream peer has shut down its sending
// side. Unlike sendToImpl(), it reports "would block" as TimeoutException in non-blocking mode
// too.
int SocketImpl::receiveFromImpl(void* buffer, int length, SocketAddress* pAddress, int flags)
{
    struct sockaddr_in sender;
    kivo_socklen_t senderLength;
    int rc;
    do
    {
        checkInitialized();
        senderLength = sizeof(sender);
        rc = int(::recvfrom(_sockfd, buffer, std::size_t(length), flags,
                            pAddress ? reinterpret_cast<struct sockaddr*>(&sender) : nullptr,
                            pAddress ? &senderLength : nullptr));
    } while (rc < 0 && lastError() == EINTR);
    if (rc < 0)
    {
        int err = lastError();
        if (isWouldBlock(err) || err == ETIMEDOUT)
            throw TimeoutException();
        error(err);
    }
    if (pAddress)
        *pAddress = SocketAddress(reinterpret_cast<struct sockaddr*>(&sender), int(senderLength));
    return rc;
}

void SocketImpl::sendUrgent(unsigned char data)
{
    checkInitialized();
    if (::send(_sockfd, &data, 1, MSG_OOB | MSG_NOSIGNAL) < 0)
        error();
}

// FIONREAD gives the bytes that can be read without waiting. A result of 0 does not tell an idle
// connection from one the peer has closed.
int SocketImpl::available()
{
    int result = 0;
    ioctl(FIONREAD, result);
    return result;
}

// Returns false on a time-out. poll(2) also reports errors and hang-ups that were not asked for,
// so true does not prove that the requested event occurred.
bool SocketImpl::poll(const Timespan& timeout, int mode)
{
    checkInitialized();
    struct pollfd pfd = {_sockfd, 0, 0};
    if (mode & Socket::SELECT_READ)
        pfd.events |= POLLIN;
    if (mode & Socket::SELECT_WRITE)
        pfd.events |= POLLOUT;
    if (mode & Socket::SELECT_ERROR)
        pfd.events |= POLLPRI;
    int rc = waitReady(&pfd, 1, timeout);
    if (rc < 0)
        error();
    return rc > 0;
}

// Repeats an interrupted poll for the time that is left: a wait of 5 seconds interrupted after 2
// goes on for 3. A failure is returned with errno still set, and the caller reports it.
int SocketImpl::waitReady(struct pollfd* pfds, std::size_t count, const Timespan& timeout)
{
    // A time-out of 0 or less looks once, without waiting.
    const Deadline deadline = Deadline::within(timeout);
    for (;;)
    {
        // Rounded up, so that a wait never ends before the time given.
        int rc = ::poll(pfds, nfds_t(count), deadline.remainingMilliseconds());
        if (rc >= 0 || lastError() != EINTR)
            return rc;
    }
}

void SocketImpl::setSendBufferSize(int size)
{
    setOption(SOL_SOCKET, SO_SNDBUF, size);
}

// Linux doubles the size it is given to allow for its own overhead, so 8192 is normally read back
// as 16384. The receive buffer behaves the same way.
int SocketImpl::getSendBufferSize()
{
    int result;
    getOption(SOL_SOCKET, SO_SNDBUF, result);
    return result;
}

void SocketImpl::setReceiveBufferSize(int size)
{
    setOption(SOL_SOCKET, SO_RCVBUF, size);
}

int SocketImpl::getReceiveBufferSize()
{
    int result;
    getOption(SOL_SOCKET, SO_RCVBUF, result);
    return result;
}

// Whole milliseconds are turned back into microseconds, so 1500 microseconds become 1000. Anything
// below a millisecond becomes 0, which the system takes as no time limit.
void SocketImpl::setSendTimeout(const Timespan& timeout)
{
    // Kept in whole milliseconds, as callers expect to read it back.
    setOption(SOL_SOCKET, SO_SNDTIMEO, Timespan(timeout.totalMilliseconds() * 1000));
}

Timespan SocketImpl::getSendTimeout()
{
    Timespan result;
    getOption(SOL_SOCKET, SO_SNDTIMEO, result);
    return Timespan(result.totalMilliseconds() * 1000);
}

void SocketImpl::setReceiveTimeout(const Timespan& timeout)
{
    setOption(SOL_SOCKET, SO_RCVTIMEO, Timespan(timeout.totalMilliseconds() * 1000));
}

Timespan SocketImpl::getReceiveTimeout()
{
    Timespan result;
    getOption(SOL_SOCKET, SO_RCVTIMEO, result);
    return Timespan(result.totalMilliseconds() * 1000);
}

// Asks the system rather than remembering what bind() was given, so after binding to port 0 the
// result holds the port that was chosen.
SocketAddress SocketImpl::address()
{
    checkInitialized();
    struct sockaddr_in buffer;
    kivo_socklen_t length = sizeof(buffer);
    if (::getsockname(_sockfd, reinterpret_cast<struct sockaddr*>(&buffer), &length) != 0)
        error();
    return SocketAddress(reinterpret_cast<struct sockaddr*>(&buffer), int(length));
}

// Throws NetException by way of the ENOTCONN row if the socket is not connected.
SocketAddress SocketImpl::peerAddress()
{
    checkInitialized();
    struct sockaddr_in buffer;
    kivo_socklen_t length = sizeof(buffer);
    if (::getpeername(_sockfd, reinterpret_cast<struct sockaddr*>(&buffer), &length) != 0)
        error();
    return SocketAddress(reinterpret_cast<struct sockaddr*>(&buffer), int(length));
}

// The typed setters end here. A descriptor must exist, so options cannot be set before init(),
// bind() or a connect call has made one.
void SocketImpl::setRawOption(int level, int option, const void* value, kivo_socklen_t length)
{
    checkInitialized();
    if (::setsockopt(_sockfd, level, option, value, length) != 0)
        error();
}

// length goes in as the room at value and comes back as the number of bytes written.
void SocketImpl::getRawOption(int level, int option, void* value, kivo_socklen_t& length)
{
    checkInitialized();
    if (::getsockopt(_sockfd, level, option, value, &length) != 0)
        error();
}

// FIONBIO takes the opposite sense: 1 turns non-blocking mode on. ioctl() throws on failure, so
// _blocking changes only once the descriptor has, and the two stay in step.
void SocketImpl::setBlocking(bool flag)
{
    int arg = flag ? 0 : 1;
    ioctl(FIONBIO, arg);
    _blocking = flag;
}

// Answers from the stored flag, so a mode changed directly on the descriptor goes unnoticed.
bool SocketImpl::getBlocking() const
{
    return _blocking;
}

bool SocketImpl::secure() const
{
    return false;
}

void SocketImpl::setOption(int level, int option, int value)
{
    setRawOption(level, option, &value, sizeof(value));
}

void SocketImpl::setOption(int level, int option, unsigned value)
{
    setRawOption(level, option, &value, sizeof(value));
}

void SocketImpl::setOption(int level, int option, unsigned char value)
{
    setRawOption(level, option, &value, sizeof(value));
}

void SocketImpl::setOption(int level, int option, const IPAddress& value)
{
    setRawOption(level, option, value.addr(), kivo_socklen_t(value.length()));
}

// Splits the span into the two fields of timeval: 2500000 microseconds give tv_sec 2 and tv_usec
// 500000. The system rejects a tv_usec of 1000000 or more.
void SocketImpl::setOption(int level, int option, const Timespan& value)
{
    struct timeval tv;
    tv.tv_sec = time_t(value.totalMicroseconds() / 1000000);
    tv.tv_usec = suseconds_t(value.totalMicroseconds() % 1000000);
    setRawOption(level, option, &tv, sizeof(tv));
}

void SocketImpl::getOption(int level, int option, int& value)
{
    kivo_socklen_t length = sizeof(value);
    getRawOption(level, option, &value, length);
}

void SocketImpl::getOption(int level, int option, unsigned& value)
{
    kivo_socklen_t length = sizeof(value);
    getRawOption(level, option, &value, length);
}

void SocketImpl::getOption(int level, int option, unsigned char& value)
{
    kivo_socklen_t length = sizeof(value);
    getRawOption(level, option, &value, length);
}

void SocketImpl::getOption(int level, int option, IPAddress& value)
{
    // Room for an IPv4 address only.
    unsigned char buffer[4];
    kivo_socklen_t length = sizeof(buffer);
    getRawOption(level, option, buffer, length);
    value = IPAddress(buffer, int(length));
}

void SocketImpl::getOption(int level, int option, Timespan& value)
{
    struct timeval tv;
    kivo_socklen_t length = sizeof(tv);
    getRawOption(level, option, &tv, length);
    value = Timespan(long(tv.tv_sec), long(tv.tv_usec));
}

// With on set and 0 seconds, closing discards unsent data and resets the connection. With a
// positive value, close() can block for up to that long while data is still being sent.
void SocketImpl::setLinger(bool on, int seconds)
{
    struct linger l;
    l.l_onoff = on ? 1 : 0;
    l.l_linger = seconds;
    setRawOption(SOL_SOCKET, SO_LINGER, &l, sizeof(l));
}

void SocketImpl::getLinger(bool& on, int& seconds)
{
    struct linger l;
    kivo_socklen_t length = sizeof(l);
    getRawOption(SOL_SOCKET, SO_LINGER, &l, length);
    on = l.l_onoff != 0;
    seconds = l.l_linger;
}

void SocketImpl::setFlag(int level, int option, bool flag)
{
    setOption(level, option, flag ? 1 : 0);
}

bool SocketImpl::getFlag(int level, int option)
{
    int value = 0;
    getOption(level, option, value);
    // Any value but 0 counts as on, since a system need not report exactly 1.
    return value != 0;
}

// Turning this on disables Nagle's algorithm, so small writes go out at once instead of being
// gathered. The option belongs to TCP, so other socket types refuse it.
void SocketImpl::setNoDelay(bool flag)
{
    setFlag(IPPROTO_TCP, TCP_NODELAY, flag);
}

bool SocketImpl::getNoDelay()
{
    return getFlag(IPPROTO_TCP, TCP_NODELAY);
}

void SocketImpl::setKeepAlive(bool flag)
{
    setFlag(SOL_SOCKET, SO_KEEPALIVE, flag);
}

bool SocketImpl::getKeepAlive()
{
    return getFlag(SOL_SOCKET, SO_KEEPALIVE);
}

void SocketImpl::setReuseAddress(bool flag)
{
    setFlag(SOL_SOCKET, SO_REUSEADDR, flag);
}

bool SocketImpl::getReuseAddress()
{
    return getFlag(SOL_SOCKET, SO_REUSEADDR);
}

// Does nothing, so bind() with reuseAddress sets only SO_REUSEADDR, and getReusePort() answers
// false to match.
void SocketImpl::setReusePort(bool) {}

bool SocketImpl::getReusePort()
{
    return false;
}

// When on, urgent data arrives within the normal stream instead of having to be fetched with
// MSG_OOB.
void SocketImpl::setOOBInline(bool flag)
{
    setFlag(SOL_SOCKET, SO_OOBINLINE, flag);
}

bool SocketImpl::getOOBInline()
{
    return getFlag(SOL_SOCKET, SO_OOBINLINE);
}

void SocketImpl::setBroadcast(bool flag)
{
    setFlag(SOL_SOCKET, SO_BROADCAST, flag);
}

bool SocketImpl::getBroadcast()
{
    return getFlag(SOL_SOCKET, SO_BROADCAST);
}

// Meaningful only straight after a failed call, as any library call in between may overwrite
// errno.
int SocketImpl::lastError()
{
    return errno;
}

void SocketImpl::error()
{
    error(lastError(), std::string());
}

void SocketImpl::error(const std::string& arg)
{
    error(lastError(), arg);
}

void SocketImpl::error(int code)
{
    error(code, std::string());
}

// The first row with the code decides the exception. A code without a row becomes an IOException
// whose message is the number itself, so 5 gives "5". No path returns, and callers rely on that.
void SocketImpl::error(int code, const std::string& arg)
{
    for (const ErrorRow& row : ERROR_TABLE)
    {
        if (row.code == code)
            throwFor(row, code, arg);
    }
    throw IOException(NumberFormatter::format(code), arg, code);
}

void SocketImpl::init(int af)
{
    initSocket(af, SOCK_STREAM);
}

void SocketImpl::initSocket(int af, int type, int proto)
{
    // A descriptor already in place would be overwritten and stay open.
    KIVO_ASSERT(_sockfd == KIVO_INVALID_SOCKET);
    // Setting close-on-exec in the same call leaves no gap in which another thread could fork and
    // exec a program that inherits the descriptor.
    _sockfd = ::socket(af, type | SOCK_CLOEXEC, proto);
    if (_sockfd == KIVO_INVALID_SOCKET)
        error();
}

// Makes no check of its own: without a descriptor the system reports EBADF, which surfaces as an
// IOException from that row.
void SocketImpl::ioctl(unsigned long request, int& arg)
{
    if (::ioctl(_sockfd, request, &arg) != 0)
        error();
}

// Reading SO_ERROR also clears it, so the result must be kept; a second call would normally return
// 0.
int SocketImpl::socketError()
{
    int result = 0;
    getOption(SOL_SOCKET, SO_ERROR, result);
    return result;
}

// Does not close the previous descriptor, so the caller must have closed it or passed it on.
void SocketImpl::reset(kivo_socket_t fd)
{
    _sockfd = fd;
}

} // namespace Net
} // namespace Kivo
