// Bytes from a peer to a TCP listener of the remote-object framework on the
// loopback interface: the greeting, frame headers, channels, requests and
// event subscriptions.

#include "fuzzsupport.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/listener.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/tcpserverparams.h"
#include "kivo/threadpool.h"
#include "loopbackexchange.h"

namespace
{

using namespace Kivo::Drovik;

struct Server
{
    Server()
    {
        Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress("127.0.0.1", 0));
        address = socket.address();
        listenerId = ORB::instance().registerListener(
            new TCP::Listener(address.toString(), socket, new Kivo::Net::TCPServerParams, manager));
    }

    ~Server() { ORB::instance().unregisterListener(listenerId, true); }

    Kivo::ThreadPool pool{2, 16};
    TCP::ConnectionManager manager{pool};
    Kivo::Net::SocketAddress address;
    std::string listenerId;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Kivo::Fuzz::exchange(Kivo::Fuzz::serverUntilExit<Server>().address,
                         std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
