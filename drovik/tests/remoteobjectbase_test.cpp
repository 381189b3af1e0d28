/*
 * Tests both ends of a remote call together with the registries they depend on. The server tests
 * write a request into a string, let the skeleton invoke the object through an in-memory transport
 * and read the reply bytes back. The client tests register a loop transport factory, so that a
 * proxy's call runs through a transport to the same kind of skeleton and returns its result or
 * fault. The other tests cover attributes, object identity and reference counts, the static
 * initialisation guard, the factory registry and listener URIs. Factories are registered in a
 * process-wide manager and have to be removed again after use.
 */
#include "testservice.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/staticinitguard.h"
#include "kivo/drovik/transportfactorymanager.h"

#include "thrownmessage.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace Kivo;
using namespace Kivo::Drovik;
using namespace Kivo::Drovik::Test;

namespace
{

// A request for method on object "c1", as a proxy would write it.
std::string request(const std::string& method, SerializerBase::MessageType type, Int32 a, Int32 b)
{
    // The order is fixed by what the receiver reads: first the end point with object and type,
    // then the message with its parameters a and b.
    std::ostringstream out;
    BinarySerializer ser;
    ser.setup(out);
    ser.serializeEndPoint("c1", Calculator::TYPE_ID);
    ser.serializeMessageBegin(method, type);
    ser.serialize("a", a);
    ser.serialize("b", b);
    ser.serializeMessageEnd(method, type);
    return out.str();
}

// Reads a reply written by a method handler: the result or the fault.
Int32 readReply(const std::string& bytes, const std::string& method)
{
    std::istringstream in(bytes);
    BinaryDeserializer deser;
    deser.setup(in);
    Int32 result = 0;
    // A reply carries the method's name with "Reply" added. If the bytes hold a fault instead, a
    // RemoteException leaves this function, and the fault tests read its message.
    deser.deserializeMessageBegin(method + "Reply", SerializerBase::MESSAGE_REPLY);
    deser.deserialize(SerializerBase::RETURN_PARAM, true, result);
    deser.deserializeMessageEnd(method + "Reply", SerializerBase::MESSAGE_REPLY);
    return result;
}

// Calls the skeleton directly, without a proxy or a registered factory, so a test can count the
// replies and see the bytes.
class ServerSide : public ::testing::Test
{
protected:
    AutoPtr<CalculatorSkeleton> pSkeleton = new CalculatorSkeleton;
    AutoPtr<CalculatorRemoteObject> pObject = new CalculatorRemoteObject("c1");
};

} // namespace

TEST(AttributedObject, TableOperations)
{
    AutoPtr<CalculatorSkeleton> pObject = new CalculatorSkeleton;
    EXPECT_FALSE(pObject->hasAttribute("x"));
    const std::string fallback("d");
    // Equal addresses show that the fallback comes back by reference and not as a copy, so the
    // caller has to keep it alive while using the result.
    EXPECT_EQ(&fallback, &pObject->getAttribute("x", fallback));
    EXPECT_EQ("x", thrownMessage<Kivo::NotFoundException>([&] { pObject->getAttribute("x"); }));
    pObject->setAttribute("x", "1");
    // Setting the attribute again overwrites the value in place: the reference taken while it was
    // "1" reads "2" afterwards.
    const std::string& value = pObject->getAttribute("x");
    pObject->setAttribute("x", "2");
    EXPECT_EQ("2", value);
    EXPECT_TRUE(pObject->hasAttribute("x"));
}

TEST(Identifiable, SetURIDropsOneTrailingSlash)
{
    const struct
    {
        const char* given;
        const char* stored;
    } rows[] = {
        {"loop://h:1/loop/T/o/", "loop://h:1/loop/T/o"},
        {"loop://h:1/loop/T/o//", "loop://h:1/loop/T/o/"},
        {"loop://h:1/loop/T/o", "loop://h:1/loop/T/o"},
        {"", ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.given);
        AutoPtr<CalculatorRemoteObject> pObject = new CalculatorRemoteObject("o");
        // One slash at the end is dropped, not all of them: "o//" becomes "o/". The object's id
        // does not depend on the URI and stays "o".
        pObject->drovik__setURI(Kivo::URI(row.given));
        EXPECT_EQ(row.stored, pObject->drovik__getURI().toString());
        EXPECT_EQ("o", pObject->drovik__objectId());
    }
}

TEST(Identifiable, ServiceAndBaseShareOneCount)
{
    AutoPtr<CalculatorRemoteObject> pObject = new CalculatorRemoteObject("o");
    AutoPtr<Calculator> pService(pObject);
    AutoPtr<Identifiable> pIdentity(pObject);
    // Three pointers of different static types add up to one count of 3. With a count for each
    // base, one pointer could delete the object while another still held it.
    EXPECT_EQ(3, pObject->referenceCount());
    EXPECT_FALSE(pObject->drovik__hasEvents());
}

TEST_F(ServerSide, KnownMethodIsServed)
{
    MemoryServerTransport transport(request("add", SerializerBase::MESSAGE_REQUEST, 2, 3));
    // True means that a handler of that name was found. The request is ended once and answered
    // once, with 2 + 3 = 5.
    EXPECT_TRUE(pSkeleton->invoke(transport, pObject));
    EXPECT_EQ(1, transport.endRequests);
    EXPECT_EQ(1, transport.replies);
    EXPECT_EQ(5, readReply(transport.reply(), "add"));
    EXPECT_EQ("c1", transport.objectId);
}

TEST_F(ServerSide, UnknownMethodIsAnsweredWithOneFault)
{
    MemoryServerTransport transport(request("mul", SerializerBase::MESSAGE_REQUEST, 2, 3));
    // False reports the unknown method, yet the fault has already been written and the request
    // ended, so the caller has no answer left to send.
    EXPECT_FALSE(pSkeleton->invoke(transport, pObject));
    EXPECT_EQ(1, transport.endRequests);
    EXPECT_EQ(1, transport.replies);
    EXPECT_EQ("Method not found: mul",
              thrownMessage<RemoteException>([&] { readReply(transport.reply(), "mul"); }));
    EXPECT_EQ(0, pObject->calls);
}

TEST_F(ServerSide, FailingCallIsAnsweredWithAFault)
{
    MemoryServerTransport transport(request("divide", SerializerBase::MESSAGE_REQUEST, 2, 0));
    // The result is true although the division fails: the method was found, and its exception
    // travels in the reply as a fault with the exception's text.
    EXPECT_TRUE(pSkeleton->invoke(transport, pObject));
    EXPECT_EQ(1, transport.replies);
    EXPECT_EQ("Invalid argument: division by zero",
              thrownMessage<RemoteException>([&] { readReply(transport.reply(), "divide"); }));
}

TEST_F(ServerSide, RepliesAndFaultsAreNotServed)
{
    for (auto type : {SerializerBase::MESSAGE_REPLY, SerializerBase::MESSAGE_EVENT_REPLY})
    {
        MemoryServerTransport transport(request("add", type, 1, 1));
        // Here the exception goes to the caller and nothing is written: a message that is itself a
        // reply gets no answer, not even a fault.
        EXPECT_THROW(pSkeleton->invoke(transport, pObject), UnexpectedMessageException);
        EXPECT_EQ(0, transport.replies);
        EXPECT_EQ(0, transport.endRequests);
    }
}

TEST_F(ServerSide, FirstHandlerOfANameStays)
{
    // The skeleton already has a handler for "add". The second one, which would return 99, is not
    // used, and the answer stays 5.
    pSkeleton->addHandler("add",
                          new CalculatorMethodHandler("add", [](Calculator&, Int32, Int32) { return 99; }));
    MemoryServerTransport transport(request("add", SerializerBase::MESSAGE_REQUEST, 2, 3));
    pSkeleton->invoke(transport, pObject);
    EXPECT_EQ(5, readReply(transport.reply(), "add"));
}

TEST(StaticInitGuard, ReleasesTheMutexOnce)
{
    {
        // Two explicit releases and the destructor make three chances to unlock; just the first
        // may do so.
        StaticInitGuard guard;
        guard.release();
        guard.release();
    }
    // Another thread can take the guard now; a mutex left locked would make
    // it wait, an unlock too many would be an error.
    auto taken = std::async(std::launch::async,
                            []
                            {
                                StaticInitGuard guard;
                                return true;
                            });
    ASSERT_EQ(std::future_status::ready, taken.wait_for(std::chrono::seconds(10)));
    EXPECT_TRUE(taken.get());
}

namespace
{

// Registers the loop protocol with a dispatcher that hands every request
// to one calculator's skeleton.
class ClientSide : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TransportFactoryManager::instance().registerFactory(
            LoopListener::PROTOCOL,
            new LoopTransportFactory([this](const std::string&, ServerTransport& transport)
                                     { return pSkeleton->invoke(transport, pObject), true; }));
    }
    void TearDown() override
    {
        TransportFactoryManager::instance().unregisterFactory(LoopListener::PROTOCOL);
    }

    AutoPtr<CalculatorSkeleton> pSkeleton = new CalculatorSkeleton;
    AutoPtr<CalculatorRemoteObject> pObject = new CalculatorRemoteObject("c1");
};

} // namespace

TEST_F(ClientSide, ProxyConnectsAndCalls)
{
    AutoPtr<CalculatorProxy> pProxy = new CalculatorProxy("c1");
    EXPECT_FALSE(pProxy->drovik__isConnected());
    // Until connect has succeeded there is no transport to refer to, so asking for one throws.
    EXPECT_THROW(pProxy->drovik__transport(), Kivo::NullPointerException);

    // The slash at the end is there to show that connecting stores the URI in the same shortened
    // form as setting it.
    pProxy->drovik__connect("loop", "loop://h:1/loop/Calculator/c1/");
    EXPECT_TRUE(pProxy->drovik__isConnected());
    EXPECT_EQ("loop://h:1/loop/Calculator/c1", pProxy->drovik__getURI().toString());
    EXPECT_EQ(42, pProxy->add(40, 2));
    // A fault ends this call but not the connection: the next division, 14 / 2 = 7, goes through
    // without connecting again.
    EXPECT_THROW(pProxy->divide(1, 0), RemoteException);
    EXPECT_EQ(7, pProxy->divide(14, 2));

    pProxy->drovik__disconnect();
    EXPECT_FALSE(pProxy->drovik__isConnected());
}

TEST_F(ClientSide, FailedConnectKeepsPreviousTransport)
{
    AutoPtr<CalculatorProxy> pProxy = new CalculatorProxy("c1");
    pProxy->drovik__connect("loop", "loop://h:1/loop/Calculator/c1");
    Transport* pBefore = &pProxy->drovik__transport();
    // Number of loop transports alive, compared after the failures to show that a transport made
    // for a failed attempt is freed.
    int liveBefore = LoopTransport::live;

    // The two attempts fail at different points: the first finds no factory for its protocol, the
    // second has a factory but cannot connect. Neither may touch the transport or the URI in use.
    EXPECT_THROW(pProxy->drovik__connect("nosuch", "nosuch://h/x/y/z"), UnknownTransportException);
    EXPECT_THROW(pProxy->drovik__connect("loop", "loop://unreachable/loop/T/o"), Kivo::IOException);
    EXPECT_EQ(pBefore, &pProxy->drovik__transport());
    EXPECT_EQ("loop://h:1/loop/Calculator/c1", pProxy->drovik__getURI().toString());
    EXPECT_EQ(liveBefore, LoopTransport::live);
}

TEST(TransportFactoryManager, RegistryByProtocol)
{
    TransportFactoryManager& manager = TransportFactoryManager::instance();
    auto never = [](const std::string&, ServerTransport&) { return false; };
    AutoPtr<LoopTransportFactory> pFirst = new LoopTransportFactory(never);
    manager.registerFactory("tcp", pFirst);
    manager.registerFactory("tcp", new LoopTransportFactory(never));
    // One reference is held by the test and one by the registry, so the first factory is still
    // registered and the second registration had no effect.
    EXPECT_EQ(2, pFirst->referenceCount());
    EXPECT_TRUE(manager.hasFactory("tcp"));

    int liveBefore = LoopTransport::live;
    EXPECT_THROW(manager.createTransport("tcp", "unreachable:1"), Kivo::IOException);
    EXPECT_EQ(liveBefore, LoopTransport::live);
    // Given an end point, createTransport returns a transport that is already connected to it.
    AutoPtr<Transport> pTransport = manager.createTransport("tcp", "h:1");
    EXPECT_TRUE(pTransport->connected());
    EXPECT_EQ("h:1", pTransport->endPoint());

    manager.unregisterFactory("tcp");
    // Removing a protocol that is no longer registered does nothing, so clean-up code may run
    // twice.
    manager.unregisterFactory("tcp");
    EXPECT_FALSE(manager.hasFactory("tcp"));
    EXPECT_EQ("tcp", thrownMessage<UnknownTransportException>([&] { manager.createTransport("tcp"); }));
}

TEST(Listener, EndPointMustNotBeEmpty)
{
    // The AutoPtr would release the listener if the constructor failed to throw.
    EXPECT_THROW(AutoPtr<LoopListener>(new LoopListener("")), Kivo::AssertionViolationException);
    AutoPtr<LoopListener> pListener = new LoopListener("h:1");
    // The protocol appears twice: as the scheme, and as the first part of the path before type and
    // object id.
    EXPECT_EQ("loop://h:1/loop/T/o", pListener->createURI("T", "o"));
}
