// Reading service descriptions: what the generator derives from them, and
// the descriptions it refuses with the file and the construct at fault.

#include "servicedescription.h"
#include "servicewriter.h"

#include "kivo/upnp/devicecompiler/servicecontenthandler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>

using namespace Kivo::Devices;

namespace
{

// One argument: name, direction, related state variable.
std::string argument(const std::string& name, const std::string& direction, const std::string& variable)
{
    // The texts are inserted without escaping, so they must not contain XML markup characters.
    return "<argument><name>" + name + "</name><direction>" + direction +
           "</direction><relatedStateVariable>" + variable + "</relatedStateVariable></argument>";
}

// Without arguments the action still gets an argumentList element, only an empty one.
std::string action(const std::string& name, const std::string& arguments = "")
{
    return "<action><name>" + name + "</name><argumentList>" + arguments + "</argumentList></action>";
}

// Variables are not evented unless the third argument is true; only evented ones end up in the
// description's variables.
std::string variable(const std::string& name, const std::string& dataType, bool events = false)
{
    return "<stateVariable sendEvents=\"" + std::string(events ? "yes" : "no") + "\"><name>" + name +
           "</name><dataType>" + dataType + "</dataType></stateVariable>";
}

std::string scpd(const std::string& actions, const std::string& variables)
{
    return "<?xml version=\"1.0\"?><scpd xmlns=\"urn:schemas-upnp-org:service-1-0\">"
           "<specVersion><major>1</major><minor>0</minor></specVersion><actionList>" +
           actions + "</actionList><serviceStateTable>" + variables + "</serviceStateTable></scpd>";
}

// Parses from memory, so no file is needed. "Test.xml" is only the source name, which the expected
// errors start with; the namespace and class name decide the paths and qualified names the tests
// look for.
ServiceDescription read(const std::string& xml)
{
    return ServiceDescription::fromService(
        Kivo::UPnP::DeviceCompiler::ServiceContentHandler::parseString(xml), "Test.xml", "AVTransport1",
        "RUdOV::ContentDevice", "urn:schemas-upnp-org:service:AVTransport:1");
}

// Despite its name this holds four variables: a uri, an i4, a ui4 and the evented string
// LastChange. Tests that add an evented variable therefore have two.
const std::string URI_AND_COUNT = variable("A_ARG_TYPE_URI", "uri") + variable("A_ARG_TYPE_Speed", "i4") +
                                  variable("A_ARG_TYPE_ID", "ui4") + variable("LastChange", "string", true);

TEST(ServiceDescription, NamesOrderAndTypesFollowTheWire)
{
    // GetPassword stands before GetPPPEncryptionProtocol here, so the sorted order expected below
    // cannot come from the order of the description. The names first differ after "getP", where
    // 'P' sorts before 'a'.
    const ServiceDescription service = read(scpd(
        action("GetPassword", argument("NewPassword", "out", "LastChange")) +
            action("GetPPPEncryptionProtocol", argument("NewPPPEncryptionProtocol", "out", "LastChange")) +
            action("ImportResource", argument("SourceURI", "in", "A_ARG_TYPE_URI") +
                                         argument("Speed", "in", "A_ARG_TYPE_Speed") +
                                         argument("TransferID", "out", "A_ARG_TYPE_ID")),
        URI_AND_COUNT + variable("A_ARG_TYPE_Count", "ui4", true)));
    std::vector<std::string> methods;
    for (const auto& action : service.actionsByMethod())
        methods.push_back(action.methodName());
    // Byte order: upper case before lower case.
    EXPECT_EQ((std::vector<std::string>{"getPPPEncryptionProtocol", "getPassword", "importResource"}),
              methods);
    // Only the evented variables become events.
    ASSERT_EQ(2u, service.variables.size());
    // The two lists differ in order: variables keeps that of the description, with LastChange
    // first, while variablesByName() puts A_ARG_TYPE_Count before it.
    EXPECT_EQ("A_ARG_TYPE_Count", service.variablesByName().front().name);
    EXPECT_EQ("lastChangeChanged", service.variables.front().eventMember());
    const Action& import = service.actions.back();
    EXPECT_EQ("ImportResourceResponse", import.replyName());
    // Shows the three ways of passing: a URI in-argument by const reference, an integer
    // in-argument by value, and an out-argument by non-const reference.
    EXPECT_EQ("const Kivo::URI& sourceURI, Kivo::Int32 speed, Kivo::UInt32& transferID",
              parameterList(import));
    EXPECT_EQ("rudov/contentdevice", service.includeDirectory());
    // SourceURI brings in the URI type; no variable here is a 16-bit unsigned integer.
    EXPECT_TRUE(service.uses("Kivo::URI"));
    EXPECT_FALSE(service.uses("Kivo::UInt16"));
}

TEST(ServiceDescription, ArgumentsSharingANameGetNumberedParameters)
{
    // An in- and an out-argument of one wire name, as some gateways describe
    // AddAnyPortMapping: the wire keeps the names, C++ needs two.
    const ServiceDescription service =
        read(scpd(action("AddAnyPortMapping", argument("NewExternalPort", "in", "A_ARG_TYPE_ID") +
                                                  argument("NewExternalPort", "out", "A_ARG_TYPE_ID")),
                  URI_AND_COUNT));
    const Action& add = service.actions.front();
    // The first argument keeps the plain name and the second gets _2. Only the C++ name changes:
    // the out-argument's wire name, checked next, stays NewExternalPort.
    EXPECT_EQ("Kivo::UInt32 newExternalPort, Kivo::UInt32& newExternalPort_2", parameterList(add));
    EXPECT_EQ("NewExternalPort", add.out.front().name);
}

TEST(ServiceDescription, ArgumentsNamedLikeAKeywordGetAnUnderscore)
{
    // Every word C++ reserves, the alternative operator spellings and the
    // later keywords too, would leave the generated code uncompilable.
    const ServiceDescription service = read(scpd(
        action("Compare", argument("Not", "in", "A_ARG_TYPE_ID") + argument("Class", "in", "A_ARG_TYPE_ID") +
                              argument("Requires", "in", "A_ARG_TYPE_ID") +
                              argument("Nullptr", "out", "A_ARG_TYPE_ID") +
                              argument("Transport", "out", "A_ARG_TYPE_ID")),
        URI_AND_COUNT));
    // "not" is an alternative spelling of an operator and "requires" a keyword since C++20.
    // Transport is no keyword, but the parameter list of the generated invoke functions already
    // uses the name transport.
    EXPECT_EQ("Kivo::UInt32 not_, Kivo::UInt32 class_, Kivo::UInt32 requires_, Kivo::UInt32& nullptr_, "
              "Kivo::UInt32& transport_",
              parameterList(service.actions.front()));
}

TEST(ServiceDescription, ServicesWithoutEventsGetNoEventClasses)
{
    // files() runs in the same full expression that creates the description, so the temporary
    // still exists while the text is made. The variable is a plain string without events, whatever
    // its name suggests.
    const auto files = ServiceWriter(read(scpd(action("Play", argument("Speed", "in", "A_ARG_TYPE_URI")),
                                               variable("A_ARG_TYPE_URI", "string"))))
                           .files();
    // at() throws when a path is missing, so a renamed file fails the test instead of passing
    // because nothing was found in it.
    const std::string& server = files.at("include/rudov/contentdevice/avtransport1server.h");
    EXPECT_EQ(std::string::npos, server.find("EventDispatcher"));
    EXPECT_EQ(std::string::npos,
              files.at("include/rudov/contentdevice/avtransport1.h").find("drovik__enableEvents"));
}

TEST(ServiceDescription, RefusesWhatItCannotGenerate)
{
    // Each case expects the complete message. Action names are treated more strictly than argument
    // names: an argument Class becomes class_, while an action Delete is refused. In the last case
    // lastChange collides with the LastChange of URI_AND_COUNT, since both would give the event
    // member lastChangeChanged.
    const struct
    {
        std::string actions;
        std::string variables;
        std::string error;
    } cases[] = {
        {action("Play", argument("Speed", "in", "Missing")), URI_AND_COUNT,
         "Test.xml: no state variable 'Missing'"},
        {action("Play", argument("At", "in", "When")), variable("When", "dateTime"),
         "Test.xml: state variable 'When' has a data type the libraries cannot carry (Kivo::DateTime)"},
        {action("Play", argument("A", "out", "A_ARG_TYPE_ID") + argument("B", "in", "A_ARG_TYPE_ID")),
         URI_AND_COUNT, "Test.xml: in-argument 'B' of action 'Play' after an out-argument"},
        // Names the reader tells apart that become one C++ name.
        {action("Play") + action("play"), URI_AND_COUNT, "Test.xml: action 'play' twice"},
        {action("2Play"), URI_AND_COUNT, "Test.xml: bad action name '2Play'"},
        // A method named delete or export would not compile.
        {action("Delete"), URI_AND_COUNT, "Test.xml: action 'Delete' gives the C++ keyword 'delete'"},
        {action("Export"), URI_AND_COUNT, "Test.xml: action 'Export' gives the C++ keyword 'export'"},
        {action("Play", argument("New-Speed", "in", "A_ARG_TYPE_ID")), URI_AND_COUNT,
         "Test.xml: bad argument name 'New-Speed'"},
        {action("Play"), URI_AND_COUNT + variable("lastChange", "string", true),
         "Test.xml: state variable 'lastChange' twice"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.error);
        try
        {
            // Reading alone must throw, so the result is dropped. The failure on the next line is
            // reached only when the description was accepted.
            read(scpd(c.actions, c.variables));
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& exc)
        {
            // The left side is a std::string, so this compares the characters, not pointers.
            EXPECT_EQ(c.error, exc.what());
        }
    }
}

TEST(ServiceDescription, FileNameGivesClassAndServiceType)
{
    // Digits at the end of the file name become the version in the service type, but stay in the
    // class name: WANIPConnection2 gives type WANIPConnection:2. Without digits the version is 1.
    // The domain goes into the type unchanged.
    const struct
    {
        std::string file;
        std::string domain;
        std::string name;
        std::string type;
    } cases[] = {
        {"WANIPConnection.xml", "schemas-upnp-org", "WANIPConnection",
         "urn:schemas-upnp-org:service:WANIPConnection:1"},
        {"WANIPConnection2.xml", "schemas-upnp-org", "WANIPConnection2",
         "urn:schemas-upnp-org:service:WANIPConnection:2"},
        {"Quiet1.xml", "schemas-kivo-test", "Quiet1", "urn:schemas-kivo-test:service:Quiet:1"},
    };
    const std::string directory = ::testing::TempDir();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::string path = directory + "/" + c.file;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before load() opens it. The empty state table is enough because Play has no
        // arguments to relate to a variable.
        std::ofstream(path) << scpd(action("Play"), "");
        const ServiceDescription service = ServiceDescription::load(path, "RUdOV::RouterDevice", c.domain);
        // The description is complete once load() returns, so the checks below no longer need the
        // file.
        std::remove(path.c_str());
        EXPECT_EQ(c.name, service.name);
        EXPECT_EQ(c.type, service.serviceType);
    }
    // Neither can a class or a namespace be named like a keyword.
    const std::string keyword = directory + "/class.xml";
    // The file name is valid here, which leaves the namespace as the only reason to refuse it.
    const std::string plain = directory + "/Quiet1.xml";
    // The message starts with the path as it was passed to load(), and for a namespace it names
    // only the offending component: 'namespace', not RUdOV::namespace.
    const struct
    {
        std::string path;
        std::string cppNamespace;
        std::string error;
    } refused[] = {
        {keyword, "RUdOV::RouterDevice", keyword + ": bad service name 'class', a C++ keyword"},
        {plain, "RUdOV::namespace", plain + ": bad namespace 'namespace', a C++ keyword"},
    };
    for (const auto& c : refused)
    {
        std::ofstream(c.path) << scpd(action("Play"), "");
        try
        {
            // The domain is left to its default, as these cases are refused for their names.
            ServiceDescription::load(c.path, c.cppNamespace);
            ADD_FAILURE() << c.path << " accepted";
        }
        catch (const std::runtime_error& exc)
        {
            EXPECT_EQ(c.error, exc.what());
        }
        // Placed after the handler so that the file is removed both when load() refuses it as
        // expected and when it wrongly accepts it.
        std::remove(c.path.c_str());
    }
    // What the reader refuses names the file.
    const std::string broken = directory + "/Broken.xml";
    // Both elements are left open, so the text is not well-formed XML and fails in parsing, before
    // any rule about names or types applies.
    std::ofstream(broken) << "<scpd><actionList>";
    EXPECT_THROW(ServiceDescription::load(broken, "RUdOV::RouterDevice"), std::runtime_error);
    std::remove(broken.c_str());
}

} // namespace
