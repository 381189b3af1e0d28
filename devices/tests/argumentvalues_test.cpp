// Argument values as control points send them, through a generated method
// handler and the UPnP control envelopes: an integer outside its type's
// range is refused with UPnP error 402 and never reaches the service; the
// boolean forms UPnP receivers accept all arrive.

#include "kivo/devicetest/values1server.h"
#include "kivo/drovik/servertransport.h"
#include "kivo/upnp/soap/deserializer.h"
#include "kivo/upnp/soap/serializer.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

using namespace Kivo::DeviceTest;

namespace
{

// Everything the service was called with, as text.
class RecordingValues : public Values1
{
public:
    // Runs only when every argument was accepted, so a call count that stays the same proves that
    // a request was refused before it got here.
    void setValues(Kivo::UInt8 ui1, Kivo::UInt16 ui2, Kivo::UInt32 ui4, Kivo::Int8 i1, Kivo::Int16 i2,
                   Kivo::Int32 i4, Kivo::Int32 anInt, bool flag) override
    {
        ++calls;
        // The whole map is replaced, so it holds the latest call only. std::to_string has no
        // overload for the 8-bit types; they are promoted to int, so 255 is recorded as "255" and
        // not as a character.
        received = {{"NewUi1", std::to_string(ui1)},   {"NewUi2", std::to_string(ui2)},
                    {"NewUi4", std::to_string(ui4)},   {"NewI1", std::to_string(i1)},
                    {"NewI2", std::to_string(i2)},     {"NewI4", std::to_string(i4)},
                    {"NewInt", std::to_string(anInt)}, {"NewFlag", flag ? "true" : "false"}};
    }

    int calls = 0;
    std::map<std::string, std::string> received;
};

// The server side of one control request: the envelope a control point
// posted in, the device's answer out.
class EnvelopeTransport : public Kivo::Drovik::ServerTransport
{
public:
    explicit EnvelopeTransport(const std::string& envelope) : _request(envelope) {}

    Kivo::Drovik::Deserializer& beginRequest() override
    {
        _deserializer.setup(_request);
        return _deserializer;
    }

    // The message type is ignored: whatever the skeleton sends, a response or a fault, lands in
    // the same buffer, and the tests tell them apart by searching its text.
    Kivo::Drovik::Serializer& sendReply(Kivo::Drovik::SerializerBase::MessageType) override
    {
        _serializer.setup(_reply);
        return _serializer;
    }

    void endRequest() override {}

    std::string reply() const { return _reply.str(); }

private:
    // Members are destroyed in reverse order, so the streams outlive the deserializer and
    // serializer that are set up on them.
    std::istringstream _request;
    std::ostringstream _reply;
    Kivo::UPnP::SOAP::Deserializer _deserializer;
    Kivo::UPnP::SOAP::Serializer _serializer;
};

// SetValues with every argument in range, but for the one given.
std::string envelope(const std::string& argument, const std::string& text)
{
    // "1" is valid for all eight arguments, the boolean included, so a refusal can only come from
    // the argument under test.
    std::map<std::string, std::string> values = {{"NewUi1", "1"}, {"NewUi2", "1"}, {"NewUi4", "1"},
                                                 {"NewI1", "1"},  {"NewI2", "1"},  {"NewI4", "1"},
                                                 {"NewInt", "1"}, {"NewFlag", "1"}};
    // The name must be one of the eight above; another would add an entry that the loop below
    // never writes, and the request would go out unchanged.
    values[argument] = text;
    std::string body = "<?xml version=\"1.0\"?>\n"
                       "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
                       "<u:SetValues xmlns:u=\"urn:schemas-kivo-test:service:Values:1\">";
    // The names are listed because the map would iterate alphabetically, NewFlag first; this is
    // the parameter order of setValues. The text goes in unescaped, so it must not contain markup
    // characters.
    for (const char* name : {"NewUi1", "NewUi2", "NewUi4", "NewI1", "NewI2", "NewI4", "NewInt", "NewFlag"})
        body += std::string("<") + name + ">" + values[name] + "</" + name + ">";
    return body + "</u:SetValues></s:Body></s:Envelope>";
}

class ArgumentValues : public testing::Test
{
protected:
    // Posts SetValues with one argument's text; returns the device's answer.
    std::string post(const std::string& argument, const std::string& text)
    {
        // A new transport for each post keeps an earlier answer out of the reply, while the
        // service and its call count carry over within a test.
        EnvelopeTransport transport(envelope(argument, text));
        Kivo::AutoPtr<Kivo::Drovik::Skeleton>(new Values1Skeleton)->invoke(transport, pObject);
        return transport.reply();
    }

    // Declared before pObject, whose initializer uses it. The test keeps its own pointer to read
    // what the remote object passed on.
    Kivo::SharedPtr<RecordingValues> pService{new RecordingValues};
    Kivo::AutoPtr<Values1RemoteObject> pObject{new Values1RemoteObject("values", pService)};
};

} // namespace

TEST_F(ArgumentValues, IntegersOutsideTheirTypeAreInvalidArgs)
{
    struct Bounds
    {
        const char* argument;
        const char* below;
        const char* min;
        const char* max;
        const char* above;
    };
    // The outer values lie exactly one step past the limits. Narrowed without a check, 256 would
    // reach a UInt8 as 0 and look like a valid argument.
    const Bounds types[] = {
        {"NewUi1", "-1", "0", "255", "256"},
        {"NewUi2", "-1", "0", "65535", "65536"},
        {"NewUi4", "-1", "0", "4294967295", "4294967296"},
        {"NewI1", "-129", "-128", "127", "128"},
        {"NewI2", "-32769", "-32768", "32767", "32768"},
        {"NewI4", "-2147483649", "-2147483648", "2147483647", "2147483648"},
        {"NewInt", "-2147483649", "-2147483648", "2147483647", "2147483648"},
    };
    for (const Bounds& type : types)
    {
        for (const char* inRange : {type.min, type.max})
        {
            SCOPED_TRACE(std::string(type.argument) + " " + inRange);
            // Taken before the post, since the count runs on through all types; one accepted
            // request must raise it by exactly one.
            const int calls = pService->calls;
            const std::string reply = post(type.argument, inRange);
            EXPECT_NE(std::string::npos, reply.find("SetValuesResponse")) << reply;
            EXPECT_EQ(calls + 1, pService->calls);
            EXPECT_EQ(inRange, pService->received[type.argument]);
        }
        // A sign on an unsigned type, far beyond 64 bits too.
        for (const std::string& outside :
             {std::string(type.below), std::string(type.above), std::string("99999999999999999999999")})
        {
            // The parentheses build a std::string first; two plain character pointers could not be
            // added.
            SCOPED_TRACE(type.argument + (" " + outside));
            const int calls = pService->calls;
            const std::string reply = post(type.argument, outside);
            EXPECT_NE(std::string::npos, reply.find("<errorCode>402</errorCode>")) << reply;
            EXPECT_EQ(calls, pService->calls);
        }
    }
}

TEST_F(ArgumentValues, BooleansInEveryFormUPnPReceiversAccept)
{
    const std::pair<const char*, const char*> forms[] = {
        {"1", "true"},   {"0", "false"},  {"true", "true"}, {"FALSE", "false"},
        {"yes", "true"}, {"YES", "true"}, {"no", "false"},  {"No", "false"},
    };
    for (const auto& [text, value] : forms)
    {
        SCOPED_TRACE(text);
        // Checked before the value, because a refused post leaves the previous call in received:
        // after "yes", a refused "YES" would still show "true".
        EXPECT_NE(std::string::npos, post("NewFlag", text).find("SetValuesResponse"));
        EXPECT_EQ(value, pService->received["NewFlag"]);
    }
    // Any other text is the control point's invalid argument, never acted on.
    const int calls = pService->calls;
    // "2" and "-1" show that a number other than 0 and 1 is not taken as true.
    for (const char* text : {"maybe", "2", "-1"})
    {
        const std::string reply = post("NewFlag", text);
        EXPECT_NE(std::string::npos, reply.find(std::string("Illegal boolean value in NewFlag: ") + text))
            << reply;
        EXPECT_NE(std::string::npos, reply.find("<errorCode>402</errorCode>")) << reply;
    }
    // One check covers all three posts, as the count was taken before the loop.
    EXPECT_EQ(calls, pService->calls);
}
