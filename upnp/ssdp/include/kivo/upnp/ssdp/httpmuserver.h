#ifndef KIVO_UPNP_SSDP_HTTPMUSERVER_H
#define KIVO_UPNP_SSDP_HTTPMUSERVER_H

#include "kivo/net/datagramsocket.h"
#include "kivo/runnable.h"
#include "kivo/sharedptr.h"
#include "kivo/upnp/ssdp/httpmumessagehandlerfactory.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace Kivo
{
namespace UPnP
{
namespace SSDP
{

// Receives HTTP messages carried in UDP datagrams on one or more sockets.
// A loop on a default-pool thread waits on all sockets, reads each datagram
// as an HTTP request, or as a response when it begins with "HTTP/", and
// hands it to a handler the factory creates for it. Datagrams shorter than
// MIN_DATAGRAM_SIZE are dropped; longer ones than BUFFER_SIZE are cut.
// Every failure of reading or handling one datagram goes to ErrorHandler
// and the loop goes on.
class HTTPMUServer
{
public:
    typedef SharedPtr<HTTPMUMessageHandlerFactory> FactoryPtr;
    typedef std::vector<Net::DatagramSocket> SocketVec;

    static constexpr int BUFFER_SIZE = 4096;
    static constexpr int MIN_DATAGRAM_SIZE = 16;
    // How long one wait for datagrams lasts, so a stop request is seen soon.
    static constexpr long WAIT_MILLISECONDS = 100;

    // The sockets are shared with the caller and waited on in this order.
    HTTPMUServer(FactoryPtr pFactory, const SocketVec& sockets);
    HTTPMUServer(FactoryPtr pFactory, const Net::DatagramSocket& socket1, const Net::DatagramSocket& socket2);
    HTTPMUServer(FactoryPtr pFactory, const Net::DatagramSocket& socket);
    // Stops the loop and waits until it has ended.
    ~HTTPMUServer();

    HTTPMUServer(const HTTPMUServer&) = delete;
    HTTPMUServer& operator=(const HTTPMUServer&) = delete;

    // Starts the loop on the default thread pool unless it runs; throws
    // NoThreadAvailableException when the pool is full.
    void start();
    // Asks the loop to end and returns at once.
    void stop();
    // Waits until a loop that was asked to stop has ended.
    void wait();

protected:
    void handleMessages();

private:
    // Runs handleMessages on a default-pool thread. It reports the loop's end
    // only once the pool thread will touch it no more, so the server may be
    // destroyed as soon as wait() returns.
    class ReceiveLoop : public Runnable
    {
    public:
        explicit ReceiveLoop(HTTPMUServer& server) : _server(server) {}

        void start();
        void stop();
        void wait();
        bool isStopped() const;
        void run() override;

    private:
        void finish();

        HTTPMUServer& _server;
        mutable std::mutex _mutex;
        std::condition_variable _ended;
        bool _running = false;
        bool _stopped = true;
    };

    // Reads and dispatches one datagram that is waiting on socket.
    void handleDatagram(Net::DatagramSocket& socket, char* buffer);
    bool haveOpenSocket() const;

    FactoryPtr _pFactory;
    SocketVec _sockets;
    ReceiveLoop _loop;
};

} // namespace SSDP
} // namespace UPnP
} // namespace Kivo

#endif
