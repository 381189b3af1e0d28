/*
 * Tests splitting and building object URIs, and creating proxies by type name with or without a
 * connection. The URI tests run tables of inputs through URIUtility. The proxy tests use the
 * Calculator proxy and, for connections, the loop transport, but send no request through it. Each
 * has its own ProxyFactoryManager, while transport factories live in a shared instance that must
 * be left as it was found.
 */
#include "testservice.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/proxyfactorymanager.h"
#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/drovik/uriutility.h"

#include "thrownmessage.h"

#include <gtest/gtest.h>

using namespace Kivo;
using namespace Kivo::Drovik;
using namespace Kivo::Drovik::Test;

// The path may come with or without a leading slash, with a trailing one, or behind a scheme and
// authority. An empty piece keeps its place: "/tcp//dim1" gives an empty type id and does not
// shift "dim1" into it.
TEST(URIUtility, ParseURIPath)
{
    const struct
    {
        const char* text;
        const char* protocol;
        const char* tid;
        const char* oid;
    } rows[] = {
        {"/tcp/Dimming/dim1", "tcp", "Dimming", "dim1"},
        {"x/y/z", "x", "y", "z"},
        {"/tcp/Dimming/dim1/", "tcp", "Dimming", "dim1"},
        {"drovik.tcp://h:7777/tcp/Dimming/dim1", "tcp", "Dimming", "dim1"},
        {"/tcp//dim1", "tcp", "", "dim1"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.text);
        // New strings for each row, so a piece the parser failed to set cannot pass with the value
        // of the row before.
        std::string oid, tid, protocol;
        URIUtility::parseURIPath(row.text, oid, tid, protocol);
        EXPECT_EQ(row.protocol, protocol);
        EXPECT_EQ(row.tid, tid);
        EXPECT_EQ(row.oid, oid);
    }
    std::string oid, tid, protocol;
    // Two pieces are too few for protocol, type and object; the message must quote the refused
    // path.
    EXPECT_EQ(
        "malformed Drovik URI path: a/b",
        thrownMessage<Kivo::SyntaxException>([&] { URIUtility::parseURIPath("a/b", oid, tid, protocol); }));
}

TEST(URIUtility, BuildPieces)
{
    EXPECT_EQ("192.168.1.2:7777", URIUtility::createURIAuthority("192.168.1.2", 7777));
    // An IPv6 address gets brackets because its own colons could not be told from the one before
    // the port.
    EXPECT_EQ("[fe80::1]:80", URIUtility::createURIAuthority("fe80::1", 80));
    EXPECT_EQ("[::1]:8080", URIUtility::createURIAuthority("::1", 8080));
    // The arguments run object, type, protocol, the reverse of their order in the path. All are
    // strings, so the compiler will not notice a swap.
    EXPECT_EQ("/tcp/Dimming/dim1", URIUtility::createURIPath("dim1", "Dimming", "tcp"));
    const struct
    {
        const char* oid;
        const char* tid;
        const char* protocol;
        // The text of the failed assertion. The first row leaves all pieces empty and so also
        // fixes the order of the checks: the object id is reported first.
        const char* failedTest;
    } rows[] = {
        {"", "", "", "!oid.empty()"}, {"o", "", "", "!tid.empty()"}, {"o", "t", "", "!protocol.empty()"}};
    for (const auto& row : rows)
    {
        try
        {
            URIUtility::createURIPath(row.oid, row.tid, row.protocol);
            // Records the failure without leaving the test, so the remaining rows still run.
            ADD_FAILURE() << "empty pieces must be refused";
        }
        catch (const Kivo::AssertionViolationException& exc)
        {
            EXPECT_NE(std::string::npos, exc.message().find(row.failedTest)) << exc.message();
        }
    }
}

TEST(ProxyFactoryManager, CreatesProxiesByType)
{
    ProxyFactoryManager manager;
    AutoPtr<CalculatorProxyFactory> pFirst = new CalculatorProxyFactory;
    manager.registerProxyFactory(Calculator::TYPE_ID, pFirst);
    manager.registerProxyFactory(Calculator::TYPE_ID, new CalculatorProxyFactory);
    // One reference is pFirst's and one the manager's. Had the second registration replaced the
    // first factory, the count would have dropped to 1.
    EXPECT_EQ(2, pFirst->referenceCount());

    AutoPtr<Proxy> pProxy = manager.createProxy(Calculator::TYPE_ID, "c1");
    EXPECT_EQ("c1", pProxy->drovik__objectId());
    EXPECT_EQ(Calculator::TYPE_ID, pProxy->drovik__typeId());
    // Without a protocol and URI the proxy is created but not connected.
    EXPECT_FALSE(pProxy->drovik__isConnected());

    EXPECT_EQ("Other", thrownMessage<UnknownTypeException>([&] { manager.createProxy("Other", "o"); }));
    manager.unregisterProxyFactory(Calculator::TYPE_ID);
    // Removing a type that is already gone must do nothing.
    manager.unregisterProxyFactory(Calculator::TYPE_ID);
    EXPECT_THROW(manager.createProxy(Calculator::TYPE_ID, "c1"), UnknownTypeException);
    // Only pFirst still holds the factory, which shows that the manager let go of its reference.
    EXPECT_EQ(1, pFirst->referenceCount());
}

TEST(ProxyFactoryManager, ConnectedProxyOrNone)
{
    ProxyFactoryManager manager;
    manager.registerProxyFactory(Calculator::TYPE_ID, new CalculatorProxyFactory);
    // Connecting does not involve the dispatcher, so one that serves nothing is enough here.
    TransportFactoryManager::instance().registerFactory(
        "loop", new LoopTransportFactory([](const std::string&, ServerTransport&) { return false; }));

    AutoPtr<Proxy> pProxy =
        manager.createProxy(Calculator::TYPE_ID, "c1", "loop", "loop://h:1/loop/Calculator/c1");
    EXPECT_TRUE(pProxy->drovik__isConnected());
    EXPECT_EQ("loop://h:1/loop/Calculator/c1", pProxy->drovik__getURI().toString());

    // Failing connections leave neither a proxy nor a transport behind
    // (the sanitizer build reports a leaked proxy).
    int liveBefore = LoopTransport::live;
    // No factory is registered for this protocol, so creation fails for want of a transport; the
    // next case has a factory but fails in connect.
    EXPECT_THROW(manager.createProxy(Calculator::TYPE_ID, "c1", "nosuch", "nosuch://h/a/b/c"),
                 UnknownTransportException);
    EXPECT_THROW(manager.createProxy(Calculator::TYPE_ID, "c1", "loop", "loop://unreachable/a/b/c"),
                 Kivo::IOException);
    // Compared with the earlier count and not with zero, because pProxy still keeps its own
    // transport alive.
    EXPECT_EQ(liveBefore, LoopTransport::live);
    // The instance outlives this test, so the factory is taken out again to keep it from later
    // tests.
    TransportFactoryManager::instance().unregisterFactory("loop");
}
