// The library as a program loads it, shared: the client helper finds a
// service registered in the program, the casts between the library's
// classes and the program's work, and a call crosses the wire and the
// library boundary both ways.

#include "../fakemedia.h"

#include "kivo/drovik/orb.h"
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/listener.h"
#include "kivo/drovik/tcp/transport.h"
#include "kivo/drovik/tcp/transportfactory.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/net/tcpserverparams.h"
#include "kivo/threadpool.h"
#include "rudov/contentdevice/avtransport1client.h"
#include "rudov/contentdevice/contentdirectory1client.h"
#include "rudov/contentdevice/contentdirectory1server.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>

using namespace RUdOV::ContentDevice;
using namespace RUdOV::ContentDevice::Test;
using Kivo::AutoPtr;
namespace TCP = Kivo::Drovik::TCP;

namespace
{

TEST(SharedContentDevice, ClientHelperFindsTheServiceAndCastsHoldAcrossTheLibrary)
{
    // The classes come from the shared library, not from the program.
    Dl_info info{};
    const std::string& (*typeId)() = &IContentDirectory1::drovik__typeId;
    ASSERT_NE(0, ::dladdr(reinterpret_cast<void*>(typeId), &info));
    EXPECT_NE(nullptr, std::strstr(info.dli_fname, "libcontentdevice.so")) << info.dli_fname;

    Kivo::Drovik::ORB& orb = Kivo::Drovik::ORB::instance();
    Kivo::ThreadPool pool{"content", 2, 8};
    TCP::ConnectionManager manager{pool};
    TCP::TransportFactory::registerFactory(manager);
    Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress("127.0.0.1", 0));
    AutoPtr<TCP::Listener> pListener(
        new TCP::Listener(socket.address().toString(), socket, new Kivo::Net::TCPServerParams, manager));
    const std::string listenerId = orb.registerListener(pListener);
    Kivo::SharedPtr<FakeContentDirectory1> pService(new FakeContentDirectory1);
    const std::string uri = ContentDirectory1ServerHelper::registerObject(pService, "cd", listenerId);
    {
        // In this process the object is found as itself.
        AutoPtr<IContentDirectory1> pLocal = ContentDirectory1ClientHelper::find(uri);
        ASSERT_FALSE(pLocal.isNull());
        EXPECT_FALSE(pLocal.cast<ContentDirectory1RemoteObject>().isNull());
        EXPECT_TRUE(pLocal.cast<IAVTransport1>().isNull());
        Kivo::UInt32 id = 0;
        pService->out = {"77"};
        pLocal->getSystemUpdateID(id);
        EXPECT_EQ(77u, id);

        // A proxy made by the library's factory, over the wire: the
        // library's skeleton casts the program's object.
        AutoPtr<ContentDirectory1Proxy> pProxy(new ContentDirectory1Proxy("cd"));
        pProxy->drovik__connect(TCP::Transport::PROTOCOL, uri);
        AutoPtr<IContentDirectory1> pRemote(pProxy.cast<IContentDirectory1>());
        ASSERT_FALSE(pRemote.isNull());
        pService->out = {"<DIDL-Lite/>", "1", "4294967295", "3"};
        std::string result;
        Kivo::UInt32 returned = 0, total = 0, update = 0;
        pRemote->browse("0", "BrowseDirectChildren", "*", 0, 10, "", result, returned, total, update);
        EXPECT_EQ("<DIDL-Lite/>", result);
        EXPECT_EQ(1u, returned);
        EXPECT_EQ(4294967295u, total);
        EXPECT_EQ(3u, update);
        EXPECT_EQ((Call{"browse", {"0", "BrowseDirectChildren", "*", "0", "10", ""}}),
                  pService->calls().back());
    }
    ContentDirectory1ServerHelper::unregisterObject(uri);
    orb.unregisterListener(listenerId, true);
    TCP::TransportFactory::unregisterFactory();
    manager.shutdown();
    pool.joinAll();
}

} // namespace
