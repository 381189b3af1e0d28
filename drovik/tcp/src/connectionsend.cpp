// Drovik TCP connection: writing to the peer. One thread at a time writes;
// frames other threads send meanwhile, and replies held back for requests
// buffered behind them, go in its next write. The socket is closed only
// when no thread writes on it.
#include "kivo/drovik/tcp/connection.h"

#include "connectioninternals.h"

#include "kivo/exception.h"
#include "kivo/format.h"
#include "kivo/monotonicclock.h"
#include "kivo/net/netexception.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

using namespace ConnectionInternals;

void Connection::sendFrame(Frame::Ptr pFrame)
{
    send(*pFrame, "Sending Frame", true);
}

void Connection::sendProtocolFrame(Frame::Ptr pFrame)
{
    send(*pFrame, "Sending Protocol Frame", false);
}

void Connection::send(const Frame& frame, const char* what, bool established)
{
    // The thread serving a request inline while more requests are buffered
    // behind it leaves its frames for the write after the last of them.
    const bool hold = tHoldingFramesOf == this;
    // Nobody writing, nothing waiting, the socket open: the frame goes at
    // once, without the send lock.
    unsigned state = 0;
    if (!hold && (!established || _state == STATE_ESTABLISHED) &&
        _sendState.compare_exchange_strong(state, SEND_WRITING))
    {
        logFrame(frame, what);
        writeInRole(frame.bufferBegin(), frame.frameSize());
        return;
    }
    std::unique_lock<std::mutex> lock(_sendMutex);
    state = _sendState.load();
    for (;;)
    {
        if (established && _state != STATE_ESTABLISHED)
            throw Kivo::IllegalStateException("Connection not in established state");
        // Closed under this lock: nothing more goes out, nor waits to.
        if (state & SEND_CLOSED)
            throw Kivo::Net::InvalidSocketException();
        if (!hold && takeWritingRole(state))
            break;
        // Another thread is writing: it sends these bytes right after its
        // own, in one write with those of others, so that callers sharing
        // the connection do not queue up behind each other's writes. Past
        // a bound, a sender waits for its turn instead. The writer sees the
        // mark before it may give the role up, so it takes the lock and
        // finds the bytes.
        if (_pendingBytes.size() + frame.frameSize() <= MAX_PENDING_BYTES)
        {
            if (!hold && !_sendState.compare_exchange_strong(state, state | SEND_PENDING))
                continue;
            if (hold)
                _sendState.fetch_or(SEND_PENDING);
            logFrame(frame, what);
            _pendingBytes.insert(_pendingBytes.end(), frame.bufferBegin(),
                                 frame.bufferBegin() + frame.frameSize());
            if (!(_sendState.load() & SEND_WRITING))
                _framesHeld = true;
            return;
        }
        if (!(state & SEND_WRITING))
        {
            if (takeWritingRole(state))
                break;
            continue;
        }
        if (!_sendState.compare_exchange_strong(state, state + SEND_WAITER))
            continue;
        _writerDone.wait(lock);
        state = _sendState.fetch_sub(SEND_WAITER) - SEND_WAITER;
    }
    logFrame(frame, what);
    // Frames held back go first, in one write with this one.
    if (!_pendingBytes.empty())
    {
        _pendingBytes.insert(_pendingBytes.end(), frame.bufferBegin(),
                             frame.bufferBegin() + frame.frameSize());
        write(lock, nullptr, 0);
    }
    else
    {
        write(lock, frame.bufferBegin(), frame.frameSize());
    }
}

bool Connection::takeWritingRole(unsigned& state)
{
    // A sender outside the lock may take it meanwhile, from 0 only; nobody
    // takes it once the socket has been closed.
    while (!(state & (SEND_WRITING | SEND_CLOSED)))
    {
        if (_sendState.compare_exchange_weak(state, state | SEND_WRITING))
        {
            state |= SEND_WRITING;
            return true;
        }
    }
    return false;
}

void Connection::giveUpWritingRole(std::unique_lock<std::mutex>& lock)
{
    const bool waiters = _sendState.fetch_and(~SEND_WRITING) >= SEND_WAITER;
    lock.unlock();
    if (waiters)
        _writerDone.notify_all();
}

void Connection::sendHeldFrames()
{
    if (!_framesHeld.load(std::memory_order_relaxed))
        return;
    std::unique_lock<std::mutex> lock(_sendMutex);
    // A thread writing now sends them anyway.
    unsigned state = _sendState.load();
    if (!_pendingBytes.empty() && takeWritingRole(state))
        write(lock, nullptr, 0);
}

void Connection::write(std::unique_lock<std::mutex>& lock, const char* pBytes, int length)
{
    _framesHeld = false;
    lock.unlock();
    writeInRole(pBytes, length);
}

void Connection::writeInRole(const char* pBytes, int length)
{
    std::unique_lock<std::mutex> lock(_sendMutex, std::defer_lock);
    try
    {
        if (length > 0)
            _socket.sendBytes(pBytes, length);
        _lastActivity = Kivo::MonotonicClock::now();
        // Nothing came meanwhile: done without the lock.
        unsigned state = SEND_WRITING;
        if (_sendState.compare_exchange_strong(state, 0))
            return;
        lock.lock();
        while (!_pendingBytes.empty())
        {
            _flushBytes.swap(_pendingBytes);
            _sendState.fetch_and(~SEND_PENDING);
            lock.unlock();
            _socket.sendBytes(_flushBytes.data(), static_cast<int>(_flushBytes.size()));
            _flushBytes.clear();
            lock.lock();
        }
    }
    catch (...)
    {
        if (!lock.owns_lock())
            lock.lock();
        // Frames that other threads left to this one are lost: the
        // connection is aborted, so that their callers learn of it at once
        // instead of waiting for replies that cannot come.
        const bool othersLost = !_pendingBytes.empty() || !_flushBytes.empty();
        _pendingBytes.clear();
        _flushBytes.clear();
        _sendState.fetch_and(~SEND_PENDING);
        giveUpWritingRole(lock);
        if (othersLost)
            leaveEstablished(STATE_ABORTED);
        throw;
    }
    giveUpWritingRole(lock);
}

void Connection::logFrame(const Frame& frame, const char* what)
{
    if (_logger.debug())
    {
        _logger.dump(Kivo::format(std::string(what) + ", type=%08x, channel=%08x, flags=%04hx, psize=%hu",
                                  frame.type(), frame.channel(), frame.flags(), frame.getPayloadSize()),
                     frame.payloadBegin(), frame.getPayloadSize());
    }
}

void Connection::closeSocket()
{
    // A socket another thread still writes on is shut down only, which ends
    // that write: its descriptor is closed with the last handle, so that no
    // thread acts on a descriptor reused meanwhile. Closed under the send
    // lock, the socket is seen closed by any thread that takes the writing
    // role afterwards.
    std::unique_lock<std::mutex> lock(_sendMutex);
    unsigned state = _sendState.load();
    while (!(state & SEND_WRITING))
    {
        // From here on a sender takes the writing role under the lock only.
        if (_sendState.compare_exchange_weak(state, state | SEND_CLOSED))
        {
            _socket.close();
            return;
        }
    }
    lock.unlock();
    try
    {
        _socket.shutdown();
    }
    catch (const Kivo::Exception&)
    {
        // Reset by the peer already.
    }
}

bool Connection::sendBYEWithoutWaiting()
{
    // An idle connection's socket has room for the few bytes; one that has
    // none belongs to a peer that reads nothing, which is not waited for.
    // Nor is a thread that holds the send lock: it may be waiting for room
    // for its send time-out. Its frame is cut short instead, by a shutdown
    // that ends its wait.
    std::unique_lock<std::mutex> lock(_sendMutex);
    unsigned state = _sendState.load();
    if (!takeWritingRole(state))
    {
        lock.unlock();
        _state = STATE_ABORTED;
        try
        {
            _socket.shutdown();
        }
        catch (const Kivo::Exception&)
        {
            // Reset by the peer already.
        }
        _logger.debug("Cannot say goodbye: another thread is sending");
        return false;
    }
    // The connection has left the established state: no sender adds
    // frames meanwhile. Replies held back for requests already served go
    // out ahead of the goodbye, in the same write.
    std::vector<char> bytes;
    bytes.swap(_pendingBytes);
    _sendState.fetch_and(~SEND_PENDING);
    _framesHeld = false;
    lock.unlock();
    try
    {
        Frame::Ptr pFrame = new Frame(FRAME_TYPE_BYE, 0, FRAME_FLAG_EOM, FRAME_OFFSET_PAYLOAD);
        bytes.insert(bytes.end(), pFrame->bufferBegin(), pFrame->bufferBegin() + pFrame->frameSize());
        _socket.impl()->setBlocking(false);
        logFrame(*pFrame, "Sending Protocol Frame");
        if (_socket.sendBytes(bytes.data(), static_cast<int>(bytes.size())) != static_cast<int>(bytes.size()))
        {
            _state = STATE_ABORTED;
            _logger.debug("Cannot say goodbye: the peer reads nothing");
        }
    }
    catch (const Kivo::Exception& exc)
    {
        _state = STATE_ABORTED;
        _logger.debug("Cannot say goodbye: " + exc.displayText());
    }
    lock.lock();
    giveUpWritingRole(lock);
    return true;
}

} // namespace TCP
} // namespace Drovik
} // namespace Kivo
