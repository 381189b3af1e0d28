/*
 * Checks the XML the SOAP serializer writes, mostly by comparing whole output strings. The helper
 * message drives one serializer through setup, properties, message begin, a caller's values and
 * message end; wrapped builds the envelope expected around those values when no header is named.
 * Faults, misuse and a structure on its own need another order of calls and use the serializer
 * directly. Properties and attributes are pushed ahead of the element they shape, so the order of
 * calls inside a lambda is part of what is checked. The MTOM cases ask for the content type before
 * writing the package.
 */
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/soap/serializer.h"
#include "kivo/exception.h"
#include "kivo/net/messageheader.h"
#include "kivo/net/multipartreader.h"
#include "kivo/streamcopier.h"
#include "kivo/xml/xmlexception.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

using namespace Kivo;
using Kivo::Drovik::SerializerBase;
using SOAPSerializer = Kivo::Drovik::SOAP::Serializer;

namespace
{

// The results are compared as text, so the order of the attributes counts here as much as their
// values. Both envelopes stop before the body, because a header block may have to go in between.
const std::string ENV11 = "<soap:Envelope soap:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
                          "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
// SOAP 1.2 differs in its namespace and carries no encodingStyle attribute.
const std::string ENV12 = "<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\" "
                          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";
const std::string END = "</soap:Body></soap:Envelope>";

// Writes one request "m" in namespace urn:t with the values body() writes.
std::string message(SOAPSerializer& ser, const std::function<void(SOAPSerializer&)>& body,
                    const std::vector<std::string>& headers = {})
{
    // The stream ends with this call, so a serializer that is used again has to go through setup
    // first, as it does in the next call of message.
    std::ostringstream out;
    ser.setup(out);
    // Namespace and header names are pushed anew for each message and must be there before
    // serializeMessageBegin, which opens the envelope. They do not carry over: a message without
    // headers after one with headers is expected to show no header element.
    ser.pushProperty(SerializerBase::PROP_NAMESPACE, "urn:t");
    for (const auto& h : headers)
        ser.pushProperty(SerializerBase::PROP_HEADER, h);
    ser.serializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
    body(ser);
    ser.serializeMessageEnd("m", SerializerBase::MESSAGE_REQUEST);
    return out.str();
}

// Around "<ns1:v>true</ns1:v>" this gives the envelope, the body and the element ns1:m bound to
// urn:t. It does not fit an empty message, which the serializer writes as one self-closing tag
// instead of a start and an end tag, nor one with a header block, which takes ns1 for itself.
std::string wrapped(const std::string& inner, const std::string& env = ENV11)
{
    return env + "<soap:Body><ns1:m xmlns:ns1=\"urn:t\">" + inner + "</ns1:m>" + END;
}

} // namespace

// The same calls are made for each version, and just the envelope may differ. The message element
// declares the prefix ns1, and its children use it without declaring it again.
TEST(SOAPSerializerTest, RequestInBothVersions)
{
    for (auto version : {SOAPSerializer::SOAP_1_1, SOAPSerializer::SOAP_1_2})
    {
        SOAPSerializer ser(version, false);
        std::ostringstream out;
        ser.setup(out);
        ser.pushProperty(SerializerBase::PROP_NAMESPACE, "urn:calc");
        ser.serializeMessageBegin("add", SerializerBase::MESSAGE_REQUEST);
        ser.serialize("a", Int32(1));
        ser.serialize("b", Int32(-2));
        ser.serializeMessageEnd("add", SerializerBase::MESSAGE_REQUEST);
        // The parentheses are needed: + binds tighter than the conditional, so without them SOAP
        // 1.1 would be compared with its bare envelope start and nothing after it.
        EXPECT_EQ((version == SOAPSerializer::SOAP_1_1 ? ENV11 : ENV12) +
                      "<soap:Body><ns1:add xmlns:ns1=\"urn:calc\"><ns1:a>1</ns1:a><ns1:b>-2</ns1:b></ns1:add>" + END,
                  out.str());
    }
}

TEST(SOAPSerializerTest, OneSerializerWritesMessageAfterMessageAsNewOnesDo)
{
    // The envelope of a message without headers is kept for the next one:
    // versions and header blocks changing between messages must not show.
    struct Case
    {
        SOAPSerializer::SOAPVersion version;
        std::vector<std::string> headers;
    };
    // Each neighbouring pair is one transition: same again, other version, header added, header
    // dropped, version and header changed together, header dropped again. Reordering the entries
    // changes what is covered.
    const Case cases[] = {
        {SOAPSerializer::SOAP_1_1, {}},    {SOAPSerializer::SOAP_1_1, {}}, {SOAPSerializer::SOAP_1_2, {}},
        {SOAPSerializer::SOAP_1_2, {"h"}}, {SOAPSerializer::SOAP_1_2, {}}, {SOAPSerializer::SOAP_1_1, {"h"}},
        {SOAPSerializer::SOAP_1_1, {}},
    };
    // The value h comes first because a header block is taken only ahead of the message's own
    // values. In the cases that name no header it is an ordinary child of the message element.
    const auto body = [](SOAPSerializer& ser)
    {
        ser.serialize("h", std::string("x"));
        ser.serialize("v", Int32(7));
    };
    // This one lives through all cases, while a new serializer is made for each as the measure.
    SOAPSerializer kept;
    for (const Case& c : cases)
    {
        // The index comes from the distance between c and the start of the array, which works
        // because c is a reference into it and not a copy.
        SCOPED_TRACE(std::to_string(&c - cases) + (c.headers.empty() ? "" : " with a header"));
        // The version is set before message calls setup, so it is in place when the envelope is
        // begun.
        kept.setSOAPVersion(c.version);
        SOAPSerializer fresh(c.version, false);
        EXPECT_EQ(message(fresh, body, c.headers), message(kept, body, c.headers));
    }
}

// Each case writes one or more values into the same message, and wrapped supplies everything
// around them, so the table holds just the text that the values produce.
TEST(SOAPSerializerTest, ScalarTexts)
{
    struct Case
    {
        std::function<void(SOAPSerializer&)> write;
        std::string expected;
    };
    // The integers sit at the limits of their types. Int8 and UInt8 must come out as numbers,
    // while 'A' comes out as a character. The lowest Int64 is written as a subtraction because
    // 9223372036854775808 fits no signed 64-bit literal. 0.1f must give 0.1 and not the longer
    // digits it has when widened to double. The bytes a, b, c are 0x616263, which split into the
    // 6-bit values 24, 22, 9 and 35, in Base64 YWJj.
    const std::vector<Case> cases = {
        {[](SOAPSerializer& s) { s.serialize("v", true); }, "<ns1:v>true</ns1:v>"},
        {[](SOAPSerializer& s) { s.serialize("v", false); }, "<ns1:v>false</ns1:v>"},
        {[](SOAPSerializer& s) { s.serialize("v", 0.1); }, "<ns1:v>0.1</ns1:v>"},
        {[](SOAPSerializer& s) { s.serialize("v", 0.1f); }, "<ns1:v>0.1</ns1:v>"},
        {[](SOAPSerializer& s) { s.serialize("v", 'A'); }, "<ns1:v>A</ns1:v>"},
        {[](SOAPSerializer& s) { s.serialize("v", std::string()); }, "<ns1:v/>"},
        {[](SOAPSerializer& s) { s.serialize("v", "a<&"); }, "<ns1:v>a&lt;&amp;</ns1:v>"},
        {[](SOAPSerializer& s) { s.serialize("v", Int8(-128)); }, "<ns1:v>-128</ns1:v>"},
        {[](SOAPSerializer& s) { s.serialize("v", UInt8(255)); }, "<ns1:v>255</ns1:v>"},
        {[](SOAPSerializer& s) { s.serialize("v", UInt16(65535)); }, "<ns1:v>65535</ns1:v>"},
        {[](SOAPSerializer& s) { s.serialize("v", UInt32(4294967295u)); }, "<ns1:v>4294967295</ns1:v>"},
        {[](SOAPSerializer& s) { s.serialize("v", Int64(-9223372036854775807LL - 1)); },
         "<ns1:v>-9223372036854775808</ns1:v>"},
        {[](SOAPSerializer& s) { s.serialize("v", UInt64(18446744073709551615ULL)); },
         "<ns1:v>18446744073709551615</ns1:v>"},
        {[](SOAPSerializer& s) { s.serialize("v", std::vector<char>{'a', 'b', 'c'}); }, "<ns1:v>YWJj</ns1:v>"},
        {[](SOAPSerializer& s) { s.serialize("v", std::vector<char>()); }, "<ns1:v/>"},
        {[](SOAPSerializer& s) {
             // For a nullable value the flag true means null and gives an empty element marked
             // xsi:nil; with false the value written next stands as usual. For an optional value
             // false means not given, and nothing at all is written.
             s.serializeNullableBegin("n", true);
             s.serializeNullableEnd("n");
             s.serializeNullableBegin("p", false);
             s.serialize("p", Int32(3));
             s.serializeNullableEnd("p");
             s.serializeOptionalBegin("o", false);
             s.serializeOptionalEnd("o");
         },
         "<ns1:n xsi:nil=\"true\"/><ns1:p>3</ns1:p>"},
        {[](SOAPSerializer& s) {
             // A sequence has no element around it: its items simply follow each other under the
             // same name.
             s.serializeSequenceBegin("item", 3);
             for (Int32 i = 1; i <= 3; ++i)
                 s.serialize("item", i);
             s.serializeSequenceEnd("item");
         },
         "<ns1:item>1</ns1:item><ns1:item>2</ns1:item><ns1:item>3</ns1:item>"},
        {[](SOAPSerializer& s) {
             s.serializeStructBegin("s");
             // A value with an empty name becomes the text of the enclosing structure instead of a
             // child element.
             s.serialize("", std::string("text"));
             s.serializeStructEnd("s");
         },
         "<ns1:s>text</ns1:s>"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        // A new serializer for each case keeps one case from depending on what another left
        // behind.
        SOAPSerializer ser;
        EXPECT_EQ(wrapped(cases[i].expected), message(ser, cases[i].write)) << "case " << i;
    }
}

// 100 bytes make 34 groups of four, 136 Base64 characters. They are split after 72, and the
// remaining 64 fit on the second line.
TEST(SOAPSerializerTest, Base64BreaksLinesWithoutMTOM)
{
    SOAPSerializer ser;
    const std::vector<char> bytes(100, 'x');
    const std::string text = message(ser, [&](SOAPSerializer& s) { s.serialize("d", bytes); });
    // The 7 is the length of the start tag, so the substring begins at the first Base64 character.
    const auto begin = text.find("<ns1:d>") + 7;
    const std::string b64 = text.substr(begin, text.find("</ns1:d>") - begin);
    // The CR of each line break is written as a reference, so that a reader
    // gets CR LF back.
    EXPECT_EQ(72u, b64.find("&#xD;\n"));
    // The break takes 6 characters as written, so the second line begins at 72 + 6 = 78. Nothing
    // found from there on means that there is neither a second break nor one at the end.
    EXPECT_EQ(std::string::npos, b64.find("&#xD;\n", 78));
}

// pushAttribute takes a namespace and a name and announces that a value of that name, written soon
// after, belongs in the start tag of the next element. All the cases share one serializer, so an
// attribute that was announced but never came must not leak into the message after it.
TEST(SOAPSerializerTest, Attributes)
{
    SOAPSerializer ser;
    EXPECT_EQ(wrapped("<ns1:item id=\"7\"><ns1:name>a</ns1:name></ns1:item>"),
              message(ser, [](SOAPSerializer& s) {
                  s.pushAttribute("", "id");
                  s.serializeStructBegin("item");
                  // This value matches the announced name and goes into the tag of item; name was
                  // not announced and becomes a child.
                  s.serialize("id", Int32(7));
                  s.serialize("name", "a");
                  s.serializeStructEnd("item");
              }));
    // A child structure ends the attribute phase.
    EXPECT_EQ(wrapped("<ns1:item><ns1:part/></ns1:item>"), message(ser, [](SOAPSerializer& s) {
                  s.pushAttribute("", "id");
                  s.serializeStructBegin("item");
                  // No value for id has come when part begins, so the tag of item is written
                  // without it.
                  s.serializeStructBegin("part");
                  s.serializeStructEnd("part");
                  s.serializeStructEnd("item");
              }));
    // A scalar waiting for an attribute that never comes is written plain.
    EXPECT_EQ(wrapped("<ns1:r><ns1:temp>20</ns1:temp></ns1:r>"), message(ser, [](SOAPSerializer& s) {
                  s.serializeStructBegin("r");
                  s.pushAttribute("", "unit");
                  // The attribute is pushed inside r, so it is temp that waits for a unit. The end
                  // of r settles that none comes, and the value is written then.
                  s.serialize("temp", Int32(20));
                  s.serializeStructEnd("r");
              }));
    // A structure whose only content is its attributes, one in a namespace.
    EXPECT_EQ(wrapped("<ns1:e a=\"1\" ns2:b=\"2\" xmlns:ns2=\"urn:x\"/>"), message(ser, [](SOAPSerializer& s) {
                  s.pushAttribute("", "a");
                  // An attribute with a namespace needs a prefix of its own, declared on the same
                  // element. ns1 is taken by the message, so it gets ns2, while the attribute
                  // without a namespace gets no prefix.
                  s.pushAttribute("urn:x", "b");
                  s.serializeStructBegin("e");
                  s.serialize("a", Int32(1));
                  s.serialize("b", Int32(2));
                  s.serializeStructEnd("e");
              }));
}

// A structure goes into the header when its name was pushed as a header property and it is written
// before the message's own values. Once a header is named the header element appears, even if it
// stays empty.
TEST(SOAPSerializerTest, HeaderBlock)
{
    auto session = [](SOAPSerializer& s) {
        s.serializeStructBegin("Session");
        s.serialize("id", "abc");
        s.serializeStructEnd("Session");
    };
    // The same serializer writes all three messages, and the prefixes start at ns1 again in each.
    SOAPSerializer ser;
    EXPECT_EQ(ENV11 +
                  "<soap:Header><ns1:Session xmlns:ns1=\"urn:t\"><ns1:id>abc</ns1:id></ns1:Session></soap:Header>"
                  "<soap:Body><ns2:m xmlns:ns2=\"urn:t\"><ns2:x>1</ns2:x></ns2:m>" +
                  END,
              message(
                  ser,
                  [&](SOAPSerializer& s) {
                      // Written first, the block lands in the header, where it declares urn:t as
                      // ns1. The message element lies outside that block and has to declare the
                      // namespace again, as ns2.
                      session(s);
                      s.serialize("x", Int32(1));
                  },
                  {"Session"}));
    // The prefix counter runs on through the header block.
    // Too late for the header: it stays in the message element.
    EXPECT_EQ(ENV11 +
                  "<soap:Header/><soap:Body><ns1:m xmlns:ns1=\"urn:t\"><ns1:x>1</ns1:x>"
                  "<ns1:Session><ns1:id>abc</ns1:id></ns1:Session></ns1:m>" +
                  END,
              message(
                  ser,
                  [&](SOAPSerializer& s) {
                      // This value opens the message element and so closes the header, before the
                      // session comes.
                      s.serialize("x", Int32(1));
                      session(s);
                  },
                  {"Session"}));
    // A named header that never comes.
    EXPECT_EQ(ENV11 + "<soap:Header/><soap:Body><ns1:m xmlns:ns1=\"urn:t\"/>" + END,
              message(ser, [](SOAPSerializer&) {}, {"Session"}));
}

// A fault needs just setup before it: it writes its own envelope, without the xsi declaration that
// messages have. The method name passed in does not show up in the output, and the fault text is
// the exception's name and message.
TEST(SOAPSerializerTest, Faults)
{
    Kivo::NotFoundException exc("x");
    SOAPSerializer ser11;
    std::ostringstream out11;
    ser11.setup(out11);
    ser11.serializeFaultMessage("any", exc);
    EXPECT_EQ("<soap:Envelope soap:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\" "
              "xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body><soap:Fault>"
              "<faultcode>soap:Server</faultcode><faultstring>Not found: x</faultstring>"
              "</soap:Fault></soap:Body></soap:Envelope>",
              out11.str());

    SOAPSerializer ser12(SOAPSerializer::SOAP_1_2, false);
    std::ostringstream out12;
    ser12.setup(out12);
    ser12.serializeFaultMessage("any", exc);
    // SOAP 1.2 puts code and reason into nested elements of the envelope's namespace and says
    // Receiver where SOAP 1.1 says Server.
    EXPECT_EQ("<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body><soap:Fault>"
              "<soap:Code><soap:Value>soap:Receiver</soap:Value></soap:Code>"
              "<soap:Reason><soap:Text xml:lang=\"en\">Not found: x</soap:Text></soap:Reason>"
              "</soap:Fault></soap:Body></soap:Envelope>",
              out12.str());
}

// A request that could not be read is the sender's fault, named so in both
// versions; the fault string names the element.
TEST(SOAPSerializerTest, UnreadableRequestIsTheSendersFault)
{
    // The fault string joins three parts with colons: the text of the exception class, this
    // message and this argument.
    Kivo::Drovik::InvalidValueException exc("Illegal int value in count", "12abc");
    SOAPSerializer ser11;
    std::ostringstream out11;
    ser11.setup(out11);
    ser11.serializeFaultMessage("any", exc);
    EXPECT_NE(std::string::npos, out11.str().find("<faultcode>soap:Client</faultcode><faultstring>Failed to "
                                                  "deserialize data: value outside its type: Illegal int "
                                                  "value in count: 12abc</faultstring>"))
        << out11.str();
    SOAPSerializer ser12(SOAPSerializer::SOAP_1_2, false);
    std::ostringstream out12;
    ser12.setup(out12);
    // A missing parameter counts as the sender's fault just like a value that cannot be read.
    Kivo::Drovik::MissingParamException missing("count");
    ser12.serializeFaultMessage("any", missing);
    EXPECT_NE(std::string::npos, out12.str().find("<soap:Value>soap:Sender</soap:Value>")) << out12.str();
}

// The package is written, taken apart again with a multipart reader and compared part by part,
// since its boundary and ids are not known beforehand.
TEST(SOAPSerializerTest, MTOMPackage)
{
    SOAPSerializer ser(SOAPSerializer::SOAP_1_2, false);
    ser.enableMTOM(true);
    // Asked for before the message is written: the boundary and the start id named here are the
    // ones that the package must then use.
    const std::string contentType = ser.createMTOMContentType("urn:a");
    EXPECT_EQ(0u, contentType.find("Multipart/Related; boundary=\"MIME_boundary_"));
    const std::string suffix = "\"; start-info=\"application/soap+xml\"; action=\"urn:a\"";
    // Stops here if the text is too short, because the unsigned subtraction below would wrap
    // round.
    ASSERT_GT(contentType.size(), suffix.size());
    EXPECT_EQ(suffix, contentType.substr(contentType.size() - suffix.size()));

    std::string boundary;
    Kivo::Net::NameValueCollection params;
    // The second argument receives the value ahead of the parameters, which is not needed; the
    // next line replaces it with the real boundary.
    Kivo::Net::MessageHeader::splitParameters(contentType, boundary, params);
    boundary = params.get("boundary", "");
    const std::string start = params.get("start", "");

    // 63 bytes are still written inline, 64 already become an attachment.
    const std::vector<char> small(63, 's');
    std::vector<char> first(64), second(200);
    for (std::size_t i = 0; i < first.size(); ++i)
        first[i] = static_cast<char>(i);
    // first holds the values 0 to 63 and second runs from 255 down to 56, so together they cover
    // every byte value, line breaks and zero among them.
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<char>(255 - i);
    const std::string text = message(ser, [&](SOAPSerializer& s) {
        s.serialize("small", small);
        s.serialize("first", first);
        s.serialize("second", second);
    });

    std::istringstream in(text);
    Kivo::Net::MultipartReader parts(in, boundary);
    std::vector<std::string> ids, bodies;
    while (parts.hasNextPart())
    {
        Kivo::Net::MessageHeader header;
        parts.nextPart(header);
        ids.push_back(header.get("Content-ID", ""));
        std::string body;
        // Each part is read to its end before the next one is asked for.
        Kivo::StreamCopier::copyToString(parts.stream(), body);
        bodies.push_back(body);
        // The envelope comes first and is described as XML; the parts after it are raw bytes.
        if (ids.size() == 1)
        {
            EXPECT_EQ("application/xop+xml; charset=\"utf-8\"; type=\"application/soap+xml\"",
                      header.get("Content-Type", ""));
            EXPECT_EQ("8bit", header.get("Content-Transfer-Encoding", ""));
        }
        else
        {
            EXPECT_EQ("application/binary", header.get("Content-Type", ""));
            EXPECT_EQ("binary", header.get("Content-Transfer-Encoding", ""));
        }
    }
    // One envelope and two attachments: the small vector must not have a part. The checks below
    // index into the lists, so a wrong count ends the test here.
    ASSERT_EQ(3u, ids.size());
    EXPECT_EQ(start, ids[0]);
    EXPECT_LT(ids[1], ids[2]);
    // The envelope refers to each attachment by its id; the small vector is inline.
    const std::string& envelope = bodies[0];
    // Three bytes of 's', 0x737373, are c3Nz in Base64, which shows that the value is in the
    // envelope itself.
    EXPECT_NE(std::string::npos, envelope.find("<ns1:small>c3Nz"));
    for (std::size_t i = 1; i < 3; ++i)
    {
        // Content-ID stands in angle brackets and the reference does not, so the first and last
        // character are dropped.
        const std::string id = ids[i].substr(1, ids[i].size() - 2);
        EXPECT_NE(std::string::npos, envelope.find("href=\"cid:" + id + "\""));
        const std::vector<char> bytes(bodies[i].begin(), bodies[i].end());
        EXPECT_TRUE(bytes == first || bytes == second);
    }
    EXPECT_NE(std::string::npos,
              envelope.find("<ns1:first><ns2:Include href=\"cid:") ) << envelope;
}

// The action is passed in all the same, but must not appear: with SOAP 1.1 it is not part of the
// content type.
TEST(SOAPSerializerTest, MTOMContentTypeForSOAP11NamesNoAction)
{
    SOAPSerializer ser;
    const std::string contentType = ser.createMTOMContentType("urn:a");
    const std::string suffix = "\"; start-info=\"text/xml\"";
    EXPECT_EQ(suffix, contentType.substr(contentType.size() - suffix.size()));
    EXPECT_EQ(std::string::npos, contentType.find("action"));
}

// The cases build on each other, from no stream at all to a message begun properly.
TEST(SOAPSerializerTest, Misuse)
{
    SOAPSerializer ser;
    EXPECT_THROW(ser.serializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST), Kivo::AssertionViolationException);
    std::ostringstream out;
    ser.setup(out);
    // The unsupported message type is refused before anything is written, so the stream is still
    // empty.
    EXPECT_THROW(ser.serializeMessageBegin("m", SerializerBase::MESSAGE_EVENT), Kivo::BugcheckException);
    EXPECT_TRUE(out.str().empty());
    ser.setup(out);
    ser.serializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
    // The character 1 is a control character that XML 1.0 does not allow, not even as a reference.
    EXPECT_THROW(ser.serialize("c", char(1)), Kivo::XML::XMLException);
}

// Without a message around it the structure is the root. No namespace was pushed, so there are no
// prefixes, and the xsi declaration that the envelope would carry moves to the structure.
TEST(SOAPSerializerTest, StandAloneStructure)
{
    SOAPSerializer ser;
    std::ostringstream out;
    ser.setup(out);
    ser.serializeStructBegin("s");
    ser.serializeNullableBegin("n", true);
    ser.serializeStructEnd("s");
    EXPECT_EQ("<s xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><n xsi:nil=\"true\"/></s>", out.str());
}

TEST(SOAPSerializerTest, RegisteredNamespaceIsDeclaredOnce)
{
    SOAPSerializer ser;
    EXPECT_EQ(wrapped("<ns1:s xmlns:ns2=\"urn:extra\"><ns1:v>1</ns1:v></ns1:s>"), message(ser, [](SOAPSerializer& s) {
                  // Registered before s begins, the namespace is declared on s. The second call,
                  // inside s, finds it in scope and adds nothing to v.
                  s.registerNamespace("urn:extra");
                  s.serializeStructBegin("s");
                  s.registerNamespace("urn:extra");
                  s.serialize("v", Int32(1));
                  s.serializeStructEnd("s");
              }));
}

TEST(SOAPSerializerTest, AttachmentInsideAHeaderIsAlsoNil)
{
    SOAPSerializer ser;
    ser.enableMTOM(true);
    // Called for its effect on the serializer; the returned text is not needed here.
    ser.createMTOMContentType("");
    // 64 bytes is the smallest size that becomes an attachment.
    const std::vector<char> bytes(64, 'h');
    const std::string text = message(
        ser,
        [&](SOAPSerializer& s) {
            s.serializeStructBegin("Session");
            s.serialize("blob", bytes);
            s.serializeStructEnd("Session");
        },
        {"Session"});
    // If there were no header, find would give npos and substr would throw, which also fails the
    // test.
    const auto header = text.substr(text.find("<soap:Header>"));
    EXPECT_NE(std::string::npos, header.find("<ns1:blob><ns2:Include href=\"cid:"));
    EXPECT_NE(std::string::npos, header.find("xsi:nil=\"true\""));
}
