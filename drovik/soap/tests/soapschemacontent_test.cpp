// Classes as the schema compiler generates them, with the serializers their
// annotations call for, read from SOAP bodies and written back: content
// kept in document order (a repeated choice), nillable members of a class
// type, where nil and absent stay apart, and content the schema leaves open
// (xs:anyAttribute, xs:any), kept as it came.
#include "kivo/drovik/binarydeserializer.h"
#include "kivo/drovik/binaryserializer.h"
#include "kivo/drovik/orderedcontent.h"
#include "kivo/drovik/soap/deserializer.h"
#include "kivo/drovik/soap/serializer.h"
#include "kivo/optional.h"
#include "kivo/sharedptr.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace Kivo;
using namespace Kivo::Drovik;

namespace
{

// //@ choice: one element of <xs:choice maxOccurs="unbounded"> a (string)
// or b (int).
struct SchemaBoxItem
{
    // At most one of the two is meant to be set. The serializer tests a first, so with both set
    // only a is written, and with neither set the item leaves no trace in the output.
    Kivo::Optional<std::string> a;
    Kivo::Optional<Int32> b;
};

// title, then //@ content=ordered: std::vector<SchemaBoxItem> content.
struct SchemaBox
{
    std::string title;
    // The vector's order is the document order. Two vectors, one of a and one of b, would lose how
    // the elements alternate.
    std::vector<SchemaBoxItem> content;
};

// An attribute id, //@ content=anyAttributes: AnyAttributes
// anyAttributes, an element title, then //@ content=any:
// std::vector<AnyElement> any for <xs:any maxOccurs="unbounded">.
struct SchemaOpen
{
    std::string id;
    // Holds the attributes the schema does not name. The declared id goes to its own member and
    // does not show up here.
    AnyAttributes anyAttributes;
    std::string title;
    std::vector<AnyElement> any;
};

// //@ choice: one item of mixed content: a run of text (//@ content=text)
// or an element b (string).
struct SchemaMixedItem
{
    // As in SchemaBoxItem, one member is set per item; text wins in the serializer if both are.
    Kivo::Optional<std::string> text;
    Kivo::Optional<std::string> b;
};

// A mixed type: //@ content=ordered: std::vector<SchemaMixedItem> content.
struct SchemaMixed
{
    std::vector<SchemaMixedItem> content;
};

// SchemaHolder holds this class through a SharedPtr, so that a null pointer can stand for nil.
struct SchemaAddress
{
    std::string city;
};

// //@ nillable=true, //@ mandatory=false: an optional nillable element of
// a class type.
struct SchemaHolder
{
    // Three states: not specified means the element is absent, specified with a null pointer means
    // it is there with xsi:nil, and specified with an object means it has content. Test
    // isSpecified() before value(), and isNull() before following the pointer.
    Kivo::Optional<Kivo::SharedPtr<SchemaAddress>> address;
};

} // namespace

namespace Kivo
{
namespace Drovik
{

// These specializations have to be declared before code that would instantiate the general
// template for the same type, so each item type comes before the class whose OrderedContent uses
// it.
template <> class TypeSerializer<SchemaBoxItem>
{
public:
    static void serialize(const std::string& name, const SchemaBoxItem& item, Serializer& ser)
    {
        // The alternative's own name, "a" or "b", is passed beside the item's name. It is what
        // deserializeChoiceBegin hands back on reading, so both sides must spell it alike.
        if (item.a.isSpecified())
            serializeAlternative(name, "a", item.a.value(), ser);
        else if (item.b.isSpecified())
            serializeAlternative(name, "b", item.b.value(), ser);
    }
};

template <> class TypeDeserializer<SchemaBoxItem>
{
public:
    // The mandatory flag is ignored: a choice that does not begin is reported by returning false,
    // and the caller decides what that means.
    static bool deserialize(const std::string& name, bool, Deserializer& deser, SchemaBoxItem& item)
    {
        // Filled by deserializeChoiceBegin with the name of the alternative that comes next; the
        // branches below choose the member by it. For <a>1</a><b>2</b> the first item gets a = "1"
        // and the second b = 2.
        std::string alternative;
        if (!deser.deserializeChoiceBegin(name, alternative))
            return false;
        if (alternative == "a")
        {
            // The value is read into a plain local and then assigned, and that assignment is what
            // makes the Optional specified. The other member stays unspecified in a fresh item.
            std::string a;
            TypeDeserializer<std::string>::deserialize("a", true, deser, a);
            item.a = a;
        }
        else if (alternative == "b")
        {
            Int32 b = 0;
            TypeDeserializer<Int32>::deserialize("b", true, deser, b);
            item.b = b;
        }
        else
            return false;
        // Reached only after a known alternative was read. An unknown name returns false above,
        // without ending the choice.
        deser.deserializeChoiceEnd(name);
        return true;
    }
};

template <> class TypeSerializer<SchemaBox>
{
public:
    static void serialize(const std::string& name, const SchemaBox& box, Serializer& ser)
    {
        ser.serializeStructBegin(name);
        TypeSerializer<std::string>::serialize("title", box.title, ser);
        // The empty name goes with content that has no element of its own around it: the a and b
        // elements stand directly beside title in the box's element.
        OrderedContent<SchemaBoxItem>::serialize("", box.content, ser);
        ser.serializeStructEnd(name);
    }
};

template <> class TypeDeserializer<SchemaBox>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser, SchemaBox& box)
    {
        // When the element does not begin, box is left as the caller passed it and no matching
        // deserializeStructEnd is made.
        if (!deser.deserializeStructBegin(name, isMandatory))
            return false;
        // Title has to be read before the content, in the order the serializer writes them.
        TypeDeserializer<std::string>::deserialize("title", true, deser, box.title);
        OrderedContent<SchemaBoxItem>::deserialize("", deser, box.content);
        deser.deserializeStructEnd(name);
        return true;
    }
};

template <> class TypeSerializer<SchemaOpen>
{
public:
    static void serialize(const std::string& name, const SchemaOpen& open, Serializer& ser)
    {
        // Attributes are announced before serializeStructBegin because they belong in the start
        // tag. The later serialize call for "id" then supplies the value of the attribute
        // announced here, not a child element.
        ser.pushAttribute("", "id");
        ser.pushAnyAttributes(open.anyAttributes);
        ser.serializeStructBegin(name);
        TypeSerializer<std::string>::serialize("id", open.id, ser);
        TypeSerializer<std::string>::serialize("title", open.title, ser);
        TypeSerializer<std::vector<AnyElement>>::serialize("any", open.any, ser);
        ser.serializeStructEnd(name);
    }
};

template <> class TypeDeserializer<SchemaOpen>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser, SchemaOpen& open)
    {
        // The mirror of the serializer: id is declared as an attribute, and the container for the
        // undeclared ones is handed over, before the start element is read. For id="7" lang="en",
        // id receives 7 and anyAttributes receives only lang.
        deser.pushAttribute("", "id", true);
        deser.pushAnyAttributes(open.anyAttributes);
        if (!deser.deserializeStructBegin(name, isMandatory))
            return false;
        TypeDeserializer<std::string>::deserialize("id", true, deser, open.id);
        TypeDeserializer<std::string>::deserialize("title", true, deser, open.title);
        // Not mandatory, since an element with nothing after its title is valid and leaves the
        // vector empty. The name "any" is not looked for in the document; the elements keep names
        // of their own, such as extra or plain.
        TypeDeserializer<std::vector<AnyElement>>::deserialize("any", false, deser, open.any);
        deser.deserializeStructEnd(name);
        return true;
    }
};

template <> class TypeSerializer<SchemaMixedItem>
{
public:
    static void serialize(const std::string& name, const SchemaMixedItem& item, Serializer& ser)
    {
        // Text has no element name, so it goes through serializeTextAlternative, while b is
        // written as a named alternative like those of SchemaBoxItem.
        if (item.text.isSpecified())
            serializeTextAlternative(name, item.text.value(), ser);
        else if (item.b.isSpecified())
            serializeAlternative(name, "b", item.b.value(), ser);
    }
};

template <> class TypeDeserializer<SchemaMixedItem>
{
public:
    static bool deserialize(const std::string& name, bool, Deserializer& deser, SchemaMixedItem& item)
    {
        std::string alternative;
        if (!deser.deserializeChoiceBegin(name, alternative))
            return false;
        std::string value;
        // TEXT_ALTERNATIVE is the name reported for a run of text. The value is read inside the
        // condition, so a failed read ends in the last branch and returns false, with neither
        // member set from it.
        if (alternative == TEXT_ALTERNATIVE && deser.deserializeText(name, value))
            item.text = value;
        else if (alternative == "b" && TypeDeserializer<std::string>::deserialize("b", true, deser, value))
            item.b = value;
        else
            return false;
        deser.deserializeChoiceEnd(name);
        return true;
    }
};

template <> class TypeSerializer<SchemaMixed>
{
public:
    static void serialize(const std::string& name, const SchemaMixed& mixed, Serializer& ser)
    {
        ser.serializeStructBegin(name);
        OrderedContent<SchemaMixedItem>::serialize("", mixed.content, ser);
        ser.serializeStructEnd(name);
    }
};

template <> class TypeDeserializer<SchemaMixed>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser,
                            SchemaMixed& mixed)
    {
        if (!deser.deserializeStructBegin(name, isMandatory))
            return false;
        // There is no title to read first: the whole content of the element, text and b alike,
        // becomes items. An empty element gives an empty vector.
        OrderedContent<SchemaMixedItem>::deserialize("", deser, mixed.content);
        deser.deserializeStructEnd(name);
        return true;
    }
};

template <> class TypeSerializer<SchemaAddress>
{
public:
    static void serialize(const std::string& name, const SchemaAddress& address, Serializer& ser)
    {
        ser.serializeStructBegin(name);
        TypeSerializer<std::string>::serialize("city", address.city, ser);
        ser.serializeStructEnd(name);
    }
};

template <> class TypeDeserializer<SchemaAddress>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser,
                            SchemaAddress& address)
    {
        if (!deser.deserializeStructBegin(name, isMandatory))
            return false;
        TypeDeserializer<std::string>::deserialize("city", true, deser, address.city);
        deser.deserializeStructEnd(name);
        return true;
    }
};

template <> class TypeSerializer<SchemaHolder>
{
public:
    static void serialize(const std::string& name, const SchemaHolder& holder, Serializer& ser)
    {
        ser.serializeStructBegin(name);
        // The choice between leaving the element out, writing nil and writing the address is made
        // by the serializer for Optional and SharedPtr, which ends up in
        // TypeSerializer<SchemaAddress> only when there is an object.
        TypeSerializer<Kivo::Optional<Kivo::SharedPtr<SchemaAddress>>>::serialize("address", holder.address,
                                                                                  ser);
        ser.serializeStructEnd(name);
    }
};

template <> class TypeDeserializer<SchemaHolder>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser,
                            SchemaHolder& holder)
    {
        if (!deser.deserializeStructBegin(name, isMandatory))
            return false;
        // Must not be mandatory, because a missing address is one of the three states and has to
        // come back as an unspecified Optional.
        TypeDeserializer<Kivo::Optional<Kivo::SharedPtr<SchemaAddress>>>::deserialize("address", false, deser,
                                                                                      holder.address);
        deser.deserializeStructEnd(name);
        return true;
    }
};

} // namespace Drovik
} // namespace Kivo

namespace
{

const std::string SCHEMA_INSTANCE = "http://www.w3.org/2001/XMLSchema-instance";

// The body of a request "m" in urn:t holding one value v.
template <class T> std::string writeValue(const T& value)
{
    // Writes a complete envelope and cuts the value's element out of it, so that tests can compare
    // it with a short literal.
    SOAP::Serializer ser;
    std::ostringstream out;
    ser.setup(out);
    ser.pushProperty(SerializerBase::PROP_NAMESPACE, "urn:t");
    ser.serializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
    TypeSerializer<T>::serialize("v", value, ser);
    ser.serializeMessageEnd("m", SerializerBase::MESSAGE_REQUEST);
    const std::string text = out.str();
    // Relies on the serializer giving urn:t the prefix ns1. The tag is searched without its
    // closing bracket, so that it is also found with attributes or as an empty element.
    const std::string::size_type begin = text.find("<ns1:v");
    const std::string::size_type end = text.find("</ns1:m>");
    // If a tag is not found the whole envelope is returned, which makes the failing comparison
    // show what was written. The declaration of ns1 sits outside the cut, so the piece is not a
    // document by itself; readValue declares the same prefix again around it.
    return begin == std::string::npos || end == std::string::npos ? text : text.substr(begin, end - begin);
}

// The counterpart of writeValue: puts the fragment into a SOAP 1.1 envelope and reads it back. The
// envelope declares xsi and ns1, so fragments may use both prefixes freely, but must declare
// others, such as x, themselves.
template <class T> T readValue(const std::string& value)
{
    std::istringstream in("<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                          "xmlns:xsi=\"" +
                          SCHEMA_INSTANCE + "\"><soap:Body><ns1:m xmlns:ns1=\"urn:t\">" + value +
                          "</ns1:m></soap:Body></soap:Envelope>");
    SOAP::Deserializer deser;
    deser.setup(in);
    deser.pushProperty(SerializerBase::PROP_NAMESPACE, "urn:t");
    deser.deserializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
    T result{};
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. After a failure the test goes on with whatever result holds.
    EXPECT_TRUE(TypeDeserializer<T>::deserialize("v", true, deser, result));
    deser.deserializeMessageEnd("m", SerializerBase::MESSAGE_REQUEST);
    return result;
}

// The contentShape overloads turn a value into one line of text, so a single comparison checks
// members, order and state together. A box titled t with a = "1" and then b = 2 gives "t: a=1
// b=2".
std::string contentShape(const SchemaBox& box)
{
    std::string text = box.title + ":";
    // An item with neither member set shows as "?", so a choice that was read but not stored
    // cannot go unnoticed.
    for (const SchemaBoxItem& item : box.content)
        text += item.a.isSpecified()   ? " a=" + item.a.value()
                : item.b.isSpecified() ? " b=" + std::to_string(item.b.value())
                                       : " ?";
    return text;
}

// Uses the namespace URI and not the prefix, which a writer may change without changing the
// meaning. An attribute without a namespace shows empty braces, as in "{}lang=en".
std::string contentShape(const AnyAttributes& attributes)
{
    std::string text;
    for (const AnyAttribute& attribute : attributes)
        text += " {" + attribute.namespaceURI + "}" + attribute.name + "=" + attribute.value;
    return text;
}

std::string contentShape(const AnyElement& element)
{
    // A node is either text or an element. Text is quoted, so that its borders and white space can
    // be seen.
    if (element.isText())
        return "'" + element.text + "'";
    std::string text =
        "<{" + element.namespaceURI + "}" + element.name + contentShape(element.attributes) + ">";
    // Recurses into the children in order, so text between elements keeps its place: text, c, more
    // inside deep gives 'text', then c, then 'more'.
    for (const AnyElement& child : element.children)
        text += contentShape(child);
    return text + "</>";
}

std::string contentShape(const SchemaOpen& open)
{
    std::string text = "id=" + open.id + contentShape(open.anyAttributes) + " title=" + open.title + ":";
    for (const AnyElement& element : open.any)
        text += " " + contentShape(element);
    return text;
}

std::string contentShape(const SchemaMixed& mixed)
{
    // Items follow each other without a separator; the quotes alone mark where a run of text
    // begins and ends, so a blank outside them comes from the text itself.
    std::string text;
    for (const SchemaMixedItem& item : mixed.content)
        text += item.text.isSpecified() ? "'" + item.text.value() + "'"
                : item.b.isSpecified()  ? "b=" + item.b.value()
                                        : "?";
    return text;
}

std::string contentShape(const SchemaHolder& holder)
{
    // The order of the tests matters: value() is used only once the Optional is known to be
    // specified, and the pointer is followed only once it is known not to be null.
    if (!holder.address.isSpecified())
        return "absent";
    return holder.address.value().isNull() ? "nil" : "city " + holder.address.value()->city;
}

} // namespace

TEST(SOAPSchemaContent, RepeatedChoiceKeepsEveryElementInDocumentOrder)
{
    // The two a elements in a row, 3 and 4, must stay two items, and the b elements must stay
    // between their neighbours.
    const std::string body = "<ns1:v><ns1:title>t</ns1:title><ns1:a>1</ns1:a><ns1:b>2</ns1:b><ns1:a>3</ns1:a>"
                             "<ns1:a>4</ns1:a><ns1:b>5</ns1:b></ns1:v>";
    const SchemaBox box = readValue<SchemaBox>(body);
    EXPECT_EQ("t: a=1 b=2 a=3 a=4 b=5", contentShape(box));
    EXPECT_EQ(body, writeValue(box));
    // No choice element at all is valid too, and gives an empty vector.
    EXPECT_EQ("t:", contentShape(readValue<SchemaBox>("<ns1:v><ns1:title>t</ns1:title></ns1:v>")));
}

TEST(SOAPSchemaContent, OpenContentKeepsUndeclaredAttributesAndElementsAsTheyCame)
{
    // Covers attributes with and without a namespace, nested elements, text on both sides of a
    // child, and an element in no namespace. ns1:c lies in urn:t through the prefix readValue
    // declares.
    const std::string body = "<ns1:v xmlns:x=\"urn:x\" id=\"7\" lang=\"en\" x:note=\"n\">"
                             "<ns1:title>t</ns1:title>"
                             "<x:extra a=\"1\" x:b=\"2\"><x:deep>text<ns1:c/>more</x:deep></x:extra>"
                             "<plain>p</plain></ns1:v>";
    const SchemaOpen open = readValue<SchemaOpen>(body);
    const std::string shape = "id=7 {}lang=en {urn:x}note=n title=t: "
                              "<{urn:x}extra {}a=1 {urn:x}b=2><{urn:x}deep>'text'<{urn:t}c></>'more'</></> "
                              "<{}plain>'p'</>";
    EXPECT_EQ(shape, contentShape(open));
    const std::string written = writeValue(open);
    // The output is read back and compared by shape, since its prefix for urn:x differs from the
    // input's and the text cannot equal body.
    EXPECT_EQ(shape, contentShape(readValue<SchemaOpen>(written))) << written;
    // The same document, the namespace urn:x under a prefix of the writer's.
    EXPECT_EQ(
        "<ns1:v id=\"7\" lang=\"en\" ns2:note=\"n\" xmlns:ns2=\"urn:x\"><ns1:title>t</ns1:title>"
        "<ns2:extra a=\"1\" ns2:b=\"2\"><ns2:deep>text<ns1:c/>more</ns2:deep></ns2:extra><plain>p</plain>"
        "</ns1:v>",
        written);
}

TEST(SOAPSchemaContent, MixedContentKeepsEachRunOfTextInPlace)
{
    // Text before, between and after elements, text only after an element, and text alone. The
    // blanks around "and" belong to the run and must survive, as the exact comparison with body
    // checks.
    const struct
    {
        const char* body;
        const char* shape;
    } cases[] = {
        {"<ns1:v>Some <ns1:b>bold</ns1:b> and <ns1:b>more</ns1:b> text</ns1:v>",
         "'Some 'b=bold' and 'b=more' text'"},
        {"<ns1:v><ns1:b>x</ns1:b>tail</ns1:v>", "b=x'tail'"},
        {"<ns1:v>only text</ns1:v>", "'only text'"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.body);
        const SchemaMixed mixed = readValue<SchemaMixed>(c.body);
        EXPECT_EQ(c.shape, contentShape(mixed));
        EXPECT_EQ(c.body, writeValue(mixed));
    }
}

TEST(SOAPSchemaContent, NilAndAbsentClassValuesStayApart)
{
    // The same member in its three states. Nil and absent would both end up as a null pointer if
    // the Optional were left out.
    const struct
    {
        const char* body;
        const char* shape;
    } cases[] = {
        {"<ns1:v/>", "absent"},
        {"<ns1:v><ns1:address xsi:nil=\"true\"/></ns1:v>", "nil"},
        {"<ns1:v><ns1:address><ns1:city>c</ns1:city></ns1:address></ns1:v>", "city c"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.body);
        const SchemaHolder holder = readValue<SchemaHolder>(c.body);
        EXPECT_EQ(c.shape, contentShape(holder));
        const std::string written = writeValue(holder);
        // Compared by shape after a second reading, so the test does not depend on how the
        // serializer spells an empty or nil element.
        EXPECT_EQ(c.shape, contentShape(readValue<SchemaHolder>(written))) << written;
    }
}

TEST(SOAPSchemaContent, OrderedMixedAndOpenContentAndNilTravelInTheBinaryFormatToo)
{
    SchemaBox box;
    box.title = "t";
    SchemaBoxItem a, b;
    a.a = std::string("x");
    b.b = 7;
    // The same item stands at both ends, so a reader that grouped the alternatives would give a
    // different shape.
    box.content = {a, b, a};
    SchemaHolder nil;
    // Assigning a null pointer makes the Optional specified, which is nil. A default SchemaHolder,
    // written further down, is the absent case.
    nil.address = Kivo::SharedPtr<SchemaAddress>();
    const SchemaOpen open =
        readValue<SchemaOpen>("<ns1:v id=\"1\" xmlns:x=\"urn:x\" x:a=\"b\"><ns1:title>t</ns1:title>"
                              "<x:e>a<x:f/>b</x:e><x:g/></ns1:v>");
    std::stringstream stream;
    BinarySerializer ser;
    ser.setup(stream);
    ser.serializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
    TypeSerializer<SchemaBox>::serialize("v", box, ser);
    TypeSerializer<SchemaHolder>::serialize("h", nil, ser);
    TypeSerializer<SchemaHolder>::serialize("h", SchemaHolder(), ser);
    TypeSerializer<SchemaOpen>::serialize("o", open, ser);
    // Read from XML by a deserializer of its own, so the binary message being written is not
    // disturbed.
    const SchemaMixed mixed = readValue<SchemaMixed>("<ns1:v>a<ns1:b>b</ns1:b>c</ns1:v>");
    TypeSerializer<SchemaMixed>::serialize("x", mixed, ser);
    ser.serializeMessageEnd("m", SerializerBase::MESSAGE_REQUEST);
    BinaryDeserializer deser;
    deser.setup(stream);
    deser.deserializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
    // Values must be read in the order they were written: v, h, h, o, x. Both holders are named
    // "h", so only their position tells nil from absent.
    SchemaBox boxRead;
    SchemaHolder nilRead, absentRead;
    // ASSERT stops the test at the first failed read, as the reads after it depend on the stream
    // standing at the right place.
    ASSERT_TRUE(TypeDeserializer<SchemaBox>::deserialize("v", true, deser, boxRead));
    ASSERT_TRUE(TypeDeserializer<SchemaHolder>::deserialize("h", true, deser, nilRead));
    ASSERT_TRUE(TypeDeserializer<SchemaHolder>::deserialize("h", true, deser, absentRead));
    SchemaOpen openRead;
    ASSERT_TRUE(TypeDeserializer<SchemaOpen>::deserialize("o", true, deser, openRead));
    SchemaMixed mixedRead;
    ASSERT_TRUE(TypeDeserializer<SchemaMixed>::deserialize("x", true, deser, mixedRead));
    deser.deserializeMessageEnd("m", SerializerBase::MESSAGE_REQUEST);
    EXPECT_EQ("t: a=x b=7 a=x", contentShape(boxRead));
    EXPECT_EQ("nil", contentShape(nilRead));
    EXPECT_EQ("absent", contentShape(absentRead));
    EXPECT_EQ("id=1 {urn:x}a=b title=t: <{urn:x}e>'a'<{urn:x}f></>'b'</> <{urn:x}g></>",
              contentShape(openRead));
    EXPECT_EQ("'a'b=b'c'", contentShape(mixedRead));
}
