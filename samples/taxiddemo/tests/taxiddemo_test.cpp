/*
 * Checks the VAT-number client at two levels: the proxy against an HTTP server inside the test,
 * and the whole program as a child process. The proxy tests set a reply, make the call, then
 * compare the recorded request or the variables the call filled. The program tests look only at
 * exit code, standard output and error output. The namespace and reply texts near the top are
 * shared by the proxy tests, so a change there reaches all of them.
 */
#include "taxiddemoserviceclienthelper.h"
#include "taxiddemosettings.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/soap/transportfactory.h"
#include "kivo/exception.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/samplestest/recordingserver.h"
#include "kivo/samplestest/standinservice.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using Kivo::Test::RecordingServer;
using Kivo::Test::StandInService;
using TaxIdDemo::ITaxIdDemoService;
using TaxIdDemo::TaxIdDemoServiceClientHelper;

namespace
{

using OptionalString = Kivo::Optional<std::string>;
using NullableString = Kivo::Nullable<std::string>;

// Whether the texts appear in body in this order.
bool inOrder(const std::string& body, const std::vector<std::string>& texts)
{
    std::string::size_type at = 0;
    for (const auto& text : texts)
    {
        at = body.find(text, at);
        if (at == std::string::npos)
            return false;
        // Moves past the match, so the next text must start after it: two equal texts need two
        // occurrences, and a value standing before its predecessor is not found.
        at += text.size();
    }
    return true;
}

// The element's local name as the request writes it: qualified with the
// types namespace by some prefix, or unqualified under a default namespace.
std::string element(const std::string& name, const std::string& value)
{
    // For "countryCode" and "DE" this gives "countryCode>DE</", which starts after any prefix and
    // stops before the end tag's name.
    return name + ">" + value + "</";
}

// The variables a call writes into are members, so a test can put old values in them before
// check() and compare them after.
class TaxIdDemoProxyTest : public ::testing::Test
{
protected:
    TaxIdDemoProxyTest()
    {
        Kivo::Drovik::SOAP::TransportFactory::registerFactory();
        pService = TaxIdDemoServiceClientHelper::find(server.uri("/vat/check"), "soap");
    }

    void check()
    {
        pService->taxIdDemo("DE", "123456789", countryCode, vatNumber, requestDate, valid, name, address);
    }

    // Declared before pService and so destroyed after it: the proxy is released while its server
    // still exists.
    RecordingServer server;
    Kivo::AutoPtr<ITaxIdDemoService> pService;
    std::string countryCode;
    std::string vatNumber;
    Kivo::DateTime requestDate;
    bool valid = false;
    NullableString name;
    NullableString address;
};

// Read during static initialisation, so the replies follow TAXIDDEMO_NAMESPACE as it is when the
// test program starts; setting it later changes nothing here.
const std::string NS = TaxIdDemo::TaxIdDemoSettings::current().typesNamespace;

// Binds only the prefix "r", which the values must use; the "xsi" of nil attributes has to come
// from the envelope.
std::string checkReply(const std::string& values)
{
    return "<r:checkVatResponse xmlns:r=\"" + NS + "\">" + values + "</r:checkVatResponse>";
}

// Stands for a null value in the tables.
const std::string NULL_TEXT = "<null>";

const std::string HEAD_VALUES = "<r:countryCode>DE</r:countryCode><r:vatNumber>123456789</r:vatNumber>"
                                "<r:requestDate>2024-05-01T14:30:00.5+02:00</r:requestDate>";

} // namespace

TEST(TaxIdDemoSettingsTest, ServiceDefaultsToThisMachine)
{
    // Position 0 means the endpoint starts with this text; with TAXIDDEMO_ENDPOINT set to another
    // host the check fails.
    EXPECT_EQ(0u, TaxIdDemo::TaxIdDemoSettings::current().endpoint.find("http://127.0.0.1:"));
}

TEST_F(TaxIdDemoProxyTest, CheckRequestOnTheWire)
{
    server.replySOAP11(
        checkReply(HEAD_VALUES + "<r:valid>true</r:valid><r:name>N</r:name><r:address>A</r:address>"));
    check();
    const Kivo::Test::RecordedRequest request = server.last();
    EXPECT_EQ("POST", request.method);
    EXPECT_EQ("/vat/check", request.uri);
    EXPECT_EQ("\"true\"", request.get("SOAPAction"));
    // Sent with its length, not chunked: servers that read no chunked
    // request bodies take it too.
    EXPECT_EQ(std::to_string(request.body.size()), request.get("Content-Length"));
    EXPECT_FALSE(request.has("Transfer-Encoding"));
    EXPECT_EQ(0u, request.get("Content-Type").find("text/xml"));
    EXPECT_NE(std::string::npos, request.body.find(NS));
    EXPECT_TRUE(
        inOrder(request.body, {"checkVat", element("countryCode", "DE"), element("vatNumber", "123456789")}))
        << request.body;
}

TEST_F(TaxIdDemoProxyTest, ApproximateCheckLeavesUnsetValuesOut)
{
    const std::string reply = "<r:checkVatApproxResponse xmlns:r=\"" + NS + "\">" + HEAD_VALUES +
                              "<r:valid>true</r:valid><r:traderName>T</r:traderName>"
                              "<r:traderCompanyType xsi:nil=\"true\"/><r:traderCity>Graz</r:traderCity>"
                              "<r:requestIdentifier>R1</r:requestIdentifier></r:checkVatApproxResponse>";
    // Same order as in[] and as the optional parameters of taxIdDemoApprox, so an index means the
    // same value in all three.
    const std::vector<std::string> traderNames = {
        "traderName", "traderCompanyType",    "traderStreet",      "traderPostcode",
        "traderCity", "requesterCountryCode", "requesterVatNumber"};
    struct Case
    {
        std::vector<int> specified; // indexes into traderNames
    };
    for (const Case& c : {Case{{}}, Case{{0, 6}}, Case{{0, 1, 2, 3, 4, 5, 6}}})
    {
        std::vector<OptionalString> in(7);
        std::vector<std::string> expected = {element("countryCode", "DE"), element("vatNumber", "123456789")};
        for (int i : c.specified)
        {
            // For {0, 6} this sets in[0] to "v0" and in[6] to "v6", and expected grows to four
            // texts. The indexes must ascend, because inOrder searches in the order of adding.
            in[i] = "v" + std::to_string(i);
            expected.push_back(element(traderNames[i], "v" + std::to_string(i)));
        }
        server.replySOAP11(reply);
        NullableString traderName, traderCompanyType;
        // Filled beforehand, so a value the reply lacks passes only if the call resets it. out[3]
        // is the city, out[4] to out[8] are the matches.
        std::vector<OptionalString> out(9, OptionalString("stale"));
        std::string requestIdentifier;
        pService->taxIdDemoApprox("DE", "123456789", in[0], in[1], in[2], in[3], in[4], in[5], in[6],
                                  countryCode, vatNumber, requestDate, valid, traderName, traderCompanyType,
                                  out[0], out[1], out[2], out[3], out[4], out[5], out[6], out[7], out[8],
                                  requestIdentifier);
        const std::string body = server.last().body;
        EXPECT_EQ("\"true\"", server.last().get("SOAPAction"));
        EXPECT_TRUE(inOrder(body, expected)) << body;
        for (std::size_t i = 0; i < traderNames.size(); ++i)
        {
            // The ordered search above cannot show that an unset value was left out, so this looks
            // for its name with ">" anywhere in the body.
            const bool sent = body.find(traderNames[i] + ">") != std::string::npos;
            const bool wanted = in[i].isSpecified();
            EXPECT_EQ(wanted, sent) << traderNames[i] << " in " << body;
        }
        EXPECT_EQ("T", traderName.value());
        EXPECT_TRUE(traderCompanyType.isNull());
        EXPECT_EQ("Graz", out[3].value());
        // Absent reply values, the five match values among them, are left unspecified.
        for (int i : {0, 1, 2, 4, 5, 6, 7, 8})
            EXPECT_FALSE(out[i].isSpecified()) << i;
        EXPECT_EQ("R1", requestIdentifier);
    }
}

TEST_F(TaxIdDemoProxyTest, RepliesReadIntoTheCallersVariables)
{
    struct Case
    {
        const char* what;
        std::string values;
        std::string name; // NULL_TEXT: null
        std::string address;
        bool valid;
    };
    const Case cases[] = {
        {"full", "<r:valid>true</r:valid><r:name>Kivo AG</r:name><r:address>Main St 1</r:address>", "Kivo AG",
         "Main St 1", true},
        {"nil", "<r:valid>false</r:valid><r:name xsi:nil=\"true\"/><r:address xsi:nil=\"1\"/>", NULL_TEXT,
         NULL_TEXT, false},
        {"absent", "<r:valid>false</r:valid>", NULL_TEXT, NULL_TEXT, false},
        {"only address", "<r:valid>1</r:valid><r:address>Main St 1</r:address>", NULL_TEXT, "Main St 1",
         true},
    };
    for (const Case& c : cases)
    {
        server.replySOAP11(checkReply(HEAD_VALUES + c.values));
        // This old text would still be there after the call if a nil or missing element left the
        // variable untouched.
        name = "stale";
        address = "stale";
        check();
        EXPECT_EQ("DE", countryCode) << c.what;
        EXPECT_EQ("123456789", vatNumber) << c.what;
        // 14:30:00.5 at +02:00 is 12:30:00.5 in UTC.
        EXPECT_EQ(Kivo::DateTime(2024, 5, 1, 12, 30, 0, 500, 0), requestDate) << c.what;
        EXPECT_EQ(c.valid, valid) << c.what;
        // value() with an argument returns that argument for null, so null and text are compared
        // in one string check.
        EXPECT_EQ(c.name, name.value(NULL_TEXT)) << c.what;
        EXPECT_EQ(c.address, address.value(NULL_TEXT)) << c.what;
    }
}

TEST_F(TaxIdDemoProxyTest, BadRepliesThrow)
{
    // Both steps are functions because the fault needs a different server call, and EXPECT_THROW
    // needs its exception type at compile time, which a table field cannot hold.
    struct Case
    {
        const char* what;
        std::function<void()> reply;
        std::function<void()> expectThrow;
    };
    // The returned function runs after the string behind the reference parameter may be gone, so
    // [=] has to copy it; capturing by reference would dangle.
    auto replyWith = [this](const std::string& values)
    { return [=] { server.replySOAP11(checkReply(values)); }; };
    auto throws = [this](const std::function<void(std::function<void()>)>& expectation)
    { return [=] { expectation([this] { check(); }); }; };
    // A missing valid or requestDate gives MissingParamException, while a date that is present but
    // impossible (month 13, day 45, hour 99) gives InvalidValueException.
    const Case cases[] = {
        {"no valid", replyWith(HEAD_VALUES),
         throws([](std::function<void()> f) { EXPECT_THROW(f(), Kivo::Drovik::MissingParamException); })},
        {"no requestDate",
         replyWith("<r:countryCode>DE</r:countryCode><r:vatNumber>1</r:vatNumber><r:valid>true</r:valid>"),
         throws([](std::function<void()> f) { EXPECT_THROW(f(), Kivo::Drovik::MissingParamException); })},
        {"bad requestDate",
         replyWith("<r:countryCode>DE</r:countryCode><r:vatNumber>1</r:vatNumber>"
                   "<r:requestDate>2024-13-45T99:00:00Z</r:requestDate><r:valid>true</r:valid>"),
         throws([](std::function<void()> f) { EXPECT_THROW(f(), Kivo::Drovik::InvalidValueException); })},
        {"fault", [this] { server.replyFault("INVALID_INPUT"); },
         throws([](std::function<void()> f) { EXPECT_THROW(f(), Kivo::Drovik::RemoteException); })},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.reply();
        c.expectThrow();
    }
}

// The program against stand-in services: its printed output and exit code.
class TaxIdDemoProgramTest : public ::testing::TestWithParam<StandInService::Kind>
{
};

TEST_P(TaxIdDemoProgramTest, PrintsTheAnswer)
{
    const std::string why = StandInService::unavailable(GetParam());
    if (!why.empty())
        GTEST_SKIP() << why;
    StandInService service(GetParam(), "taxid");
    struct Case
    {
        const char* scenario;
        std::vector<std::string> arguments;
        int exitCode;
        std::string out;
        std::string err;
    };
    const std::string head = "countryCode: AT\nvatNumber:   U10223006\n";
    // "/nil" and "--help" show that arguments are ignored: the answer is still printed and the
    // exit code is 0. Null name and address drop their lines.
    const Case cases[] = {
        {"full",
         {},
         0,
         head + "valid:       true\nname:        Kivo Trading GmbH\naddress:     Ringstrasse 1, 1010 Wien\n",
         ""},
        {"nil", {"/nil", "--help"}, 0, head + "valid:       false\n", ""},
        {"fault", {}, 1, "", "Remote Exception: INVALID_INPUT\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scenario);
        std::vector<std::string> argv = {TAXIDDEMO_PROGRAM};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // Country and number are set although they equal the defaults, so that values in the
        // test's own environment cannot change the expected output.
        const Kivo::Test::ProgramResult result = Kivo::Test::runProgram(
            argv, {{"TAXIDDEMO_ENDPOINT", service.uri(std::string("/checkVatService/") + c.scenario)},
                   {"TAXIDDEMO_COUNTRY_CODE", "AT"},
                   {"TAXIDDEMO_VAT_NUMBER", "U10223006"}});
        EXPECT_EQ(c.exitCode, result.exitCode) << result.err;
        EXPECT_EQ(c.out, result.out);
        EXPECT_EQ(c.err, result.err);
    }
}

// The last argument names the instances "gSOAP" and "spyne" instead of 0 and 1; GoogleTest accepts
// no spaces or dashes in such names.
INSTANTIATE_TEST_SUITE_P(StandIns, TaxIdDemoProgramTest,
                         ::testing::Values(StandInService::GSOAP, StandInService::SPYNE),
                         [](const ::testing::TestParamInfo<StandInService::Kind>& info)
                         { return std::string(StandInService::name(info.param)); });

TEST(TaxIdDemoProgram, UnreachableServiceIsAnError)
{
    unsigned short port = 0;
    {
        // Port 0 lets the system choose a free port. The socket closes at the end of this block,
        // so the program then connects to a port that has lost its listener.
        Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress("127.0.0.1", 0));
        port = socket.address().port();
    }
    const Kivo::Test::ProgramResult result = Kivo::Test::runProgram(
        {TAXIDDEMO_PROGRAM}, {{"TAXIDDEMO_ENDPOINT", "http://127.0.0.1:" + std::to_string(port) + "/x"}});
    EXPECT_EQ(1, result.exitCode);
    EXPECT_EQ("", result.out);
    EXPECT_NE(std::string::npos, result.err.find("refused")) << result.err;
}
