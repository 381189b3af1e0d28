/*
 * Checks the SOAP control writer and reader against each other and against fixed texts, without
 * any network. The writer tests go through writeMessage() and writeFault(), which run a Serializer
 * over a string stream; some compare the whole envelope, others look for one element in it. The
 * reader tests build an envelope by hand with envelope() and faultBody(), or take a written one,
 * and load it into a Reader. Failures are checked by exception type, and for many also by the
 * exact message and UPnP code.
 */
#include "kivo/upnp/soap/deserializer.h"
#include "kivo/upnp/soap/serializer.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/upnp/upnpexception.h"
#include "kivo/xml/saxexception.h"

#include "kivo/testsupport/expectthrows.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace Kivo;
using Kivo::Drovik::SerializerBase;
using Kivo::Test::expectThrows;
using Kivo::UPnP::UPnPException;
using Kivo::UPnP::SOAP::Deserializer;
using Kivo::UPnP::SOAP::Serializer;

namespace
{

// Pushed as the action's namespace, so it is expected again as the value of xmlns:u.
const std::string SWITCH_POWER = "urn:schemas-upnp-org:service:SwitchPower:1";

// Compared byte for byte with written text: a change of attribute order, tab indent or line end in
// the writer makes the exact tests fail.
const std::string ENVELOPE_START =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<s:Envelope s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">\n"
    "\t<s:Body>\n";
const std::string ENVELOPE_END = "\t</s:Body>\n"
                                 "</s:Envelope>\n";

// Writes one message: begin, the arguments written by body, end.
std::string writeMessage(const std::string& name, SerializerBase::MessageType type,
                         const std::function<void(Serializer&)>& body)
{
    std::ostringstream out;
    Serializer ser;
    ser.setup(out);
    // Has to be pushed before serializeMessageBegin(), which reads it for the action element and
    // throws if there is none.
    ser.pushProperty(SerializerBase::PROP_NAMESPACE, SWITCH_POWER);
    ser.serializeMessageBegin(name, type);
    body(ser);
    ser.serializeMessageEnd(name, type);
    // serializeMessageEnd() has flushed the stream and dropped the writer, so the text is whole
    // although ser still exists.
    return out.str();
}

// No namespace is pushed, because a fault takes its namespaces from constants. The name passed
// below does not show up in the text.
std::string writeFault(Kivo::Exception& exc)
{
    std::ostringstream out;
    Serializer ser;
    ser.setup(out);
    ser.serializeFaultMessage("ignored", exc);
    return out.str();
}

// The body goes in as it stands, without escaping, so a test can place any markup there. The XML
// declaration at the front is 21 characters long; tests that bring their own prolog cut it off
// with substr(21).
std::string envelope(const std::string& body)
{
    return "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<s:Body>" +
           body + "</s:Body></s:Envelope>";
}

// The error code is a string, so that a test can also pass one that is not a number.
std::string faultBody(const std::string& code, const std::string& string, const std::string& errorCode,
                      const std::string& description)
{
    return "<s:Fault><faultcode>" + code + "</faultcode><faultstring>" + string +
           "</faultstring><detail><UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\"><errorCode>" +
           errorCode + "</errorCode><errorDescription>" + description +
           "</errorDescription></UPnPError></detail></s:Fault>";
}

// A deserializer set up on text; the stream must outlive setup only.
struct Reader
{
    explicit Reader(const std::string& text)
    {
        std::istringstream in(text);
        deser.setup(in);
    }
    Deserializer deser;
};

} // namespace

// Covers the whole path of a request: the action carries the u prefix and its declaration, the
// arguments carry neither, true becomes 1, and the characters <, & and the double quote are
// escaped in text.
TEST(UPnPControlWriter, RequestEnvelopeIsExact)
{
    std::string text = writeMessage("SetTarget", SerializerBase::MESSAGE_REQUEST,
                                    [](Serializer& ser)
                                    {
                                        ser.serialize("newTargetValue", true);
                                        ser.serialize("label", std::string("a<b & \"c\""));
                                    });
    EXPECT_EQ(ENVELOPE_START + "\t\t<u:SetTarget xmlns:u=\"" + SWITCH_POWER +
                  "\">\n"
                  "\t\t\t<newTargetValue>1</newTargetValue>\n"
                  "\t\t\t<label>a&lt;b &amp; &quot;c&quot;</label>\n"
                  "\t\t</u:SetTarget>\n" +
                  ENVELOPE_END,
              text);
}

TEST(UPnPControlWriter, ValueTexts)
{
    struct Case
    {
        std::function<void(Serializer&)> write;
        std::string text;
    };
    // The values sit where a wrong overload or a narrow conversion would show. An Int8 or UInt8
    // must come out as a number while a plain char stays a character; 4000000000 is above the
    // largest signed 32-bit value, 2147483647, and -9000000000 is outside 32 bits altogether.
    const Case cases[] = {
        {[](Serializer& s) { s.serialize("v", false); }, "0"},
        {[](Serializer& s) { s.serialize("v", 'x'); }, "x"},
        {[](Serializer& s) { s.serialize("v", static_cast<Int8>(-5)); }, "-5"},
        {[](Serializer& s) { s.serialize("v", static_cast<UInt8>(200)); }, "200"},
        {[](Serializer& s) { s.serialize("v", static_cast<UInt16>(65535)); }, "65535"},
        {[](Serializer& s) { s.serialize("v", static_cast<UInt32>(4000000000u)); }, "4000000000"},
        {[](Serializer& s) { s.serialize("v", static_cast<Int64>(-9000000000LL)); }, "-9000000000"},
        {[](Serializer& s) { s.serialize("v", static_cast<unsigned long>(7)); }, "7"},
        {[](Serializer& s) { s.serialize("v", 1.5); }, "1.5"},
        {[](Serializer& s) {
             // Bytes are written in base64: the three bytes abc make exactly four characters, so
             // there is no padding.
             s.serialize("v", std::vector<char>{'a', 'b', 'c'});
         },
         "YWJj"},
    };
    for (const auto& c : cases)
    {
        std::string text = writeMessage("A", SerializerBase::MESSAGE_REQUEST, c.write);
        // Only the one element is looked for, as the envelope around it is covered by the exact
        // test. The whole text is printed on failure.
        EXPECT_NE(std::string::npos, text.find("<v>" + c.text + "</v>")) << text;
    }
}

// Sequence and nullable calls must leave no markup of their own, while a struct makes an element
// around its members.
TEST(UPnPControlWriter, StructsAndSequencesWriteOnlyTheirElements)
{
    std::string text = writeMessage("A", SerializerBase::MESSAGE_REPLY,
                                    [](Serializer& ser)
                                    {
                                        ser.serializeSequenceBegin("item", 2);
                                        ser.serialize("item", std::string("x"));
                                        ser.serialize("item", std::string("y"));
                                        ser.serializeSequenceEnd("item");
                                        // The flag says the value is null, so no value is written
                                        // between the two calls.
                                        ser.serializeNullableBegin("n", true);
                                        ser.serializeNullableEnd("n");
                                        // The struct begins at depth 1, inside the message, so it
                                        // must neither start a second document nor finish the
                                        // writer when it ends.
                                        ser.serializeStructBegin("pt");
                                        ser.serialize("x", 1);
                                        ser.serializeStructEnd("pt");
                                    });
    // The expected piece runs from the first item to the end of pt without a gap. It therefore
    // also shows that nothing was written for the null value between them, and that x is indented
    // one tab deeper than pt.
    EXPECT_NE(std::string::npos, text.find("\t\t\t<item>x</item>\n\t\t\t<item>y</item>\n\t\t\t<pt>\n"
                                           "\t\t\t\t<x>1</x>\n\t\t\t</pt>\n"))
        << text;
    // No other element in this message has a name that begins with n, so the short search is
    // enough.
    EXPECT_EQ(std::string::npos, text.find("<n"));
}

TEST(UPnPControlWriter, EmptyActionHasSeparateEndTag)
{
    std::string text = writeMessage("GetStatus", SerializerBase::MESSAGE_REQUEST, [](Serializer&) {});
    // The quote closes the xmlns:u value. The end tag must follow the start tag at once, with
    // neither a self-closing tag nor a line break between them.
    EXPECT_NE(std::string::npos, text.find("\"></u:GetStatus>")) << text;
}

TEST(UPnPControlWriter, FaultEnvelopeIsExact)
{
    UPnPException exc(401);
    // The description in the envelope is the exception's own text for the code. Checked first, so
    // that a changed text is told apart from a changed envelope.
    ASSERT_EQ("No action by that name at this service", exc.message());
    EXPECT_EQ(ENVELOPE_START +
                  "\t\t<s:Fault>\n"
                  "\t\t\t<faultcode>s:Client</faultcode>\n"
                  "\t\t\t<faultstring>UPnPError</faultstring>\n"
                  "\t\t\t<detail>\n"
                  "\t\t\t\t<UPnPError xmlns=\"urn:schemas-upnp-org:control-1-0\">\n"
                  "\t\t\t\t\t<errorCode>401</errorCode>\n"
                  "\t\t\t\t\t<errorDescription>No action by that name at this service</errorDescription>\n"
                  "\t\t\t\t</UPnPError>\n"
                  "\t\t\t</detail>\n"
                  "\t\t</s:Fault>\n" +
                  ENVELOPE_END,
              writeFault(exc));
}

TEST(UPnPControlWriter, OtherExceptionsGetAFaultCodeAndText)
{
    // An unknown action is 401 "Invalid Action" as control points expect;
    // any other foreign exception is 501 with its display text.
    Kivo::Drovik::MethodNotFoundException unknownAction("Frobnicate");
    Kivo::IOException ioError("disk gone");
    struct Case
    {
        // Held by reference to keep the dynamic type: serializeFaultMessage() chooses the code
        // with dynamic_cast, and a copy into the base class would turn the unknown action into a
        // 501 as well.
        Kivo::Exception& exc;
        std::string code;
        std::string description;
    };
    const Case cases[] = {{unknownAction, "401", "Invalid Action"}, {ioError, "501", ioError.displayText()}};
    for (const Case& c : cases)
    {
        std::string text = writeFault(c.exc);
        EXPECT_NE(std::string::npos, text.find("<errorCode>" + c.code + "</errorCode>")) << text;
        EXPECT_NE(std::string::npos, text.find("<errorDescription>" + c.description + "</errorDescription>"))
            << text;
    }
}

TEST(UPnPControlWriter, MisuseIsRefused)
{
    std::ostringstream out;
    Serializer ser;
    EXPECT_ANY_THROW(ser.serializeMessageBegin("A", SerializerBase::MESSAGE_REQUEST)); // no setup
    ser.setup(out);
    // The writer exists now, but no namespace has been pushed for the action.
    EXPECT_THROW(ser.serializeMessageBegin("A", SerializerBase::MESSAGE_REQUEST), Kivo::NotFoundException);
    // The failed call had already written the start of an envelope and raised the depth; setup
    // begins again with a new writer.
    ser.setup(out);
    ser.pushProperty(SerializerBase::PROP_NAMESPACE, SWITCH_POWER);
    // With the namespace in place, the event type is the only thing left to refuse.
    EXPECT_ANY_THROW(ser.serializeMessageBegin("A", SerializerBase::MESSAGE_EVENT));
}

TEST(UPnPControlReader, RoundTripReadsArgumentsByName)
{
    std::string text = writeMessage("A", SerializerBase::MESSAGE_REQUEST,
                                    [](Serializer& ser)
                                    {
                                        ser.serialize("x", 1);
                                        // The spaces around the word are part of the value and
                                        // must come back unchanged.
                                        ser.serialize("y", std::string("  two "));
                                        // A zero byte cannot stand in XML text at all, so this
                                        // argument relies on the base64 form in both directions.
                                        ser.serialize("b", std::vector<char>{'\0', '\xff', 'z'});
                                        // The value is 1099511627776, too large for 32 bits.
                                        ser.serialize("big", static_cast<long>(1) << 40);
                                    });
    Reader r(text);
    std::string name;
    EXPECT_EQ(SerializerBase::MESSAGE_REQUEST, r.deser.findMessage(name));
    EXPECT_EQ("A", name);
    r.deser.deserializeMessageBegin("A", SerializerBase::MESSAGE_REQUEST);
    std::string y;
    Int32 x = 0;
    // Starts with a byte that is not in the message, to show that reading replaces the contents
    // and does not append to them.
    std::vector<char> b{'q'};
    long big = 0;
    // y is read before x although x comes first in the envelope: arguments are found by name, not
    // by position.
    EXPECT_TRUE(r.deser.deserialize("y", true, y));
    EXPECT_TRUE(r.deser.deserialize("x", true, x));
    EXPECT_TRUE(r.deser.deserialize("b", true, b));
    EXPECT_TRUE(r.deser.deserialize("big", true, big));
    // big was read last and is also the last element, so nothing is left over that the end could
    // complain about.
    r.deser.deserializeMessageEnd("A", SerializerBase::MESSAGE_REQUEST);
    EXPECT_EQ("  two ", y);
    EXPECT_EQ(1, x);
    EXPECT_EQ((std::vector<char>{'\0', '\xff', 'z'}), b);
    EXPECT_EQ(static_cast<long>(1) << 40, big);
}

TEST(UPnPControlReader, MessageKinds)
{
    struct Case
    {
        std::string body;
        SerializerBase::MessageType type;
        std::string name;
    };
    // The kind follows from the local name. A name ending in Response is a reply and is reported
    // with that ending; Response alone has no action name before it and counts as a request. A
    // Fault is recognised even in a foreign namespace.
    const Case cases[] = {
        {"<u:SetTarget xmlns:u=\"x\"/>", SerializerBase::MESSAGE_REQUEST, "SetTarget"},
        {"<u:SetTargetResponse xmlns:u=\"x\"/>", SerializerBase::MESSAGE_REPLY, "SetTargetResponse"},
        {"<Response/>", SerializerBase::MESSAGE_REQUEST, "Response"},
        {"<e:Fault xmlns:e=\"other\"/>", SerializerBase::MESSAGE_FAULT, "Fault"},
    };
    for (const auto& c : cases)
    {
        Reader r(envelope(c.body));
        std::string name;
        EXPECT_EQ(c.type, r.deser.findMessage(name)) << c.body;
        EXPECT_EQ(c.name, name);
    }
}

TEST(UPnPControlReader, EnvelopeErrors)
{
    struct Case
    {
        std::string text;
        std::string message;
    };
    // The later cases get past the earlier checks: an Envelope passes with a foreign namespace or
    // with none, and so does a Body. Text alone in the Body is not content, as a message has to be
    // an element.
    const Case cases[] = {
        {"<Other/>", "No SOAP Envelope element found"},
        {"<x:Envelope xmlns:x=\"any\"><Head/></x:Envelope>", "No SOAP Body element found"},
        {"<Envelope><Body>text only</Body></Envelope>", "No SOAP body content found"},
    };
    for (const auto& c : cases)
    {
        // Built outside the check: these texts are well-formed XML, so setup accepts them and the
        // error comes from findMessage().
        Reader r(c.text);
        std::string name;
        expectThrows<Kivo::Drovik::DeserializerException>([&] { r.deser.findMessage(name); }, c.message);
    }
    // deserializeMessageBegin() looks for the message itself, so it works without findMessage()
    // before it, and it compares the element's name with the expected one.
    Reader r(envelope("<u:Y xmlns:u=\"x\"/>"));
    expectThrows<Kivo::Drovik::DeserializerException>(
        [&] { r.deser.deserializeMessageBegin("X", SerializerBase::MESSAGE_REPLY); },
        "method name mismatch - expected: Xfound: Y");
}

TEST(UPnPControlReader, MissingAndSurplusArguments)
{
    // y is the missing argument and z the surplus one.
    const std::string text = envelope("<u:A xmlns:u=\"x\"><x>1</x><z>3</z></u:A>");
    {
        Reader r(text);
        r.deser.deserializeMessageBegin("A", SerializerBase::MESSAGE_REQUEST);
        Int32 y = 42;
        // An optional argument that is absent gives false and leaves the variable as it was, so a
        // caller can put its default there beforehand.
        EXPECT_FALSE(r.deser.deserialize("y", false, y));
        EXPECT_EQ(42, y);
        // The same absence is an error once the argument is mandatory, reported with code 402.
        expectThrows<UPnPException>([&] { r.deser.deserialize("y", true, y); }, "missing argument: y", 402);
        // Looked for and absent: the cursor is null, so the end succeeds.
        EXPECT_NO_THROW(r.deser.deserializeMessageEnd("A", SerializerBase::MESSAGE_REQUEST));
    }
    {
        // A fresh reader, since the lookups above have moved the cursor of the first one.
        Reader r(text);
        r.deser.deserializeMessageBegin("A", SerializerBase::MESSAGE_REQUEST);
        Int32 x = 0;
        EXPECT_TRUE(r.deser.deserialize("x", true, x));
        // After x the cursor rests on z, which nobody asked for, so ending the message fails.
        expectThrows<UPnPException>([&]
                                    { r.deser.deserializeMessageEnd("A", SerializerBase::MESSAGE_REQUEST); },
                                    "too many arguments", 402);
    }
}

TEST(UPnPControlReader, SequencesStructsAndNullables)
{
    const std::string text = envelope("<u:AResponse xmlns:u=\"x\"><item>a</item><item>b</item><item>c</item>"
                                      "<pt><x>1</x><y>2</y></pt><n>v</n></u:AResponse>");
    Reader r(text);
    r.deser.deserializeMessageBegin("AResponse", SerializerBase::MESSAGE_REPLY);
    UInt32 length = 0;
    // The length is counted ahead, and the items are still there to be read afterwards.
    ASSERT_TRUE(r.deser.deserializeSequenceBegin("item", true, length));
    EXPECT_EQ(3u, length);
    std::string items;
    std::string item;
    // Three reads succeed and the fourth finds no further item. It must ask for an optional value,
    // as a mandatory one would throw there instead of ending the loop.
    while (r.deser.deserialize("item", false, item))
        items += item;
    EXPECT_EQ("abc", items);
    r.deser.deserializeSequenceEnd("item");
    ASSERT_TRUE(r.deser.deserializeStructBegin("pt", true));
    Int16 x = 0;
    Int16 y = 0;
    // Members of a struct are found by name too, here in the reverse of their order in the text.
    EXPECT_TRUE(r.deser.deserialize("y", true, y));
    EXPECT_TRUE(r.deser.deserialize("x", true, x));
    r.deser.deserializeStructEnd("pt");
    EXPECT_EQ(1, x);
    EXPECT_EQ(2, y);
    bool isNull = true;
    // There is no m in the message, which is how the writer leaves out a null value. The failed
    // lookup must not keep the n after it from being found.
    EXPECT_FALSE(r.deser.deserializeNullableBegin("m", false, isNull));
    EXPECT_TRUE(isNull);
    EXPECT_TRUE(r.deser.deserializeNullableBegin("n", false, isNull));
    EXPECT_FALSE(isNull);
    std::string n;
    EXPECT_TRUE(r.deser.deserialize("n", true, n));
    EXPECT_EQ("v", n);
    // Starts at 9 to show that the length is set to 0. An absent sequence gives false and does not
    // throw even when mandatory, because an empty one is written as nothing at all.
    UInt32 none = 9;
    EXPECT_FALSE(r.deser.deserializeSequenceBegin("none", true, none));
    EXPECT_EQ(0u, none);
}

TEST(UPnPControlReader, BoolAndCharTexts)
{
    // Besides the words and digits, the cases cover mixed case, as in tRuE, and white space around
    // the value, as in the last one.
    struct Case
    {
        std::string text;
        bool value;
    };
    // The forms the UPnP device architecture defines for a boolean.
    const Case cases[] = {{"TRUE", true}, {"false", false}, {"0", false},  {"1", true},   {"tRuE", true},
                          {"yes", true},  {"YES", true},    {"no", false}, {"No", false}, {" 1\n", true}};
    for (const auto& c : cases)
    {
        Reader r(envelope("<A><v>" + c.text + "</v></A>"));
        r.deser.deserializeMessageBegin("A", SerializerBase::MESSAGE_REQUEST);
        // Starts as the opposite of the expected value, so a read that leaves it untouched fails
        // the test.
        bool value = !c.value;
        EXPECT_TRUE(r.deser.deserialize("v", true, value));
        EXPECT_EQ(c.value, value) << c.text;
    }
}

// An argument outside its data type is the control point's invalid
// argument: UPnP error 402, the argument and the text named, never acted on.
TEST(UPnPControlReader, ArgumentsOutsideTheirTypeAreInvalidArgs)
{
    // Each text comes close to a valid one. 12abc and 1.5x begin with a number but do not end with
    // it; 256 is one above the largest UInt8 and has a message of its own, since it is a proper
    // integer; 1e39 would fit a double but not a float, whose largest value is about 3.4e38.
    const struct
    {
        std::function<void(Deserializer&)> read;
        const char* text;
        const char* message;
    } cases[] = {
        {[](Deserializer& d)
         {
             bool b;
             d.deserialize("v", true, b);
         },
         "2", "Illegal boolean value in v: 2"},
        {[](Deserializer& d)
         {
             bool b;
             d.deserialize("v", true, b);
         },
         "7", "Illegal boolean value in v: 7"},
        {[](Deserializer& d)
         {
             bool b;
             d.deserialize("v", true, b);
         },
         "maybe", "Illegal boolean value in v: maybe"},
        {[](Deserializer& d)
         {
             char c;
             d.deserialize("v", true, c);
         },
         "ab", "Illegal char value in v: ab"},
        {[](Deserializer& d)
         {
             Int32 i;
             d.deserialize("v", true, i);
         },
         "12abc", "Illegal integer value in v: 12abc"},
        {[](Deserializer& d)
         {
             Int32 i;
             d.deserialize("v", true, i);
         },
         "x1", "Illegal integer value in v: x1"},
        {[](Deserializer& d)
         {
             UInt8 i;
             d.deserialize("v", true, i);
         },
         "256", "argument value out of range: v"},
        {[](Deserializer& d)
         {
             double f;
             d.deserialize("v", true, f);
         },
         "1.5x", "Illegal number value in v: 1.5x"},
        {[](Deserializer& d)
         {
             double f;
             d.deserialize("v", true, f);
         },
         "INF", "Illegal number value in v: INF"},
        {[](Deserializer& d)
         {
             float f;
             d.deserialize("v", true, f);
         },
         "1e39", "Illegal number value in v: 1e39"},
    };
    for (const auto& c : cases)
    {
        Reader r(envelope(std::string("<A><v>") + c.text + "</v></A>"));
        r.deser.deserializeMessageBegin("A", SerializerBase::MESSAGE_REQUEST);
        // Only the read is inside the check: the envelope and the message are in order, and the
        // error must come from the argument.
        expectThrows<UPnPException>([&] { c.read(r.deser); }, c.message, 402);
    }
}

// The counterpart of the refused numbers: a sign, white space around the digits and an exponent
// are accepted. 2.5E1 is 25, which a float holds exactly, so it can be compared for equality.
TEST(UPnPControlReader, NumbersAreParsedStrictly)
{
    Reader r(envelope("<A><a>-12</a><b> 7\n</b><c>2.5E1</c></A>"));
    r.deser.deserializeMessageBegin("A", SerializerBase::MESSAGE_REQUEST);
    Int32 a = 0;
    EXPECT_TRUE(r.deser.deserialize("a", true, a));
    EXPECT_EQ(-12, a);
    Int32 b = 0;
    EXPECT_TRUE(r.deser.deserialize("b", true, b));
    EXPECT_EQ(7, b);
    float c = 0;
    EXPECT_TRUE(r.deser.deserialize("c", true, c));
    EXPECT_EQ(25.0f, c);
}

TEST(UPnPControlReader, Faults)
{
    // upnp tells which exception is expected: UPnPException with the code from the detail, or
    // RemoteException with code 0.
    struct Case
    {
        std::string text;
        bool upnp;
        int code;
        std::string message;
    };
    UPnPException written("Invalid Args", 402);
    // The first fault comes from the writer, the second is the same form built by hand. With seven
    // for a code the description is kept but the fault is no longer a UPnP one. With another
    // prefix in the faultcode, or without a detail, the message is made of the faultcode and the
    // faultstring.
    const Case cases[] = {
        {writeFault(written), true, 402, "Invalid Args"},
        {envelope(faultBody("s:Client", "UPnPError", "718", "ConflictInMappingEntry")), true, 718,
         "ConflictInMappingEntry"},
        {envelope(faultBody("s:Client", "UPnPError", "seven", "Odd")), false, 0, "Odd"},
        {envelope(faultBody("soap:Client", "UPnPError", "718", "x")), false, 0, "soap:Client: UPnPError"},
        {envelope("<s:Fault><faultcode>s:Server</faultcode><faultstring>boom</faultstring></s:Fault>"), false,
         0, "s:Server: boom"},
    };
    for (const auto& c : cases)
    {
        Reader r(c.text);
        std::string name;
        EXPECT_EQ(SerializerBase::MESSAGE_FAULT, r.deser.findMessage(name));
        try
        {
            // The caller asks for the reply and gets the fault as an exception, though
            // findMessage() has already reported it.
            r.deser.deserializeMessageBegin("AResponse", SerializerBase::MESSAGE_REPLY);
            // Records the failure without leaving the loop, so the remaining cases still run. An
            // exception of a type not caught below fails the test as well.
            ADD_FAILURE() << "no exception for " << c.text;
        }
        catch (const UPnPException& exc)
        {
            EXPECT_TRUE(c.upnp) << c.text;
            EXPECT_EQ(c.code, exc.code());
            EXPECT_EQ(c.message, exc.message());
        }
        catch (const Kivo::Drovik::RemoteException& exc)
        {
            EXPECT_FALSE(c.upnp) << c.text;
            EXPECT_EQ(0, exc.code());
            EXPECT_EQ(c.message, exc.message());
        }
    }
}

TEST(UPnPControlReader, HostileInputIsRefused)
{
    // External entities are never fetched: a reference to one is refused.
    std::istringstream external(
        "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>"
        "<Envelope><Body><A><v>&e;</v></A></Body></Envelope>");
    // The same object is used for nearly all the inputs below, so the test also shows that a
    // refused envelope does not keep it from reading the next.
    Deserializer deser;
    expectThrows<Kivo::Drovik::DeserializerException>([&] { deser.setup(external); },
                                                      "Document type declaration or encoding not accepted");

    // Nested internal entities that would expand to gigabytes are stopped.
    std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE s [<!ENTITY a0 \"xxxxxxxxxxxxxxxx\">";
    // a0 is 16 characters and each further entity repeats the one before ten times, so a9 would
    // expand to 16 times 10 to the 9th, or 16000000000 characters, from a text of well under a
    // thousand.
    for (int i = 1; i < 10; ++i)
    {
        const std::string prev = "&a" + std::to_string(i - 1) + ";";
        bomb += "<!ENTITY a" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j)
            bomb += prev;
        bomb += "\">";
    }
    bomb += "]><Envelope><Body><A><v>&a9;</v></A></Body></Envelope>";
    std::istringstream bombStream(bomb);
    EXPECT_THROW(deser.setup(bombStream), Kivo::Drovik::DeserializerException);

    // Declarations after comments and processing instructions, and text
    // in UTF-16, are found as well; a prolog without one is fine.
    const std::string prologs[] = {
        "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- x --><?pi y?>\n<!DOCTYPE Envelope>",
        std::string("\xFF\xFE<\0!\0D\0", 8)};
    // The second prolog is given with its length, 8, because it contains zero bytes: the two of
    // the byte order mark, then <, ! and D with two bytes each.
    for (const auto& prolog : prologs)
    {
        // The declaration of envelope() is cut off, as XML allows one only at the very start of
        // the text.
        std::istringstream in(prolog + envelope("<A/>").substr(21));
        EXPECT_THROW(deser.setup(in), Kivo::Drovik::DeserializerException);
    }
    // Here the word DOCTYPE stands in a comment and, escaped, in an argument. Neither is a
    // declaration, so a plain search for the word would refuse too much.
    std::istringstream fine("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- <!DOCTYPE -->" +
                            envelope("<A>&lt;!DOCTYPE</A>").substr(21));
    deser.setup(fine);
    std::string name;
    EXPECT_EQ(SerializerBase::MESSAGE_REQUEST, deser.findMessage(name));

    deser.setMaxEnvelopeSize(100);
    // The 200 characters of the argument alone are already past the limit of 100.
    std::istringstream big(envelope("<A><v>" + std::string(200, 'x') + "</v></A>"));
    expectThrows<Kivo::Drovik::DeserializerException>([&] { deser.setup(big); }, "Envelope too large");

    // At 16 characters this is within the limit of 100 still in force, so it is refused for its
    // unclosed elements and not for its size.
    std::istringstream broken("<Envelope><Body>");
    EXPECT_THROW(deser.setup(broken), Kivo::Exception);

    // Nesting is bounded well below what the size limit allows; an argument
    // nested a little is still read.
    deser.setMaxEnvelopeSize(Deserializer::DEFAULT_MAX_ENVELOPE_SIZE);
    // Each level adds 7 characters, 3 for the start tag and 4 for the end tag, so the 100000
    // levels below make a text of about 700000.
    auto nested = [](int depth)
    {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<a>";
        for (int i = 0; i < depth; ++i)
            text += "</a>";
        return envelope("<A><v>1</v>" + text + "</A>");
    };
    std::istringstream deep(nested(100000));
    expectThrows<Kivo::Drovik::DeserializerException>([&] { deser.setup(deep); },
                                                      "Envelope nested too deeply");
    std::istringstream shallow(nested(20));
    // Accepted by the same object right after the deep one was refused, and the message in it is
    // found.
    deser.setup(shallow);
    EXPECT_EQ(SerializerBase::MESSAGE_REQUEST, deser.findMessage(name));
}
