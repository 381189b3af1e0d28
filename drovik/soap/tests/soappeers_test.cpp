// Our SOAP client and listener against real third-party SOAP peers: a
// server and a client built from tests/peers with soapcpp2, both speaking
// SOAP 1.1 and 1.2, chunked and compressed, with faults both ways.
#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/methodhandler.h"
#include "kivo/drovik/orb.h"
#include "kivo/drovik/remoteobject.h"
#include "kivo/drovik/serializer.h"
#include "kivo/drovik/servertransport.h"
#include "kivo/drovik/skeleton.h"
#include "kivo/drovik/soap/faultexception.h"
#include "kivo/drovik/soap/listener.h"
#include "kivo/drovik/soap/serializer.h"
#include "kivo/drovik/soap/transport.h"
#include "kivo/drovik/soap/transportfactory.h"
#include "kivo/exception.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/stringfunctions.h"
#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/peerprocess.h"
#include "kivo/testsupport/temporarydirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

using namespace Kivo;
using namespace Kivo::Drovik;
using Kivo::Test::PeerProcess;
using SOAPSerializer = Kivo::Drovik::SOAP::Serializer;
using SOAPTransport = Kivo::Drovik::SOAP::Transport;

namespace
{

#ifdef KIVO_SOAP_PEER_SERVER
const std::string PEER_SERVER = KIVO_SOAP_PEER_SERVER;
const std::string PEER_CLIENT = KIVO_SOAP_PEER_CLIENT;
#else
const std::string PEER_SERVER;
const std::string PEER_CLIENT;
#endif

const std::string CALC_NAMESPACE = "urn:ixcalc";
const std::string CALC_TYPE = "calc";

// How a peer shapes the calculator's messages.
struct MessageStyle
{
    // Namespace of the parameters and the result ("" for unqualified).
    std::string partNamespace;
    // The result is "result", or the method's name and "Result".
    bool resultNamedAfterMethod;
};

// rpc style, as soapcpp2 makes it.
const MessageStyle RPC_STYLE{"", false};
// document/literal wrapped, as the Python server makes it.
const MessageStyle WRAPPED_STYLE{CALC_NAMESPACE, true};

// One call of the peer's calculator through our client transport, as a
// generated proxy would make it: method element in the service namespace,
// the parts as the style says.
Int32 call(SOAPTransport& transport, const std::string& method, Int32 a, Int32 b,
           const MessageStyle& style = RPC_STYLE)
{
    const std::string resultName = style.resultNamedAfterMethod ? method + "Result" : "result";
    transport.setAttribute(SOAPTransport::PROP_ACTION, CALC_NAMESPACE + "#" + method);
    Kivo::Drovik::Serializer& ser =
        transport.beginRequest("", CALC_TYPE, method, SerializerBase::MESSAGE_REQUEST);
    ser.pushProperty(SerializerBase::PROP_NAMESPACE, CALC_NAMESPACE);
    ser.serializeMessageBegin(method, SerializerBase::MESSAGE_REQUEST);
    ser.pushProperty(SerializerBase::PROP_NAMESPACE, style.partNamespace);
    ser.serialize("a", a);
    ser.serialize("b", b);
    ser.popProperty(SerializerBase::PROP_NAMESPACE);
    ser.serializeMessageEnd(method, SerializerBase::MESSAGE_REQUEST);
    Int32 result = 0;
    try
    {
        Kivo::Drovik::Deserializer& des =
            transport.sendRequest("", CALC_TYPE, method, SerializerBase::MESSAGE_REQUEST);
        des.pushProperty(SerializerBase::PROP_NAMESPACE, CALC_NAMESPACE);
        des.deserializeMessageBegin(method + "Response", SerializerBase::MESSAGE_REPLY);
        des.pushProperty(SerializerBase::PROP_NAMESPACE, style.partNamespace);
        des.deserialize(resultName, true, result);
        des.popProperty(SerializerBase::PROP_NAMESPACE);
        des.deserializeMessageEnd(method + "Response", SerializerBase::MESSAGE_REPLY);
    }
    catch (...)
    {
        transport.endRequest();
        throw;
    }
    transport.endRequest();
    return result;
}

struct ClientCase
{
    SOAPSerializer::SOAPVersion version;
    bool chunked;
    bool compressed;
    bool keepAlive;
};

std::string describe(const ClientCase& c)
{
    return std::string(c.version == SOAPSerializer::SOAP_1_1 ? "SOAP 1.1" : "SOAP 1.2") +
           (c.chunked ? " chunked" : " with length") + (c.compressed ? " gzip" : "") +
           (c.keepAlive ? " keep-alive" : "");
}

const std::vector<ClientCase> CLIENT_CASES{
    {SOAPSerializer::SOAP_1_1, true, false, false}, {SOAPSerializer::SOAP_1_1, false, false, true},
    {SOAPSerializer::SOAP_1_1, true, true, true},   {SOAPSerializer::SOAP_1_2, true, false, false},
    {SOAPSerializer::SOAP_1_2, false, false, true}, {SOAPSerializer::SOAP_1_2, true, true, true},
};

class SOAPPeerServer : public ::testing::Test
{
protected:
    void SetUp() override { SOAP::TransportFactory::registerFactory(); }

    void TearDown() override { SOAP::TransportFactory::unregisterFactory(); }

    // Starts a peer server that prints "listening on PORT"; its base URL.
    std::string startServer(const std::vector<std::string>& args)
    {
        pServer.reset(new PeerProcess(args, 60));
        const std::string line = pServer->waitForLine("listening on ", 10000);
        if (line.empty())
            throw Kivo::IOException("the peer server did not start", pServer->output());
        return "http://127.0.0.1:" + line.substr(line.find("on ") + 3);
    }

    AutoPtr<SOAPTransport> connect(const std::string& url, const ClientCase& c)
    {
        AutoPtr<SOAPTransport> pTransport = new SOAPTransport(c.version);
        pTransport->connect(url);
        pTransport->setTimeout(Timespan(10, 0));
        pTransport->enableChunkedTransferEncoding(c.chunked);
        pTransport->enableCompression(c.compressed);
        pTransport->enableKeepAlive(c.keepAlive);
        return pTransport;
    }

    std::unique_ptr<PeerProcess> pServer;
};

} // namespace

// A fault must reach the caller as such.
// The peer's fault as it sent it: the string, a Client (SOAP 1.1) or Sender
// (SOAP 1.2) code in the envelope's namespace, and the detail when the peer
// sends one (a detail-text element holding detailText).
void expectDivisionFault(SOAPTransport& transport, const MessageStyle& style,
                         const std::string& detailText = "")
{
    try
    {
        call(transport, "div", 1, 0, style);
        ADD_FAILURE() << "no fault";
    }
    catch (const Kivo::Drovik::SOAP::FaultException& exc)
    {
        EXPECT_EQ("Division by zero", exc.message());
        EXPECT_EQ("Division by zero", exc.faultString());
        const bool soap12 = exc.faultCodeNamespace() == SOAPSerializer::SOAP12NAMESPACE;
        EXPECT_TRUE(soap12 || exc.faultCodeNamespace() == SOAPSerializer::SOAP11NAMESPACE)
            << exc.faultCodeNamespace();
        EXPECT_EQ(soap12 ? "Sender" : "Client", exc.faultCodeName()) << exc.faultCode();
        if (!detailText.empty())
        {
            ASSERT_TRUE(exc.hasDetail());
            ASSERT_FALSE(exc.detail()._children.empty());
            EXPECT_EQ("detail-text", exc.detail()._children.front()._name);
            EXPECT_EQ(detailText, exc.detail()._children.front()._value);
        }
    }
}

TEST_F(SOAPPeerServer, OurClientCallsAndReadsFaults)
{
    if (PEER_SERVER.empty())
        GTEST_SKIP() << "the gSOAP peer programs were not built (gsoap and libgsoap-dev are not installed)";
    // A plain server, one that answers chunked and compressed, and one that
    // sends a nil element for every empty field (its SOAP 1.2 faults begin
    // with the nil SOAP 1.1 fields).
    for (const std::vector<std::string>& switches :
         {std::vector<std::string>{}, std::vector<std::string>{"PEER_CHUNK=1", "PEER_GZIP=1"},
          std::vector<std::string>{"PEER_NIL=1"}})
    {
        std::vector<std::string> args{"env"};
        args.insert(args.end(), switches.begin(), switches.end());
        args.push_back(PEER_SERVER);
        const std::string url = startServer(args) + "/calc";
        for (const ClientCase& c : CLIENT_CASES)
        {
            SCOPED_TRACE(describe(c) + " to a server with" + (switches.empty() ? " no switches" : "") +
                         std::accumulate(switches.begin(), switches.end(), std::string(),
                                         [](const std::string& all, const std::string& one)
                                         { return all + " " + one; }));
            AutoPtr<SOAPTransport> pTransport = connect(url, c);
            EXPECT_EQ(42, call(*pTransport, "add", 2, 40));
            EXPECT_EQ(-2, call(*pTransport, "add", 3, -5));
            // SOAP 1.1 faults come with 500, SOAP 1.2 Sender faults with 400.
            expectDivisionFault(*pTransport, RPC_STYLE, "b was 0");
            EXPECT_EQ(3, call(*pTransport, "div", 7, 2));
        }
        pServer.reset();
    }
}

TEST_F(SOAPPeerServer, OurClientCallsAPythonServer)
{
    try
    {
        Kivo::Test::runCommand(std::string(KIVO_PYTHON3) + " -c 'import spyne, waitress' 2>/dev/null");
    }
    catch (const std::exception&)
    {
        GTEST_SKIP()
            << "spyne and waitress for /usr/bin/python3 (python3-spyne, python3-waitress) are not installed";
    }
    const std::string url =
        startServer({KIVO_PYTHON3, std::string(KIVO_SOAP_PEER_DIR) + "/spyne_server.py"}) + "/";
    for (bool chunked : {true, false})
    {
        SCOPED_TRACE(chunked ? "chunked" : "with length");
        AutoPtr<SOAPTransport> pTransport = connect(url, {SOAPSerializer::SOAP_1_1, chunked, false, true});
        EXPECT_EQ(42, call(*pTransport, "add", 2, 40, WRAPPED_STYLE));
        expectDivisionFault(*pTransport, WRAPPED_STYLE);
        EXPECT_EQ(3, call(*pTransport, "div", 7, 2, WRAPPED_STYLE));
    }
}

namespace
{

// Our side of the calculator: a remote object, and a skeleton whose
// handlers read and write the messages as the peer client makes and
// expects them.
class CalcObject : public RemoteObject
{
public:
    CalcObject() : RemoteObject("calc1") {}
    const std::string& drovik__typeId() const override { return CALC_TYPE; }
};

class CalcHandler : public MethodHandler
{
public:
    explicit CalcHandler(const std::string& method) : _method(method) {}

    // add(a, b) and div(a, b) answer an xs:int; half(x) answers x / 2 as an
    // xs:double.
    void invoke(ServerTransport& transport, Kivo::Drovik::Deserializer& des, AutoPtr<RemoteObject>) override
    {
        Int32 result = 0;
        double half = 0;
        try
        {
            des.pushProperty(SerializerBase::PROP_NAMESPACE, CALC_NAMESPACE);
            des.deserializeMessageBegin(_method, SerializerBase::MESSAGE_REQUEST);
            des.pushProperty(SerializerBase::PROP_NAMESPACE, "");
            if (_method == "half")
            {
                des.deserialize("x", true, half);
                half /= 2;
            }
            else
            {
                Int32 a = 0;
                Int32 b = 0;
                des.deserialize("a", true, a);
                des.deserialize("b", true, b);
                if (_method == "div" && b == 0)
                    throw Kivo::InvalidArgumentException("Division by zero");
                result = _method == "div" ? a / b : a + b;
            }
            des.popProperty(SerializerBase::PROP_NAMESPACE);
            des.deserializeMessageEnd(_method, SerializerBase::MESSAGE_REQUEST);
        }
        catch (...)
        {
            sendFault(transport, _method);
            return;
        }
        Kivo::Drovik::Serializer& ser = transport.sendReply(SerializerBase::MESSAGE_REPLY);
        ser.pushProperty(SerializerBase::PROP_NAMESPACE, CALC_NAMESPACE);
        ser.serializeMessageBegin(_method + "Response", SerializerBase::MESSAGE_REPLY);
        ser.pushProperty(SerializerBase::PROP_NAMESPACE, "");
        if (_method == "half")
            ser.serialize("result", half);
        else
            ser.serialize("result", result);
        ser.popProperty(SerializerBase::PROP_NAMESPACE);
        ser.serializeMessageEnd(_method + "Response", SerializerBase::MESSAGE_REPLY);
    }

private:
    std::string _method;
};

class CalcSkeleton : public Skeleton
{
public:
    CalcSkeleton()
    {
        addMethodHandler("add", new CalcHandler("add"));
        addMethodHandler("div", new CalcHandler("div"));
        addMethodHandler("half", new CalcHandler("half"));
    }
};

// Our listener serving the calculator on 127.0.0.1 and an ephemeral port.
class OurCalcListener : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SOAP::TransportFactory::registerFactory();
        Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress("127.0.0.1", 0));
        const std::string endPoint = "127.0.0.1:" + std::to_string(socket.address().port());
        Kivo::Net::HTTPServerParams::Ptr pParams = new Kivo::Net::HTTPServerParams;
        pParams->setTimeout(Timespan(10, 0));
        pListener = new SOAP::Listener(endPoint, wsdlDir.path(), socket, pParams);
        listenerId = ORB::instance().registerListener(pListener);
        ORB::instance().registerSkeleton(CALC_TYPE, new CalcSkeleton);
        url = ORB::instance().registerObject(new CalcObject, listenerId);
    }

    void TearDown() override
    {
        ORB::instance().unregisterListener(listenerId, true);
        ORB::instance().unregisterSkeleton(CALC_TYPE, true);
        SOAP::TransportFactory::unregisterFactory();
    }

    // Puts the calculator's WSDL, with the object's address, where the
    // listener delivers it for a GET of the object's URL.
    void deliverWSDL()
    {
        std::ifstream in(std::string(KIVO_SOAP_PEER_DIR) + "/calc.wsdl");
        std::ostringstream text;
        text << in.rdbuf();
        std::string wsdl = text.str();
        wsdl.replace(wsdl.find("@LOCATION@"), 10, url);
        std::ofstream(wsdlDir.path() + "/calc1.wsdl") << wsdl;
    }

    // Runs the peer client with the switches; what it printed.
    std::string runClient(const std::vector<std::string>& switches, const std::string& method, int a, int b)
    {
        std::vector<std::string> args{"env"};
        args.insert(args.end(), switches.begin(), switches.end());
        args.insert(args.end(), {PEER_CLIENT, url, method, std::to_string(a), std::to_string(b)});
        PeerProcess client(args, 30);
        client.wait(20000);
        return client.output();
    }

    Kivo::Test::TemporaryDirectory wsdlDir;
    AutoPtr<SOAP::Listener> pListener;
    std::string listenerId;
    std::string url;
};

bool haveZeep()
{
    try
    {
        Kivo::Test::runCommand(std::string(KIVO_PYTHON3) + " -c 'import zeep' 2>/dev/null");
        return true;
    }
    catch (const std::exception&)
    {
        return false;
    }
}

} // namespace

TEST_F(OurCalcListener, ThirdPartyClientReadsTheDeliveredWSDLAndCalls)
{
    if (!haveZeep())
        GTEST_SKIP() << "zeep for /usr/bin/python3 (python3-zeep) is not installed";
    deliverWSDL();
    PeerProcess client({KIVO_PYTHON3, std::string(KIVO_SOAP_PEER_DIR) + "/zeep_client.py", url + "?wsdl"},
                       30);
    EXPECT_EQ(0, client.wait(20000)) << client.output();
    EXPECT_NE("", client.waitForLine("add 42", 0)) << client.output();
    // The fault text is the display text of the exception the method raised.
    EXPECT_NE(std::string::npos, client.waitForLine("div fault ", 0).find("Division by zero"))
        << client.output();
}

TEST_F(OurCalcListener, PerlClientCallsAndEachCallEndsAtOnce)
{
    try
    {
        Kivo::Test::runCommand("perl -MSOAP::Lite -e 1 2>/dev/null");
    }
    catch (const std::exception&)
    {
        GTEST_SKIP() << "SOAP::Lite for perl (libsoap-lite-perl) is not installed";
    }
    deliverWSDL();
    // The client asks for the connection to be closed after each call, in a
    // list ("TE, close"), and reads each answer to the connection's end.
    PeerProcess client({"perl", std::string(KIVO_SOAP_PEER_DIR) + "/soaplite_client.pl", url + "?wsdl"}, 30);
    EXPECT_EQ(0, client.wait(20000)) << client.output();
    const std::string sum = client.waitForLine("add 42 ", 0);
    const std::string quotient = client.waitForLine("div fault ", 0);
    ASSERT_NE("", sum) << client.output();
    ASSERT_NE("", quotient) << client.output();
    EXPECT_NE(std::string::npos, quotient.find("Division by zero"));
    // Each line ends with the milliseconds the call took, far below a
    // keep-alive wait, which would be seconds, and the answer's Connection
    // field, which grants the close.
    for (const std::string& line : {sum, quotient})
    {
        std::istringstream words(line.substr(line.rfind(' ', line.rfind(' ') - 1) + 1));
        int milliseconds = 0;
        std::string connection;
        words >> milliseconds >> connection;
        EXPECT_LT(milliseconds, 1500) << line;
        EXPECT_EQ("close", Kivo::toLower(connection)) << line;
    }
    // Numbers with white space around them are the numbers; text outside
    // xs:int is the client's fault, named; INF travels both ways.
    EXPECT_NE("", client.waitForLine("padded 42", 0)) << client.output();
    EXPECT_NE("", client.waitForLine("invalid fault soap:Client ", 0)) << client.output();
    EXPECT_NE(std::string::npos, client.output().find("Illegal int value in a: 12abc")) << client.output();
    EXPECT_NE("", client.waitForLine("half INF", 0)) << client.output();
    EXPECT_NE("", client.waitForLine("half -INF", 0)) << client.output();
}

TEST_F(OurCalcListener, PeerClientCallsOurListener)
{
    if (PEER_CLIENT.empty())
        GTEST_SKIP() << "the gSOAP peer programs were not built (gsoap and libgsoap-dev are not installed)";
    const std::vector<std::vector<std::string>> switchSets{{},
                                                           {"PEER_CHUNK=1"},
                                                           {"PEER_CHUNK=1", "PEER_GZIP=1"},
                                                           {"PEER_SOAP12=1"},
                                                           {"PEER_SOAP12=1", "PEER_CHUNK=1", "PEER_GZIP=1"}};
    for (bool chunkedReplies : {true, false})
    {
        pListener->enableChunkedTransferEncoding(chunkedReplies);
        for (const std::vector<std::string>& switches : switchSets)
        {
            std::string label = chunkedReplies ? "chunked replies" : "replies with length";
            for (const std::string& s : switches)
                label += " " + s;
            SCOPED_TRACE(label);
            const std::string sum = runClient(switches, "add", 2, 40);
            EXPECT_NE(std::string::npos, sum.find("result 42")) << sum;
            const std::string fault = runClient(switches, "div", 1, 0);
            EXPECT_NE(std::string::npos, fault.find("fault: ")) << fault;
            EXPECT_NE(std::string::npos, fault.find("Division by zero")) << fault;
        }
    }
}
