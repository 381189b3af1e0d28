#ifndef KIVO_DROVIK_TCP_TESTS_TCPTESTSUPPORT_H
#define KIVO_DROVIK_TCP_TESTS_TCPTESTSUPPORT_H

// Small pieces the transport's tests share: a loopback socket pair, a
// connection running on its own thread, a log recorder and a frame recorder.

#include "kivo/channel.h"
#include "kivo/drovik/tcp/connection.h"
#include "kivo/drovik/tcp/framehandler.h"
#include "kivo/logger.h"
#include "kivo/message.h"
#include "kivo/mutex.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/net/streamsocket.h"
#include "kivo/testsupport/logrecorder.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/thread.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{
namespace Testing
{

// Two connected TCP sockets over 127.0.0.1 on an ephemeral port.
struct SocketPair
{
    SocketPair() : server(Kivo::Net::SocketAddress("127.0.0.1", 0)), client(server.address())
    {
        accepted = server.acceptConnection();
    }

    Kivo::Net::ServerSocket server;
    Kivo::Net::StreamSocket client;
    Kivo::Net::StreamSocket accepted;
};

using Kivo::Test::LogRecorder;

// The descriptors this process holds open.
inline std::size_t openDescriptors()
{
    std::size_t count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd");
         it != std::filesystem::directory_iterator(); ++it)
        ++count;
    return count;
}

// A connection whose reader routine runs on a thread of its own. The
// destructor closes it and joins the thread; every path of the routine
// ends within a few seconds.
class RunningConnection
{
public:
    RunningConnection(const Kivo::Net::StreamSocket& socket, Connection::ConnectionMode mode)
        : _pConnection(new Connection(socket, mode))
    {
    }

    ~RunningConnection()
    {
        if (_started)
        {
            _pConnection->close();
            _thread.join();
        }
    }

    void start()
    {
        _started = true;
        _thread.start(*_pConnection);
    }

    // Waits at most timeoutMs for the reader routine to end.
    bool join(long timeoutMs = 10000) { return _thread.tryJoin(timeoutMs); }

    Connection& operator*() { return *_pConnection; }
    Connection* operator->() { return _pConnection.get(); }
    Connection::Ptr ptr() { return _pConnection; }

private:
    Connection::Ptr _pConnection;
    Kivo::Thread _thread;
    bool _started = false;
};

// A client and a server connection of the protocol over one socket pair.
struct ProtocolPair
{
    // Starts both reader routines; true once both completed the handshake.
    bool start()
    {
        server.start();
        client.start();
        return client->waitReady(Kivo::Timespan(5, 0)) && server->waitReady(Kivo::Timespan(5, 0));
    }

    SocketPair sockets;
    RunningConnection client{sockets.client, Connection::MODE_CLIENT};
    RunningConnection server{sockets.accepted, Connection::MODE_SERVER};
};

// Takes every frame of one channel and remembers its header fields and
// payload, giving the frame back at once.
class FrameRecorder : public FrameHandler
{
public:
    struct Seen
    {
        UInt32 type;
        UInt32 channel;
        UInt16 flags;
        std::string payload;
    };

    explicit FrameRecorder(UInt32 channel) : _channel(channel) {}

    bool handleFrame(Connection::Ptr pConnection, Frame::Ptr pFrame) override
    {
        if (pFrame->channel() != _channel)
            return false;
        {
            Kivo::FastMutex::ScopedLock lock(_mutex);
            _frames.push_back(Seen{pFrame->type(), pFrame->channel(), pFrame->flags(),
                                   std::string(pFrame->payloadBegin(), pFrame->getPayloadSize())});
        }
        pConnection->returnFrame(pFrame);
        return true;
    }

    std::vector<Seen> frames() const
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        return _frames;
    }

    std::size_t count() const
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        return _frames.size();
    }

private:
    UInt32 _channel;
    mutable Kivo::FastMutex _mutex;
    std::vector<Seen> _frames;
};

} // namespace Testing
} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
