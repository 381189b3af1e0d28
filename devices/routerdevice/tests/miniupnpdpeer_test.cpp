// Our WANIPConnection proxy against a real gateway, miniupnpd, run with
// its own configuration in a network namespace of the test's own.

#include "kivo/testsupport/miniupnpdlab.h"
#include "kivo/testsupport/multicastnamespace.h"
#include "kivo/upnp/gena/listener.h"
#include "kivo/upnp/soap/transport.h"
#include "kivo/upnp/soap/transportfactory.h"
#include "kivo/upnp/upnpexception.h"
#include "kivo/util/timer.h"
#include "rudov/routerdevice/wanipconnectionclient.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace RUdOV::RouterDevice;
using Kivo::AutoPtr;
using namespace Kivo::Test;

namespace
{

// The UPnP error code of a failed call, or 0.
template <class F> int upnpError(F call)
{
    // Only UPnP errors are turned into a number. Other exceptions pass through to the caller, so a
    // broken connection isn't mistaken for a refusal. A call that succeeds gives 0, which fails a
    // comparison with an expected code such as 606.
    try
    {
        call();
    }
    catch (const Kivo::UPnP::UPnPException& exc)
    {
        return exc.code();
    }
    return 0;
}

// What a control point does with a gateway's port mappings.
void exercise(IWANIPConnection& gateway)
{
    std::string address;
    gateway.getExternalIPAddress(address);
    EXPECT_EQ("1.2.3.4", address);

    gateway.addPortMapping("", 18080, "TCP", 8080, "198.18.0.2", true, "kivo test", 3600);
    // The outputs start with values the checks below reject, so one that the proxy leaves unfilled
    // is noticed.
    Kivo::UInt16 internalPort = 0;
    std::string client;
    bool enabled = false;
    std::string description;
    Kivo::UInt32 lease = 0;
    gateway.getSpecificPortMappingEntry("", 18080, "TCP", internalPort, client, enabled, description, lease);
    EXPECT_EQ(8080, internalPort);
    EXPECT_EQ("198.18.0.2", client);
    EXPECT_TRUE(enabled);
    EXPECT_EQ("kivo test", description);
    // The gateway may report the time that remains rather than the time requested, so 3599 is as
    // good as 3600, but 0 or more than was asked for is not.
    EXPECT_GT(lease, 0u);
    EXPECT_LE(lease, 3600u);

    // Refusals arrive as UPnP errors, and the proxy goes on working.
    EXPECT_EQ(606, upnpError([&] { gateway.addPortMapping("", 80, "TCP", 80, "198.18.0.2", true, "", 0); }));
    gateway.deletePortMapping("", 18080, "TCP");
    // 714 is UPnP's code for an entry that doesn't exist. The same lookup succeeded above, so the
    // error shows that the deletion took effect.
    EXPECT_EQ(714, upnpError(
                       [&]
                       {
                           gateway.getSpecificPortMappingEntry("", 18080, "TCP", internalPort, client,
                                                               enabled, description, lease);
                       }));
}

// Runs body with miniupnpd running in a namespace of the test's own and our
// SOAP transport registered; a failure shows the gateway's log. Returns why
// it could not run.
std::string withGateway(const std::string& name, const std::function<void()>& body)
{
    // Checked before a thread is started; an empty string means that nothing stands in the way.
    std::string skipReason = Miniupnpd::whyMiniupnpdCannotRun();
    if (!skipReason.empty())
        return skipReason;
    std::thread inNamespace(
        [&]
        {
            skipReason = Kivo::Test::enterMulticastNamespace();
            if (!skipReason.empty())
                return;
            // Declared before the gateway and so destroyed after it: the log in this directory
            // stays readable for the failure messages as long as the gateway exists.
            Kivo::Test::TemporaryDirectory directory(name);
            Miniupnpd::buildLinks(directory);
            Miniupnpd::Gateway gateway(directory);
            // A failed ASSERT returns from the lambda only. The body is then not run and
            // skipReason stays empty, so the test counts as failed, not as skipped.
            ASSERT_TRUE(gateway.started());
            // A started process may not accept connections yet, so the body waits until the
            // gateway listens.
            ASSERT_TRUE(Kivo::Test::waitUntil(&Miniupnpd::Gateway::listening))
                << directory.readFile("miniupnpd.log");

            // Registered before the body runs, because its proxies are found by the SOAP protocol
            // name and need a transport for it.
            Kivo::UPnP::SOAP::TransportFactory::registerFactory(false);
            // An exception that leaves a thread's function ends the whole process, so a Kivo
            // exception from the body is turned into a test failure here, together with the
            // gateway's log.
            try
            {
                body();
            }
            catch (const Kivo::Exception& exc)
            {
                ADD_FAILURE() << exc.displayText() << " (code " << exc.code() << ")\n"
                              << directory.readFile("miniupnpd.log");
            }
            // Reached after a caught exception as well, so the registration doesn't carry over
            // into the next test.
            Kivo::UPnP::SOAP::TransportFactory::unregisterFactory();
        });
    // skipReason is written by the thread and is read only once it has ended.
    inNamespace.join();
    return skipReason;
}

TEST(Miniupnpd, OurProxyReadsTheExternalAddressAndManagesAPortMapping)
{
    const std::string skipReason =
        withGateway("routerdevice-miniupnpd",
                    []
                    {
                        AutoPtr<IWANIPConnection> pGateway = WANIPConnectionClientHelper::find(
                            Miniupnpd::CONTROL_URL, Kivo::UPnP::SOAP::Transport::PROTOCOL);
                        // Returns from the body before the proxy is dereferenced; withGateway()
                        // then still unregisters the transport.
                        ASSERT_FALSE(pGateway.isNull());
                        // miniupnpd reads no arguments from a chunked request body.
                        dynamic_cast<Kivo::UPnP::SOAP::Transport&>(
                            pGateway.cast<WANIPConnectionProxy>()->drovik__transport())
                            .setChunkedTransferEncoding(false);
                        exercise(*pGateway);
                    });
    // The skip has to be issued here, in the test itself, since inside the helper or the thread it
    // would end only that function.
    if (!skipReason.empty())
        GTEST_SKIP() << skipReason;
}

TEST(Miniupnpd, ARefusedSubscriptionReachesTheCallerWithItsStatusAndReason)
{
    const std::string skipReason =
        withGateway("routerdevice-miniupnpd-events",
                    []
                    {
                        // The listener takes the timer by reference, so the timer is declared
                        // first and destroyed last.
                        Kivo::Util::Timer timer;
                        // miniupnpd sends no events to a callback on loopback and refuses
                        // the subscription with 412.
                        AutoPtr<Kivo::UPnP::GENA::Listener> pListener =
                            new Kivo::UPnP::GENA::Listener("127.0.0.1:1", timer);
                        AutoPtr<IWANIPConnection> pGateway = WANIPConnectionClientHelper::find(
                            Miniupnpd::CONTROL_URL, Kivo::UPnP::SOAP::Transport::PROTOCOL);
                        ASSERT_FALSE(pGateway.isNull());
                        // Subscriptions go to an address of their own, separate from the control
                        // URL given to find(), so it is set before events are enabled.
                        dynamic_cast<Kivo::Drovik::Proxy&>(*pGateway).drovik__setEventURI(
                            Kivo::URI("http://198.18.0.1:5000/evt/IPConn"));
                        try
                        {
                            pGateway.cast<WANIPConnectionProxy>()->drovik__enableEvents(pListener, true);
                            // Records a failure without throwing, so a subscription that is
                            // accepted doesn't end up in the handler below.
                            ADD_FAILURE() << "subscribed";
                        }
                        catch (const Kivo::IOException& exc)
                        {
                            // The HTTP status arrives as the exception's code and the reason
                            // phrase in its text; both are checked, since a caller needs them to
                            // tell a refusal from a lost connection. A Kivo exception of another
                            // kind passes on to withGateway(), which reports it.
                            EXPECT_EQ(412, exc.code());
                            EXPECT_NE(std::string::npos, exc.displayText().find("Precondition Failed"))
                                << exc.displayText();
                        }
                    });
    if (!skipReason.empty())
        GTEST_SKIP() << skipReason;
}

} // namespace
