// Reading service descriptions: what the generator derives from them, and
// the descriptions it refuses with the line at fault.

#include "servicedescription.h"
#include "servicewriter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

using namespace Kivo::Devices;

namespace
{

ServiceDescription read(const std::string& text)
{
    std::istringstream in(text);
    return ServiceDescription::read(in, "Test.svc");
}

const std::string HEAD = "service AVTransport1\nnamespace RUdOV::ContentDevice\n"
                         "type urn:schemas-upnp-org:service:AVTransport:1\n";

TEST(ServiceDescription, NamesOrderAndTypesFollowTheWire)
{
    const ServiceDescription service =
        read(HEAD + "enable-events-after getPPPEncryptionProtocol\n"
                    "event LastChange string   # evented\n"
                    "event A_ARG_TYPE_Count ui4\n"
                    "action GetPassword\nout NewPassword string\n"
                    "action GetPPPEncryptionProtocol\nout NewPPPEncryptionProtocol string\n"
                    "action ImportResource\nin SourceURI uri\nin Speed i4\nout TransferID ui4\n");
    std::vector<std::string> methods;
    for (const auto& action : service.actionsByMethod())
        methods.push_back(action.methodName());
    // Byte order: upper case before lower case.
    EXPECT_EQ((std::vector<std::string>{"getPPPEncryptionProtocol", "getPassword", "importResource"}),
              methods);
    EXPECT_EQ("A_ARG_TYPE_Count", service.variablesByName().front().name);
    EXPECT_EQ("lastChangeChanged", service.variables.front().eventMember());
    const Action& import = service.actions.back();
    EXPECT_EQ("ImportResourceResponse", import.replyName());
    EXPECT_EQ("const Kivo::URI& sourceURI, Kivo::Int32 speed, Kivo::UInt32& transferID",
              parameterList(import));
    EXPECT_EQ("rudov/contentdevice", service.includeDirectory());
    EXPECT_TRUE(service.uses("Kivo::URI"));
    EXPECT_FALSE(service.uses("Kivo::UInt16"));
}

TEST(ServiceDescription, ServicesWithoutEventsGetNoEventClasses)
{
    const auto files = ServiceWriter(read(HEAD + "action Play\nin Speed string\n")).files();
    const std::string& server = files.at("include/rudov/contentdevice/avtransport1server.h");
    EXPECT_EQ(std::string::npos, server.find("EventDispatcher"));
    EXPECT_EQ(std::string::npos,
              files.at("include/rudov/contentdevice/avtransport1.h").find("drovik__enableEvents"));
}

TEST(ServiceDescription, RefusesWhatItCannotGenerate)
{
    const struct
    {
        std::string text;
        std::string error;
    } cases[] = {
        {HEAD + "actoin Play\n", "Test.svc:4: unknown keyword 'actoin'"},
        {HEAD + "action Play\nin Speed real\n", "Test.svc:5: unknown data type 'real'"},
        {HEAD + "in Speed string\n", "Test.svc:4: 'in' outside an action"},
        {HEAD + "action Play\nout A string\nin B string\n",
         "Test.svc:6: in-argument 'B' after an out-argument"},
        {HEAD + "action Play\naction Play\n", "Test.svc:5: action 'Play' twice"},
        {HEAD + "action Play\nin Speed string\nin speed string\n", "Test.svc:6: argument 'speed' twice"},
        {HEAD + "event Volume\n", "Test.svc:4: 'event' takes 2 value(s)"},
        {HEAD + "action 2Play\n", "Test.svc:4: bad action name '2Play'"},
        {"service X\n", "Test.svc:1: a description needs 'service', 'namespace' and 'type'"},
        {HEAD + "enable-events-after play\naction Play\n",
         "Test.svc:5: 'enable-events-after' for a service without events"},
        {HEAD + "enable-events-after stop\nevent A string\naction Play\n",
         "Test.svc:6: 'enable-events-after' names no method: stop"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        try
        {
            read(c.text);
            ADD_FAILURE() << "accepted";
        }
        catch (const std::runtime_error& exc)
        {
            EXPECT_EQ(c.error, exc.what());
        }
    }
}

} // namespace
