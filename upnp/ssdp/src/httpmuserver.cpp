/*
 * Receives HTTP messages over UDP on one pool thread and passes them to handlers made by a
 * factory. start() puts the ReceiveLoop on the default thread pool, where run() calls
 * handleMessages until the stop flag is seen; handleDatagram parses one datagram and picks the
 * handler call. stop() only sets the flag, while wait() blocks until the loop has ended. The two
 * flags _running and _stopped are shared between threads under the loop's mutex.
 */
#include "kivo/upnp/ssdp/httpmuserver.h"

#include "kivo/reportederrors.h"

#include "kivo/buffer.h"
#include "kivo/errorhandler.h"
#include "kivo/memorystream.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httpresponse.h"
#include "kivo/thread.h"
#include "kivo/threadpool.h"
#include "kivo/upnp/ssdp/httpmumessagehandler.h"

#include <cstring>
#include <memory>

namespace Kivo
{
namespace UPnP
{
namespace SSDP
{

HTTPMUServer::HTTPMUServer(FactoryPtr pFactory, const SocketVec& sockets)
    : _pFactory(pFactory), _sockets(sockets), _loop(*this)
{
}

HTTPMUServer::HTTPMUServer(FactoryPtr pFactory, const Net::DatagramSocket& socket1,
                           const Net::DatagramSocket& socket2)
    : _pFactory(pFactory), _sockets{socket1, socket2}, _loop(*this)
{
}

HTTPMUServer::HTTPMUServer(FactoryPtr pFactory, const Net::DatagramSocket& socket)
    : _pFactory(pFactory), _sockets{socket}, _loop(*this)
{
}

HTTPMUServer::~HTTPMUServer()
{
    try
    {
        // The wait must follow the stop: the loop goes on using _sockets and _pFactory until its
        // last pass has ended.
        _loop.stop();
        _loop.wait();
    }
    catch (...)
    {
        reportCurrentException();
    }
}

void HTTPMUServer::start()
{
    _loop.start();
}

void HTTPMUServer::stop()
{
    _loop.stop();
}

void HTTPMUServer::wait()
{
    _loop.wait();
}

void HTTPMUServer::ReceiveLoop::start()
{
    std::lock_guard<std::mutex> lock(_mutex);
    // While a stopped loop is still ending this returns and leaves _stopped set, so a restart
    // needs wait() first.
    if (_running)
        return;
    _stopped = false;
    _running = true;
    try
    {
        ThreadPool::defaultPool().start(*this);
    }
    catch (...)
    {
        // Without this reset a later wait() would block for a loop that was not started.
        _running = false;
        _stopped = true;
        throw;
    }
}

void HTTPMUServer::ReceiveLoop::stop()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _stopped = true;
}

void HTTPMUServer::ReceiveLoop::wait()
{
    std::unique_lock<std::mutex> lock(_mutex);
    _ended.wait(lock, [this] { return !_running; });
}

bool HTTPMUServer::ReceiveLoop::isStopped() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _stopped;
}

void HTTPMUServer::ReceiveLoop::run()
{
    try
    {
        _server.handleMessages();
    }
    catch (...)
    {
        // _running has to be cleared on this path too, or wait() would never return after an
        // exception.
        finish();
        throw; // to the pool's error handling
    }
    finish();
}

void HTTPMUServer::ReceiveLoop::finish()
{
    // Notified under the lock: a waiter can only go on, and destroy the
    // loop, after this thread has released it for the last time.
    std::lock_guard<std::mutex> lock(_mutex);
    _running = false;
    _ended.notify_all();
}

bool HTTPMUServer::haveOpenSocket() const
{
    for (const auto& socket : _sockets)
    {
        if (socket.sockfd() != KIVO_INVALID_SOCKET)
            return true;
    }
    return false;
}

void HTTPMUServer::handleMessages()
{
    Buffer<char> buffer(BUFFER_SIZE);
    // Timespan counts microseconds. This timeout also bounds how long an idle loop takes to notice
    // stop().
    const Timespan timeout(WAIT_MILLISECONDS * 1000);
    while (!_loop.isStopped())
    {
        callReportingErrors(
            [&]
            {
                // select returns at once when no socket has a descriptor
                // left; sleeping instead keeps the loop from spinning.
                if (!haveOpenSocket())
                {
                    Thread::sleep(WAIT_MILLISECONDS);
                    return;
                }
                // Built anew for each pass, because select cuts readList down to the sockets that
                // are ready.
                Net::Socket::SocketList readList(_sockets.begin(), _sockets.end());
                Net::Socket::SocketList writeList;
                Net::Socket::SocketList exceptList;
                if (Net::Socket::select(readList, writeList, exceptList, timeout) == 0)
                    return;
                for (auto& ready : readList)
                {
                    callReportingErrors(
                        [&]
                        {
                            Net::DatagramSocket socket(ready);
                            handleDatagram(socket, buffer.begin());
                        });
                }
            });
    }
}

void HTTPMUServer::handleDatagram(Net::DatagramSocket& socket, char* buffer)
{
    Net::SocketAddress sender;
    int n = socket.receiveFrom(buffer, BUFFER_SIZE, sender);
    // MIN_DATAGRAM_SIZE must be at least 5, or the memcmp below could compare bytes left in the
    // buffer by an earlier datagram.
    if (n < MIN_DATAGRAM_SIZE)
        return;
    MemoryInputStream istr(buffer, n);
    // A status line such as "HTTP/1.1 200 OK" starts with these five characters; a request line
    // such as "NOTIFY * HTTP/1.1" starts with its method.
    if (std::memcmp(buffer, "HTTP/", 5) == 0)
    {
        Net::HTTPResponse response;
        response.read(istr);
        // The factory hands over ownership, and null means the message is ignored. The handler
        // reads the body from istr where the header ended, and must finish with it during the
        // call, since the next datagram overwrites the buffer.
        std::unique_ptr<HTTPMUMessageHandler> pHandler(_pFactory->createMessageHandler(response));
        if (pHandler)
            pHandler->handleResponse(response, sender, istr);
    }
    else
    {
        Net::HTTPRequest request;
        request.read(istr);
        std::unique_ptr<HTTPMUMessageHandler> pHandler(_pFactory->createMessageHandler(request));
        if (pHandler)
            pHandler->handleRequest(request, sender, istr);
    }
}

} // namespace SSDP
} // namespace UPnP
} // namespace Kivo
