#include "thermodemoclienthelper.h"
#include "thermodemosettings.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/soap/transport.h"
#include "kivo/drovik/soap/transportfactory.h"
#include "kivo/samplestest/recordingserver.h"
#include "kivo/samplestest/standinservice.h"
#include "kivo/testsupport/threadedcalls.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using Kivo::Test::RecordingServer;
using Kivo::Test::StandInService;

namespace
{

// The same settings object the proxy uses, so replies and expectations follow a namespace set in
// the environment.
const std::string NS = Kelvix::ThermoDemoSettings::current().namespaceURI;

std::string soap12Reply(const std::string& bodyContent)
{
    return "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><env:Body>" +
           bodyContent + "</env:Body></env:Envelope>";
}

// result is raw XML, so a case can leave the element out, make it nil or give it a bad value.
std::string resultReply(const std::string& result)
{
    return soap12Reply("<t:ConvertTempResponse xmlns:t=\"" + NS + "\">" + result +
                       "</t:ConvertTempResponse>");
}

class ThermoDemoProxyTest : public ::testing::Test
{
protected:
    ThermoDemoProxyTest()
    {
        Kivo::Drovik::SOAP::TransportFactory::registerFactory();
        pService = Kelvix::ThermoDemoClientHelper::find(server.uri("/thermo/convert"), "soap-1.2");
    }

    // Declared before pService, so the server is there when the constructor asks for its address
    // and is destroyed after the proxy is let go.
    RecordingServer server;
    Kivo::AutoPtr<Kelvix::IThermoDemo> pService;
};

} // namespace

TEST(ThermoDemoSettingsTest, ServiceDefaultsToThisMachine)
{
    // Position 0 means the endpoint starts with this text, which holds only while
    // THERMODEMO_ENDPOINT is unset or names the same host.
    EXPECT_EQ(0u, Kelvix::ThermoDemoSettings::current().endpoint.find("http://127.0.0.1:"));
}

TEST_F(ThermoDemoProxyTest, RequestOnTheWire)
{
    server.reply(200, "application/soap+xml; charset=utf-8",
                 resultReply("<t:ConvertTempResult>75.2</t:ConvertTempResult>"));
    double result = 0;
    pService->convertTemp(24.0, "degreeCelsius", "degreeFahrenheit", result);
    // The value comes from the preset reply, not from a computation here, though it is the true
    // one: 24 * 9 / 5 + 32 = 75.2.
    EXPECT_DOUBLE_EQ(75.2, result);
    const Kivo::Test::RecordedRequest request = server.last();
    EXPECT_EQ("POST", request.method);
    EXPECT_EQ("/thermo/convert", request.uri);
    EXPECT_EQ(Kivo::Drovik::SOAP::Transport::CONTENT_TYPE_SOAP12 + "; action=\"" + NS + "ConvertTemp\"",
              request.get("Content-Type"));
    EXPECT_FALSE(request.has("SOAPAction"));
    // Sent with its length, not chunked: servers that read no chunked
    // request bodies take it too.
    EXPECT_EQ(std::to_string(request.body.size()), request.get("Content-Length"));
    EXPECT_FALSE(request.has("Transfer-Encoding"));
    EXPECT_NE(std::string::npos, request.body.find("http://www.w3.org/2003/05/soap-envelope"));
    std::string::size_type at = 0;
    for (const std::string& text :
         {std::string("ConvertTemp"), NS, std::string("Temperature>24"),
          std::string("FromUnit>degreeCelsius<"), std::string("ToUnit>degreeFahrenheit<")})
    {
        // Each search starts where the last one matched, so the texts must appear in this order.
        // The element names are given without prefix or opening bracket, so any prefix will do.
        at = request.body.find(text, at);
        ASSERT_NE(std::string::npos, at) << text << " in " << request.body;
    }
}

// Threads that share the proxy: each call gets its own answer or is
// refused with the reason, never another call's request or reply.
TEST_F(ThermoDemoProxyTest, ThreadsSharingTheProxyAreRefusedNotMixed)
{
    server.reply(200, "application/soap+xml; charset=utf-8",
                 resultReply("<t:ConvertTempResult>75.2</t:ConvertTempResult>"));
    const auto convert = [&]
    {
        double result = 0;
        pService->convertTemp(24.0, "degreeCelsius", "degreeFahrenheit", result);
        if (result != 75.2)
            throw std::runtime_error("another result");
    };
    const Kivo::Test::ThreadedCallOutcomes outcomes = Kivo::Test::callFromThreads(8, 25, convert);
    EXPECT_EQ(std::vector<std::string>(), outcomes.others);
    EXPECT_GT(outcomes.completed, 0);
    // At least one refusal is required as well, since without one the calls might never have
    // overlapped and the test would show nothing about sharing.
    EXPECT_GT(outcomes.refused, 0);
}

TEST_F(ThermoDemoProxyTest, BadRepliesThrow)
{
    const struct
    {
        const char* what;
        std::string reply;
        bool missing; // MissingParamException, else any framework or syntax error
    } cases[] = {
        {"no result", resultReply(""), true},
        {"nil result", resultReply("<t:ConvertTempResult xsi:nil=\"true\"/>"), false},
        {"not a number", resultReply("<t:ConvertTempResult>warm</t:ConvertTempResult>"), false},
        {"other reply", soap12Reply("<t:Other xmlns:t=\"" + NS + "\"/>"), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        server.reply(200, "application/soap+xml", c.reply);
        double result = 1.5;
        // Only an absent element counts as missing. A nil one is there but holds no number, so it
        // fails as a bad value.
        if (c.missing)
            EXPECT_THROW(pService->convertTemp(24.0, "degreeCelsius", "degreeFahrenheit", result),
                         Kivo::Drovik::MissingParamException);
        else
            EXPECT_THROW(pService->convertTemp(24.0, "degreeCelsius", "degreeFahrenheit", result),
                         Kivo::Exception);
    }
}

class ThermoDemoProgramTest : public ::testing::TestWithParam<StandInService::Kind>
{
};

TEST_P(ThermoDemoProgramTest, PrintsTheConvertedValue)
{
    const std::string why = StandInService::unavailable(GetParam());
    if (!why.empty())
        GTEST_SKIP() << why;
    StandInService service(GetParam(), "thermo");
    const struct
    {
        const char* scenario;
        int exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        {"full", 0, "75.2\n", ""},
        {"nil", 1, "",
         "Failed to deserialize data: value outside its type: Illegal double value in ConvertTempResult\n"},
        // gSOAP answers a SOAP 1.2 fault with status 400, spyne with 500.
        {"fault", 1, "", "Remote Exception: Unknown unit\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.scenario);
        // The endpoint reaches the program through its environment. The extra argument shows that
        // the command line changes nothing.
        const Kivo::Test::ProgramResult result = Kivo::Test::runProgram(
            {THERMODEMO_PROGRAM, "ignored"},
            {{"THERMODEMO_ENDPOINT", service.uri(std::string("/ConvertTemperature/") + c.scenario)}});
        EXPECT_EQ(c.exitCode, result.exitCode) << result.err;
        EXPECT_EQ(c.out, result.out);
        EXPECT_EQ(c.err, result.err);
    }
}

// The kind's name becomes part of the test name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(StandIns, ThermoDemoProgramTest,
                         ::testing::Values(StandInService::GSOAP, StandInService::SPYNE),
                         [](const ::testing::TestParamInfo<StandInService::Kind>& info)
                         { return std::string(StandInService::name(info.param)); });
