#ifndef KIVO_TESTSUPPORT_SCRIPTEDSERVER_H
#define KIVO_TESTSUPPORT_SCRIPTEDSERVER_H

#include "kivo/exception.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/net/streamsocket.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace Kivo
{
namespace Test
{

// A TCP server that behaves as a test writes it, byte by byte: it listens
// on an ephemeral port of address and hands each connection, one after the
// other, to serve on a thread of its own. serve watches stopping, which is
// set when the server goes, and may throw a Kivo::Exception when the peer
// gives up. Declare it after whatever serve uses.
class ScriptedServer
{
public:
    using Serve = std::function<void(Kivo::Net::StreamSocket& connection, const std::atomic<bool>& stopping)>;

    ScriptedServer(const std::string& address, Serve serve)
        : _socket(Kivo::Net::SocketAddress(address, 0)), _serve(std::move(serve)), _stopping(false),
          _thread([this] { run(); })
    {
    }

    ~ScriptedServer()
    {
        _stopping = true;
        _thread.join();
    }

    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    Kivo::Net::SocketAddress address() const { return _socket.address(); }
    // "http://" + address:port + path.
    std::string url(const std::string& path) const { return "http://" + address().toString() + path; }

private:
    void run()
    {
        while (!_stopping)
        {
            if (!_socket.poll(Kivo::Timespan(0, 100000), Kivo::Net::Socket::SELECT_READ))
                continue;
            Kivo::Net::StreamSocket connection = _socket.acceptConnection();
            try
            {
                _serve(connection, _stopping);
            }
            catch (const Kivo::Exception&)
            {
                // The peer gave up: on to the next.
            }
        }
    }

    Kivo::Net::ServerSocket _socket;
    Serve _serve;
    std::atomic<bool> _stopping;
    std::thread _thread;
};

} // namespace Test
} // namespace Kivo

#endif
