/*
 * Builds a small document by hand, has DOMSerializer walk it and compares the SAX events that come
 * out with an expected list. EventLog turns the events into one string separated by bars, and a
 * local recorder captures the details that string leaves out. The fixture makes a new document for
 * each of its tests, so a test may add nodes without disturbing the others. The remaining tests
 * need no document: they cover the reader interface that the serializer implements but mostly
 * refuses, and the limit on text length.
 */
#include "domref.h"
#include "kivo/exception.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/cdatasection.h"
#include "kivo/xml/comment.h"
#include "kivo/xml/document.h"
#include "kivo/xml/documentfragment.h"
#include "kivo/xml/documenttype.h"
#include "kivo/xml/domimplementation.h"
#include "kivo/xml/domserializer.h"
#include "kivo/xml/element.h"
#include "kivo/xml/entity.h"
#include "kivo/xml/entityreference.h"
#include "kivo/xml/namespacesupport.h"
#include "kivo/xml/notation.h"
#include "kivo/xml/processinginstruction.h"
#include "kivo/xml/saxexception.h"
#include "kivo/xml/text.h"
#include "saxscript.h"

#include <gtest/gtest.h>

using namespace Kivo::XML;
using Testing::EventLog;
using Testing::fresh;
using Testing::Ref;

namespace
{

// <!DOCTYPE r [two notations and an entity]>
// <?t d?><r xmlns:p="urn:p" p:a="1"><!--c-->text<![CDATA[x]]>&e;<p:e/></r>
class SerializerTest : public ::testing::Test
{
public:
    // Nodes passed through fresh() give up their creation reference once the call is over, so
    // afterwards only the tree keeps them. The root is held in a Ref instead, because it is filled
    // here after being appended and the tests use it again. The declaration of p is set as an
    // ordinary attribute, ahead of p:a, and the expected events list the two in that order.
    SerializerTest() : doc(new Document)
    {
        Ref<DocumentType> doctype(doc->implementation().createDocumentType("r", "", ""));
        doc->setDoctype(doctype);
        doctype->appendChild(fresh(doc->createNotation("n1", "pub", "")));
        doctype->appendChild(fresh(doc->createNotation("n2", "", "n2.sys")));
        doctype->appendChild(fresh(doc->createEntity("ent", "", "ent.bin", "n1")));
        doc->appendChild(fresh(doc->createProcessingInstruction("t", "d")));
        root = doc->createElement("r");
        doc->appendChild(root);
        root->setAttributeNS(NamespaceSupport::XMLNS_NAMESPACE, "xmlns:p", "urn:p");
        root->setAttributeNS("urn:p", "p:a", "1");
        root->appendChild(fresh(doc->createComment("c")));
        root->appendChild(fresh(doc->createTextNode("text")));
        root->appendChild(fresh(doc->createCDATASection("x")));
        root->appendChild(fresh(doc->createEntityReference("e")));
        root->appendChild(fresh(doc->createElementNS("urn:p", "p:e")));
    }

    // Log and serializer are made anew for each call, so no handler or event carries over from one
    // call to the next.
    std::string serialize(const Node* pNode, bool lexical = true, bool dtd = true)
    {
        EventLog log;
        DOMSerializer serializer;
        serializer.setContentHandler(&log);
        if (dtd)
            serializer.setDTDHandler(&log);
        // The property takes an untyped pointer, so the cast to LexicalHandler has to come first:
        // EventLog has several handler bases, and the address of the whole object need not be that
        // of this base.
        if (lexical)
            serializer.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<LexicalHandler*>(&log));
        serializer.serialize(pNode);
        return log.str();
    }

    Ref<Document> doc;
    Ref<Element> root;
};

TEST_F(SerializerTest, ReportsADocumentAsAParserWould)
{
    // The entity reference e leaves nothing in the log: p:e follows directly on the end of the
    // CDATA section. The comment is a lexical event, so it disappears from the second list along
    // with the doctype.
    EXPECT_EQ(serialize(doc), "startdoc|dtd:r|notation:n1|notation:n2|entity:ent|enddtd|?t d|"
                              "<r xmlns:p=urn:p,p:a=1|!c|'text|[|'x|]|<p:e|/p:e|/r|enddoc");
    // Without the lexical and DTD handlers their events are left out; CDATA
    // content still arrives as text.
    EXPECT_EQ(serialize(doc, false, false),
              "startdoc|?t d|<r xmlns:p=urn:p,p:a=1|'text|'x|<p:e|/p:e|/r|enddoc");
}

TEST_F(SerializerTest, ReportsNamesIdentifiersAndAttributesInFull)
{
    // What the event log does not show: the names, identifiers and
    // attribute records.
    struct Recorder : EventLog
    {
        void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                          const Attributes& attributes) override
        {
            // Joined into one string per element, such as "urn:p|e|p:e", so that a whole walk
            // compares in a single EXPECT_EQ.
            elements.push_back(uri + "|" + localName + "|" + qname);
            for (int i = 0; i < attributes.getLength(); ++i)
                records.push_back(attributes.getURI(i) + "|" + attributes.getLocalName(i) + "|" +
                                  attributes.getQName(i) + "|" + attributes.getType(i));
        }
        void notationDecl(const XMLString& name, const XMLString* publicId,
                          const XMLString* systemId) override
        {
            // Both pointers are dereferenced below. ASSERT returns from this callback on a null,
            // so the test fails instead of crashing.
            ASSERT_NE(publicId, nullptr);
            ASSERT_NE(systemId, nullptr);
            identifiers.push_back(name + "|" + *publicId + "|" + *systemId);
        }
        std::vector<std::string> elements, records, identifiers;
        int prefixMappings = 0;
        void startPrefixMapping(const XMLString&, const XMLString&) override { ++prefixMappings; }
    } recorder;
    DOMSerializer serializer;
    serializer.setContentHandler(&recorder);
    // No lexical handler is set here: the notations must arrive through the DTD handler alone.
    serializer.setDTDHandler(&recorder);
    serializer.serialize(doc);
    EXPECT_EQ(recorder.elements, (std::vector<std::string>{"||r", "urn:p|e|p:e"}));
    EXPECT_EQ(recorder.records,
              (std::vector<std::string>{NamespaceSupport::XMLNS_NAMESPACE + "|p|xmlns:p|CDATA",
                                        "urn:p|a|p:a|CDATA"}));
    EXPECT_EQ(recorder.identifiers, (std::vector<std::string>{"n1|pub|", "n2||n2.sys"}));
    // The root does declare p, but the declaration is reported only as the xmlns:p attribute
    // recorded above, not as a prefix mapping.
    EXPECT_EQ(recorder.prefixMappings, 0);
}

TEST_F(SerializerTest, ReportsAnyNodeOnItsOwn)
{
    Ref<DocumentFragment> fragment(doc->createDocumentFragment());
    // An empty text node still gives an event, the lone quote at the start of the expected log.
    fragment->appendChild(fresh(doc->createTextNode("")));
    fragment->appendChild(fresh(doc->createElement("f")));
    EXPECT_EQ(serialize(fragment), "'|<f|/f");
    // A section cannot hold "]]>": the data is split inside it.
    Ref<CDATASection> cdata(doc->createCDATASection("a]]>b]]>"));
    // Each cut falls between "]]" and ">", giving "a]]", ">b]]" and ">", so no section contains
    // the end marker.
    EXPECT_EQ(serialize(cdata), "[|'a]]|]|[|'>b]]|]|[|'>|]");
    // Taken alone, the element keeps its prefixed name, and no declaration of p is added for it.
    EXPECT_EQ(serialize(root->lastChild()), "<p:e|/p:e");
    // An attribute has no event of its own; it is reported with the start of its element.
    EXPECT_EQ(serialize(root->getAttributeNode("p:a")), "");
    EXPECT_EQ(serialize(doc->doctype()), "dtd:r|notation:n1|notation:n2|entity:ent|enddtd");
    DOMSerializer serializer;
    EXPECT_THROW(serializer.serialize(nullptr), Kivo::NullPointerException);
    // Without any handler the walk still runs.
    serializer.serialize(doc);
}

TEST(DOMSerializerTest, IsAReaderThatCannotParse)
{
    DOMSerializer serializer;
    struct Case
    {
        // std::function lets lambdas of different types, each capturing the serializer, share one
        // array.
        std::function<void()> call;
        const char* message;
    };
    const Case cases[] = {
        {[&] { serializer.parse(XMLString("doc.xml")); },
         "The DOMSerializer cannot parse from a system identifier"},
        {[&] { serializer.parse(static_cast<InputSource*>(nullptr)); },
         "The DOMSerializer cannot parse an InputSource"},
        {[&] { serializer.parseMemoryNP("<a/>", 4); }, "The DOMSerializer cannot parse from memory"},
    };
    for (const Case& c : cases)
    {
        try
        {
            c.call();
            // Reached only if the call did not throw. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << c.message;
        }
        catch (const XMLException& exc)
        {
            EXPECT_EQ(exc.message(), c.message);
        }
    }
    // Features the reader interface names are refused as not supported, unknown ones as not
    // recognized.
    EXPECT_THROW(serializer.getFeature(XMLReader::FEATURE_NAMESPACES), SAXNotSupportedException);
    EXPECT_THROW(serializer.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, true),
                 SAXNotSupportedException);
    EXPECT_THROW(serializer.getFeature("urn:other"), SAXNotRecognizedException);
    EXPECT_THROW(serializer.setFeature("urn:other", false), SAXNotRecognizedException);
    // Reading an unknown property counts as not supported, whereas setting one, just below, counts
    // as not recognized.
    EXPECT_THROW(serializer.getProperty("urn:other"), SAXNotSupportedException);
    EXPECT_THROW(serializer.setProperty("urn:other", nullptr), SAXNotRecognizedException);
    EXPECT_THROW(serializer.setProperty("urn:other", XMLString("x")), SAXNotRecognizedException);
    // The name is known here, but a string is not a value this property takes.
    EXPECT_THROW(serializer.setProperty(XMLReader::PROPERTY_DECLARATION_HANDLER, XMLString("x")),
                 SAXNotSupportedException);
    int marker = 0;
    // Any address will do, since nothing is serialized afterwards: the pointer is only stored and
    // handed back. Setting it leaves the lexical handler null.
    serializer.setProperty(XMLReader::PROPERTY_DECLARATION_HANDLER, &marker);
    EXPECT_EQ(serializer.getProperty(XMLReader::PROPERTY_DECLARATION_HANDLER), &marker);
    EXPECT_EQ(serializer.getProperty(XMLReader::PROPERTY_LEXICAL_HANDLER), nullptr);
}

TEST(DOMSerializerTest, ALengthAnEventCannotCarryIsRefused)
{
    // An event carries a text's length as an int: one longer is refused
    // rather than reported cut short (4 GiB and 3 octets would be 3).
    const std::size_t most = static_cast<std::size_t>(INT_MAX);
    EXPECT_EQ(DOMSerializer::eventLength(0), 0);
    EXPECT_EQ(DOMSerializer::eventLength(most), INT_MAX);
    // The first length is 2147483648, one past INT_MAX; the second is 4294967299, whose low 32
    // bits are 3. Calling eventLength directly tests these sizes without allocating gigabytes of
    // text, and the size_t operands keep the sum and the shift from overflowing an int.
    for (const std::size_t length : {most + 1, (std::size_t(1) << 32) + 3})
        EXPECT_THROW(DOMSerializer::eventLength(length), Kivo::InvalidArgumentException) << length;
}

} // namespace
