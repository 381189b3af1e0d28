#include "kivo/deflatingstream.h"
#include "kivo/drovik/binarydeserializer.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/peertext.h"
#include "kivo/drovik/tcp/channelstream.h"
#include "kivo/drovik/tcp/connectionmanager.h"
#include "kivo/drovik/tcp/listener.h"
#include "kivo/drovik/tcp/servertransport.h"
#include "kivo/drovik/tcp/transport.h"
#include "kivo/drovik/tcp/transportfactory.h"
#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/event.h"
#include "kivo/exception.h"
#include "kivo/inflatingstream.h"
#include "kivo/thread.h"
#include "kivo/threadpool.h"
#include "servedcalculator.h"
#include "tcptestsupport.h"
#include "testservice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace Kivo::Drovik;
using namespace Kivo::Drovik::TCP::Testing;
using Kivo::AutoPtr;
using Kivo::Int32;
using Kivo::Drovik::Test::Calculator;
using Kivo::Drovik::Test::CalculatorProxy;
using Kivo::Drovik::Test::CalculatorProxyFactory;
using Kivo::Drovik::Test::CalculatorRemoteObject;
using Kivo::Drovik::Test::CalculatorSkeleton;
using Kivo::Test::waitUntil;

// A calculator served over TCP on 127.0.0.1, with separate connection
// managers (and pools) for the client and the server side.
class TCPServiceTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        pServed.reset(new ServedCalculator(clientManager, serverManager));
        pListener = pServed->pListener;
        pObject = pServed->pObject;
        uri = pServed->uri;
    }

    void TearDown() override
    {
        pServed.reset();
        clientManager.shutdown();
        serverManager.shutdown();
        EXPECT_TRUE(waitUntil([&] { return clientPool.used() == 0 && serverPool.used() == 0; }));
        // Server connections run on the TCP server's workers and each counts
        // the listener until it is completely done with the manager.
        EXPECT_TRUE(waitUntil([&] { return pListener->referenceCount() == 1; }));
        pListener = nullptr;
    }

    AutoPtr<CalculatorProxy> proxy(const std::string& objectURI, const std::string& oid = "calc1")
    {
        AutoPtr<CalculatorProxy> pProxy = new CalculatorProxy(oid);
        pProxy->drovik__connect(TCP::Transport::PROTOCOL, objectURI);
        return pProxy;
    }

    TCP::Transport& transportOf(CalculatorProxy& proxy)
    {
        return dynamic_cast<TCP::Transport&>(proxy.drovik__transport());
    }

    Kivo::ThreadPool clientPool{"client", 2, 16};
    Kivo::ThreadPool serverPool{"server", 2, 16};
    TCP::ConnectionManager clientManager{clientPool};
    TCP::ConnectionManager serverManager{serverPool};
    std::unique_ptr<ServedCalculator> pServed;
    AutoPtr<TCP::Listener> pListener;
    AutoPtr<CalculatorRemoteObject> pObject;
    std::string uri;
};

TEST_F(TCPServiceTest, CallsAndFaultsTravelOverOneSharedConnection)
{
    EXPECT_EQ(uri, "drovik.tcp://" + pListener->endPoint() + "/tcp/Calculator/calc1");
    AutoPtr<CalculatorProxy> pProxy = proxy(uri);
    EXPECT_EQ(pProxy->add(2, 3), 5);
    EXPECT_EQ(pProxy->divide(9, 3), 3);
    try
    {
        pProxy->divide(1, 0);
        FAIL() << "no fault";
    }
    catch (const RemoteException& exc)
    {
        EXPECT_NE(exc.message().find("division by zero"), std::string::npos);
    }
    // The channel was given back: the next call works on the same connection.
    EXPECT_EQ(pProxy->add(-1, 1), 0);

    // Several callers at once, each with its own proxy, on channels of the
    // one pooled connection; replies come back in any order.
    std::atomic<int> good{0};
    std::vector<std::unique_ptr<Kivo::Thread>> threads;
    struct Args
    {
        TCPServiceTest* pTest;
        std::atomic<int>* pGood;
        int base;
    };
    std::vector<Args> args;
    args.reserve(8);
    for (int i = 0; i < 8; ++i)
        args.push_back(Args{this, &good, i * 100});
    for (int i = 0; i < 8; ++i)
    {
        threads.emplace_back(new Kivo::Thread);
        threads.back()->start(
            [](void* p)
            {
                auto* pArgs = static_cast<Args*>(p);
                AutoPtr<CalculatorProxy> pOwn = pArgs->pTest->proxy(pArgs->pTest->uri);
                for (int n = 0; n < 20; ++n)
                {
                    if (pOwn->add(pArgs->base, n) == pArgs->base + n)
                        (*pArgs->pGood)++;
                }
            },
            &args[static_cast<std::size_t>(i)]);
    }
    for (auto& pThread : threads)
        pThread->join();
    EXPECT_EQ(good, 160);
    EXPECT_EQ(pObject->calls.value(), 164);
}

namespace
{

// Remembers which peer each call came from, as the server transport tells.
class PeerRecordingCalculator : public CalculatorRemoteObject
{
public:
    using CalculatorRemoteObject::CalculatorRemoteObject;

    Int32 add(Int32 a, Int32 b) override
    {
        const TCP::ServerTransport* pTransport = TCP::ServerTransport::current();
        std::lock_guard<std::mutex> lock(_mutex);
        _peer = pTransport ? pTransport->clientAddress().toString() : "none";
        return CalculatorRemoteObject::add(a, b);
    }

    // Written on the server's thread; the reply that follows over the socket
    // orders it for the caller, but not for the thread checker.
    std::string peer() const
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _peer;
    }

private:
    mutable std::mutex _mutex;
    std::string _peer;
};

} // namespace

namespace
{

// Calls method(a, b) of the calculator "calc1" through transport.
Int32 callCalculator(Transport& transport, const std::string& method, Int32 a, Int32 b)
{
    Serializer& ser =
        transport.beginRequest("calc1", Calculator::TYPE_ID, method, SerializerBase::MESSAGE_REQUEST);
    ser.serializeMessageBegin(method, SerializerBase::MESSAGE_REQUEST);
    ser.serialize("a", a);
    ser.serialize("b", b);
    ser.serializeMessageEnd(method, SerializerBase::MESSAGE_REQUEST);
    Deserializer& deser =
        transport.sendRequest("calc1", Calculator::TYPE_ID, method, SerializerBase::MESSAGE_REQUEST);
    Int32 result = 0;
    deser.deserializeMessageBegin(method + "Reply", SerializerBase::MESSAGE_REPLY);
    deser.deserialize(SerializerBase::RETURN_PARAM, true, result);
    deser.deserializeMessageEnd(method + "Reply", SerializerBase::MESSAGE_REPLY);
    transport.endRequest();
    return result;
}

// Adds "nap", which returns a after sleeping b microseconds on the thread
// that serves it.
void addNapHandler(CalculatorSkeleton& skeleton)
{
    skeleton.addHandler("nap", new Kivo::Drovik::Test::CalculatorMethodHandler(
                                   "nap",
                                   [](Calculator&, Int32 a, Int32 b)
                                   {
                                       std::this_thread::sleep_for(std::chrono::microseconds(b));
                                       return a;
                                   }));
}

} // namespace

TEST_F(TCPServiceTest, SlowCallHoldsUpNoOtherCallOnItsConnection)
{
    // "hold" returns a once the test lets it; meanwhile other calls on the
    // same connection are served.
    // Owned by the handler: the serving thread may still be leaving the
    // wait when the test ends.
    auto pRelease = std::make_shared<Kivo::Event>();
    pServed->pSkeleton->addHandler(
        "hold", new Kivo::Drovik::Test::CalculatorMethodHandler("hold",
                                                                [pRelease](Calculator&, Int32 a, Int32)
                                                                {
                                                                    pRelease->tryWait(10000);
                                                                    return a;
                                                                }));
    Int32 held = 0;
    std::thread slow(
        [&]
        {
            AutoPtr<TCP::Transport> pTransport = new TCP::Transport(clientManager);
            pTransport->connect(uri);
            held = callCalculator(*pTransport, "hold", 7, 0);
        });
    ASSERT_TRUE(waitUntil([&] { return serverManager.threadPool().used() > 0; }));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(proxy(uri)->add(2, 3), 5);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    pRelease->set();
    slow.join();
    EXPECT_EQ(held, 7);
}

TEST_F(TCPServiceTest, CallsEndingAsTheirReadingIsHandedOverAllGetTheirReplies)
{
    // "nap" takes about as long as the server lets work run on a reading
    // thread before it hands the reading over, so a hand-over and the end
    // of the work meet; calls of several threads share one connection.
    addNapHandler(*pServed->pSkeleton);
    std::atomic<int> wrong{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 3; ++t)
    {
        callers.emplace_back(
            [&, t]
            {
                AutoPtr<CalculatorProxy> pProxy = proxy(uri);
                AutoPtr<TCP::Transport> pTransport = new TCP::Transport(clientManager);
                pTransport->connect(uri);
                for (Int32 i = 0; i < 30; ++i)
                {
                    if (callCalculator(*pTransport, "nap", i, 1000 + 200 * ((i + t) % 16)) != i ||
                        pProxy->add(i, t) != i + t)
                        ++wrong;
                }
            });
    }
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(TCPServiceTest, ServedCallSeesItsPeer)
{
    AutoPtr<PeerRecordingCalculator> pRecorder = new PeerRecordingCalculator("calc2");
    std::string recorderURI = ORB::instance().registerObject(pRecorder, pServed->listenerId);
    EXPECT_EQ(proxy(recorderURI, "calc2")->add(1, 2), 3);
    TCP::Connection::Ptr pConnection = clientManager.getConnection(Kivo::URI(recorderURI));
    EXPECT_EQ(pRecorder->peer(), pConnection->localAddress().toString());
    // Outside a served message there is no current transport.
    pRecorder->add(0, 0);
    EXPECT_EQ(pRecorder->peer(), "none");
}

TEST_F(TCPServiceTest, LargeCompressedMessagesGoThrough)
{
    AutoPtr<CalculatorProxy> pProxy = proxy(uri);
    TCP::Transport& transport = transportOf(*pProxy);
    transport.enableCompression(true);
    EXPECT_TRUE(transport.isCompressionEnabled());
    EXPECT_EQ(pProxy->add(20, 22), 42);
    transport.enableCompression(false);
    EXPECT_EQ(pProxy->add(1, 2), 3);
}

TEST_F(TCPServiceTest, UnknownObjectGetsAFaultAndTheServerLogsIt)
{
    LogRecorder log("Drovik.TCP.ServerTransport");
    AutoPtr<CalculatorProxy> pProxy =
        proxy("drovik.tcp://" + pListener->endPoint() + "/tcp/Calculator/nothing", "nothing");
    try
    {
        pProxy->add(1, 2);
        FAIL() << "no fault";
    }
    catch (const RemoteException& exc)
    {
        EXPECT_NE(exc.message().find("Unknown service"), std::string::npos);
    }
    EXPECT_TRUE(log.contains("Unknown service object: tcp/Calculator/nothing"))
        << ::testing::PrintToString(log.texts());
}

TEST_F(TCPServiceTest, BrokerLogsEachInvocationWhenItsLoggerHasAChannel)
{
    LogRecorder log("Drovik.ORB");
    EXPECT_EQ(proxy(uri)->add(2, 3), 5);
    EXPECT_TRUE(log.contains("Invoking method on object: tcp/")) << ::testing::PrintToString(log.texts());
}

TEST_F(TCPServiceTest, OneWayMessagesAreServedWithoutReply)
{
    AutoPtr<CalculatorProxy> pProxy = proxy(uri);
    Transport& transport = pProxy->drovik__transport();
    Serializer& ser =
        transport.beginMessage("calc1", Calculator::TYPE_ID, "add", SerializerBase::MESSAGE_REQUEST);
    ser.serializeMessageBegin("add", SerializerBase::MESSAGE_REQUEST);
    ser.serialize("a", Int32(1));
    ser.serialize("b", Int32(2));
    ser.serializeMessageEnd("add", SerializerBase::MESSAGE_REQUEST);
    transport.sendMessage("calc1", Calculator::TYPE_ID, "add", SerializerBase::MESSAGE_REQUEST);
    EXPECT_TRUE(waitUntil([&] { return pObject->calls.value() == 1; }));
    // A two-way call afterwards still gets its own reply.
    EXPECT_EQ(pProxy->add(3, 4), 7);
}

TEST_F(TCPServiceTest, MessagesOfEveryKindFollowOneAnotherOnOneConnection)
{
    // One proxy, one connection: each message after another of a
    // different kind (one-way, fault, unknown method, several frames,
    // compressed) still reads only its own request and gets its own reply.
    AutoPtr<CalculatorProxy> pProxy = proxy(uri);
    TCP::Transport& transport = transportOf(*pProxy);
    const auto oneWay = [&](Int32 a)
    {
        Serializer& ser =
            transport.beginMessage("calc1", Calculator::TYPE_ID, "add", SerializerBase::MESSAGE_REQUEST);
        ser.serializeMessageBegin("add", SerializerBase::MESSAGE_REQUEST);
        ser.serialize("a", a);
        ser.serialize("b", Int32(0));
        ser.serializeMessageEnd("add", SerializerBase::MESSAGE_REQUEST);
        transport.sendMessage("calc1", Calculator::TYPE_ID, "add", SerializerBase::MESSAGE_REQUEST);
    };
    // A request the server stops reading early: its method is unknown and
    // its name fills several frames.
    const auto unknownMethod = [&]
    {
        const std::string name(3000, 'm');
        Serializer& ser =
            transport.beginRequest("calc1", Calculator::TYPE_ID, name, SerializerBase::MESSAGE_REQUEST);
        ser.serializeMessageBegin(name, SerializerBase::MESSAGE_REQUEST);
        ser.serialize("a", Int32(1));
        ser.serializeMessageEnd(name, SerializerBase::MESSAGE_REQUEST);
        Deserializer& deser =
            transport.sendRequest("calc1", Calculator::TYPE_ID, name, SerializerBase::MESSAGE_REQUEST);
        std::string reply;
        EXPECT_THROW(deser.findMessage(reply), RemoteException);
        transport.endRequest();
    };
    const auto faultOf = [&](const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const RemoteException& exc)
        {
            return exc.message();
        }
        return std::string("no fault");
    };

    TCP::Connection::Ptr pConnection;
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        oneWay(1);
        EXPECT_EQ(pProxy->add(3, 4), 7);
        oneWay(2);
        oneWay(3);
        EXPECT_NE(faultOf([&] { pProxy->divide(1, 0); }).find("division by zero"), std::string::npos);
        EXPECT_EQ(pProxy->divide(8, 2), 4);
        unknownMethod();
        EXPECT_EQ(pProxy->add(5, 5), 10);
        transport.enableCompression(true);
        EXPECT_EQ(pProxy->add(20, 22), 42);
        oneWay(4);
        transport.enableCompression(false);
        EXPECT_EQ(pProxy->add(-1, 1), 0);
        if (!pConnection)
            pConnection = clientManager.getConnection(Kivo::URI(uri));
        EXPECT_EQ(pConnection, clientManager.getConnection(Kivo::URI(uri)));
    }
    // Every one-way message was served too: four of them and six calls a
    // round.
    EXPECT_TRUE(waitUntil([&] { return pObject->calls.value() == 2 * 10; }));
}

TEST_F(TCPServiceTest, ObjectIdWithHashGoesToSubscribersAndUnknownOnesGetAFault)
{
    AutoPtr<TCP::Transport> pTransport = new TCP::Transport(clientManager);
    TCP::Transport& transport = *pTransport;
    transport.connect(uri);
    Serializer& ser =
        transport.beginRequest("calc1#7", Calculator::TYPE_ID, "ev", SerializerBase::MESSAGE_REQUEST);
    ser.serializeMessageBegin("ev", SerializerBase::MESSAGE_REQUEST);
    ser.serializeMessageEnd("ev", SerializerBase::MESSAGE_REQUEST);
    LogRecorder log("Drovik.TCP.ServerTransport");
    Deserializer& deser =
        transport.sendRequest("calc1#7", Calculator::TYPE_ID, "ev", SerializerBase::MESSAGE_REQUEST);
    std::string name;
    try
    {
        deser.findMessage(name);
        FAIL() << "no fault";
    }
    catch (const RemoteException& exc)
    {
        EXPECT_NE(exc.message().find("Unknown event subscriber"), std::string::npos);
    }
    transport.endRequest();
    EXPECT_TRUE(log.contains("Unknown event subscriber: tcp/Calculator/calc1#7"));
}

TEST_F(TCPServiceTest, MalformedRequestEndsTheReplyAtOnceInsteadOfHanging)
{
    TCP::Connection::Ptr pConnection = clientManager.getConnection(Kivo::URI(uri));
    Kivo::UInt32 channel = pConnection->allocChannel();
    TCP::ChannelInputStream reply(pConnection, TCP::FRAME_TYPE_REPL, channel, Kivo::Timespan(20, 0));
    {
        TCP::ChannelOutputStream request(pConnection, TCP::FRAME_TYPE_REQU, channel, 0);
        request << "\xFE\xFF garbage that is no message";
    }
    auto start = std::chrono::steady_clock::now();
    std::string rest;
    std::getline(reply, rest, '\0');
    EXPECT_TRUE(reply.eof());
    auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LT(waited.count(), 10000);
    pConnection->releaseChannel(channel);
    // The connection serves the next call normally.
    EXPECT_EQ(proxy(uri)->add(2, 2), 4);
}

namespace
{

// The message bytes a peer sends: the byte-order mark, a type id announced
// with length bytes, of which typeId follows, and the object id "calc1".
std::string endPointAnnouncing(Kivo::UInt64 length, const std::string& typeId)
{
    std::string bytes("\xFF\xFE");
    for (Kivo::UInt64 rest = length;; rest >>= 7)
    {
        const char group = static_cast<char>(rest & 0x7F);
        if (rest < 0x80)
        {
            bytes += group;
            break;
        }
        bytes += static_cast<char>(group | 0x80);
    }
    return bytes + typeId + "\x05" + "calc1";
}

// Sends a request that write writes, on a channel of its own, compressed
// or not, and reads the answer: the fault's text, or "no reply" when the
// reply ended without a message.
std::string answerTo(TCP::Connection::Ptr pConnection, const std::function<void(std::ostream&)>& write,
                     bool compressed)
{
    const Kivo::UInt32 channel = pConnection->allocChannel();
    TCP::ChannelInputStream reply(pConnection, TCP::FRAME_TYPE_REPL, channel, Kivo::Timespan(10, 0));
    {
        const Kivo::UInt16 flags = compressed ? TCP::FRAME_FLAG_DEFLATE : 0;
        TCP::ChannelOutputStream request(pConnection, TCP::FRAME_TYPE_REQU, channel, flags);
        if (compressed)
        {
            Kivo::DeflatingOutputStream deflater(request, Kivo::DeflatingStreamBuf::STREAM_ZLIB);
            write(deflater);
            deflater.close();
        }
        else
        {
            write(request);
        }
    }
    std::string answer = "no reply";
    try
    {
        Kivo::InflatingInputStream inflater(reply, Kivo::InflatingStreamBuf::STREAM_ZLIB);
        std::istream& in = compressed ? static_cast<std::istream&>(inflater) : reply;
        BinaryDeserializer deserializer;
        deserializer.setup(in);
        std::string name;
        deserializer.findMessage(name);
        answer = "reply " + name;
    }
    catch (RemoteException& exc)
    {
        answer = exc.message();
    }
    catch (Kivo::Exception&)
    {
    }
    pConnection->releaseChannel(channel);
    return answer;
}

std::string answerTo(TCP::Connection::Ptr pConnection, const std::string& bytes, bool compressed)
{
    return answerTo(
        pConnection,
        [&bytes](std::ostream& out) { out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())); },
        compressed);
}

// The peak resident memory of this process so far, in kilobytes.
long peakResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.compare(0, 6, "VmHWM:") == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

} // namespace

// Announced lengths are checked before anything is allocated, and a
// message is measured as it arrives or, compressed, once inflated: at 0,
// the limit, past it and at the largest count, compressed and not, the
// peer gets an answer or (for a message too large) loses its connection,
// and the server serves a well-behaved client throughout.
TEST_F(TCPServiceTest, AnnouncedLengthsAndInflatedSizesAreBounded)
{
    const Kivo::UInt64 LIMIT = 4096;
    pListener->setMaxMessageSize(static_cast<std::streamsize>(LIMIT));
    struct Row
    {
        Kivo::UInt64 length;
        std::size_t sent;
        bool compressed;
        std::string answer;
        bool stays;
    };
    const std::string tooLong = "announced length exceeds the limit";
    // The end point around a type id takes 10 bytes.
    const Kivo::UInt64 FILLS = LIMIT - 10;
    const Row rows[] = {
        {0, 0, false, "Unknown service", true},
        {0, 0, true, "Unknown service", true},
        // The message has exactly the limit's bytes, or one more.
        {FILLS, FILLS, false, "Unknown service", true},
        {FILLS, FILLS, true, "Unknown service", true},
        {FILLS + 1, FILLS + 1, false, "no reply", false},
        {FILLS + 1, FILLS + 1, true, "no reply", false},
        // The string fits, the message around it does not.
        {LIMIT, LIMIT, false, "no reply", false},
        {LIMIT, LIMIT, true, "no reply", false},
        {LIMIT + 1, 0, false, tooLong, true},
        {LIMIT + 1, 0, true, tooLong, true},
        {0xFFFFFFFFu, 0, false, tooLong, true},
        {0xFFFFFFFFu, 0, true, tooLong, true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.length) + (row.compressed ? " compressed" : " plain"));
        TCP::ConnectionManager peerManager{clientPool};
        TCP::Connection::Ptr pConnection = peerManager.getConnection(Kivo::URI(uri));
        const std::string answer =
            answerTo(pConnection, endPointAnnouncing(row.length, std::string(row.sent, 'T')), row.compressed);
        EXPECT_NE(answer.find(row.answer), std::string::npos) << answer;
        if (row.stays)
            EXPECT_EQ(pConnection->state(), TCP::Connection::STATE_ESTABLISHED);
        else
            EXPECT_TRUE(
                waitUntil([&] { return pConnection->state() != TCP::Connection::STATE_ESTABLISHED; }));
        EXPECT_EQ(proxy(uri)->add(2, 3), 5);
    }
}

// A few kilobytes that inflate to a type id of exactly the default limit:
// the server stops at the limit, closes that connection, and its memory
// grows by a few times the limit at most.
TEST_F(TCPServiceTest, CompressedTypeIdAtTheDefaultLimitIsRefusedWithBoundedMemory)
{
    const Kivo::UInt64 LIMIT = BinaryDeserializer::DEFAULT_MAX_LENGTH;
    ASSERT_EQ(pListener->getMaxMessageSize(), static_cast<std::streamsize>(LIMIT));
    TCP::ConnectionManager peerManager{clientPool};
    TCP::Connection::Ptr pConnection = peerManager.getConnection(Kivo::URI(uri));
    const long before = peakResidentKilobytes();
    auto write = [LIMIT](std::ostream& out)
    {
        out << endPointAnnouncing(LIMIT, std::string()).substr(0, 6);
        const std::string piece(64 * 1024, 'T');
        for (Kivo::UInt64 written = 0; written < LIMIT; written += piece.size())
            out << piece;
        out << "\x05"
            << "calc1";
    };
    EXPECT_EQ(answerTo(pConnection, write, true), "no reply");
    EXPECT_TRUE(waitUntil([&] { return pConnection->state() != TCP::Connection::STATE_ESTABLISHED; }));
    EXPECT_EQ(proxy(uri)->add(2, 3), 5);
    // The type id as read (its storage grows by doubling) and the
    // inflater's buffers; before, copies of it went into a path and a log
    // line as well. The thread sanitizer's shadow memory grows with them
    // several times over.
#if !defined(__SANITIZE_THREAD__)
    EXPECT_LT(peakResidentKilobytes() - before, 3 * static_cast<long>(LIMIT / 1024));
#endif
}

// A peer's text reaches the log escaped and cut short, so that it can
// neither forge log lines nor fill the log.
TEST_F(TCPServiceTest, PeerTextInTheLogIsEscapedAndBounded)
{
    LogRecorder log("Drovik.TCP.ServerTransport");
    const std::string typeId = "T\n2026-12-19 12:00:00 forged line\x1b[2J" + std::string(100000, 'x');
    TCP::ConnectionManager peerManager{clientPool};
    TCP::Connection::Ptr pConnection = peerManager.getConnection(Kivo::URI(uri));
    const std::string message = endPointAnnouncing(typeId.size(), typeId);
    EXPECT_NE(answerTo(pConnection, message, true).find("Unknown service"), std::string::npos);
    ASSERT_TRUE(log.waitFor("Unknown service object: "));
    for (const std::string& text : log.texts())
    {
        EXPECT_EQ(text.find('\n'), std::string::npos);
        EXPECT_EQ(text.find('\x1b'), std::string::npos);
        EXPECT_LT(text.size(), 2 * PEER_TEXT_LOG_LIMIT);
    }
    EXPECT_TRUE(log.contains("tcp/T\\n2026-12-19 12:00:00 forged line\\x1b[2J"));
    EXPECT_TRUE(log.contains("...[" + std::to_string(typeId.size() + 10) + " bytes]"));
}

TEST_F(TCPServiceTest, ConnectDoesNoIOAndBadMessageTypesAreBugs)
{
    AutoPtr<TCP::Transport> pTransport = new TCP::Transport(clientManager);
    TCP::Transport& transport = *pTransport;
    EXPECT_FALSE(transport.connected());
    transport.connect("drovik.tcp://127.0.0.1:1/tcp/Calculator/calc1");
    EXPECT_TRUE(transport.connected());
    EXPECT_THROW(transport.beginRequest("calc1", "Calculator", "add", SerializerBase::MESSAGE_FAULT),
                 Kivo::BugcheckException);
    // The unreachable peer shows at the first call.
    EXPECT_THROW(transport.beginRequest("calc1", "Calculator", "add", SerializerBase::MESSAGE_REQUEST),
                 Kivo::Exception);
    transport.disconnect();
    EXPECT_FALSE(transport.connected());
    EXPECT_EQ(transport.getTimeout(), Kivo::Timespan(30, 0));
}

namespace
{

const std::string PLAIN_HELO("HELO\0\0\0\0\0\1\0\4\1\0\0\0", 16);

// A raw peer of the listener that shakes hands and then sends nothing.
struct SilentPeer
{
    explicit SilentPeer(const std::string& endPoint, bool sendHELO)
        : socket(Kivo::Net::SocketAddress(endPoint))
    {
        socket.setReceiveTimeout(Kivo::Timespan(5, 0));
        if (sendHELO)
            socket.sendBytes(PLAIN_HELO.data(), static_cast<int>(PLAIN_HELO.size()));
    }

    // What the listener sends until it closes the connection, up to
    // limit bytes (or until 5 s pass).
    std::string receive(std::size_t limit)
    {
        std::string received;
        char buffer[64];
        try
        {
            for (int n; received.size() < limit && (n = socket.receiveBytes(buffer, sizeof(buffer))) > 0;)
                received.append(buffer, static_cast<std::size_t>(n));
        }
        catch (const Kivo::Exception&)
        {
        }
        return received;
    }

    Kivo::Net::StreamSocket socket;
};

} // namespace

TEST_F(TCPServiceTest, SilentPeersTakeNoThreadOfOtherServersAndCallsGoOn)
{
    // More peers than the shared default pool has threads: each holds a
    // connection of the listener, none holds a thread another server needs.
    const int defaultUsed = Kivo::ThreadPool::defaultPool().used();
    std::vector<std::unique_ptr<SilentPeer>> peers;
    for (int i = 0; i < Kivo::ThreadPool::defaultPool().capacity() + 4; ++i)
    {
        peers.emplace_back(new SilentPeer(pListener->endPoint(), true));
        // Answered: the connection is being served.
        ASSERT_EQ(PLAIN_HELO, peers.back()->receive(PLAIN_HELO.size()));
    }
    EXPECT_EQ(defaultUsed, Kivo::ThreadPool::defaultPool().used());
    EXPECT_EQ(proxy(uri)->add(2, 3), 5);
}

TEST_F(TCPServiceTest, SilentPeersAreClosedAfterTheHandshakeAndIdleTimeouts)
{
    pListener->setHandshakeTimeout(Kivo::Timespan(0, 300000));
    pListener->setIdleTimeout(Kivo::Timespan(0, 300000));
    // Idle, the listener says goodbye; it closes at once when the
    // handshake never began.
    const std::string bye("BYE!\0\0\0\0\0\1\0\0", 12);
    struct Case
    {
        std::string sent;
        std::string expected;
    };
    for (const Case& c :
         {Case{"", ""}, Case{PLAIN_HELO.substr(0, 14), ""}, Case{PLAIN_HELO, PLAIN_HELO + bye}})
    {
        SCOPED_TRACE("sent " + std::to_string(c.sent.size()) + " bytes");
        const auto start = std::chrono::steady_clock::now();
        SilentPeer peer(pListener->endPoint(), false);
        peer.socket.sendBytes(c.sent.data(), static_cast<int>(c.sent.size()));
        EXPECT_EQ(c.expected, peer.receive(std::max<std::size_t>(c.expected.size(), 1)));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
    }
}

namespace
{

// The octets of one frame with the payload given.
std::string rawFrame(Kivo::UInt32 type, Kivo::UInt32 channel, Kivo::UInt16 flags, const std::string& payload)
{
    TCP::Frame::Ptr pFrame = new TCP::Frame(
        type, channel, flags, static_cast<Kivo::UInt16>(TCP::FRAME_OFFSET_PAYLOAD + payload.size()));
    std::copy(payload.begin(), payload.end(), pFrame->payloadBegin());
    pFrame->setPayloadSize(static_cast<Kivo::UInt16>(payload.size()));
    return std::string(pFrame->bufferBegin(), pFrame->frameSize());
}

// The channels of the reply frames among the frames in bytes.
std::vector<Kivo::UInt32> replyChannels(const std::string& bytes)
{
    std::vector<Kivo::UInt32> channels;
    for (std::size_t at = 0; at + TCP::FRAME_OFFSET_PAYLOAD <= bytes.size();)
    {
        auto field = [&](std::size_t offset, std::size_t size)
        {
            Kivo::UInt32 value = 0;
            for (std::size_t i = 0; i < size; ++i)
                value = (value << 8) | static_cast<unsigned char>(bytes[at + offset + i]);
            return value;
        };
        if (field(TCP::FRAME_OFFSET_TYPE, 4) == TCP::FRAME_TYPE_REPL)
            channels.push_back(field(TCP::FRAME_OFFSET_CHANNEL, 4));
        at += TCP::FRAME_OFFSET_PAYLOAD + field(TCP::FRAME_OFFSET_PAYLOAD_SIZE, 2);
    }
    return channels;
}

} // namespace

// Requests that come in one piece are answered in one write after the last
// of them; a frame behind them that begins a longer message does not keep
// their replies back while the server waits for its rest.
TEST_F(TCPServiceTest, RequestsThatCameTogetherAreAnsweredBeforeTheServerWaitsForMore)
{
    pListener->setTimeout(Kivo::Timespan(10, 0));
    SilentPeer peer(pListener->endPoint(), true);
    ASSERT_EQ(PLAIN_HELO, peer.receive(PLAIN_HELO.size()));
    // Each of the first two is refused with a fault reply at once.
    const std::string garbage("\xFE\xFF garbage that is no message");
    const std::string sent = rawFrame(TCP::FRAME_TYPE_REQU, 1, TCP::FRAME_FLAG_EOM, garbage) +
                             rawFrame(TCP::FRAME_TYPE_REQU, 2, TCP::FRAME_FLAG_EOM, garbage) +
                             rawFrame(TCP::FRAME_TYPE_REQU, 3, 0, "\xFF\xFE");
    const auto start = std::chrono::steady_clock::now();
    peer.socket.sendBytes(sent.data(), static_cast<int>(sent.size()));
    peer.socket.setReceiveTimeout(Kivo::Timespan(0, 100000));
    std::string received;
    while (replyChannels(received).size() < 2 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(3))
    {
        char buffer[256];
        try
        {
            const int n = peer.socket.receiveBytes(buffer, sizeof(buffer));
            if (n <= 0)
                break;
            received.append(buffer, static_cast<std::size_t>(n));
        }
        catch (const Kivo::TimeoutException&)
        {
        }
    }
    std::vector<Kivo::UInt32> channels = replyChannels(received);
    std::sort(channels.begin(), channels.end());
    EXPECT_EQ((std::vector<Kivo::UInt32>{1, 2}), channels);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // The rest of the third ends its message.
    const std::string rest =
        rawFrame(TCP::FRAME_TYPE_REQU, 3, TCP::FRAME_FLAG_CONT | TCP::FRAME_FLAG_EOM, "x");
    peer.socket.sendBytes(rest.data(), static_cast<int>(rest.size()));
    EXPECT_EQ(proxy(uri)->add(2, 3), 5);
}

namespace
{

// Peers that read nothing, each with a thread of the test that sends
// frames to it through the server's connection until the connection leaves
// the established state (or 5 s pass): that thread holds the connection's
// send lock for a send time-out at a time.
struct BlockedPeers
{
    BlockedPeers(const std::string& endPoint, TCP::ConnectionManager& manager, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            peers.emplace_back(new SilentPeer(endPoint, true));
            EXPECT_EQ(PLAIN_HELO, peers.back()->receive(PLAIN_HELO.size()));
            TCP::Connection::Ptr pConnection;
            EXPECT_TRUE(waitUntil(
                [&] {
                    return !(pConnection = manager.findConnection(peers.back()->socket.address())).isNull();
                }));
            if (pConnection.isNull())
                return;
            connections.push_back(pConnection);
        }
        for (TCP::Connection::Ptr pConnection : connections)
        {
            senders.emplace_back(
                [this, pConnection = pConnection.get()]
                {
                    TCP::Frame::Ptr pFrame =
                        new TCP::Frame(TCP::FRAME_TYPE_EVNT, 1, TCP::FRAME_FLAG_EOM, 60000);
                    pFrame->setPayloadSize(59000);
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                    while (!stop && std::chrono::steady_clock::now() < until &&
                           pConnection->state() == TCP::Connection::STATE_ESTABLISHED)
                    {
                        try
                        {
                            pConnection->sendFrame(pFrame);
                        }
                        catch (const Kivo::Exception&)
                        {
                        }
                    }
                });
        }
    }

    ~BlockedPeers()
    {
        stop = true;
        for (std::thread& sender : senders)
            sender.join();
    }

    bool allEnded() const
    {
        return std::all_of(connections.begin(), connections.end(),
                           [](const TCP::Connection::Ptr& p)
                           { return p->state() != TCP::Connection::STATE_ESTABLISHED; });
    }

    std::vector<std::unique_ptr<SilentPeer>> peers;
    std::vector<TCP::Connection::Ptr> connections;
    std::atomic<bool> stop{false};
    std::vector<std::thread> senders;
};

} // namespace

TEST_F(TCPServiceTest, GoodbyesToPeersThatReadNothingLeaveTheServerFree)
{
    // The goodbyes at the blocked connections' idle time-outs, said on the
    // server's own thread, do not wait for the threads sending to them:
    // another idle peer gets its goodbye on time.
    pListener->setIdleTimeout(Kivo::Timespan(0, 300000));
    const std::string bye("BYE!\0\0\0\0\0\1\0\0", 12);
    BlockedPeers blocked(pListener->endPoint(), serverManager, 4);
    ASSERT_EQ(4u, blocked.connections.size());
    // The senders fill the peers' windows, and the blocked connections'
    // idle time-outs come first.
    Kivo::Thread::sleep(700);
    const auto start = std::chrono::steady_clock::now();
    SilentPeer idle(pListener->endPoint(), true);
    EXPECT_EQ(PLAIN_HELO + bye, idle.receive(PLAIN_HELO.size() + bye.size()));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1200));
    EXPECT_TRUE(waitUntil([&] { return blocked.allEnded(); }));
}

TEST_F(TCPServiceTest, ClosingAConnectionAThreadSendsOnDoesNotWaitForThatThread)
{
    pListener->setIdleTimeout(Kivo::Timespan(0));
    BlockedPeers blocked(pListener->endPoint(), serverManager, 1);
    ASSERT_EQ(1u, blocked.connections.size());
    Kivo::Thread::sleep(300);
    const auto start = std::chrono::steady_clock::now();
    serverManager.shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
    EXPECT_TRUE(waitUntil([&] { return blocked.allEnded(); }));
}

TEST_F(TCPServiceTest, IdleConnectionWaitingWithoutAThreadEndsAsOneReadingWould)
{
    using State = TCP::Connection::ConnectionState;
    struct Case
    {
        const char* name;
        Kivo::Timespan idleTimeout;
        std::function<void(TCP::Connection&)> end;
        // What the client sees: a goodbye, or the end of the stream.
        State clientSees;
    };
    const Kivo::Timespan noTimeout(60, 0);
    const auto nothing = [](TCP::Connection&) {};
    const Case cases[] = {
        {"idle time-out", Kivo::Timespan(0, 600000), nothing, TCP::Connection::STATE_CLOSED},
        {"close", noTimeout, [](TCP::Connection& c) { c.close(); }, TCP::Connection::STATE_CLOSED},
        {"abort", noTimeout, [](TCP::Connection& c) { c.abort(); }, TCP::Connection::STATE_ABORTED},
        {"manager shutdown", noTimeout, [&](TCP::Connection&) { serverManager.shutdown(); },
         TCP::Connection::STATE_CLOSED},
        // Last: the listener serves no more.
        {"listener stop", noTimeout, [&](TCP::Connection&) { pListener->stop(); },
         TCP::Connection::STATE_CLOSED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        pListener->setIdleTimeout(c.idleTimeout);
        EXPECT_EQ(proxy(uri)->add(1, 2), 3);
        TCP::Connection::Ptr pClient = clientManager.getConnection(Kivo::URI(uri));
        TCP::Connection::Ptr pServer = serverManager.findConnection(pClient->localAddress());
        ASSERT_TRUE(pServer);
        // Idle for longer than a receive poll: nobody reads it.
        Kivo::Thread::sleep(400);
        c.end(*pServer);
        EXPECT_TRUE(waitUntil([&] { return pClient->state() == c.clientSees; }));
        EXPECT_TRUE(waitUntil([&] { return pServer->state() == c.clientSees; }));
    }
}

TEST_F(TCPServiceTest, HELOsThatComeLateAndInPiecesAreAllAnswered)
{
    // More peers than one wait for input watches at once.
    std::vector<std::unique_ptr<SilentPeer>> peers;
    for (int i = 0; i < 70; ++i)
        peers.emplace_back(new SilentPeer(pListener->endPoint(), false));
    for (const std::string& piece : {PLAIN_HELO.substr(0, 5), PLAIN_HELO.substr(5)})
    {
        Kivo::Thread::sleep(50);
        for (auto& pPeer : peers)
            pPeer->socket.sendBytes(piece.data(), static_cast<int>(piece.size()));
    }
    for (auto& pPeer : peers)
        ASSERT_EQ(PLAIN_HELO, pPeer->receive(PLAIN_HELO.size()));
}

// One connection thread: a connection holds it while it reads frames, and
// waits for its peer's next bytes without it once idle.
class OneConnectionThreadTest : public TCPServiceTest
{
public:
    void SetUp() override { serve(0); }

    // With maxQueued 0, the server's default queue bound.
    void serve(int maxQueued)
    {
        Kivo::Net::TCPServerParams::Ptr pParams(new Kivo::Net::TCPServerParams);
        pParams->setMaxThreads(1);
        if (maxQueued > 0)
            pParams->setMaxQueued(maxQueued);
        pServed.reset(new ServedCalculator(clientManager, serverManager, pParams));
        pListener = pServed->pListener;
        pObject = pServed->pObject;
        uri = pServed->uri;
        pListener->setGiveWayTimeout(Kivo::Timespan(0, 200000));
    }

    // A client of its own, with a connection manager and pool of its own.
    struct OtherClient
    {
        Kivo::ThreadPool pool{"other", 1, 4};
        TCP::ConnectionManager manager{pool};
        ~OtherClient() { manager.shutdown(); }
    };

    // A proxy whose calls go over the other client's connection.
    AutoPtr<CalculatorProxy> proxyOf(OtherClient& client)
    {
        TCP::TransportFactory::unregisterFactory();
        TCP::TransportFactory::registerFactory(client.manager);
        AutoPtr<CalculatorProxy> pProxy = proxy(uri);
        TCP::TransportFactory::unregisterFactory();
        TCP::TransportFactory::registerFactory(clientManager);
        return pProxy;
    }
};

TEST_F(OneConnectionThreadTest, PeerThatOnlyShakesHandsLeavesTheThreadToAQueuedClientAndStaysOpen)
{
    SilentPeer peer(pListener->endPoint(), true);
    ASSERT_EQ(PLAIN_HELO, peer.receive(PLAIN_HELO.size()));
    EXPECT_EQ(proxy(uri)->add(2, 3), 5);
    // Neither goodbye nor end of stream: the silent peer is still served.
    EXPECT_FALSE(peer.socket.poll(Kivo::Timespan(0, 300000), Kivo::Net::Socket::SELECT_READ));
}

TEST_F(OneConnectionThreadTest, IdleUsedConnectionLetsAQueuedClientInAndCarriesItsNextCall)
{
    AutoPtr<CalculatorProxy> pProxy = proxy(uri);
    EXPECT_EQ(pProxy->add(1, 1), 2);
    TCP::Connection::Ptr pUsed = clientManager.getConnection(Kivo::URI(uri));

    SilentPeer queued(pListener->endPoint(), true);
    EXPECT_EQ(PLAIN_HELO, queued.receive(PLAIN_HELO.size()));
    OtherClient other;
    EXPECT_EQ(proxyOf(other)->add(3, 4), 7);
    // The idle connection was not closed to let the others in.
    EXPECT_EQ(pProxy->add(2, 3), 5);
    EXPECT_EQ(clientManager.getConnection(Kivo::URI(uri)), pUsed);
    EXPECT_EQ(pUsed->state(), TCP::Connection::STATE_ESTABLISHED);
}

TEST_F(OneConnectionThreadTest, ConnectionWhoseReadingWasHandedOverLeavesTheThreadOnceIdle)
{
    // "nap" runs long enough on the reading thread for the reading to be
    // handed to a thread of the server's pool meanwhile.
    addNapHandler(*pServed->pSkeleton);
    AutoPtr<TCP::Transport> pTransport = new TCP::Transport(clientManager);
    pTransport->connect(uri);
    EXPECT_EQ(callCalculator(*pTransport, "nap", 7, 50000), 7);
    TCP::Connection::Ptr pNapped = clientManager.getConnection(Kivo::URI(uri));

    OtherClient other;
    EXPECT_EQ(proxyOf(other)->add(3, 4), 7);
    // Not closed to let the other client in.
    EXPECT_EQ(callCalculator(*pTransport, "nap", 8, 0), 8);
    EXPECT_EQ(clientManager.getConnection(Kivo::URI(uri)), pNapped);
}

// A request whose first frame has left and whose rest (the rest of the
// method name) is still to come: its connection has a message in progress.
AutoPtr<TCP::Transport> requestInProgress(TCP::ConnectionManager& manager, const std::string& uri)
{
    AutoPtr<TCP::Transport> pTransport = new TCP::Transport(manager);
    pTransport->connect(uri);
    Serializer& ser = pTransport->beginRequest("calc1", "Calculator", "add", SerializerBase::MESSAGE_REQUEST);
    ser.serializeMessageBegin(std::string(2000, 'n'), SerializerBase::MESSAGE_REQUEST);
    return pTransport;
}

TEST_F(OneConnectionThreadTest, ConnectionWithAMessageInProgressIsNotClosedAndReadsItsRestLater)
{
    OtherClient busy;
    AutoPtr<TCP::Transport> pTransport = requestInProgress(busy.manager, uri);
    TCP::Connection::Ptr pBusy = busy.manager.getConnection(Kivo::URI(uri));

    // Another client is served meanwhile.
    EXPECT_EQ(proxy(uri)->add(2, 3), 5);
    EXPECT_EQ(pBusy->state(), TCP::Connection::STATE_ESTABLISHED);
    // Dropping the transport ends the message (its unknown method gets a
    // fault nobody reads); the connection carries the next call.
    pTransport = nullptr;
    EXPECT_EQ(proxyOf(busy)->add(4, 5), 9);
    EXPECT_EQ(busy.manager.getConnection(Kivo::URI(uri)), pBusy);
}

// Fewer workers and queue places than idle connections.
class OneQueuePlaceTest : public OneConnectionThreadTest
{
public:
    void SetUp() override { serve(1); }
};

TEST_F(OneQueuePlaceTest, IdleConnectionsBeyondWorkersAndQueueStayOpenAndNewClientsAreServed)
{
    std::vector<std::unique_ptr<OtherClient>> idle;
    std::vector<TCP::Connection::Ptr> connections;
    for (int i = 0; i < 6; ++i)
    {
        idle.emplace_back(new OtherClient);
        // Half of them have carried a call, half have only shaken hands.
        if (i % 2 == 0)
        {
            ASSERT_EQ(proxyOf(*idle.back())->add(i, 1), i + 1);
        }
        connections.push_back(idle.back()->manager.getConnection(Kivo::URI(uri)));
    }
    // Longer than the give-way time-out: idle connections that held the
    // worker would have been closed for the new client.
    Kivo::Thread::sleep(600);
    EXPECT_EQ(proxy(uri)->add(2, 3), 5);
    for (std::size_t i = 0; i < idle.size(); ++i)
    {
        SCOPED_TRACE("idle client " + std::to_string(i));
        EXPECT_EQ(connections[i]->state(), TCP::Connection::STATE_ESTABLISHED);
        EXPECT_EQ(proxyOf(*idle[i])->add(int(i), 2), int(i) + 2);
        EXPECT_EQ(idle[i]->manager.getConnection(Kivo::URI(uri)), connections[i]);
    }
}

TEST_F(OneConnectionThreadTest, NewClientShakesHandsWhileTheThreadIsBusyAndItsCallWaitsForIt)
{
    // The one connection thread is busy with another client's connection
    // for longer than this client waits for the server's HELO.
    Kivo::ThreadPool busyPool{"busy", 1, 4};
    TCP::ConnectionManager busyManager{busyPool};
    AutoPtr<TCP::Transport> pBusy = requestInProgress(busyManager, uri);
    ASSERT_EQ(busyManager.getConnection(Kivo::URI(uri))->state(), TCP::Connection::STATE_ESTABLISHED);

    clientManager.setHandshakeTimeout(Kivo::Timespan(1, 0));
    TCP::Connection::Ptr pConnection;
    ASSERT_NO_THROW(pConnection = clientManager.getConnection(Kivo::URI(uri)));
    EXPECT_EQ(pConnection->state(), TCP::Connection::STATE_ESTABLISHED);
    // The call waits for the thread, which the busy connection gives up
    // once its message has ended.
    std::atomic<int> sum{0};
    std::thread caller(
        [&]
        {
            try
            {
                sum = proxy(uri)->add(2, 3);
            }
            catch (const Kivo::Exception&)
            {
                // The sum stays 0.
            }
        });
    Kivo::Thread::sleep(300);
    pBusy = nullptr;
    caller.join();
    EXPECT_EQ(sum, 5);
    busyManager.shutdown();
}

TEST(TCPListenerTest, NamesObjectsAndHandlesNoURIDirectly)
{
    Kivo::ThreadPool pool("listener", 1, 4);
    TCP::ConnectionManager manager(pool);
    AutoPtr<TCP::Listener> pListener = new TCP::Listener("0.0.0.0:0", manager);
    EXPECT_EQ(pListener->createURI("TimeService", "TheClock"),
              "drovik.tcp://0.0.0.0:0/tcp/TimeService/TheClock");
    EXPECT_FALSE(pListener->handlesURI(pListener->createURI("TimeService", "TheClock")));
    EXPECT_EQ(pListener->protocol(), "tcp");
    pListener->start();
    pListener->stop();
    pListener->stop();

    AutoPtr<TCP::Listener> pEventsOnly = new TCP::Listener(manager);
    EXPECT_EQ(pEventsOnly->endPoint(), "0.0.0.0:0");
    pEventsOnly->start();
    pEventsOnly->stop();
    EXPECT_EQ(pEventsOnly->getEventSubscriptionTimeout(), Kivo::Timespan(60, 0));
    EXPECT_EQ(pEventsOnly->getTimeout(), Kivo::Timespan(30, 0));
}

// Threads a burst of work left idle end once idle for their pool's idle
// time (here 1 second) while no further work comes: a serving listener's
// timer asks its pools to let them go, so that the threads and their memory
// do not stay after the last client has gone.
TEST(TCPListenerTest, ThreadsLeftIdleByABurstEndWithoutFurtherWork)
{
    Kivo::ThreadPool pool("burst", 1, 8, 1);
    TCP::ConnectionManager manager(pool);
    AutoPtr<TCP::Listener> pListener = new TCP::Listener("127.0.0.1:0", manager);
    // Each holds a thread of the pool until released.
    struct Holder : Kivo::Runnable
    {
        std::atomic<int> running{0};
        Kivo::Event release{false};
        void run() override
        {
            ++running;
            release.wait();
        }
    } holder;
    const int burst = 4;
    for (int i = 0; i < burst; ++i)
        pool.start(holder);
    ASSERT_TRUE(waitUntil([&] { return holder.running == burst; }));
    holder.release.set();
    ASSERT_TRUE(waitUntil([&] { return pool.used() == 0; }));
    EXPECT_EQ(burst, pool.allocated());
    EXPECT_TRUE(waitUntil([&] { return pool.allocated() == 1; }, std::chrono::seconds(5)));
    pListener->stop();
}

// A client transport against a bare protocol peer that records the frames
// it receives and never answers.
class TCPTransportFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pair.start());
        server->pushFrameHandler(pRecorder);
        // Filed under the peer's address, so the transport takes it.
        manager.registerConnection(client.ptr());
        pTransport = new TCP::Transport(manager);
        pTransport->connect("drovik.tcp://" + client->remoteAddress().toString() + "/tcp/Calculator/calc1#7");
    }

    void TearDown() override
    {
        pTransport = nullptr;
        server->popFrameHandler(pRecorder);
    }

    void writeCall(Serializer& ser, SerializerBase::MessageType type)
    {
        ser.serializeMessageBegin("add", type);
        ser.serialize("a", Int32(1));
        ser.serialize("b", std::string(3000, 'q'));
        ser.serializeMessageEnd("add", type);
    }

    ProtocolPair pair;
    RunningConnection& client = pair.client;
    RunningConnection& server = pair.server;
    AutoPtr<FrameRecorder> pRecorder = new FrameRecorder(1);
    Kivo::ThreadPool pool{"unused", 1, 2};
    TCP::ConnectionManager manager{pool};
    AutoPtr<TCP::Transport> pTransport;
};

TEST_F(TCPTransportFrameTest, OneWayCompressedMessageFlagsEveryFrame)
{
    pTransport->enableCompression(true);
    writeCall(pTransport->beginMessage("calc1", "Calculator", "add", SerializerBase::MESSAGE_REQUEST),
              SerializerBase::MESSAGE_REQUEST);
    pTransport->sendMessage("calc1", "Calculator", "add", SerializerBase::MESSAGE_REQUEST);
    ASSERT_TRUE(waitUntil(
        [&]
        {
            auto frames = pRecorder->frames();
            return !frames.empty() && (frames.back().flags & TCP::FRAME_FLAG_EOM) != 0;
        }));
    for (const auto& frame : pRecorder->frames())
    {
        EXPECT_EQ(frame.type, TCP::FRAME_TYPE_REQU);
        EXPECT_EQ(frame.flags & (TCP::FRAME_FLAG_ONEWAY | TCP::FRAME_FLAG_DEFLATE),
                  TCP::FRAME_FLAG_ONEWAY | TCP::FRAME_FLAG_DEFLATE);
    }
    // The channel was given back at once.
    EXPECT_EQ(client->allocChannel(), 2u);
}

TEST_F(TCPTransportFrameTest, EventNamesItsSubscriptionAndSilentPeerTimesOut)
{
    pTransport->setTimeout(Kivo::Timespan(0, 300000));
    Serializer& ser = pTransport->beginRequest("calc1", "Calculator", "add", SerializerBase::MESSAGE_EVENT);
    writeCall(ser, SerializerBase::MESSAGE_EVENT);
    auto start = std::chrono::steady_clock::now();
    Deserializer& deser =
        pTransport->sendRequest("calc1", "Calculator", "add", SerializerBase::MESSAGE_EVENT);
    std::string name;
    EXPECT_THROW(deser.findMessage(name), DeserializerException);
    auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    EXPECT_LE(waited.count(), 5000);
    pTransport->endRequest();

    auto frames = pRecorder->frames();
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].type, TCP::FRAME_TYPE_EVNT);
    // The end point follows the byte-order mark: type id, then the object id
    // with "#" and the subscription number.
    EXPECT_NE(frames[0].payload.find("calc1#7"), std::string::npos);
}

TEST(TCPConnectionManagerTest, DestructorWaitsForTheServerConnectionsFiledThere)
{
    // One manager for both ends: shutting it down closes the client's
    // connection and the server's, which then still says goodbye.
    Kivo::ThreadPool pool{"both", 2, 8};
    auto pManager = std::make_unique<TCP::ConnectionManager>(pool);
    auto pServed = std::make_unique<ServedCalculator>(*pManager, *pManager);
    AutoPtr<TCP::Listener> pListener = pServed->pListener;
    {
        AutoPtr<CalculatorProxy> pProxy = new CalculatorProxy("calc1");
        pProxy->drovik__connect(TCP::Transport::PROTOCOL, pServed->uri);
        EXPECT_EQ(5, pProxy->add(2, 3));
    }
    pServed.reset();
    pManager->shutdown();
    pManager.reset();
    // Each server connection counts the listener until its very end, and
    // must have been done with the manager before it went.
    EXPECT_TRUE(waitUntil([&] { return pListener->referenceCount() == 1; }));
    pool.joinAll();
}
