// Every action of the three media services, both sides: the proxy's request
// and how it reads the reply, the method handler's reads, the call the
// service object gets and the reply it writes. Each argument carries a
// value of its own, so a swap or a wrong type shows.

#include "fakemedia.h"

#include "kivo/drovik/transportfactorymanager.h"
#include "kivo/testsupport/recordingtransport.h"
#include "rudov/contentdevice/avtransport1client.h"
#include "rudov/contentdevice/avtransport1server.h"
#include "rudov/contentdevice/connectionmanager1client.h"
#include "rudov/contentdevice/connectionmanager1server.h"
#include "rudov/contentdevice/contentdirectory1client.h"
#include "rudov/contentdevice/contentdirectory1server.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <tuple>
#include <type_traits>

using namespace RUdOV::ContentDevice;
using namespace RUdOV::ContentDevice::Test;
using Kivo::AutoPtr;
using Kivo::Test::Journal;
using Lines = std::vector<std::string>;

namespace
{

const std::string MIN_I4 = "-2147483648";
const std::string MAX_I4 = "2147483647";
const std::string MAX_UI4 = "4294967295";

Lines operator+(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One argument as "<name> <type tag> <value>"; the value may be empty.
struct Argument
{
    std::string name;
    std::string type;
    std::string value;

    explicit Argument(const std::string& line)
    {
        const auto first = line.find(' ');
        const auto second = line.find(' ', first + 1);
        name = line.substr(0, first);
        type = line.substr(first + 1, second - first - 1);
        value = line.substr(second + 1);
    }
};

// Calls an operation with in-arguments given as text and returns its
// out-arguments as text: the parameter types come from the operation.
template <class I> using Caller = std::function<Texts(I&, const Texts&)>;

template <class I, class... P> Caller<I> caller(void (I::*method)(P...))
{
    return [method](I& target, const Texts& in)
    {
        std::tuple<std::decay_t<P>...> values;
        std::size_t index = 0;
        auto read = [&](auto& value)
        {
            if (index < in.size())
                fromText(in[index], value);
            ++index;
        };
        std::apply([&](auto&... value) { (read(value), ...); }, values);
        std::apply([&](auto&... value) { (target.*method)(value...); }, values);
        Texts out;
        index = 0;
        auto write = [&](const auto& value)
        {
            if (index++ >= in.size())
                out.push_back(toText(value));
        };
        std::apply([&](const auto&... value) { (write(value), ...); }, values);
        return out;
    };
}

template <class I> struct ActionCase
{
    std::string action;
    std::string method;
    Lines in;
    Lines out;
    Caller<I> call;
};

Texts valuesOf(const Lines& arguments)
{
    Texts values;
    for (const auto& line : arguments)
        values.push_back(Argument(line).value);
    return values;
}

std::map<std::string, std::string> scriptOf(const Lines& arguments)
{
    std::map<std::string, std::string> script;
    for (const auto& line : arguments)
        script[Argument(line).name] = Argument(line).value;
    return script;
}

Lines readsOf(const Lines& arguments)
{
    Lines reads;
    for (const auto& line : arguments)
        reads.push_back("read " + Argument(line).name + " " + Argument(line).type);
    return reads;
}

Lines message(const std::string& name, const std::string& type, const std::string& ns, const Lines& body)
{
    return Lines{"begin " + name + " " + type + " " + ns} + body +
           Lines{"end " + name + " " + type + " " + ns};
}

// The service's classes and its namespace.
template <class I, class ProxyT, class SkeletonT, class RemoteObjectT, class FakeT> struct Service
{
    using Interface = I;
    using Proxy = ProxyT;
    using Skeleton = SkeletonT;
    using RemoteObject = RemoteObjectT;
    using Fake = FakeT;
};

class AllActions : public ::testing::Test
{
protected:
    AllActions()
    {
        Kivo::Drovik::TransportFactoryManager::instance().registerFactory(
            "recording", new Kivo::Test::RecordingTransportFactory(journal));
    }
    ~AllActions() override
    {
        Kivo::Drovik::TransportFactoryManager::instance().unregisterFactory("recording");
    }

    template <class S>
    void expectActions(const std::string& ns, const std::vector<ActionCase<typename S::Interface>>& cases)
    {
        const std::string& typeId = S::Interface::drovik__typeId();
        AutoPtr<typename S::Proxy> pProxy(new typename S::Proxy("obj"));
        const std::string uri = "recording://media:1/recording/" + typeId + "/obj";
        pProxy->drovik__connect("recording", uri);
        auto& client = static_cast<Kivo::Test::RecordingTransport&>(pProxy->drovik__transport());
        Kivo::SharedPtr<typename S::Fake> pFake(new typename S::Fake);
        AutoPtr<typename S::RemoteObject> pObject(new typename S::RemoteObject("obj", pFake));
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.action);
            // Client side: the request as written and the reply as read.
            journal.clear();
            client.reply.messageName = c.action + "Response";
            client.reply.values = scriptOf(c.out);
            EXPECT_EQ(valuesOf(c.out), c.call(*pProxy, valuesOf(c.in)));
            const std::string head = "obj " + typeId + " " + c.action + " request";
            EXPECT_EQ(Lines{"beginRequest " + head + " " + ns} + message(c.action, "request", ns, c.in) +
                          Lines{"sendRequest " + head} +
                          message(c.action + "Response", "reply", ns, readsOf(c.out)) + Lines{"endRequest"},
                      journal.linesOf(uri + ": "));

            // Server side: the reads, the call and the reply.
            journal.clear();
            Kivo::Test::RecordingServerTransport server(journal);
            server.request.messageName = c.action;
            server.request.values = scriptOf(c.in);
            pFake->out = valuesOf(c.out);
            AutoPtr<Kivo::Drovik::Skeleton>(new typename S::Skeleton)->invoke(server, pObject);
            EXPECT_EQ(Lines{"beginRequest"} + message(c.action, "request", ns, readsOf(c.in)) +
                          Lines{"sendReply reply"} + message(c.action + "Response", "reply", ns, c.out) +
                          Lines{"endRequest"},
                      journal.lines());
            ASSERT_FALSE(pFake->calls().empty());
            EXPECT_EQ((Call{c.method, valuesOf(c.in)}), pFake->calls().back());
        }
    }

    Journal journal;
};

TEST_F(AllActions, AVTransport)
{
    using I = IAVTransport1;
    const std::vector<ActionCase<I>> cases = {
        {"GetCurrentTransportActions",
         "getCurrentTransportActions",
         {"InstanceID ui4 0"},
         {"Actions string Play,Stop"},
         caller(&I::getCurrentTransportActions)},
        {"GetDeviceCapabilities",
         "getDeviceCapabilities",
         {"InstanceID ui4 " + MAX_UI4},
         {"PlayMedia string NETWORK", "RecMedia string ", "RecQualityModes string NOT_IMPLEMENTED"},
         caller(&I::getDeviceCapabilities)},
        {"GetMediaInfo",
         "getMediaInfo",
         {"InstanceID ui4 1"},
         {"NrTracks ui4 " + MAX_UI4, "MediaDuration string 0:03:00", "CurrentURI string http://h/a.mp3",
          "CurrentURIMetaData string <DIDL-Lite/>", "NextURI string http://h/b.mp3",
          "NextURIMetaData string ", "PlayMedium string NETWORK", "RecordMedium string NOT_IMPLEMENTED",
          "WriteStatus string WRITABLE"},
         caller(&I::getMediaInfo)},
        {"GetPositionInfo",
         "getPositionInfo",
         {"InstanceID ui4 2"},
         {"Track ui4 3000000000", "TrackDuration string 0:04:00", "TrackMetaData string <item/>",
          "TrackURI string http://h/c.mp3", "RelTime string 0:00:10", "AbsTime string 0:01:10",
          "RelCount i4 " + MIN_I4, "AbsCount i4 -1"},
         caller(&I::getPositionInfo)},
        {"GetTransportInfo",
         "getTransportInfo",
         {"InstanceID ui4 3"},
         {"CurrentTransportState string PLAYING", "CurrentTransportStatus string OK",
          "CurrentSpeed string 1"},
         caller(&I::getTransportInfo)},
        {"GetTransportSettings",
         "getTransportSettings",
         {"InstanceID ui4 4"},
         {"PlayMode string SHUFFLE", "RecQualityMode string "},
         caller(&I::getTransportSettings)},
        {"Next", "next", {"InstanceID ui4 5"}, {}, caller(&I::next)},
        {"Pause", "pause", {"InstanceID ui4 6"}, {}, caller(&I::pause)},
        {"Play", "play", {"InstanceID ui4 7", "Speed string 1/2"}, {}, caller(&I::play)},
        {"Previous", "previous", {"InstanceID ui4 8"}, {}, caller(&I::previous)},
        {"Record", "record", {"InstanceID ui4 9"}, {}, caller(&I::record)},
        {"Seek",
         "seek",
         {"InstanceID ui4 10", "Unit string REL_TIME", "Target string 0:00:30"},
         {},
         caller(&I::seek)},
        {"SetAVTransportURI",
         "setAVTransportURI",
         {"InstanceID ui4 11", "CurrentURI string http://h/d.mp3", "CurrentURIMetaData string "},
         {},
         caller(&I::setAVTransportURI)},
        {"SetNextAVTransportURI",
         "setNextAVTransportURI",
         {"InstanceID ui4 12", "NextURI string ", "NextURIMetaData string <DIDL-Lite>&amp;</DIDL-Lite>"},
         {},
         caller(&I::setNextAVTransportURI)},
        {"SetPlayMode",
         "setPlayMode",
         {"InstanceID ui4 13", "NewPlayMode string REPEAT_ALL"},
         {},
         caller(&I::setPlayMode)},
        {"SetRecordQualityMode",
         "setRecordQualityMode",
         {"InstanceID ui4 14", "NewRecordQualityMode string 1:HIGH"},
         {},
         caller(&I::setRecordQualityMode)},
        {"Stop", "stop", {"InstanceID ui4 15"}, {}, caller(&I::stop)},
    };
    expectActions<
        Service<I, AVTransport1Proxy, AVTransport1Skeleton, AVTransport1RemoteObject, FakeAVTransport1>>(
        "urn:schemas-upnp-org:service:AVTransport:1", cases);
}

TEST_F(AllActions, ConnectionManager)
{
    using I = IConnectionManager1;
    const std::vector<ActionCase<I>> cases = {
        {"ConnectionComplete",
         "connectionComplete",
         {"ConnectionID i4 -1"},
         {},
         caller(&I::connectionComplete)},
        {"GetCurrentConnectionIDs",
         "getCurrentConnectionIDs",
         {},
         {"ConnectionIDs string 0,1"},
         caller(&I::getCurrentConnectionIDs)},
        {"GetCurrentConnectionInfo",
         "getCurrentConnectionInfo",
         {"ConnectionID i4 " + MAX_I4},
         {"RcsID i4 " + MIN_I4, "AVTransportID i4 -1", "ProtocolInfo string http-get:*:audio/mpeg:*",
          "PeerConnectionManager string ", "PeerConnectionID i4 " + MAX_I4, "Direction string Output",
          "Status string OK"},
         caller(&I::getCurrentConnectionInfo)},
        {"GetProtocolInfo",
         "getProtocolInfo",
         {},
         {"Source string http-get:*:*:*", "Sink string "},
         caller(&I::getProtocolInfo)},
        {"PrepareForConnection",
         "prepareForConnection",
         {"RemoteProtocolInfo string http-get:*:video/mp4:*", "PeerConnectionManager string uuid:peer/CM",
          "PeerConnectionID i4 -1", "Direction string Input"},
         {"ConnectionID i4 " + MAX_I4, "AVTransportID i4 " + MIN_I4, "RcsID i4 0"},
         caller(&I::prepareForConnection)},
    };
    expectActions<Service<I, ConnectionManager1Proxy, ConnectionManager1Skeleton,
                          ConnectionManager1RemoteObject, FakeConnectionManager1>>(
        "urn:schemas-upnp-org:service:ConnectionManager:1", cases);
}

TEST_F(AllActions, ContentDirectory)
{
    using I = IContentDirectory1;
    const Lines page = {"Result string <DIDL-Lite><item id=\"1\"/></DIDL-Lite>", "NumberReturned ui4 1",
                        "TotalMatches ui4 " + MAX_UI4, "UpdateID ui4 0"};
    const std::vector<ActionCase<I>> cases = {
        {"Browse",
         "browse",
         {"ObjectID string 0", "BrowseFlag string BrowseDirectChildren", "Filter string ",
          "StartingIndex ui4 " + MAX_UI4, "RequestedCount ui4 0", "SortCriteria string +dc:title"},
         page,
         caller(&I::browse)},
        {"CreateObject",
         "createObject",
         {"ContainerID string 5", "Elements string <DIDL-Lite/>"},
         {"ObjectID string 17", "Result string "},
         caller(&I::createObject)},
        {"CreateReference",
         "createReference",
         {"ContainerID string 6", "ObjectID string 7"},
         {"NewID string 18"},
         caller(&I::createReference)},
        // An empty URI travels as empty text and arrives empty.
        {"DeleteResource", "deleteResource", {"ResourceURI string "}, {}, caller(&I::deleteResource)},
        {"DestroyObject", "destroyObject", {"ObjectID string 8"}, {}, caller(&I::destroyObject)},
        {"ExportResource",
         "exportResource",
         {"SourceURI string http://192.0.2.1:8080/media/a.mp3",
          "DestinationURI string http://192.0.2.2/in/b.mp3"},
         {"TransferID ui4 " + MAX_UI4},
         caller(&I::exportResource)},
        {"GetSearchCapabilities",
         "getSearchCapabilities",
         {},
         {"SearchCaps string dc:title,upnp:class"},
         caller(&I::getSearchCapabilities)},
        {"GetSortCapabilities",
         "getSortCapabilities",
         {},
         {"SortCaps string "},
         caller(&I::getSortCapabilities)},
        {"GetSystemUpdateID", "getSystemUpdateID", {}, {"Id ui4 4000000000"}, caller(&I::getSystemUpdateID)},
        {"GetTransferProgress",
         "getTransferProgress",
         {"TransferID ui4 9"},
         {"TransferStatus string IN_PROGRESS", "TransferLength string 100", "TransferTotal string 2000"},
         caller(&I::getTransferProgress)},
        {"ImportResource",
         "importResource",
         {"SourceURI string http://192.0.2.3/out/c.mp3", "DestinationURI string http://192.0.2.4:81/d.mp3"},
         {"TransferID ui4 0"},
         caller(&I::importResource)},
        {"Search",
         "search",
         {"ContainerID string 10", "SearchCriteria string upnp:class derivedfrom \"object.item\"",
          "Filter string *", "StartingIndex ui4 2", "RequestedCount ui4 " + MAX_UI4, "SortCriteria string "},
         page,
         caller(&I::search)},
        {"StopTransferResource",
         "stopTransferResource",
         {"TransferID ui4 " + MAX_UI4},
         {},
         caller(&I::stopTransferResource)},
        {"UpdateObject",
         "updateObject",
         {"ObjectID string 11", "CurrentTagValue string <dc:title>Old</dc:title>", "NewTagValue string "},
         {},
         caller(&I::updateObject)},
    };
    expectActions<Service<I, ContentDirectory1Proxy, ContentDirectory1Skeleton, ContentDirectory1RemoteObject,
                          FakeContentDirectory1>>("urn:schemas-upnp-org:service:ContentDirectory:1", cases);
}

} // namespace

namespace
{

const std::string CD_NS = "urn:schemas-upnp-org:service:ContentDirectory:1";

// A request answered by the content directory's skeleton.
struct ServedCase
{
    std::string name;
    std::string action;
    std::map<std::string, std::string> request;
    Lines journal;
    std::vector<Call> calls;
};

TEST(ContentDirectoryServer, UriTextAndUnsetOutArguments)
{
    const std::string fault = "sendReply fault";
    const std::vector<ServedCase> cases = {
        // Text that is no URI is answered with a fault named after the
        // action before anything else is read, and the service is not called.
        {"bad port",
         "ImportResource",
         {{"SourceURI", "http://192.0.2.1:99999/a"}, {"DestinationURI", "http://192.0.2.2/b"}},
         Lines{"beginRequest", "begin ImportResource request " + CD_NS, "read SourceURI string", fault,
               "fault ImportResource Failed to deserialize data: value outside its type: Illegal anyURI "
               "value in "
               "SourceURI: http://192.0.2.1:99999/a 0",
               "endRequest"},
         {}},
        {"broken escape in the second URI",
         "ExportResource",
         {{"SourceURI", "http://192.0.2.1/a"}, {"DestinationURI", "http://192.0.2.2/%zz"}},
         Lines{"beginRequest", "begin ExportResource request " + CD_NS, "read SourceURI string",
               "read DestinationURI string", fault,
               "fault ExportResource Failed to deserialize data: value outside its type: Illegal anyURI "
               "value in "
               "DestinationURI: http://192.0.2.2/%zz 0",
               "endRequest"},
         {}},
        {"missing URI",
         "DeleteResource",
         {},
         Lines{"beginRequest", "begin DeleteResource request " + CD_NS, "read ResourceURI string", fault,
               "fault DeleteResource Failed to deserialize data: missing mandatory parameter: ResourceURI 0",
               "endRequest"},
         {}},
        // Out-arguments the service leaves alone go out as zero and empty.
        {"unset out-arguments",
         "Browse",
         {{"ObjectID", "0"},
          {"BrowseFlag", "BrowseMetadata"},
          {"Filter", "*"},
          {"StartingIndex", "0"},
          {"RequestedCount", "1"},
          {"SortCriteria", ""}},
         Lines{"beginRequest"} +
             message("Browse", "request", CD_NS,
                     {"read ObjectID string", "read BrowseFlag string", "read Filter string",
                      "read StartingIndex ui4", "read RequestedCount ui4", "read SortCriteria string"}) +
             Lines{"sendReply reply"} +
             message("BrowseResponse", "reply", CD_NS,
                     {"Result string ", "NumberReturned ui4 0", "TotalMatches ui4 0", "UpdateID ui4 0"}) +
             Lines{"endRequest"},
         {{"browse", {"0", "BrowseMetadata", "*", "0", "1", ""}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Journal journal;
        Kivo::SharedPtr<FakeContentDirectory1> pFake(new FakeContentDirectory1);
        AutoPtr<ContentDirectory1RemoteObject> pObject(new ContentDirectory1RemoteObject("cd", pFake));
        Kivo::Test::RecordingServerTransport server(journal);
        server.request.messageName = c.action;
        server.request.values = c.request;
        AutoPtr<Kivo::Drovik::Skeleton>(new ContentDirectory1Skeleton)->invoke(server, pObject);
        EXPECT_EQ(c.journal, journal.lines());
        EXPECT_EQ(c.calls, pFake->calls());
    }
}

TEST(ContentDirectoryClient, UriArgumentsTravelAsTheirText)
{
    Journal journal;
    Kivo::Drovik::TransportFactoryManager::instance().registerFactory(
        "recording", new Kivo::Test::RecordingTransportFactory(journal));
    {
        const std::string uri = "recording://media:1/recording/ContentDirectory1/cd";
        AutoPtr<ContentDirectory1Proxy> pProxy(new ContentDirectory1Proxy("cd"));
        pProxy->drovik__connect("recording", uri);
        auto& client = static_cast<Kivo::Test::RecordingTransport&>(pProxy->drovik__transport());
        client.reply.messageName = "DeleteResourceResponse";
        pProxy->deleteResource(Kivo::URI());
        client.reply.messageName = "DeleteResourceResponse";
        pProxy->deleteResource(Kivo::URI("HTTP://Example.COM:80/a%20b?x=1#top"));
        Lines sent;
        for (const auto& line : journal.linesOf(uri + ": "))
            if (line.compare(0, 12, "ResourceURI ") == 0)
                sent.push_back(line);
        EXPECT_EQ(
            (Lines{"ResourceURI string ",
                   "ResourceURI string " + Kivo::URI("HTTP://Example.COM:80/a%20b?x=1#top").toString()}),
            sent);
    }
    Kivo::Drovik::TransportFactoryManager::instance().unregisterFactory("recording");
}

} // namespace
