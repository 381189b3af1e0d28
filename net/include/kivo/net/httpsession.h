#ifndef KIVO_NET_HTTPSESSION_H
#define KIVO_NET_HTTPSESSION_H

#include "kivo/any.h"
#include "kivo/exception.h"
#include "kivo/net/streamsocket.h"
#include "kivo/timespan.h"
#include "kivo/types.h"

#include <ios>

namespace Kivo
{
namespace Net
{

class SocketAddress;

// The connection under an HTTP exchange: a stream socket with a receive
// buffer from which message heads are read byte by byte, a timeout, a
// keep-alive flag for its owner, and a copy of the last exception the socket
// raised, kept so that the owner can tell why an exchange broke. The client
// and server sessions derive from it; the HTTP streams read and write
// through it.
class HTTPSession
{
public:
    // Shuts the connection down in both directions and closes the socket.
    virtual void abort();

    void setKeepAlive(bool keepAlive);
    bool getKeepAlive() const;

    // Stored only: connect() and the server session apply it to the socket.
    void setTimeout(const Timespan& timeout);
    Timespan getTimeout() const;

    // Whether the socket holds an open descriptor.
    bool connected() const;

    // The last exception raised by the socket while receiving or sending,
    // or null.
    const Exception* networkException() const;

    // Data the application attaches to the session; the session never
    // looks at it.
    void setSessionData(const Any& data);
    const Any& getSessionData() const;

    // Hands the socket to the caller and leaves the session with a new,
    // unconnected one. Buffered input stays in the session.
    StreamSocket detachSocket();

    StreamSocket& socket();

    HTTPSession(const HTTPSession&) = delete;
    HTTPSession& operator=(const HTTPSession&) = delete;

protected:
    // Keep-alive off, no buffer, a timeout of 60 seconds.
    HTTPSession();
    explicit HTTPSession(const StreamSocket& socket);
    HTTPSession(const StreamSocket& socket, bool keepAlive);
    // Gives the buffer back and closes the socket, ignoring failures.
    virtual ~HTTPSession();

    // The next byte (0 to 255), refilling the buffer when it is empty; end of
    // file when the peer has closed.
    int get();
    // The same without consuming the byte.
    int peek();
    // Buffered bytes first, without touching the socket; with none buffered
    // one readUnbuffered() straight into buffer. 0 when the peer has closed.
    virtual int read(char* buffer, std::streamsize length);
    // The input behind the buffer, which read() and every refill of the
    // buffer take: one receive here. A session that put input aside gives
    // that first.
    virtual int readUnbuffered(char* buffer, int length);
    // Sends through the socket and returns what it returns.
    virtual int write(const char* buffer, std::streamsize length);
    // One send through the socket, after beforeSend: the bytes the socket
    // took (at least one), where write() goes on until all are taken. A
    // send timeout that passes with nothing taken throws TimeoutException,
    // so a caller that tries again knows exactly what has gone.
    int writeSome(const char* buffer, std::streamsize length);
    // One receive from the socket, after beforeReceive; 0 when the peer has
    // closed. A socket exception is stored (networkException()) and
    // rethrown.
    int receive(char* buffer, int length);
    // Called before every receive from the socket; may wait for input or
    // throw to end the exchange. Does nothing here.
    virtual void beforeReceive();
    // Called before every send through the socket; may wait until the
    // peer takes data or throw to end the exchange. Does nothing here.
    virtual void beforeSend();
    // Unread bytes in the buffer.
    int buffered() const;
    // The unread bytes themselves, up to bufferedEnd(); consumeBuffered()
    // marks those before p (within them) as read.
    const char* bufferedBegin() const { return _pCurrent; }
    const char* bufferedEnd() const { return _pEnd; }
    void consumeBuffered(const char* p) { _pCurrent = const_cast<char*>(p); }
    // Reads a message head (request or response) from the unread bytes and
    // marks what it took as read, also when the head is malformed; false,
    // with nothing read, when the head goes on beyond them.
    template <class Message> bool readBufferedHead(Message& message)
    {
        const char* pHead = bufferedBegin();
        try
        {
            if (!message.readBuffered(pHead, bufferedEnd()))
                return false;
        }
        catch (const Exception&)
        {
            consumeBuffered(pHead);
            throw;
        }
        consumeBuffered(pHead);
        return true;
    }
    // Drops what is left in the buffer and receives once into it.
    void refill();
    // Moves the unread bytes to the front of the buffer and adds what the
    // socket holds now, without waiting: the bytes added, 0 when the peer has
    // closed, -1 when nothing is waiting or the buffer is full.
    int receiveAvailable();
    // Adds bytes behind the unread ones, as if they had just been received;
    // false, with nothing added, when they do not fit.
    bool appendBuffered(const char* data, std::size_t length);
    // One receive into buffer that does not wait: the bytes taken, 0 when
    // the peer has closed, -1 when nothing is waiting. A socket exception is
    // stored and rethrown.
    int receiveNow(char* buffer, int length);
    // The bytes received from the socket so far.
    UInt64 receivedBytes() const { return _received; }
    // Whether the unread bytes hold the end of a message head (an empty
    // line), or fill the buffer so that no more can be added.
    bool headBuffered() const;
    // Connects within the timeout, then receives with it, with TCP_NODELAY
    // on; drops any input buffered from an earlier connection.
    virtual void connect(const SocketAddress& address);
    void attachSocket(const StreamSocket& socket);
    void close();
    // Replaces the stored exception by a copy of exc.
    void setException(const Exception& exc);

private:
    // beforeSend, then send(buffer, length clamped to int); a socket
    // exception is stored and rethrown.
    template <class Send> int send(const char* buffer, std::streamsize length, Send send);
    // Allocates the buffer, or moves its unread bytes to the front: the room
    // behind them.
    int compactBuffer();

    enum
    {
        DEFAULT_TIMEOUT_SECONDS = 60
    };

    StreamSocket _socket;
    char* _pBuffer;
    char* _pCurrent;
    char* _pEnd;
    bool _keepAlive;
    Timespan _timeout;
    Exception* _pException;
    Any _data;
    UInt64 _received = 0;

    friend class HTTPHeaderStreamBuf;
    friend class HTTPStreamBuf;
    friend class HTTPFixedLengthStreamBuf;
    friend class HTTPChunkedStreamBuf;
};

} // namespace Net
} // namespace Kivo

#endif
