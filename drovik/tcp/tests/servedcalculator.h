#ifndef KIVO_DROVIK_TCP_TESTS_SERVEDCALCULATOR_H
#define KIVO_DROVIK_TCP_TESTS_SERVEDCALCULATOR_H

#include "kivo/drovik/orb.h"
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/listener.h"
#include "kivo/drovik/tcp/transportfactory.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/net/tcpserverparams.h"
#include "testservice.h"

#include <string>

namespace Kivo
{
namespace Drovik
{
namespace TCP
{
namespace Testing
{

// The test calculator "calc1" registered with the broker and served by a
// TCP listener on 127.0.0.1 (ephemeral port) on the server's connection
// manager; "tcp" transports are made on the client's manager. Everything
// is unregistered again on destruction.
struct ServedCalculator
{
    ServedCalculator(ConnectionManager& clientManager, ConnectionManager& serverManager,
                     Kivo::Net::TCPServerParams::Ptr pParams = new Kivo::Net::TCPServerParams)
    {
        using namespace Kivo::Drovik::Test;
        ORB& orb = ORB::instance();
        pSkeleton = new CalculatorSkeleton;
        orb.registerClass(Calculator::TYPE_ID, new CalculatorProxyFactory, pSkeleton);
        TransportFactory::registerFactory(clientManager);
        Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress("127.0.0.1", 0));
        pListener = new Listener(socket.address().toString(), socket, pParams, serverManager);
        listenerId = orb.registerListener(pListener);
        pObject = new CalculatorRemoteObject("calc1");
        uri = orb.registerObject(pObject, listenerId);
    }

    ~ServedCalculator()
    {
        ORB& orb = ORB::instance();
        orb.unregisterListener(listenerId, true);
        orb.unregisterClass(Kivo::Drovik::Test::Calculator::TYPE_ID, true);
        TransportFactory::unregisterFactory();
    }

    ServedCalculator(const ServedCalculator&) = delete;
    ServedCalculator& operator=(const ServedCalculator&) = delete;

    Kivo::AutoPtr<Listener> pListener;
    // Tests may add methods of their own.
    Kivo::AutoPtr<Kivo::Drovik::Test::CalculatorSkeleton> pSkeleton;
    Kivo::AutoPtr<Kivo::Drovik::Test::CalculatorRemoteObject> pObject;
    std::string listenerId;
    std::string uri;
};

} // namespace Testing
} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
