// Services of every shape the generator takes, compiled with the warnings
// of the build: URIs travel as their text, a service without events has no
// event classes, and a real gateway's description becomes a library as it is.

#include "kivo/devicesample/quiet1client.h"
#include "kivo/devicesample/quiet1server.h"
#include "kivo/devicesample/sample1client.h"
#include "kivo/devicesample/sample1server.h"
#include "kivo/devicesample/wanipconnection2client.h"
#include "kivo/devicesample/wanipconnection2server.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/drovik/valuedeserializer.h"
#include "kivo/drovik/valueserializer.h"
#include "kivo/testsupport/recordingtransport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>
#include <type_traits>

using namespace Kivo::DeviceSample;
using Kivo::Test::Journal;
using Lines = std::vector<std::string>;

namespace
{

const std::string NS = "urn:schemas-kivo-test:service:Sample:1";

// Connects the proxy through a recording transport that answers its next
// request with the reply named, carrying the values.
void recordingReply(Kivo::Drovik::Proxy& proxy, const std::string& uri, const std::string& reply,
                    const std::map<std::string, std::string>& values)
{
    proxy.drovik__connect("recording", uri);
    auto& transport = static_cast<Kivo::Test::RecordingTransport&>(proxy.drovik__transport());
    transport.reply.messageName = reply;
    transport.reply.values = values;
}

// The "recording" protocol, registered while the object lives; its
// transports note into journal.
struct RecordingProtocol
{
    RecordingProtocol()
    {
        Kivo::Drovik::TransportFactoryManager::instance().registerFactory(
            "recording", new Kivo::Test::RecordingTransportFactory(journal));
    }
    ~RecordingProtocol() { Kivo::Drovik::TransportFactoryManager::instance().unregisterFactory("recording"); }

    Journal journal;
};

class FakeSample : public Sample1
{
public:
    void getVolumeDB(Kivo::UInt32, const std::string&, Kivo::Int16& volume) override { volume = -12; }
    void importResource(const Kivo::URI& source, const Kivo::URI& destination,
                        Kivo::UInt32& transferID) override
    {
        imported = source.toString() + " -> " + destination.toString();
        transferID = 7;
    }
    void seek(Kivo::Int32, Kivo::UInt8, double, char, bool& reached) override { reached = true; }

    std::string imported;
};

TEST(GeneratedSample, URIsTravelAsText)
{
    Kivo::SharedPtr<FakeSample> pService(new FakeSample);
    Kivo::AutoPtr<Sample1RemoteObject> pObject(new Sample1RemoteObject("s1", pService));
    Journal journal;
    Kivo::Test::RecordingServerTransport server(journal);
    server.request.messageName = "ImportResource";
    server.request.values = {{"SourceURI", "http://media.local/a.mp3"},
                             {"DestinationURI", "file:///srv/a.mp3"}};
    Kivo::AutoPtr<Kivo::Drovik::Skeleton>(new Sample1Skeleton)->invoke(server, pObject);
    EXPECT_EQ("http://media.local/a.mp3 -> file:///srv/a.mp3", pService->imported);
    EXPECT_EQ((Lines{"beginRequest", "begin ImportResource request " + NS, "read SourceURI string",
                     "read DestinationURI string", "end ImportResource request " + NS, "sendReply reply",
                     "begin ImportResourceResponse reply " + NS, "TransferID ui4 7",
                     "end ImportResourceResponse reply " + NS, "endRequest"}),
              journal.lines());

    journal.clear();
    Kivo::Drovik::TransportFactoryManager::instance().registerFactory(
        "recording", new Kivo::Test::RecordingTransportFactory(journal));
    Kivo::AutoPtr<Sample1Proxy> pProxy(new Sample1Proxy("s1"));
    recordingReply(*pProxy, "recording://h/recording/Sample1/s1", "ImportResourceResponse",
                   {{"TransferID", "9"}});
    Kivo::UInt32 transferID = 0;
    pProxy->importResource(Kivo::URI("http://media.local/b.mp3"), Kivo::URI(), transferID);
    EXPECT_EQ(9u, transferID);
    const Lines sent = journal.linesOf("recording://h/recording/Sample1/s1: ");
    EXPECT_EQ("SourceURI string http://media.local/b.mp3", sent.at(3));
    EXPECT_EQ("DestinationURI string ", sent.at(4));
    Kivo::Drovik::TransportFactoryManager::instance().unregisterFactory("recording");
}

TEST(GeneratedSample, AnAbsentURIIsLeftCleared)
{
    Journal journal;
    Kivo::Test::ScriptedDeserializer deserializer(journal);
    Kivo::URI uri("http://stale/");
    EXPECT_FALSE(
        Kivo::Drovik::ValueDeserializer<Kivo::URI>::deserialize("Missing", false, deserializer, uri));
    EXPECT_TRUE(uri.empty());
}

// What a service without evented variables lacks.
template <class T, class = void> struct HasEnableEvents : std::false_type
{
};
template <class T> struct HasEnableEvents<T, std::void_t<decltype(&T::drovik__enableEvents)>> : std::true_type
{
};

TEST(GeneratedSample, AServiceWithoutEventsHasNoEventOperations)
{
    EXPECT_TRUE(HasEnableEvents<ISample1>::value);
    EXPECT_FALSE(HasEnableEvents<IQuiet1>::value);
    EXPECT_EQ("Quiet1", IQuiet1::drovik__typeId());
    // Without event members the service class copies nothing and may be copied.
    EXPECT_TRUE(std::is_copy_assignable<Quiet1>::value);
    EXPECT_FALSE(std::is_copy_assignable<Sample1>::value);
}

// A proxy serves one call at a time: a call entered while another is under
// way, from another thread or nested on the same one, is refused with the
// reason, and the call under way completes as if alone.
TEST(GeneratedSample, ACallWhileAnotherIsInProgressIsRefused)
{
    for (const bool fromAnotherThread : {true, false})
    {
        SCOPED_TRACE(fromAnotherThread ? "another thread" : "nested on the same thread");
        RecordingProtocol recording;
        Kivo::AutoPtr<Sample1Proxy> pProxy(new Sample1Proxy("s1"));
        recordingReply(*pProxy, "recording://h/recording/Sample1/s1", "GetVolumeDBResponse",
                       {{"CurrentVolume", "-3"}});
        std::string refusal;
        const auto secondCall = [&]
        {
            try
            {
                Kivo::Int16 ignored = 0;
                pProxy->getVolumeDB(1, "Master", ignored);
            }
            catch (const Kivo::Drovik::DrovikException& exc)
            {
                refusal = exc.message();
            }
        };
        static_cast<Kivo::Test::RecordingTransport&>(pProxy->drovik__transport()).whileSending = [&]
        {
            if (fromAnotherThread)
                std::thread(secondCall).join();
            else
                secondCall();
        };
        Kivo::Int16 volume = 0;
        pProxy->getVolumeDB(0, "Master", volume);
        EXPECT_EQ(-3, volume);
        EXPECT_EQ("A call is already in progress on this proxy (a proxy serves one call at a time, from one "
                  "thread at a time): Sample1/s1",
                  refusal);
        const Lines sent = recording.journal.linesOf("recording://h/recording/Sample1/s1: ");
        EXPECT_EQ(1, std::count(sent.begin(), sent.end(), "endRequest"));
        EXPECT_EQ(1, std::count(sent.begin(), sent.end(), "InstanceID ui4 0"));
        EXPECT_EQ(0, std::count(sent.begin(), sent.end(), "InstanceID ui4 1"));
    }
}

// The IGD2 connection service as a gateway daemon describes it: its
// AddAnyPortMapping has an in- and an out-argument of one name, which the
// wire keeps apart by direction.
TEST(GeneratedSample, AGatewaysOwnDescriptionBecomesALibrary)
{
    EXPECT_EQ("WANIPConnection2", IWANIPConnection2::drovik__typeId());
    RecordingProtocol recording;
    Kivo::AutoPtr<WANIPConnection2Proxy> pProxy(new WANIPConnection2Proxy("wan1"));
    recordingReply(*pProxy, "recording://h/recording/WANIPConnection2/wan1", "AddAnyPortMappingResponse",
                   {{"NewExternalPort", "8081"}});
    Kivo::UInt16 reserved = 0;
    pProxy->addAnyPortMapping("", 8080, "TCP", 80, "192.168.1.2", true, "web", 0, reserved);
    EXPECT_EQ(8081, reserved);
    const Lines sent = recording.journal.linesOf("recording://h/recording/WANIPConnection2/wan1: ");
    const std::string ns = "urn:schemas-upnp-org:service:WANIPConnection:2";
    EXPECT_NE(sent.end(), std::find(sent.begin(), sent.end(), "begin AddAnyPortMapping request " + ns));
    EXPECT_NE(sent.end(), std::find(sent.begin(), sent.end(), "NewExternalPort ui2 8080"));
}

} // namespace
