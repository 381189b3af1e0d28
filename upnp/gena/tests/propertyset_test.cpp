/*
 * Checks the XML body of event notifications in both directions. A Serializer is given a stream
 * and writes a property set between the begin and end calls of a message; a Deserializer parses a
 * whole body in setup and then hands out its variables one at a time. The reader works like a
 * stack: the variable written last comes first, and it stays current until popProperty removes it.
 * Reads therefore mirror the order of writes, and the parameter name passed to deserialize does
 * not choose the variable. The remaining tests fix which exception each bad input raises, and that
 * bad values are refused instead of being converted.
 */
#include "kivo/bugcheck.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/exception.h"
#include "kivo/upnp/gena/deserializer.h"
#include "kivo/upnp/gena/serializer.h"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

using Kivo::Drovik::DeserializerException;
using Kivo::Drovik::SerializerBase;
using Kivo::UPnP::GENA::Deserializer;
using Kivo::UPnP::GENA::Serializer;

namespace
{

// Runs body between the begin and end calls and returns the finished document. With an empty
// messageName the parameters written by body name the properties themselves.
std::string writeEvent(const std::string& messageName, const std::function<void(Serializer&)>& body)
{
    std::ostringstream out;
    Serializer ser;
    ser.setup(out);
    ser.serializeMessageBegin(messageName, SerializerBase::MESSAGE_EVENT);
    body(ser);
    ser.serializeMessageEnd(messageName, SerializerBase::MESSAGE_EVENT);
    return out.str();
}

// All (name, value) pairs in delivery order.
std::vector<std::pair<std::string, std::string>> readAll(const std::string& xml)
{
    std::istringstream in(xml);
    Deserializer des;
    des.setup(in);
    std::vector<std::pair<std::string, std::string>> result;
    while (des.hasMoreProperties())
    {
        std::string name;
        // Learns the current variable's name without removing it; the begin call then compares the
        // name it is given with that same variable. EXPECT is used because ASSERT cannot return
        // from a function that yields a value.
        EXPECT_EQ(SerializerBase::MESSAGE_EVENT, des.findMessage(name));
        des.deserializeMessageBegin(name, SerializerBase::MESSAGE_EVENT);
        std::string value;
        des.deserialize("value", true, value);
        des.deserializeMessageEnd(name, SerializerBase::MESSAGE_EVENT);
        result.emplace_back(name, value);
        // Only this moves on to the next variable. Without it the loop would read the same one for
        // ever.
        des.popProperty();
    }
    return result;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

} // namespace

TEST(GENAPropertySet, EventOfOneVariableHasTheDocumentedForm)
{
    // The parameter is called value, so the element takes the message name instead. The < in the
    // text must come out escaped.
    const std::string xml =
        writeEvent("Status", [](Serializer& s) { s.serialize("value", std::string("a<b")); });
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">\n"
              "\t<e:property>\n"
              "\t\t<Status>a&lt;b</Status>\n"
              "\t</e:property>\n"
              "</e:propertyset>\n",
              xml);
}

TEST(GENAPropertySet, ParameterNamesOtherThanValueNameTheirProperty)
{
    const std::string xml = writeEvent("",
                                       [](Serializer& s)
                                       {
                                           s.serialize("Level", Kivo::Int32(-5));
                                           // There is no message name to fall back on, so value
                                           // takes the name of the parameter before it. The result
                                           // is a second Level, with true written as 1.
                                           s.serialize("value", true);
                                           s.serialize("Name", std::string(" x "));
                                       });
    // Delivered last first.
    EXPECT_EQ((Pairs{{"Name", " x "}, {"Level", "1"}, {"Level", "-5"}}), readAll(xml));
}

TEST(GENAPropertySet, ValuesRoundTrip)
{
    // XML text cannot hold a zero byte, so this vector passes only if bytes travel in an encoded
    // form.
    const std::vector<char> bytes{'\0', '\x7f', '\xff', 'A'};
    const std::string xml = writeEvent("",
                                       [&](Serializer& s)
                                       {
                                           s.serialize("bytes", bytes);
                                           s.serialize("ch", 'x');
                                           // Compared for exact equality below, so the text must
                                           // carry enough digits to give back the same double, and
                                           // likewise the same float.
                                           s.serialize("d", 0.1);
                                           s.serialize("f", 0.1f);
                                           s.serialize("u64", std::numeric_limits<Kivo::UInt64>::max());
                                           s.serialize("i64", std::numeric_limits<Kivo::Int64>::min());
                                           s.serialize("u32", Kivo::UInt32(4294967295u));
                                           s.serialize("i8", Kivo::Int8(-128));
                                           s.serialize("u16", Kivo::UInt16(65535));
                                           s.serialize("b", false);
                                       });
    std::istringstream in(xml);
    Deserializer des;
    des.setup(in);
    auto next = [&](auto& value)
    {
        // The name matches none of those written; the value still arrives, because the reader goes
        // by position.
        des.deserialize("ignored", true, value);
        des.popProperty();
    };
    // The variables start with values other than the expected ones, so a read that leaves its
    // target untouched is noticed.
    bool b = true;
    Kivo::UInt16 u16 = 0;
    Kivo::Int8 i8 = 0;
    Kivo::UInt32 u32 = 0;
    Kivo::Int64 i64 = 0;
    Kivo::UInt64 u64 = 0;
    float f = 0;
    double d = 0;
    char ch = 0;
    // The old content must be replaced: if the bytes were appended, the z would remain in front.
    std::vector<char> readBytes{'z'};
    // Reads run from the last variable written, b, back to the first, bytes. A changed order above
    // has to be mirrored here.
    next(b);
    next(u16);
    next(i8);
    next(u32);
    next(i64);
    next(u64);
    next(f);
    next(d);
    next(ch);
    next(readBytes);
    EXPECT_FALSE(b);
    EXPECT_EQ(65535, u16);
    EXPECT_EQ(-128, i8);
    EXPECT_EQ(4294967295u, u32);
    EXPECT_EQ(std::numeric_limits<Kivo::Int64>::min(), i64);
    EXPECT_EQ(std::numeric_limits<Kivo::UInt64>::max(), u64);
    EXPECT_EQ(0.1f, f);
    EXPECT_EQ(0.1, d);
    EXPECT_EQ('x', ch);
    EXPECT_EQ(bytes, readBytes);
    // Ten values were written and ten popped, so none may be left over.
    EXPECT_FALSE(des.hasMoreProperties());
}

TEST(GENAPropertySet, ReaderAcceptsAnyPrefixAndCollectsEveryVariable)
{
    // Element names count, while prefixes and namespace URIs do not. One property may hold several
    // variables, an empty element gives an empty string, and blanks around a value are kept.
    const std::string xml = "<?xml version=\"1.0\"?>\n"
                            "<propertyset xmlns=\"urn:other\">\n"
                            "  <x:property xmlns:x=\"urn:x\"><A> 1 </A><B>2</B></x:property>\n"
                            "  <property><C/></property>\n"
                            "</propertyset>";
    // The order is reversed over the whole document and not within each property: A, B, C are read
    // as C, B, A.
    EXPECT_EQ((Pairs{{"C", ""}, {"B", "2"}, {"A", " 1 "}}), readAll(xml));
}

TEST(GENAPropertySet, NestedVariableElementEndsCollection)
{
    const std::string xml = "<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\">"
                            "<e:property><A>x<inner>y</inner>z</A></e:property>"
                            "<e:property><B>2</B></e:property></e:propertyset>";
    // The text before and inside the nested element is joined to xy. Collection stops where that
    // element closes, so z and the later variable B are dropped without an exception.
    EXPECT_EQ((Pairs{{"A", "xy"}}), readAll(xml));
}

TEST(GENAPropertySet, ReaderErrors)
{
    std::istringstream empty("<e:propertyset xmlns:e=\"urn:schemas-upnp-org:event-1-0\"/>");
    Deserializer des;
    des.setup(empty);
    // A set without properties is valid; the errors come only when something is read from it.
    EXPECT_FALSE(des.hasMoreProperties());
    std::string name;
    try
    {
        des.findMessage(name);
        FAIL();
    }
    catch (const DeserializerException& exc)
    {
        EXPECT_EQ("no more event properties available", exc.message());
    }
    std::string s;
    try
    {
        // Reading a value with nothing left has its own message, different from the one
        // findMessage gives.
        des.deserialize("v", true, s);
        FAIL();
    }
    catch (const DeserializerException& exc)
    {
        EXPECT_EQ("No more properties available", exc.message());
    }

    struct Case
    {
        std::string text;
        std::function<void(Deserializer&)> read;
        std::string message;
    };
    const std::vector<Case> cases{
        {"maybe",
         [](Deserializer& d)
         {
             bool b;
             d.deserialize("v", true, b);
         },
         "Illegal bool value : maybe"},
        // A number outside its type is refused, never cut to the type's width.
        {"256",
         [](Deserializer& d)
         {
             // The largest value of this type is 255. Cutting 256 to eight bits would give 0.
             Kivo::UInt8 u;
             d.deserialize("v", true, u);
         },
         "Integer value out of range: 256"},
        {"-1",
         [](Deserializer& d)
         {
             // Cut to 32 bits, -1 would turn into 4294967295.
             Kivo::UInt32 u;
             d.deserialize("v", true, u);
         },
         "Integer value out of range: -1"},
        {"",
         [](Deserializer& d)
         {
             // A char needs exactly one character: both the empty text here and the two characters
             // in the next case are refused.
             char c;
             d.deserialize("v", true, c);
         },
         "Illegal char value "},
        {"xy",
         [](Deserializer& d)
         {
             char c;
             d.deserialize("v", true, c);
         },
         "Illegal char value xy"},
        {"v", [](Deserializer& d) { d.deserializeMessageBegin("W", SerializerBase::MESSAGE_EVENT); },
         "event name mismatch - expected: Wfound: v"},
    };
    for (const Case& c : cases)
    {
        // Every case gets a fresh reader and a body with one variable v, so a failure cannot
        // affect the next case.
        std::istringstream in("<propertyset><property><v>" + c.text + "</v></property></propertyset>");
        Deserializer d;
        d.setup(in);
        try
        {
            c.read(d);
            ADD_FAILURE() << c.message;
        }
        catch (const DeserializerException& exc)
        {
            EXPECT_EQ(c.message, exc.message());
        }
    }

    // "2" is no UPnP boolean: refused, never taken for true.
    std::istringstream two("<propertyset><property><v>2</v></property></propertyset>");
    Deserializer d;
    d.setup(two);
    bool b = false;
    try
    {
        d.deserialize("v", true, b);
        ADD_FAILURE();
    }
    catch (const DeserializerException& exc)
    {
        EXPECT_EQ("Illegal bool value : 2", exc.message());
    }
    // The boolean forms a UPnP receiver accepts.
    for (const auto& [text, value] :
         {std::pair<const char*, bool>{"yes", true}, {"NO", false}, {"True", true}})
    {
        std::istringstream word(std::string("<propertyset><property><v>") + text +
                                "</v></property></propertyset>");
        Deserializer w;
        w.setup(word);
        // Preset to the opposite, so the check fails if the read does not assign. The words are
        // accepted in upper, lower and mixed case.
        b = !value;
        EXPECT_TRUE(w.deserialize("v", true, b));
        EXPECT_EQ(value, b) << text;
    }
    // The name fits the variable in the body, so it is the message type that is refused: this
    // reader takes events only.
    EXPECT_THROW(d.deserializeMessageBegin("v", SerializerBase::MESSAGE_REQUEST), Kivo::BugcheckException);

    std::istringstream badBase64("<propertyset><property><v>!!!!</v></property></propertyset>");
    // A reader can be set up again with another body.
    d.setup(badBase64);
    std::vector<char> bytes;
    // Text that is not Base64 raises the decoder's own exception type and not
    // DeserializerException.
    EXPECT_THROW(d.deserialize("v", true, bytes), Kivo::DataFormatException);
}

TEST(GENAPropertySet, HostileBodiesAreRefused)
{
    // Malformed XML raises the parser's exception.
    std::istringstream broken("<propertyset><property>");
    Deserializer des;
    // The body is parsed inside setup, so broken XML shows up here and not at the first read.
    EXPECT_THROW(des.setup(broken), Kivo::Exception);

    // External entities are never fetched: the reference stays unresolved.
    std::istringstream external("<!DOCTYPE p [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                "<propertyset><property><v>&x;</v></property></propertyset>");
    // Two outcomes pass: the reader may throw, or it may deliver a value without the file's
    // content. The text searched for is how the first entry of that file usually begins.
    try
    {
        des.setup(external);
        while (des.hasMoreProperties())
        {
            std::string v;
            des.deserialize("v", true, v);
            EXPECT_EQ(std::string::npos, v.find("root:"));
            des.popProperty();
        }
    }
    catch (const Kivo::Exception&)
    {
    }

    // Bodies beyond the bound are refused.
    std::string big = "<propertyset><property><v>";
    // The value alone fills the limit, and the tags around it add 26 and 29 characters, so the
    // body is 55 over.
    big.append(Deserializer::MAX_BODY_SIZE, 'a');
    big += "</v></property></propertyset>";
    std::istringstream bigIn(big);
    try
    {
        // The size is checked during setup, before any variable can be read.
        des.setup(bigIn);
        FAIL();
    }
    catch (const DeserializerException& exc)
    {
        EXPECT_EQ("event property set too large", exc.message());
    }
}

TEST(GENAPropertySet, WriterChecks)
{
    Serializer ser;
    // No stream has been set yet, so beginning a message breaks a precondition.
    EXPECT_THROW(ser.serializeMessageBegin("x", SerializerBase::MESSAGE_EVENT),
                 Kivo::AssertionViolationException);
    std::ostringstream out;
    ser.setup(out);
    EXPECT_THROW(ser.serializeMessageBegin("x", SerializerBase::MESSAGE_REQUEST), Kivo::BugcheckException);
    // The wrong message type must be caught before the first output, so that no half-written
    // document is left in the stream.
    EXPECT_TRUE(out.str().empty());
}
