/*
 * Exercises SOAP reading from whole envelopes down to single XML Schema values, with the
 * serializer supplying much of the input. In the fixture tests setup() takes in and parses the
 * complete message, findMessage() or deserializeMessageBegin() enters its body, and the
 * deserialize calls then walk the elements in document order. The content handler tests work one
 * level lower, on the tree of nodes built from the parser's events. The schema value tests are
 * tables of texts which readAndWriteBackWith() reads with one deserializer and writes with a new
 * serializer, so a single expected string stands for either the text written back or the message
 * of the refusal.
 */
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/schemaanyuri.h"
#include "kivo/drovik/schemadatetime.h"
#include "kivo/drovik/schemadecimal.h"
#include "kivo/drovik/schemastring.h"
#include "kivo/drovik/schematemporal.h"
#include "kivo/drovik/soap/deserializer.h"
#include "kivo/drovik/soap/faultexception.h"
#include "kivo/drovik/soap/serializer.h"
#include "kivo/drovik/typedeserializer.h"
#include "kivo/drovik/typeserializer.h"
#include "kivo/drovik/valuedeserializer.h"
#include "kivo/exception.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/xml/saxexception.h"
#include "kivo/xml/saxparser.h"

#include "../../tests/thrownmessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Kivo;
using namespace Kivo::Drovik;
using Kivo::Drovik::Test::thrownMessage;
using SOAPSerializer = Kivo::Drovik::SOAP::Serializer;
using SOAPDeserializer = Kivo::Drovik::SOAP::Deserializer;

namespace
{

// The version a deserializer reports is decided by the envelope's namespace, and the fault tests
// expect these same strings back as the namespace of codes such as soap:Server and env:Sender.
const std::string NS11 = "http://schemas.xmlsoap.org/soap/envelope/";
const std::string NS12 = "http://www.w3.org/2003/05/soap-envelope";
// Bound to the prefix xsi by envelope(), so that a test body can write xsi:nil without declaring
// the prefix itself.
const std::string XSI = "http://www.w3.org/2001/XMLSchema-instance";

// Puts body unescaped between the Body tags, so callers must pass well-formed XML. The line breaks
// and indentation make white space text between the elements, which the reader has to pass over to
// find the message.
std::string envelope(const std::string& body, const std::string& ns = NS11)
{
    return "<soap:Envelope xmlns:soap=\"" + ns + "\" xmlns:xsi=\"" + XSI + "\">\n  <soap:Body>\n" + body +
           "\n  </soap:Body>\n</soap:Envelope>\n";
}

// Sets des up on text and enters the message "m".
void enter(SOAPDeserializer& des, std::istringstream& in, const std::string& text)
{
    // Reading the previous message to its end can leave the stream's end-of-file flag set, and
    // str() replaces only the buffer. Without clear() first, the next setup() would read nothing.
    in.clear();
    in.str(text);
    des.setup(in);
    des.deserializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
}

// Holds one deserializer for the length of a test. A test may call enterBody() repeatedly; each
// call replaces the message being read, even when the last one was left half read or its read
// threw, so the tests also cover reuse of the deserializer.
class SOAPDeserializerTest : public ::testing::Test
{
protected:
    // Enters the message "m" whose body holds inner.
    void enterBody(const std::string& inner)
    {
        // The elements in inner inherit the default namespace urn:t, while the tests ask for them
        // by local name alone.
        enter(des, in, envelope("<m xmlns=\"urn:t\">" + inner + "</m>"));
    }

    // Reads the mandatory value name and compares it.
    template <class T> void expectRead(const std::string& name, const T& expected)
    {
        // Value-initialized, so a read that returns true without storing anything is compared as
        // zero or empty and not as an indeterminate value.
        T value{};
        EXPECT_TRUE(des.deserialize(name, true, value)) << name;
        EXPECT_EQ(expected, value) << name;
    }

    SOAPDeserializer des;
    std::istringstream in;
};

} // namespace

// Only the 1.2 namespace selects SOAP_1_2. The 1.1 namespace, an unknown one and none at all give
// SOAP_1_1, and the message in the body is still found, so a peer with a wrong envelope namespace
// is read as 1.1 and not turned away.
TEST_F(SOAPDeserializerTest, VersionFollowsTheEnvelopeNamespace)
{
    const std::vector<std::pair<std::string, SOAPSerializer::SOAPVersion>> cases = {
        {"<Envelope xmlns=\"" + NS12 + "\"><Body><m/></Body></Envelope>", SOAPSerializer::SOAP_1_2},
        {"<Envelope xmlns=\"" + NS11 + "\"><Body><m/></Body></Envelope>", SOAPSerializer::SOAP_1_1},
        {"<Envelope xmlns=\"urn:other\"><Body><m/></Body></Envelope>", SOAPSerializer::SOAP_1_1},
        {"<Envelope><Body><m/></Body></Envelope>", SOAPSerializer::SOAP_1_1},
    };
    for (const auto& c : cases)
    {
        std::istringstream text(c.first);
        des.setup(text);
        // The version is known as soon as setup() returns, before a message is looked for.
        EXPECT_EQ(c.second, des.soapVersion()) << c.first;
        std::string name;
        EXPECT_EQ(SerializerBase::MESSAGE_REQUEST, des.findMessage(name));
        EXPECT_EQ("m", name);
    }
}

TEST_F(SOAPDeserializerTest, MalformedEnvelopes)
{
    // Each text fails one step later than the one before. In the fault cases a single child is too
    // few for a fault and gives "malformed"; with two children the first has to be faultcode, so x
    // is reported; in the 1.2 case Code is accepted and X stands where Reason is due.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<Enveloppe><Body><m/></Body></Enveloppe>", "No SOAP Envelope found"},
        {"<Envelope/>", "SOAP Envelope is empty"},
        {"<Envelope><Body/></Envelope>", "SOAP Body is empty"},
        {"<s:Envelope xmlns:s=\"" + NS11 + "\"><s:Body><s:Fault><faultcode/></s:Fault></s:Body></s:Envelope>",
         "SOAP Fault is malformed"},
        {"<s:Envelope xmlns:s=\"" + NS11 +
             "\"><s:Body><s:Fault><x/><faultstring/></s:Fault></s:Body></s:Envelope>",
         "SOAP Fault is missing faultcode"},
        {"<s:Envelope xmlns:s=\"" + NS12 +
             "\"><s:Body><s:Fault><s:Code/><s:X/></s:Fault></s:Body></s:Envelope>",
         "SOAP Fault is missing Reason"},
    };
    for (const auto& c : cases)
    {
        std::istringstream text(c.first);
        des.setup(text);
        std::string name;
        EXPECT_EQ(c.second, thrownMessage<DeserializerException>([&] { des.findMessage(name); })) << c.first;
        // Drops the position left by the findMessage() that threw, so that each case starts from
        // the same state.
        des.reset();
    }
    // Text that is no XML is a malformed message, in the framework's terms.
    std::istringstream nothing("");
    // Comparing the result of find() with 0 checks that the message begins with this prefix. The
    // rest is the parser's own wording and is left open.
    EXPECT_EQ(
        0u,
        thrownMessage<DeserializerException>([&] { des.setup(nothing); }).find("Malformed SOAP message: "));
}

TEST_F(SOAPDeserializerTest, FaultsWrittenByTheSerializerAreRaised)
{
    // The serializer lays out a fault differently in 1.1 and 1.2, so both forms have to lead to
    // the same exception text.
    for (auto version : {SOAPSerializer::SOAP_1_1, SOAPSerializer::SOAP_1_2})
    {
        SOAPSerializer ser(version, false);
        std::ostringstream out;
        ser.setup(out);
        // The message holds an ampersand and angle brackets, so it comes back intact only if the
        // writer escapes them and the reader resolves them again.
        Kivo::NotFoundException exc("x & <y>");
        ser.serializeFaultMessage("m", exc);
        std::istringstream text(out.str());
        des.setup(text);
        std::string name;
        // findMessage() only reports the fault and does not raise it. The fault stays in place for
        // deserializeMessageBegin() below, which throws it as a RemoteException.
        EXPECT_EQ(SerializerBase::MESSAGE_FAULT, des.findMessage(name));
        EXPECT_EQ("Fault", name);
        // What crosses the wire is the exception's displayText(), not just the message handed to
        // its constructor, so the expected text is taken from there.
        EXPECT_EQ(exc.displayText(),
                  thrownMessage<RemoteException>(
                      [&] { des.deserializeMessageBegin("m", SerializerBase::MESSAGE_REPLY); }));
        des.reset();
    }
}

// A fault's code (with the namespace its prefix stands for), string, actor
// and detail reach the caller as the peer sent them, in both versions.
TEST_F(SOAPDeserializerTest, FaultsAreRaisedAsReceived)
{
    using Kivo::Drovik::SOAP::FaultException;
    // One row for each shape of fault. The 1.1 rows use faultcode, faultstring, faultactor and
    // detail; the 1.2 row has Code/Value, Reason/Text, Role and Detail, which must end up in the
    // same accessors. The first row declares its prefix on the faultcode element itself, so
    // prefixes have to be resolved at that element and not at the envelope.
    const struct
    {
        std::string text;
        // The code exactly as sent, surrounding blanks included: the second row expects "
        // soap:Server " here but the trimmed local name "Server" in codeName.
        const char* code;
        // For SOAP's own codes this points into NS11 or NS12. Those are constants at namespace
        // scope, so the pointer stays valid throughout the test.
        const char* codeNamespace;
        const char* codeName;
        const char* string;
        const char* actor;
        // An empty string means that the fault carries no detail. The loop derives the expected
        // hasDetail() from it and then leaves detail() alone.
        const char* detailChild;
        const char* detailText;
    } cases[] = {
        {"<soap:Envelope xmlns:soap=\"" + NS11 +
             "\"><soap:Body><soap:Fault><faultcode xmlns:app=\"urn:app\">app:Client.Quota</faultcode>"
             "<faultstring>over quota</faultstring><faultactor>urn:gateway</faultactor>"
             "<detail><q:used xmlns:q=\"urn:q\" unit=\"MB\">512</q:used></detail></soap:Fault></soap:Body>"
             "</soap:Envelope>",
         "app:Client.Quota", "urn:app", "Client.Quota", "over quota", "urn:gateway", "used", "512"},
        {"<soap:Envelope xmlns:soap=\"" + NS11 +
             "\"><soap:Body><soap:Fault><faultcode> soap:Server </faultcode><faultstring>boom</faultstring>"
             "</soap:Fault></soap:Body></soap:Envelope>",
         " soap:Server ", NS11.c_str(), "Server", "boom", "", "", ""},
        {"<env:Envelope xmlns:env=\"" + NS12 +
             "\"><env:Body><env:Fault><env:Code><env:Value>env:Sender</env:Value></env:Code>"
             "<env:Reason><env:Text xml:lang=\"en\">bad input</env:Text></env:Reason>"
             "<env:Role>urn:role</env:Role><env:Detail><e:why xmlns:e=\"urn:e\">count</e:why></env:Detail>"
             "</env:Fault></env:Body></env:Envelope>",
         "env:Sender", NS12.c_str(), "Sender", "bad input", "urn:role", "why", "count"},
    };
    for (const auto& c : cases)
    {
        in.clear();
        in.str(c.text);
        des.setup(in);
        try
        {
            des.deserializeMessageBegin("m", SerializerBase::MESSAGE_REPLY);
            // ADD_FAILURE records the failure and goes on, so the remaining rows still run; FAIL
            // would return from the whole test.
            ADD_FAILURE() << c.text;
        }
        catch (const FaultException& exc)
        {
            EXPECT_EQ(c.string, exc.message());
            EXPECT_EQ(c.code, exc.faultCode());
            EXPECT_EQ(c.codeNamespace, exc.faultCodeNamespace());
            EXPECT_EQ(c.codeName, exc.faultCodeName());
            EXPECT_EQ(c.string, exc.faultString());
            EXPECT_EQ(c.actor, exc.faultActor());
            EXPECT_EQ(*c.detailChild != 0, exc.hasDetail());
            if (exc.hasDetail())
            {
                // An ASSERT, because the next two lines index the first child and must not run on
                // an empty list.
                ASSERT_EQ(1u, exc.detail()._children.size());
                EXPECT_EQ(c.detailChild, exc.detail()._children[0]._name);
                EXPECT_EQ(c.detailText, exc.detail()._children[0]._value);
            }
            // A copy, as a broker hands an exception on, keeps every part.
            std::unique_ptr<Kivo::Exception> pCopy(exc.clone());
            // The cast to a reference throws std::bad_cast if clone() returned a plain base
            // exception, so this line checks the copy's type as well as its code.
            EXPECT_EQ(exc.faultCode(), dynamic_cast<FaultException&>(*pCopy).faultCode());
        }
        des.reset();
    }
    // The used element keeps its namespace and attributes.
    in.clear();
    // The first row is read once more because it alone has an attribute in its detail.
    in.str(cases[0].text);
    des.setup(in);
    try
    {
        des.deserializeMessageBegin("m", SerializerBase::MESSAGE_REPLY);
    }
    catch (const FaultException& exc)
    {
        EXPECT_EQ("urn:q", exc.detail()._children[0]._namespace);
        // An attribute without a prefix is in no namespace, even on an element that has one, hence
        // the empty URI for unit although its element is in urn:q.
        EXPECT_EQ("MB", exc.detail()._children[0]._attributes.getValue("", "unit"));
    }
}

TEST_F(SOAPDeserializerTest, FaultInAForeignNamespaceIsAMessage)
{
    // Fault counts as a fault only in the envelope's own namespace. Here it belongs to urn:x, so
    // it is an ordinary message that happens to have that name; going by the local name alone
    // would turn a legitimate request into an exception.
    in.str(envelope("<Fault xmlns=\"urn:x\"><a/></Fault>"));
    des.setup(in);
    std::string name;
    EXPECT_EQ(SerializerBase::MESSAGE_REQUEST, des.findMessage(name));
    EXPECT_EQ("Fault", name);
}

TEST_F(SOAPDeserializerTest, UnexpectedMessageName)
{
    // Names are compared whole. Asking for "getTime" as a reply does not make "getTimeReply"
    // acceptable: a caller has to pass the full name of the reply's element.
    in.str(envelope("<getTimeReply/>"));
    des.setup(in);
    try
    {
        des.deserializeMessageBegin("getTime", SerializerBase::MESSAGE_REPLY);
        FAIL();
    }
    catch (const DeserializerException& exc)
    {
        EXPECT_EQ("Unexpected element in SOAP envelope: getTimeReply", exc.message());
    }
}

TEST_F(SOAPDeserializerTest, ScalarsAndMissingValues)
{
    // The values sit in the order in which the test reads them. The reader looks only at the next
    // element, so b counts as missing while a is still unread. The limits are chosen on purpose:
    // -128 is the least Int8 and 18446744073709551615 the greatest UInt64, which a detour through
    // a signed 64-bit type would lose.
    enterBody(
        "<a>1</a><b> x </b><c>-128</c><d>-5</d><e>true</e><f>Q</f><g>0.25</g><h>18446744073709551615</h>");
    Int32 i = 9;
    // An optional value that is not next gives false and leaves the variable at 9; a mandatory one
    // throws with the bare element name as its message. Neither moves the position, which is why a
    // can still be read afterwards.
    EXPECT_FALSE(des.deserialize("b", false, i));
    EXPECT_EQ(9, i);
    EXPECT_EQ("b", thrownMessage<MissingParamException>([&] { des.deserialize("b", true, i); }));
    EXPECT_TRUE(des.deserialize("a", true, i));
    EXPECT_EQ(1, i);
    // Strings keep their blanks, unlike the numbers and booleans in the schema tests below.
    expectRead("b", std::string(" x "));
    expectRead("c", Int8(-128));
    expectRead("d", Int16(-5));
    expectRead("e", true);
    expectRead("f", 'Q');
    expectRead("g", 0.25f);
    expectRead("h", UInt64(18446744073709551615ULL));
    des.deserializeMessageEnd("m", SerializerBase::MESSAGE_REQUEST);
}

TEST_F(SOAPDeserializerTest, IllegalTexts)
{
    enterBody("<u>abc</u>");
    UInt16 u = 0;
    // The message names the XML Schema type, unsignedShort, and not the C++ type, then the element
    // and the text as received.
    EXPECT_EQ("Illegal unsignedShort value in u: abc",
              thrownMessage<InvalidValueException>([&] { des.deserialize("u", true, u); }));
    // A number outside its type is refused, never cut to the type's width.
    for (const char* text : {"300", "-129"})
    {
        // Cut to eight bits, 300 would become 44 and -129 would become 127. Both look like valid
        // values, so a missing range check would go unnoticed by the caller.
        enterBody(std::string("<i>") + text + "</i>");
        Int8 narrow = 0;
        EXPECT_EQ(std::string("Illegal byte value in i: ") + text,
                  thrownMessage<DeserializerException>([&] { des.deserialize("i", true, narrow); }));
    }
    // A conversion that wraps would turn -1 into 65535 here.
    enterBody("<u>-1</u>");
    EXPECT_EQ("Illegal unsignedShort value in u: -1",
              thrownMessage<DeserializerException>([&] { des.deserialize("u", true, u); }));
    // SOAP booleans are XML Schema's: no "yes".
    enterBody("<b>yes</b>");
    bool flag;
    EXPECT_EQ("Illegal boolean value in b: yes",
              thrownMessage<DeserializerException>([&] { des.deserialize("b", true, flag); }));
    // The failed read reset the position: a new message can be set up.
    enterBody("<c>ab</c>");
    char c;
    // Two characters for a char are an error; the reader does not take the first and drop the
    // second.
    EXPECT_EQ("Illegal char value in c: ab",
              thrownMessage<DeserializerException>([&] { des.deserialize("c", true, c); }));
}

TEST_F(SOAPDeserializerTest, NullableSequenceAndOptional)
{
    // The elements are read strictly from left to right below. The sequence is just a run of
    // elements named item, without an element around it, and other directly after it shows that
    // the run ends without swallowing its neighbour.
    enterBody("<v xsi:nil=\"1\"/><w>3</w><item>1</item><item>2</item><item>3</item><other>x</other>");
    bool isNull = false;
    // A nil element is used up by this call, as w is found next without any further step. When
    // isNull comes back false the element is still unread and has to be fetched with
    // deserialize(), as is done for w.
    EXPECT_TRUE(des.deserializeNullableBegin("v", false, isNull));
    EXPECT_TRUE(isNull);
    EXPECT_TRUE(des.deserializeNullableBegin("w", false, isNull));
    EXPECT_FALSE(isNull);
    Int32 w = 0;
    EXPECT_TRUE(des.deserialize("w", true, w));
    EXPECT_EQ(3, w);
    // Starts at a value that cannot be mistaken for a result. SOAP gives no element count in
    // advance, so length is 0 even though three items follow, and a caller must not use it as a
    // loop bound.
    UInt32 length = 7;
    // A sequence without elements cannot be told from an absent one, so this returns false and
    // does not throw, although it is asked for as mandatory.
    EXPECT_FALSE(des.deserializeSequenceBegin("none", true, length));
    EXPECT_TRUE(des.deserializeSequenceBegin("item", true, length));
    EXPECT_EQ(0u, length);
    std::vector<Int32> items;
    Int32 item;
    // The loop ends when the next element has another name. The item has to be read as optional,
    // since a mandatory read would throw at the end of the run.
    while (des.deserialize("item", false, item))
        items.push_back(item);
    EXPECT_EQ((std::vector<Int32>{1, 2, 3}), items);
    // Set to the opposite of what is expected, so the check fails if the call leaves the variable
    // alone.
    bool specified = true;
    EXPECT_FALSE(des.deserializeOptionalBegin("absent", false, specified));
    EXPECT_FALSE(specified);
    EXPECT_TRUE(des.deserializeOptionalBegin("other", false, specified));
    std::string other;
    EXPECT_TRUE(des.deserialize("other", true, other));
    EXPECT_EQ("x", other);
}

TEST_F(SOAPDeserializerTest, AttributesAndStructures)
{
    enterBody("<item id=\"7\" p:k=\"9\" xmlns:p=\"urn:p\"><name>a</name><inner>text</inner></item><next/>");
    // Attributes must be announced before deserializeStructBegin(), which collects them when it
    // enters the element. After that they are read like child values, by local name and ahead of
    // the children; the namespace matters only here.
    des.pushAttribute("", "id", true);
    des.pushAttribute("urn:p", "k", false);
    ASSERT_TRUE(des.deserializeStructBegin("item", true));
    Int32 id = 0, k = 0;
    EXPECT_TRUE(des.deserialize("id", true, id));
    EXPECT_TRUE(des.deserialize("k", true, k));
    EXPECT_EQ(7, id);
    EXPECT_EQ(9, k);
    std::string name;
    EXPECT_TRUE(des.deserialize("name", true, name));
    ASSERT_TRUE(des.deserializeStructBegin("inner", true));
    std::string text;
    // The empty name stands for the text of the element just entered. This is how an element with
    // simple content is read once it has been opened as a structure, for example to get at its
    // attributes.
    EXPECT_TRUE(des.deserialize("", true, text));
    EXPECT_EQ("text", text);
    des.deserializeStructEnd("inner");
    des.deserializeStructEnd("item");
    // The next element is next, so missing is not found: false when optional, an exception when
    // mandatory, as with scalar values.
    EXPECT_FALSE(des.deserializeStructBegin("missing", false));
    EXPECT_EQ("missing",
              thrownMessage<MissingParamException>([&] { des.deserializeStructBegin("missing", true); }));

    enterBody("<item/>");
    // A mandatory attribute that is absent is reported when the structure is entered, not when its
    // value is read, and with a wording of its own.
    des.pushAttribute("", "id", true);
    EXPECT_EQ("Missing mandatory attribute: id",
              thrownMessage<MissingParamException>([&] { des.deserializeStructBegin("item", true); }));
}

TEST_F(SOAPDeserializerTest, RoundTripWithHeaderAndBytes)
{
    for (auto version : {SOAPSerializer::SOAP_1_1, SOAPSerializer::SOAP_1_2})
    {
        // As 7 and 256 have no common factor, i * 7 runs through all 256 byte values within the
        // first 256 entries. The 300 bytes therefore include zeros, control characters and bytes
        // above 127, which would not survive as plain XML text.
        std::vector<char> bytes(300);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(i * 7);
        SOAPSerializer ser(version, false);
        std::ostringstream out;
        ser.setup(out);
        ser.pushProperty(SerializerBase::PROP_NAMESPACE, "urn:t");
        // Names the structure that belongs in the SOAP header. It is pushed before the message
        // begins, and the reader below pushes the same name before entering the message; the
        // structure is then written and read ahead of the body's values with the ordinary calls.
        ser.pushProperty(SerializerBase::PROP_HEADER, "Session");
        ser.serializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
        ser.serializeStructBegin("Session");
        ser.serialize("id", "abc");
        ser.serializeStructEnd("Session");
        ser.serialize("data", bytes);
        // 2.5 has an exact binary form, so comparing with == is enough.
        ser.serialize("x", 2.5);
        ser.serializeMessageEnd("m", SerializerBase::MESSAGE_REQUEST);

        std::istringstream text(out.str());
        des.setup(text);
        EXPECT_EQ(version, des.soapVersion());
        des.pushProperty(SerializerBase::PROP_HEADER, "Session");
        des.deserializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
        ASSERT_TRUE(des.deserializeStructBegin("Session", true));
        std::string id;
        EXPECT_TRUE(des.deserialize("id", true, id));
        EXPECT_EQ("abc", id);
        des.deserializeStructEnd("Session");
        std::vector<char> data;
        EXPECT_TRUE(des.deserialize("data", true, data));
        EXPECT_EQ(bytes, data);
        double x = 0;
        EXPECT_TRUE(des.deserialize("x", true, x));
        EXPECT_EQ(2.5, x);
        des.deserializeMessageEnd("m", SerializerBase::MESSAGE_REQUEST);
    }
}

TEST_F(SOAPDeserializerTest, MTOMRoundTrip)
{
    // Different letters and lengths, so that two attachments swapped or joined by mistake would
    // not compare equal.
    std::vector<char> big(100, 'b'), other(80, 'o');
    SOAPSerializer ser(SOAPSerializer::SOAP_1_2, false);
    ser.enableMTOM(true);
    // The content type carries the multipart boundary. It travels outside the body, as an HTTP
    // header would, and is handed to parseContentType() below; the reader needs it to tell the
    // parts from each other.
    const std::string contentType = ser.createMTOMContentType("");
    std::ostringstream out;
    ser.setup(out);
    ser.serializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
    ser.serialize("big", big);
    ser.serialize("other", other);
    ser.serialize("small", std::vector<char>(3, 's'));
    ser.serializeMessageEnd("m", SerializerBase::MESSAGE_REQUEST);

    std::string body = out.str();
    // Both calls come before setup(), because setup() already parses the stream and has to know
    // that it holds several parts and what separates them.
    des.enableMTOM(true);
    des.parseContentType(contentType);
    std::istringstream text(body);
    des.setup(text);
    des.deserializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
    std::vector<char> v1, v2, v3;
    EXPECT_TRUE(des.deserialize("big", true, v1));
    EXPECT_TRUE(des.deserialize("other", true, v2));
    EXPECT_TRUE(des.deserialize("small", true, v3));
    EXPECT_EQ(big, v1);
    EXPECT_EQ(other, v2);
    EXPECT_EQ(std::vector<char>(3, 's'), v3);
    des.deserializeMessageEnd("m", SerializerBase::MESSAGE_REQUEST);
}

TEST_F(SOAPDeserializerTest, MTOMFirstPartIsTheEnvelopeWithoutStart)
{
    // A multipart body put together by hand. Its first part has no Content-ID, and the content
    // type below has no start parameter, so the reader must take the first part for the envelope.
    // The reference cid:one matches the part whose Content-ID is <one>, while cid:two matches
    // none.
    const std::string body =
        "--B\r\nContent-Type: application/xop+xml\r\n\r\n" +
        envelope("<m><d><xop:Include xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" "
                 "href=\"cid:one\"/></d><e><xop:Include "
                 "xmlns:xop=\"http://www.w3.org/2004/08/xop/include\" href=\"cid:two\"/></e></m>") +
        "\r\n--B\r\nContent-ID: <one>\r\n\r\nONE\r\n--B--\r\n";
    des.enableMTOM(true);
    des.parseContentType("Multipart/Related; boundary=\"B\"");
    std::istringstream text(body);
    des.setup(text);
    des.deserializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
    // e starts with one byte, so that an untouched target can be told from one that was emptied.
    std::vector<char> d, e(1, 'k');
    EXPECT_TRUE(des.deserialize("d", true, d));
    // Exactly three bytes: the line break in front of the next boundary line belongs to the
    // boundary and not to the part's content.
    EXPECT_EQ(std::string("ONE"), std::string(d.begin(), d.end()));
    // An id without a part leaves the target as it was.
    EXPECT_TRUE(des.deserialize("e", true, e));
    EXPECT_EQ(std::vector<char>(1, 'k'), e);
}

TEST_F(SOAPDeserializerTest, PeerInputIsBounded)
{
    // Too large.
    des.setMaxMessageSize(200);
    // The 500 characters alone exceed the limit of 200. The refusal comes from setup(), before any
    // value is asked for.
    in.str(envelope("<m><v>" + std::string(500, 'x') + "</v></m>"));
    EXPECT_EQ("SOAP message exceeds the size limit",
              thrownMessage<DeserializerException>([&] { des.setup(in); }));
    // Exactly at the limit is fine.
    const std::string fits = envelope("<m/>");
    // The limit is inclusive: a message of exactly that many bytes passes. An off-by-one in the
    // comparison would show here.
    des.setMaxMessageSize(static_cast<std::streamsize>(fits.size()));
    std::istringstream fitting(fits);
    EXPECT_NO_THROW(des.setup(fitting));
    // The default limit is put back because the messages that follow are longer than this one.
    // Under the small limit they would be refused for their size, and the checks for depth and
    // entities would not be reached.
    des.reset();
    des.setMaxMessageSize(SOAPDeserializer::DEFAULT_MAX_MESSAGE_SIZE);

    // Too deep.
    std::string deep;
    // With Envelope, Body and m around them the 600 elements nest 603 deep, at only seven
    // characters a level. Such a message is small, so the size limit does not stop it and depth
    // needs a limit of its own.
    for (int i = 0; i < 600; ++i)
        deep += "<a>";
    for (int i = 0; i < 600; ++i)
        deep += "</a>";
    std::istringstream deepIn(envelope("<m>" + deep + "</m>"));
    EXPECT_EQ("SOAP message nested too deeply",
              thrownMessage<DeserializerException>([&] { des.setup(deepIn); }));

    // External entities are never read.
    Kivo::Test::TemporaryDirectory dir;
    // The file really exists and can be read, so the refusal below cannot come from a missing
    // file.
    const std::string secretPath = dir.writeFile("secret.txt", "SECRET");
    std::istringstream xxe("<!DOCTYPE Envelope [<!ENTITY e SYSTEM \"file://" + secretPath +
                           "\">]><Envelope><Body><m><v>&e;</v></m></Body></Envelope>");
    // The reference is refused as an error instead of being read.
    EXPECT_EQ(0u,
              thrownMessage<DeserializerException>([&] { des.setup(xxe); }).find("Malformed SOAP message: "));
}

TEST(SOAPContentHandlerTest, CopiesKeepTheirOwnOpenElements)
{
    using Kivo::Drovik::SOAP::SOAPContentHandler;
    // The handler is copied while a and b are open. A copy must find its open elements in its own
    // tree; if it still referred to the nodes of the original, the events below would write into
    // the wrong tree, or into one that is gone.
    SOAPContentHandler handler;
    Kivo::XML::AttributesImpl none;
    handler.startDocument();
    handler.startElement("", "a", "a", none);
    handler.startElement("", "b", "b", none);
    SOAPContentHandler copy(handler);
    // Default constructed first and then assigned, so that copy assignment is tested apart from
    // the copy constructor above.
    SOAPContentHandler assigned;
    assigned = handler;
    handler.startDocument(); // the original's tree is gone
    for (SOAPContentHandler* p : {&copy, &assigned})
    {
        const std::string text = "t";
        // Goes into b, the innermost element open at the time of the copy. Closing b then makes c
        // its sibling under a, which gives the two children checked below.
        p->characters(text.data(), 0, 1);
        p->endElement("", "b", "b");
        p->startElement("", "c", "c", none);
        p->endElement("", "c", "c");
        p->endElement("", "a", "a");
        p->endDocument();
        // content() is a node above the document element, so a is its first child. at() throws on
        // an empty tree instead of reading past its end.
        const auto& a = p->content()._children.at(0);
        ASSERT_EQ(2u, a._children.size());
        EXPECT_EQ("t", a._children[0]._value);
        EXPECT_EQ("c", a._children[1]._name);
    }
}

namespace
{

// Everything a node of the tree holds, its children's included.
std::string dump(const Kivo::Drovik::SOAP::SOAPContentHandler::Node& node)
{
    // Covers the text offset too, so two trees whose texts are equal but sit at different places
    // among the children give different dumps. For an element x without a namespace and with the
    // text 1, the dump starts with x{}[1]@.
    std::string text =
        node._name + "{" + node._namespace + "}[" + node._value + "]@" + std::to_string(node._textOffset);
    for (int i = 0; i < node._attributes.getLength(); ++i)
        text += " " + node._attributes.getURI(i) + ":" + node._attributes.getLocalName(i) + "=" +
                node._attributes.getValue(i);
    for (const auto& prefix : node._prefixes)
        text += " xmlns:" + prefix.first + "=" + prefix.second;
    // The parentheses keep nesting visible: a child and a grandchild cannot dump the same as two
    // siblings.
    text += "(";
    for (const auto& child : node._children)
        text += dump(child) + ",";
    return text + ")";
}

} // namespace

TEST(SOAPContentHandlerTest, ADocumentReadAfterOthersGivesTheTreeOfAFreshHandler)
{
    // A handler takes the nodes of the last document over for the next:
    // nothing of an earlier document (children, text, attributes, prefix
    // declarations) may show in a later one, larger, smaller or failed.
    using Kivo::Drovik::SOAP::SOAPContentHandler;
    // The order matters, since each document is read into what the last one left behind. The
    // second has fewer nodes and no attributes or prefixes, the third more again, the fourth stops
    // with four elements open, the fifth has text on both sides of a child, and the last is empty,
    // so any leftover would show in it.
    const std::vector<std::string> documents = {
        "<e:Envelope xmlns:e='urn:e' e:a='1'><e:Body><m><x>1</x><y k='v'>2<z/>3</y><w/></m></e:Body>"
        "</e:Envelope>",
        "<Envelope><Body><m><x/></m></Body></Envelope>",
        "<e:Envelope xmlns:e='urn:e' xmlns:f='urn:f'><e:Body><f:m><x>long text</x><y/><y/><y/></f:m>"
        "</e:Body></e:Envelope>",
        "<Envelope><Body><m><x>cut",
        "<Envelope a='b'>text<Body/>tail</Envelope>",
        "<Envelope/>",
    };
    // This handler and its parser live through the whole loop. The pair made inside the loop sees
    // one document only and supplies the expected tree.
    SOAPContentHandler reused;
    Kivo::XML::SAXParser reusedParser;
    reusedParser.setContentHandler(&reused);
    for (const std::string& document : documents)
    {
        SCOPED_TRACE(document);
        SOAPContentHandler fresh;
        Kivo::XML::SAXParser freshParser;
        freshParser.setContentHandler(&fresh);
        // Whether a document is malformed is found out from the fresh parser and not noted in the
        // table, so a row can be added without marking it.
        bool failed = false;
        try
        {
            freshParser.parseString(document);
        }
        catch (const Kivo::Exception&)
        {
            failed = true;
        }
        if (failed)
        {
            // The reused handler has to refuse the same document. The partial trees are not
            // compared; what counts is that the next round starts clean.
            EXPECT_ANY_THROW(reusedParser.parseString(document));
            continue;
        }
        reusedParser.parseString(document);
        EXPECT_EQ(dump(fresh.content()), dump(reused.content()));
    }
}

// A peer's truncated documents, each one level deeper, must not grow the
// tree a handler keeps for the next document past its cap of 64 nodes.
TEST(SOAPContentHandlerTest, FailedDocumentsLeaveTheKeptTreeWithinItsCap)
{
    using Kivo::Drovik::SOAP::SOAPContentHandler;
    // Counts the nodes below a node, without the node itself. It is a std::function because the
    // lambda calls itself through this variable, and an auto variable could not be named in its
    // own initializer.
    std::function<std::size_t(const SOAPContentHandler::Node&)> count =
        [&count](const SOAPContentHandler::Node& node)
    {
        std::size_t nodes = 0;
        for (const auto& child : node._children)
            nodes += 1 + count(child);
        return nodes;
    };
    SOAPContentHandler handler;
    Kivo::XML::SAXParser parser;
    parser.setContentHandler(&handler);
    // Each document alone stays within the cap (42 elements), but leaves
    // children of the last one behind the element it nests deeper.
    std::string open = "<m>";
    std::string leaves;
    for (int i = 0; i < 40; ++i)
        leaves += "<x/>";
    for (int depth = 1; depth <= 20; ++depth)
    {
        open += "<y>";
        // Removes one "<x/>" of four characters for each "<y>" added, so the size of the document
        // stays the same: at depth 1 it is m, one y and 39 + 1 x, at depth 20 it is m, 20 y and 20
        // + 1 x, 42 elements each time. The elements are left open, so every parse fails.
        leaves.resize(leaves.size() - 4);
        EXPECT_ANY_THROW(parser.parseString(open + leaves + "<x/>"));
    }
    handler.startDocument(); // the kept tree becomes the new document's
    EXPECT_LE(count(handler.content()), 64u);
}

namespace
{

// Reads element "v" as read() does and writes the value back as write()
// does: the text written, or "refused: " and the error's message.
template <class T>
std::string readAndWriteBackWith(const std::string& text,
                                 const std::function<void(Kivo::Drovik::Deserializer&, T&)>& read,
                                 const std::function<void(Kivo::Drovik::Serializer&, const T&)>& write)
{
    // The text is put into the message unescaped, so a table has to write & as &amp;. enter()
    // stands outside the try block: text that breaks the XML itself ends the test with an
    // exception and is not reported as a refused value.
    SOAPDeserializer des;
    std::istringstream in;
    enter(des, in, envelope("<m><v>" + text + "</v></m>"));
    T value{};
    // Only InvalidValueException becomes a "refused: " string. Any other exception, such as one
    // for a missing element, passes through and fails the test, so a table cannot mistake it for a
    // lexical refusal.
    try
    {
        read(des, value);
    }
    catch (const InvalidValueException& exc)
    {
        return "refused: " + exc.message();
    }
    SOAPSerializer ser;
    std::ostringstream out;
    ser.setup(out);
    ser.serializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
    write(ser, value);
    ser.serializeMessageEnd("m", SerializerBase::MESSAGE_REQUEST);
    const std::string written = out.str();
    // Takes the raw XML between the tags, found after the three characters of "<v>". Escapes in it
    // are not resolved, so expected texts are given in escaped form as well.
    const auto begin = written.find("<v>") + 3;
    return written.substr(begin, written.find("</v>") - begin);
}

// Reads the text of element "v" as a T and writes the value back: the
// text the writer gives it, or "refused: " and the error's message.
template <class T> std::string readAndWriteBack(const std::string& text)
{
    // Takes and returns plain strings, so that each instantiation has the same signature and can
    // stand in a table as a function pointer that selects the type under test.
    return readAndWriteBackWith<T>(
        text, [](Kivo::Drovik::Deserializer& d, T& v) { d.deserialize("v", true, v); },
        [](Kivo::Drovik::Serializer& s, const T& v) { s.serialize("v", v); });
}

} // namespace

// value is written as text, and text reads back to value's very bits.
template <class T> void expectShortestRoundTrip(T value, const std::string& text)
{
    // Two checks that need each other: the text has to survive reading and writing, and, below, it
    // has to yield exactly value. Without the second, a reader and a writer wrong in matching ways
    // would pass.
    EXPECT_EQ(text, readAndWriteBack<T>(text));
    SOAPDeserializer des;
    std::istringstream in;
    enter(des, in, envelope("<m><v>" + text + "</v></m>"));
    T back = 0;
    des.deserialize("v", true, back);
    // Compares bytes because == holds 0.0 and -0.0 for equal, and the sign of zero has to survive.
    EXPECT_EQ(0, std::memcmp(&back, &value, sizeof back)) << text;
}

// XML Schema's whiteSpace="collapse" and lexical spaces: blanks around a
// number or boolean are no part of it; any other text is refused with the
// element named, never guessed at.
TEST(SOAPSchemaValues, CollapsedAndCheckedLexicalSpaces)
{
    // Integers out of range are refused, as 2147483648 is for Int32, whereas a floating point
    // number out of range becomes an infinity: 1e400 for double, and 1e39 already for float, whose
    // largest value is about 3.4e38. "-0" is accepted for an unsigned type, as its value is zero.
    // An empty text is named without the colon, there being nothing to quote.
    const struct
    {
        std::string (*read)(const std::string&);
        const char* text;
        const char* expected;
    } cases[] = {
        {readAndWriteBack<Int32>, " 42\n", "42"},
        {readAndWriteBack<Int32>, "\t+7\r\n", "7"},
        {readAndWriteBack<Int32>, "-2147483648", "-2147483648"},
        {readAndWriteBack<Int32>, "12abc", "refused: Illegal int value in v: 12abc"},
        {readAndWriteBack<Int32>, "4 2", "refused: Illegal int value in v: 4 2"},
        {readAndWriteBack<Int32>, "", "refused: Illegal int value in v"},
        {readAndWriteBack<Int32>, "0x10", "refused: Illegal int value in v: 0x10"},
        {readAndWriteBack<Int32>, "1.0", "refused: Illegal int value in v: 1.0"},
        {readAndWriteBack<Int32>, "2147483648", "refused: Illegal int value in v: 2147483648"},
        {readAndWriteBack<Int8>, "300", "refused: Illegal byte value in v: 300"},
        {readAndWriteBack<UInt16>, "-1", "refused: Illegal unsignedShort value in v: -1"},
        {readAndWriteBack<UInt16>, "-0", "0"},
        {readAndWriteBack<UInt64>, " 18446744073709551615 ", "18446744073709551615"},
        {readAndWriteBack<Int64>, "-9223372036854775809",
         "refused: Illegal long value in v: -9223372036854775809"},
        {readAndWriteBack<bool>, "\n true ", "true"},
        {readAndWriteBack<bool>, "0", "false"},
        {readAndWriteBack<bool>, "1", "true"},
        {readAndWriteBack<bool>, "2", "refused: Illegal boolean value in v: 2"},
        {readAndWriteBack<bool>, "TRUE", "refused: Illegal boolean value in v: TRUE"},
        {readAndWriteBack<bool>, "yes", "refused: Illegal boolean value in v: yes"},
        {readAndWriteBack<double>, " INF ", "INF"},
        {readAndWriteBack<double>, "-INF", "-INF"},
        {readAndWriteBack<double>, "+INF", "INF"},
        {readAndWriteBack<double>, "\nNaN\n", "NaN"},
        {readAndWriteBack<double>, "1e400", "INF"},
        {readAndWriteBack<double>, "-1E400", "-INF"},
        {readAndWriteBack<double>, " 1.5E2 ", "150"},
        {readAndWriteBack<double>, ".5", "0.5"},
        {readAndWriteBack<double>, "5.", "5"},
        {readAndWriteBack<double>, "inf", "refused: Illegal double value in v: inf"},
        {readAndWriteBack<double>, "nan", "refused: Illegal double value in v: nan"},
        {readAndWriteBack<double>, "1e", "refused: Illegal double value in v: 1e"},
        {readAndWriteBack<double>, "0x1p3", "refused: Illegal double value in v: 0x1p3"},
        {readAndWriteBack<double>, "1,5", "refused: Illegal double value in v: 1,5"},
        {readAndWriteBack<double>, ".", "refused: Illegal double value in v: ."},
        {readAndWriteBack<float>, " -INF", "-INF"},
        {readAndWriteBack<float>, "NaN", "NaN"},
        {readAndWriteBack<float>, "1e39", "INF"},
        {readAndWriteBack<float>, "x", "refused: Illegal float value in v: x"},
        {readAndWriteBack<char>, "ab", "refused: Illegal char value in v: ab"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.read(c.text)) << '"' << c.text << '"';
}

// Every float and double is written in the shortest text that reads back to
// the same bits.
TEST(SOAPSchemaValues, FloatingPointRoundTripsBitForBit)
{
    // The digits needed vary: 0.1 takes one, 1.0 / 3 sixteen, and 0.1 + 0.2 seventeen, as it is
    // not the double nearest to 0.3. Also here are the smallest positive double, 5e-324, the
    // largest finite one, and negative zero.
    const struct
    {
        double value;
        const char* text;
    } doubles[] = {
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {2.0 / 3, "0.6666666666666666"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e20, "1e+20"},
        {1e-7, "1e-07"},
        {123456789012345680.0, "123456789012345680"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {-0.0, "-0"},
    };
    for (const auto& d : doubles)
        expectShortestRoundTrip(d.value, d.text);
    // Floats are shortened at float precision: 1.0f / 3 needs only eight digits, and widening it
    // to double first would add digits that mean nothing. 16777217 is 2^24 + 1, which a float
    // cannot hold, so the value is already 16777216 before it is written.
    const struct
    {
        float value;
        const char* text;
    } floats[] = {
        {0.1f, "0.1"},
        {1.0f / 3, "0.33333334"},
        {16777217.0f, "16777216"},
        {3.4028235e38f, "3.4028235e+38"},
        {1.1754944e-38f, "1.1754944e-38"},
        {1e-45f, "1e-45"},
        {123456.79f, "123456.79"},
    };
    for (const auto& f : floats)
        expectShortestRoundTrip(f.value, f.text);
}

// An xs:decimal in a double is written without an exponent and reads back to
// the same double; a text with an exponent or a special value is no decimal.
TEST(SOAPSchemaValues, DecimalsHaveNoExponent)
{
    // The first two rows are the same values that plain doubles write as 1e+20 and 1e-07, the form
    // which a decimal must not have.
    const struct
    {
        double value;
        const char* text;
    } rows[] = {
        {1e20, "100000000000000000000"},
        {1e-7, "0.0000001"},
        {0.1, "0.1"},
        {-2.5, "-2.5"},
        {123456789.125, "123456789.125"},
        {1.0 / 3, "0.3333333333333333"},
    };
    for (const auto& row : rows)
    {
        SOAPSerializer ser;
        std::ostringstream out;
        ser.setup(out);
        ser.serializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
        Kivo::Drovik::SchemaDecimal::serialize("v", row.value, ser);
        ser.serializeMessageEnd("m", SerializerBase::MESSAGE_REQUEST);
        EXPECT_NE(std::string::npos, out.str().find(std::string("<v>") + row.text + "</v>")) << out.str();
        SOAPDeserializer des;
        std::istringstream in;
        // The line break and blanks around the number check that white space is collapsed for
        // decimals too.
        enter(des, in, envelope(std::string("<m><v>\n ") + row.text + " </v></m>"));
        double back = 0;
        EXPECT_TRUE(Kivo::Drovik::SchemaDecimal::deserialize("v", true, des, back));
        EXPECT_EQ(0, std::memcmp(&back, &row.value, sizeof back)) << row.text;
    }
    for (const char* text : {"1e5", "INF", "NaN", "1.2.3", "", "+.5x"})
    {
        SOAPDeserializer des;
        std::istringstream in;
        enter(des, in, envelope(std::string("<m><v>") + text + "</v></m>"));
        // A value other than zero, so the check after the refusal shows that the target was not
        // touched, not even cleared.
        double back = 7;
        // Only the start of the message is compared, which lets one expectation serve the empty
        // text as well as the others.
        EXPECT_EQ(0u, thrownMessage<InvalidValueException>(
                          [&] { Kivo::Drovik::SchemaDecimal::deserialize("v", true, des, back); })
                          .find("Illegal decimal value in v"))
            << text;
        EXPECT_EQ(7, back);
    }
    SOAPSerializer ser;
    std::ostringstream out;
    ser.setup(out);
    ser.serializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
    // An infinity has no decimal form, so it is refused on writing; written out, it would be a
    // text that the reader above rejects.
    EXPECT_THROW(Kivo::Drovik::SchemaDecimal::serialize("v", std::numeric_limits<double>::infinity(), ser),
                 SerializerException);
}

namespace
{

// Reads into a DateTime, which keeps no zone: what is written back is in UTC with six fraction
// digits, whatever the text looked like.
std::string dateTimeBack(const std::string& text)
{
    return readAndWriteBackWith<DateTime>(
        text,
        [](Kivo::Drovik::Deserializer& d, DateTime& v)
        { TypeDeserializer<DateTime>::deserialize("v", true, d, v); },
        [](Kivo::Drovik::Serializer& s, const DateTime& v)
        { TypeSerializer<DateTime>::serialize("v", v, s); });
}

// The form picks xs:date or xs:time for the same DateTime type, so it has to be passed when
// reading and again when writing.
std::string schemaBack(const std::string& text, SchemaDateTime::Form form)
{
    return readAndWriteBackWith<DateTime>(
        text,
        [form](Kivo::Drovik::Deserializer& d, DateTime& v)
        { SchemaDateTime::deserialize("v", true, form, d, v); },
        [form](Kivo::Drovik::Serializer& s, const DateTime& v)
        { SchemaDateTime::serialize("v", v, form, s); });
}

} // namespace

// xs:dateTime, xs:date and xs:time: white space collapsed, "24:00:00" the
// next midnight, fraction digits kept to the microsecond, and any text
// outside the lexical space refused with the element named.
TEST(SOAPSchemaValues, DatesAndTimes)
{
    // 10:00 at +01:00 is written as 09:00 UTC, and its ten fraction digits are cut to .123456, not
    // rounded up to .123457. Midnight at -14:00 becomes 14:00 UTC on the same day. Differentials
    // end at 14 hours, so +15:00 is refused, and hour 24 goes only with zero minutes and seconds,
    // so 24:30:00 is too.
    const struct
    {
        // A plain function pointer. The rows for DATE and TIME therefore use lambdas without
        // captures, which convert to one, to bind the form.
        std::string (*read)(const std::string&);
        const char* text;
        const char* expected;
    } cases[] = {
        {dateTimeBack, "\n2026-12-19T10:00:00Z ", "2026-12-19T10:00:00.000000Z"},
        {dateTimeBack, "2026-12-31T24:00:00Z", "2027-01-01T00:00:00.000000Z"},
        {dateTimeBack, "2026-12-19T10:00:00.1234567891+01:00", "2026-12-19T09:00:00.123456Z"},
        {dateTimeBack, "2024-02-29T00:00:00.5-14:00", "2024-02-29T14:00:00.500000Z"},
        {dateTimeBack, "2026-13-01T00:00:00Z", "refused: Illegal dateTime value in v: 2026-13-01T00:00:00Z"},
        {dateTimeBack, "2026-02-29T00:00:00Z", "refused: Illegal dateTime value in v: 2026-02-29T00:00:00Z"},
        {dateTimeBack, "2026-12-19T24:30:00Z", "refused: Illegal dateTime value in v: 2026-12-19T24:30:00Z"},
        {dateTimeBack, "2026-12-19T10:00:00+15:00",
         "refused: Illegal dateTime value in v: 2026-12-19T10:00:00+15:00"},
        {dateTimeBack, "2026-12-19 10:00:00Z", "refused: Illegal dateTime value in v: 2026-12-19 10:00:00Z"},
        {dateTimeBack, "2026-12-19T10:00Z", "refused: Illegal dateTime value in v: 2026-12-19T10:00Z"},
        {dateTimeBack, "02026-12-19T10:00:00Z",
         "refused: Illegal dateTime value in v: 02026-12-19T10:00:00Z"},
        // A DateTime holds the years 0 to 9999: other years are refused,
        // never read as another date.
        {dateTimeBack, "10000-01-01T00:00:00Z",
         "refused: Illegal dateTime value in v: 10000-01-01T00:00:00Z"},
        {dateTimeBack, "-0044-03-15T12:00:00Z",
         "refused: Illegal dateTime value in v: -0044-03-15T12:00:00Z"},
        {[](const std::string& t) { return schemaBack(t, SchemaDateTime::DATE); }, "\n2026-12-19 ",
         "2026-12-19"},
        {[](const std::string& t) { return schemaBack(t, SchemaDateTime::DATE); }, "2026-13-01",
         "refused: Illegal date value in v: 2026-13-01"},
        {[](const std::string& t) { return schemaBack(t, SchemaDateTime::TIME); }, " 24:00:00 ", "00:00:00Z"},
        {[](const std::string& t) { return schemaBack(t, SchemaDateTime::TIME); }, "13:14:15.000001Z",
         "13:14:15.000001Z"},
        {[](const std::string& t) { return schemaBack(t, SchemaDateTime::TIME); }, "13:60:00",
         "refused: Illegal time value in v: 13:60:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.read(c.text)) << '"' << c.text << '"';
}

namespace
{

// The same route as dateTimeBack(), but for types that hold the parts of the text and not a point
// in time, so zone, fraction digits and large years come back.
template <class T> std::string temporalBack(const std::string& text)
{
    return readAndWriteBackWith<T>(
        text, [](Kivo::Drovik::Deserializer& d, T& v) { TypeDeserializer<T>::deserialize("v", true, d, v); },
        [](Kivo::Drovik::Serializer& s, const T& v) { TypeSerializer<T>::serialize("v", v, s); });
}

} // namespace

// The values generated classes hold for xs:dateTime, xs:date and xs:time
// come back as they were sent: years of any size and sign, no zone where
// there was none, every fraction digit. "24:00:00" is the next midnight, a
// zero differential "Z"; text outside the lexical space is refused with the
// element named.
TEST(SOAPSchemaValues, DateAndTimeValuesKeepTheirText)
{
    // Leap years follow the signed year number: 0000 and -0004 have a 29 February, -0001 has not.
    // 9223372036854775807 is the largest signed 64-bit number, so 24:00:00 on its last day would
    // need a year that does not fit and is refused, as is the next larger year itself. At the end
    // of 9999 the same step works and gives year 10000. A time alone has no day to move on, so
    // 24:00:00+01:00 just becomes 00:00:00+01:00.
    const struct
    {
        std::string (*read)(const std::string&);
        const char* text;
        const char* expected;
    } cases[] = {
        {temporalBack<SchemaDateTimeValue>, "2026-12-19T10:00:00", "2026-12-19T10:00:00"},
        {temporalBack<SchemaDateTimeValue>, "2026-12-19T10:00:00Z", "2026-12-19T10:00:00Z"},
        {temporalBack<SchemaDateTimeValue>, "2026-12-19T10:00:00.1234567891+01:00",
         "2026-12-19T10:00:00.1234567891+01:00"},
        {temporalBack<SchemaDateTimeValue>, "2026-12-19T10:00:00.500-05:30", "2026-12-19T10:00:00.500-05:30"},
        {temporalBack<SchemaDateTimeValue>, "10000-01-01T00:00:00Z", "10000-01-01T00:00:00Z"},
        {temporalBack<SchemaDateTimeValue>, "-0044-03-15T12:00:00", "-0044-03-15T12:00:00"},
        {temporalBack<SchemaDateTimeValue>, "-0004-02-29T00:00:00", "-0004-02-29T00:00:00"},
        {temporalBack<SchemaDateTimeValue>, "0000-02-29T00:00:00", "0000-02-29T00:00:00"},
        {temporalBack<SchemaDateTimeValue>, "123456789012-02-29T00:00:00Z", "123456789012-02-29T00:00:00Z"},
        {temporalBack<SchemaDateTimeValue>, "-9223372036854775807-12-31T23:59:59.9",
         "-9223372036854775807-12-31T23:59:59.9"},
        {temporalBack<SchemaDateTimeValue>, "2026-12-31T24:00:00", "2027-01-01T00:00:00"},
        {temporalBack<SchemaDateTimeValue>, "9999-12-31T24:00:00.000Z", "10000-01-01T00:00:00.000Z"},
        {temporalBack<SchemaDateTimeValue>, "\n 2026-12-19T10:00:00-00:00 ", "2026-12-19T10:00:00Z"},
        {temporalBack<SchemaDateTimeValue>, "9223372036854775807-12-31T24:00:00",
         "refused: Illegal dateTime value in v: 9223372036854775807-12-31T24:00:00"},
        {temporalBack<SchemaDateTimeValue>, "9223372036854775808-01-01T00:00:00",
         "refused: Illegal dateTime value in v: 9223372036854775808-01-01T00:00:00"},
        {temporalBack<SchemaDateTimeValue>, "-0000-01-01T00:00:00",
         "refused: Illegal dateTime value in v: -0000-01-01T00:00:00"},
        {temporalBack<SchemaDateTimeValue>, "-0001-02-29T00:00:00",
         "refused: Illegal dateTime value in v: -0001-02-29T00:00:00"},
        {temporalBack<SchemaDateTimeValue>, "02026-12-19T10:00:00",
         "refused: Illegal dateTime value in v: 02026-12-19T10:00:00"},
        {temporalBack<SchemaDateTimeValue>, "2026-12-19T10:00:00.",
         "refused: Illegal dateTime value in v: 2026-12-19T10:00:00."},
        {temporalBack<SchemaDateTimeValue>, "2026-12-19", "refused: Illegal dateTime value in v: 2026-12-19"},
        {temporalBack<SchemaDateValue>, "2026-12-19", "2026-12-19"},
        {temporalBack<SchemaDateValue>, "2026-12-19-05:00", "2026-12-19-05:00"},
        {temporalBack<SchemaDateValue>, "-12345-06-07Z", "-12345-06-07Z"},
        {temporalBack<SchemaDateValue>, "2026-02-29", "refused: Illegal date value in v: 2026-02-29"},
        {temporalBack<SchemaDateValue>, "2026-12-19T00:00:00",
         "refused: Illegal date value in v: 2026-12-19T00:00:00"},
        {temporalBack<SchemaTimeValue>, "13:14:15", "13:14:15"},
        {temporalBack<SchemaTimeValue>, "13:14:15.000000001-14:00", "13:14:15.000000001-14:00"},
        {temporalBack<SchemaTimeValue>, "24:00:00+01:00", "00:00:00+01:00"},
        {temporalBack<SchemaTimeValue>, "24:00:00.1", "refused: Illegal time value in v: 24:00:00.1"},
        {temporalBack<SchemaTimeValue>, "13:60:00", "refused: Illegal time value in v: 13:60:00"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.read(c.text)) << '"' << c.text << '"';
}

// xs:anyURI collapses its white space too.
TEST(SOAPSchemaValues, URIsAreReadCollapsed)
{
    SOAPDeserializer des;
    std::istringstream in;
    // w opens a bracket for an IPv6 address and does not close it, which a Kivo::URI cannot be
    // made from. The same text is accepted further down, where the member is held as plain text.
    enter(des, in, envelope("<m><v>\n  http://example.com/a?b=c  \n</v><w>http://[::1</w></m>"));
    Kivo::URI uri;
    EXPECT_TRUE(Kivo::Drovik::ValueDeserializer<Kivo::URI>::deserialize("v", true, des, uri));
    EXPECT_EQ("http://example.com/a?b=c", uri.toString());
    EXPECT_EQ(0u, thrownMessage<InvalidValueException>(
                      [&] { Kivo::Drovik::ValueDeserializer<Kivo::URI>::deserialize("w", true, des, uri); })
                      .find("Illegal anyURI value in w"));
}

namespace
{

// A class as the schema compiler generates it for a type with an xs:anyURI
// element: the member is text and its annotation says schemaType=anyURI.
class Link
{
public:
    const std::string& getHref() const { return _href; }
    void setHref(const std::string& val) { _href = val; }

private:
    //@ name=href, order=0, schemaType=anyURI
    std::string _href;
};

} // namespace

namespace Kivo
{
namespace Drovik
{

// Link's serializers as its annotations call for them.
template <> class TypeSerializer<Link>
{
public:
    // name is chosen by whoever holds the Link, while the inner element is fixed as href. The
    // value goes through SchemaAnyURI as text and is not turned into a URI object, which could
    // change its spelling.
    static void serialize(const std::string& name, const Link& value, Serializer& ser)
    {
        ser.serializeStructBegin(name);
        SchemaAnyURI::serialize("href", value.getHref(), ser);
        ser.serializeStructEnd(name);
    }
};

// Reads what the serializer above writes. Both specializations must be declared before the first
// use of these templates with Link, or the general template would be instantiated in their place.
template <> class TypeDeserializer<Link>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser, Link& value)
    {
        // An absent optional element ends here with false and value unchanged; if it is mandatory,
        // deserializeStructBegin() throws. The structure must be ended only after it was entered,
        // hence the early return.
        if (!deser.deserializeStructBegin(name, isMandatory))
            return false;
        // Read into a local variable first, so value keeps its old text if the read throws.
        std::string href;
        SchemaAnyURI::deserialize("href", true, deser, href);
        value.setHref(href);
        deser.deserializeStructEnd(name);
        return true;
    }
};

} // namespace Drovik
} // namespace Kivo

// An xs:anyURI member of a generated class is its text: whatever a peer
// sends comes back as sent, white space collapsed and nothing else changed.
TEST(SOAPSchemaValues, AnyURIMembersKeepTheirText)
{
    // Both sides are in escaped form, as the comparison is made on raw XML. Default ports, dot
    // segments, percent escapes, upper case host names and an empty query or fragment all stay as
    // they are. Only white space changes: in the last row the ends are trimmed and the two blanks
    // inside become one.
    const std::pair<const char*, const char*> cases[] = {
        {"http://example.com/a?", "http://example.com/a?"},
        {"http://example.com/a#", "http://example.com/a#"},
        {"http://example.com/a?#", "http://example.com/a?#"},
        {"http://example.com/a%2Fb/../c?x=%2F&amp;y#f%20g",
         "http://example.com/a%2Fb/../c?x=%2F&amp;y#f%20g"},
        {"HTTP://Example.COM:80/./a", "HTTP://Example.COM:80/./a"},
        {"file:///my docs/r\xc3\xa9sum\xc3\xa9.txt", "file:///my docs/r\xc3\xa9sum\xc3\xa9.txt"},
        {"urn:x:\xe6\x97\xa5\xe6\x9c\xac", "urn:x:\xe6\x97\xa5\xe6\x9c\xac"},
        {"../rel ative?q", "../rel ative?q"},
        {"http://[::1", "http://[::1"},
        {"", ""},
        {"\n  http://example.com/a  b\t\n", "http://example.com/a b"},
    };
    // sent is wrapped in an href element because v is a structure here. An empty member is written
    // as the self-closing tag <href/>, so this one row needs another expected form.
    for (const auto& [sent, back] : cases)
        EXPECT_EQ(*back ? std::string("<href>") + back + "</href>" : "<href/>",
                  readAndWriteBackWith<Link>(
                      std::string("<href>") + sent + "</href>",
                      [](Kivo::Drovik::Deserializer& d, Link& v)
                      { TypeDeserializer<Link>::deserialize("v", true, d, v); },
                      [](Kivo::Drovik::Serializer& s, const Link& v)
                      { TypeSerializer<Link>::serialize("v", v, s); }))
            << '"' << sent << '"';
}

// The built-in types held as text read as their whiteSpace facet has it
// (collapse, or replace for xs:normalizedString) and are written back as
// read; text outside the lexical space of a type that has its own is
// refused, naming the element.
TEST(SOAPSchemaValues, TextTypesApplyTheirWhiteSpaceAndLexicalSpace)
{
    // The last row shows the replace rule: the XML parser first turns the line break \r\n into a
    // single \n, which becomes one blank, and with the blank that follows there are two. A token
    // would have them collapsed into one. Durations keep the order of their units and allow a
    // fraction in the seconds only, hexBinary needs an even number of digits and keeps their case,
    // and --02-29 is valid because no year speaks against it.
    const struct
    {
        // Selects both the white space rule and the lexical check on reading. Writing takes no
        // type, as the stored text is written back as it stands.
        const char* schemaType;
        const char* sent;
        const char* back;
    } cases[] = {
        {"duration", " P1Y2M\n", "P1Y2M"},
        {"duration", "-P3DT4H5M6.75S", "-P3DT4H5M6.75S"},
        {"duration", "PT0S", "PT0S"},
        {"duration", "P1Y2", "refused: Illegal duration value in v: P1Y2"},
        {"duration", "P", "refused: Illegal duration value in v: P"},
        {"duration", "P1DT", "refused: Illegal duration value in v: P1DT"},
        {"duration", "P1M1Y", "refused: Illegal duration value in v: P1M1Y"},
        {"duration", "P1.5Y", "refused: Illegal duration value in v: P1.5Y"},
        {"duration", "P1 Y", "refused: Illegal duration value in v: P1 Y"},
        {"QName", " a:b ", "a:b"},
        {"QName", "\t\xc3\xa9t\xc3\xa9_1.x-y\n", "\xc3\xa9t\xc3\xa9_1.x-y"},
        {"QName", "1:2:3", "refused: Illegal QName value in v: 1:2:3"},
        {"QName", "a:b:c", "refused: Illegal QName value in v: a:b:c"},
        {"QName", "a:", "refused: Illegal QName value in v: a:"},
        {"QName", "a b", "refused: Illegal QName value in v: a b"},
        {"NOTATION", " n:gif ", "n:gif"},
        {"gYearMonth", "\n2026-12 ", "2026-12"},
        {"gYearMonth", "-12026-01+14:00", "-12026-01+14:00"},
        {"gYearMonth", "2026-13", "refused: Illegal gYearMonth value in v: 2026-13"},
        {"gYear", " 2026Z ", "2026Z"},
        {"gYear", "26", "refused: Illegal gYear value in v: 26"},
        {"gMonthDay", " --02-29 ", "--02-29"},
        {"gMonthDay", "--04-31", "refused: Illegal gMonthDay value in v: --04-31"},
        {"gDay", "---31-05:00", "---31-05:00"},
        {"gDay", "---32", "refused: Illegal gDay value in v: ---32"},
        {"gMonth", "--12", "--12"},
        {"gMonth", "--00", "refused: Illegal gMonth value in v: --00"},
        {"hexBinary", " 0fA9\n", "0fA9"},
        {"hexBinary", "abc", "refused: Illegal hexBinary value in v: abc"},
        {"hexBinary", "zz", "refused: Illegal hexBinary value in v: zz"},
        {"token", "x  y", "x y"},
        {"token", "\n a\tb \r\n c ", "a b c"},
        {"language", " en-GB\n", "en-GB"},
        {"Name", " x:y ", "x:y"},
        {"NCName", "\tid ", "id"},
        {"NMTOKEN", " 12 ", "12"},
        {"ID", " i1 ", "i1"},
        {"IDREF", " i1 ", "i1"},
        {"ENTITY", " e ", "e"},
        {"anyURI", " http://x/a?# ", "http://x/a?#"},
        {"normalizedString", "a\tb", "a b"},
        {"normalizedString", " a\r\n b ", " a  b "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.back, readAndWriteBackWith<std::string>(
                              c.sent,
                              [&](Kivo::Drovik::Deserializer& d, std::string& v)
                              { Kivo::Drovik::SchemaString::deserialize(c.schemaType, "v", true, d, v); },
                              [](Kivo::Drovik::Serializer& s, const std::string& v)
                              { Kivo::Drovik::SchemaString::serialize("v", v, s); }))
            << c.schemaType << " \"" << c.sent << '"';
}
