#include "domref.h"
#include "kivo/exception.h"
#include "kivo/latin1encoding.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/cdatasection.h"
#include "kivo/xml/comment.h"
#include "kivo/xml/document.h"
#include "kivo/xml/documentfragment.h"
#include "kivo/xml/documenttype.h"
#include "kivo/xml/domimplementation.h"
#include "kivo/xml/domparser.h"
#include "kivo/xml/domserializer.h"
#include "kivo/xml/domwriter.h"
#include "kivo/xml/element.h"
#include "kivo/xml/entity.h"
#include "kivo/xml/entityreference.h"
#include "kivo/xml/namepool.h"
#include "kivo/xml/namespacesupport.h"
#include "kivo/xml/notation.h"
#include "kivo/xml/processinginstruction.h"
#include "kivo/xml/text.h"
#include "kivo/xml/xmlwriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <streambuf>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace Kivo::XML;
using Testing::fresh;
using Testing::Ref;

namespace
{

// <r><a x="1">caf\xC3\xA9</a><!--c--></r>
class DOMWriterTest : public ::testing::Test
{
public:
    DOMWriterTest() : doc(new Document), root(doc->createElement("r"))
    {
        doc->appendChild(root);
        Ref<Element> a(doc->createElement("a"));
        a->setAttribute("x", "1");
        a->appendChild(fresh(doc->createTextNode("caf\xC3\xA9")));
        root->appendChild(a);
        root->appendChild(fresh(doc->createComment("c")));
    }

    static std::string write(DOMWriter& writer, const Node* pNode)
    {
        std::ostringstream out;
        writer.writeNode(out, pNode);
        return out.str();
    }

    Ref<Document> doc;
    Ref<Element> root;
};

TEST_F(DOMWriterTest, OptionsNewLineAndIndentShapeTheOutput)
{
    const std::string body = "<a x=\"1\">caf\xC3\xA9</a>";
    struct Case
    {
        int options;
        const char* newLine; // null: left at the default
        const char* indent;
        std::string expected;
    };
    const Case cases[] = {
        {0, nullptr, nullptr, "<r>" + body + "<!--c--></r>"},
        {XMLWriter::PRETTY_PRINT, nullptr, nullptr, "<r>\r\n\t" + body + "\r\n\t<!--c-->\r\n</r>\r\n"},
        {XMLWriter::PRETTY_PRINT | XMLWriter::CANONICAL_FORM, nullptr, nullptr,
         "<r>\r\n\t" + body + "\r\n\t<!--c-->\r\n</r>\r\n"},
        {XMLWriter::PRETTY_PRINT, "\n", "  ", "<r>\n  " + body + "\n  <!--c-->\n</r>\n"},
        {XMLWriter::WRITE_DECLARATION, nullptr, nullptr,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>" + body + "<!--c--></r>"},
    };
    for (const Case& c : cases)
    {
        DOMWriter writer;
        writer.setOptions(c.options);
        if (c.newLine)
            writer.setNewLine(c.newLine);
        if (c.indent)
            writer.setIndent(c.indent);
        EXPECT_EQ(write(writer, doc), c.expected) << c.options;
    }
}

TEST_F(DOMWriterTest, WritesAnyNodeAsAFragmentWithoutDeclaration)
{
    DOMWriter writer;
    writer.setOptions(XMLWriter::WRITE_DECLARATION);
    EXPECT_EQ(write(writer, root->firstChild()), "<a x=\"1\">caf\xC3\xA9</a>");
    EXPECT_EQ(write(writer, root->lastChild()), "<!--c-->");
    EXPECT_THROW(write(writer, nullptr), Kivo::NullPointerException);
}

TEST_F(DOMWriterTest, WritesInTheChosenEncoding)
{
    Kivo::Latin1Encoding latin1;
    DOMWriter writer;
    writer.setOptions(XMLWriter::WRITE_DECLARATION);
    writer.setEncoding("ISO-8859-1", latin1);
    EXPECT_EQ(write(writer, doc),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a x=\"1\">caf\xE9</a><!--c--></r>");
}

// A writer made after one of another encoding on the same thread, with
// the same other settings, writes in its own (on a thread of its own, which
// starts with nothing left by earlier writers).
TEST_F(DOMWriterTest, AWriterAfterOneOfAnotherEncodingWritesInItsOwn)
{
    std::string latin1Text, utf8Text;
    std::thread thread(
        [&]
        {
            {
                Kivo::Latin1Encoding latin1;
                DOMWriter writer;
                writer.setOptions(XMLWriter::WRITE_DECLARATION);
                writer.setEncoding("ISO-8859-1", latin1);
                latin1Text = write(writer, doc);
            }
            DOMWriter writer;
            writer.setOptions(XMLWriter::WRITE_DECLARATION);
            utf8Text = write(writer, doc);
        });
    thread.join();
    EXPECT_EQ(latin1Text,
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a x=\"1\">caf\xE9</a><!--c--></r>");
    EXPECT_EQ(utf8Text,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a x=\"1\">caf\xC3\xA9</a><!--c--></r>");
}

TEST_F(DOMWriterTest, WritesFiles)
{
    Kivo::Test::TemporaryDirectory dir;
    DOMWriter writer;
    std::string path = dir.writeFile("doc.xml", "old content that is longer than the document");
    writer.writeNode(path, doc);
    EXPECT_EQ(dir.readFile("doc.xml"), write(writer, doc));

    std::string missing = dir.file("missing/doc.xml");
    EXPECT_THROW(writer.writeNode(missing, doc), Kivo::FileException);
    struct stat info;
    EXPECT_NE(::stat(dir.file("missing").c_str(), &info), 0);
}

} // namespace

namespace
{

// The settings of one write: writer options, line end, indent and whether
// the output is Latin-1 rather than UTF-8.
struct Settings
{
    int options;
    const char* newLine;
    const char* indent;
    bool latin1;
};

struct Outcome
{
    std::string bytes;
    std::string error; // empty when the write succeeded

    bool operator==(const Outcome& other) const { return bytes == other.bytes && error == other.error; }
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome)
{
    return out << '"' << outcome.bytes << "\" error \"" << outcome.error << '"';
}

// A stream buffer that takes a fixed number of bytes and then fails.
class ShortBuffer : public std::streambuf
{
public:
    explicit ShortBuffer(std::size_t room) : _room(room) {}
    std::string text;

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        if (text.size() >= _room)
            return traits_type::eof();
        text += traits_type::to_char_type(c);
        return c;
    }

private:
    std::size_t _room;
};

template <class Write> Outcome capture(std::size_t room, Write write)
{
    ShortBuffer buffer(room);
    std::ostream out(&buffer);
    Outcome outcome;
    try
    {
        write(out);
    }
    catch (const Kivo::Exception& exc)
    {
        outcome.error = exc.displayText();
    }
    outcome.bytes = buffer.text;
    return outcome;
}

// Gives the writer the settings; latin1 is the encoding it may take.
void configure(DOMWriter& writer, const Settings& settings, Kivo::Latin1Encoding& latin1)
{
    writer.setOptions(settings.options);
    if (settings.latin1)
        writer.setEncoding("ISO-8859-1", latin1);
    writer.setNewLine(settings.newLine);
    writer.setIndent(settings.indent);
}

// The node as DOMWriter writes it, straight from the tree.
Outcome writtenFromTree(const Node* pNode, const Settings& settings, std::size_t room)
{
    Kivo::Latin1Encoding latin1;
    return capture(room,
                   [&](std::ostream& out)
                   {
                       DOMWriter writer;
                       configure(writer, settings, latin1);
                       writer.writeNode(out, pNode);
                   });
}

// The node reported by a DOMSerializer to an XMLWriter with the same
// settings: the events path the tree path must match byte for byte.
Outcome writtenFromEvents(const Node* pNode, const Settings& settings, std::size_t room)
{
    Kivo::Latin1Encoding latin1;
    return capture(room,
                   [&](std::ostream& out)
                   {
                       XMLWriter writer(out, settings.options, settings.latin1 ? "ISO-8859-1" : "",
                                        settings.latin1 ? &latin1 : nullptr);
                       writer.setNewLine(settings.newLine);
                       writer.setIndent(settings.indent);
                       DOMSerializer serializer;
                       serializer.setContentHandler(&writer);
                       serializer.setDTDHandler(&writer);
                       serializer.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER,
                                              static_cast<LexicalHandler*>(&writer));
                       const bool isFragment = pNode->nodeType() != Node::DOCUMENT_NODE;
                       if (isFragment)
                           writer.startFragment();
                       serializer.serialize(pNode);
                       if (isFragment)
                           writer.endFragment();
                   });
}

const Settings SETTINGS[] = {
    {0, "", "\t", false},
    {XMLWriter::CANONICAL_FORM, "\n", "\t", false},
    {XMLWriter::WRITE_DECLARATION, "", "\t", false},
    {XMLWriter::PRETTY_PRINT, "", "\t", false},
    {XMLWriter::PRETTY_PRINT | XMLWriter::PRETTY_PRINT_ATTRIBUTES, "\n", "  ", false},
    {XMLWriter::CANONICAL_FORM | XMLWriter::PRETTY_PRINT, "\r", "", false},
    {XMLWriter::CANONICAL_FORM | XMLWriter::WRITE_DECLARATION | XMLWriter::PRETTY_PRINT |
         XMLWriter::PRETTY_PRINT_ATTRIBUTES,
     "\n", " ", false},
    {XMLWriter::WRITE_DECLARATION | XMLWriter::PRETTY_PRINT, "\n", "\t", true},
    {0, "", "\t", true},
};

// Writes the node both ways under every setting, into a stream with room
// for everything and into one that fails part way. When the node cannot be
// written either, the tree path may report that rather than the stream
// (it hands its buffer to the stream less often); the bytes are the same.
void expectSameAsEvents(const Node* pNode, const std::string& what)
{
    for (const Settings& settings : SETTINGS)
    {
        const Outcome expected = writtenFromEvents(pNode, settings, std::string::npos);
        EXPECT_EQ(writtenFromTree(pNode, settings, std::string::npos), expected)
            << what << " options " << settings.options << (settings.latin1 ? " Latin-1" : "");
        for (std::size_t room : {std::size_t(0), expected.bytes.size() / 2})
        {
            const Outcome fromTree = writtenFromTree(pNode, settings, room);
            const Outcome fromEvents = writtenFromEvents(pNode, settings, room);
            if (expected.error.empty())
                EXPECT_EQ(fromTree, fromEvents)
                    << what << " options " << settings.options << " room " << room;
            else
            {
                EXPECT_EQ(fromTree.bytes, fromEvents.bytes) << what << " options " << settings.options;
                EXPECT_FALSE(fromTree.error.empty()) << what << " options " << settings.options;
            }
        }
    }
}

TEST(DOMWriterPathTest, ParsedDocumentsAreWrittenAsTheirEventsWouldBe)
{
    const std::string longText(5000, 'x');
    std::string accented;
    for (int i = 0; i < 3000; ++i)
        accented += "caf\xC3\xA9 \xE6\x97\xA5 ";
    const char* const documents[] = {
        // Prefixes, a default namespace, its undeclaration, a prefix bound
        // anew inside, attributes in and out of namespaces.
        "<a:r xmlns:a='urn:a' xmlns='urn:d' z='1' a:b='2'><c x='1' a:y='2'><a:d xmlns:a='urn:other' "
        "a:z='3'><a:e/></a:d></c><e xmlns=''><f g='h'/></e><a:g/></a:r>",
        // One namespace under two prefixes, and a redundant declaration.
        "<p:r xmlns:p='urn:x' xmlns:q='urn:x'><q:c p:a='1' q:b='2'/><p:d xmlns:p='urn:x'/></p:r>",
        // Attributes and text needing escapes, non-ASCII text, attribute order.
        "<r zz='&lt;&amp;&quot;&apos;&#9;&#10;&#13;&gt;' b='caf\xC3\xA9' a='\xE6\x97\xA5'>text &lt; &amp; "
        "&gt; \"' caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80\t\r\n<e/><e></e> <f>t</f></r>",
        // CDATA (also holding what ends a section), comments, processing
        // instructions around and inside the document element.
        "<?pi data?><!--before--><r><![CDATA[x <y> ]]]]><![CDATA[> z]]><!-- c --><?t d?><![CDATA[]]>"
        "<s><![CDATA[a]]></s></r><!--after--><?end?>",
        // A document type with notations and entities, and an entity
        // reference.
        "<!DOCTYPE r PUBLIC 'pub' 'r.dtd' [<!NOTATION n PUBLIC 'pn'><!ENTITY u SYSTEM 'u.bin' NDATA n>"
        "<!ENTITY e 'ent'>]><r>&e;</r>",
        // Records with the same attributes, given in another order, with
        // others between and after them.
        "<r><e b='1' a='2'/><e b='3' a='4'/><e a='5' b='6'/><f b='7' a='8' c='9'/><e b='10' a='11'/>"
        "<e b='12'/><e b='13' a='14'/></r>",
        // Language attributes under a default namespace, as in real
        // databases.
        "<m xmlns='urn:m'><t type='a/b'><c>A</c><c xml:lang='de'>B\xC3\xA4</c><g xmlns:x='urn:x' "
        "x:k='v'/></t></m>",
    };
    DOMParser parser;
    for (const char* text : documents)
    {
        Ref<Document> parsed(parser.parseString(text));
        expectSameAsEvents(parsed, text);
        expectSameAsEvents(parsed->documentElement(), std::string("element of ") + text);
    }
    // Text beyond the writer's buffer, which then goes out in parts, also
    // through the converter, split inside a character.
    Ref<Document> large(parser.parseString("<r a='" + longText + "'>" + accented + "<e>" + longText + "</e>" +
                                           accented + "</r>"));
    expectSameAsEvents(large, "large document");
}

TEST(DOMWriterPathTest, NamespacesAreDeclaredWhereTheDocumentDeclaredThem)
{
    // Both paths take bound names the short way: these bytes are those of
    // the writer that pushed a namespace context for every element.
    struct Case
    {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"<a:r xmlns:a='urn:a' xmlns='urn:d' z='1' a:b='2'><c x='1' a:y='2'><a:d xmlns:a='urn:other' "
         "a:z='3'><a:e/></a:d></c><e xmlns=''><f g='h'/></e><a:g/></a:r>",
         "<a:r a:b=\"2\" xmlns=\"urn:d\" xmlns:a=\"urn:a\" z=\"1\"><c a:y=\"2\" x=\"1\"><a:d a:z=\"3\" "
         "xmlns:a=\"urn:other\"><a:e/></a:d></c><e xmlns=\"\"><f g=\"h\"/></e><a:g/></a:r>"},
        {"<a:r xmlns:a='urn:a'><a:x xmlns:b='urn:a' b:k='1' a:j='2'/><b:y xmlns:b='urn:b'><a:z a:q='1' "
         "xmlns:a='urn:c'/></b:y></a:r>",
         "<a:r xmlns:a=\"urn:a\"><a:x a:j=\"2\" b:k=\"1\" xmlns:b=\"urn:a\"/><b:y xmlns:b=\"urn:b\"><a:z "
         "a:q=\"1\" xmlns:a=\"urn:c\"/></b:y></a:r>"},
        {"<m xmlns='urn:m'><t type='a/b'><c xml:lang='de'>B</c><g xmlns:x='urn:x' x:k='v'/></t></m>",
         "<m xmlns=\"urn:m\"><t type=\"a/b\"><c xml:lang=\"de\">B</c><g x:k=\"v\" "
         "xmlns:x=\"urn:x\"/></t></m>"},
    };
    DOMParser parser;
    for (const Case& c : cases)
    {
        Ref<Document> parsed(parser.parseString(c.text));
        DOMWriter writer;
        std::ostringstream out;
        writer.writeNode(out, parsed);
        EXPECT_EQ(out.str(), c.expected);
        EXPECT_EQ(writtenFromEvents(parsed, SETTINGS[0], std::string::npos).bytes, c.expected);
    }
}

TEST(DOMWriterPathTest, BuiltTreesAreWrittenAsTheirEventsWouldBe)
{
    Ref<Document> doc(new Document);
    Ref<DocumentType> doctype(doc->implementation().createDocumentType("r", "", "r.dtd"));
    doc->setDoctype(doctype);
    doctype->appendChild(fresh(doc->createNotation("n", "", "n.sys")));
    doctype->appendChild(fresh(doc->createEntity("ent", "pub", "ent.bin", "n")));
    Ref<Element> root(doc->createElementNS("urn:a", "r"));
    doc->appendChild(root);
    // Names in namespaces that nothing declares: the writer chooses and
    // declares the prefixes.
    root->setAttributeNS("urn:b", "b:at", "1");
    root->setAttributeNS("urn:c", "at", "2");
    root->setAttribute("plain", "3");
    Ref<Element> child(doc->createElementNS("urn:a", "x:child"));
    child->setAttributeNS("urn:a", "y:at", "4");
    child->setAttributeNS(NamespaceSupport::XML_NAMESPACE, "xml:lang", "en");
    root->appendChild(child);
    // No namespace inside a default one, and names without namespace
    // processing.
    child->appendChild(fresh(doc->createElementNS("", "none")));
    Ref<Element> level1(doc->createElement("p:x"));
    level1->setAttribute("q:y", "v");
    level1->setAttribute("a", "w");
    child->appendChild(level1);
    child->appendChild(fresh(doc->createTextNode("")));
    child->appendChild(fresh(doc->createTextNode("after empty")));
    child->appendChild(fresh(doc->createCDATASection("a]]>b]]>")));
    child->appendChild(fresh(doc->createEntityReference("e")));
    // Bound names beside unbound ones: an element in no namespace with
    // attributes whose prefixes are unbound or bound elsewhere, and an
    // element whose prefix the document binds to another namespace.
    Ref<Element> plain(doc->createElement("plain"));
    plain->setAttributeNS("urn:b", "b:at", "5");
    plain->setAttributeNS("urn:zz", "ns1:at", "6");
    plain->setAttributeNS(NamespaceSupport::XML_NAMESPACE, "xml:space", "preserve");
    root->appendChild(plain);
    plain->appendChild(fresh(doc->createElementNS("urn:q", "ns1:e")));
    plain->appendChild(fresh(doc->createElementNS("urn:a", "ns1:e")));
    // One name and one attribute name under changing bindings: where an
    // ancestor declares them, inside a sibling that binds their prefix to
    // another namespace, then where nothing declares them but the first
    // element.
    Ref<Element> declared(doc->createElement("declared"));
    declared->setAttributeNS(NamespaceSupport::XMLNS_NAMESPACE, "xmlns:k", "urn:k");
    root->appendChild(declared);
    Ref<Element> undeclared(doc->createElement("undeclared"));
    root->appendChild(undeclared);
    Ref<Element> rebound = declared;
    for (int i = 0; i < 6; ++i)
    {
        if (i == 3)
            rebound = undeclared;
        Ref<Element> outer(doc->createElementNS("urn:k", "k:e"));
        outer->setAttributeNS("urn:k", "k:at", "7");
        outer->setAttribute("also", "9");
        Ref<Element> inner(doc->createElementNS("urn:k", "k:e"));
        inner->setAttributeNS("urn:k", "k:at", "8");
        inner->setAttribute("also", "10");
        outer->appendChild(inner);
        rebound->appendChild(outer);
        Ref<Element> other(doc->createElementNS("urn:other", "k:o"));
        other->setAttributeNS(NamespaceSupport::XMLNS_NAMESPACE, "xmlns:k", "urn:other");
        other->appendChild(fresh(doc->createElementNS("urn:k", "k:e")));
        rebound->appendChild(other);
    }
    Ref<DocumentFragment> fragment(doc->createDocumentFragment());
    fragment->appendChild(fresh(doc->createElement("f1")));
    fragment->appendChild(fresh(doc->createTextNode("between")));
    fragment->appendChild(fresh(doc->createElement("f2")));

    struct Case
    {
        const Node* pNode;
        const char* what;
    };
    const Case cases[] = {
        {doc, "document"},
        {child, "element in namespaces"},
        {level1, "element without namespace processing"},
        {fragment, "fragment of two elements"},
        {doctype, "document type"},
        {child->lastChild(), "entity reference"},
        {root->getAttributeNode("plain"), "attribute"},
        {child->firstChild()->nextSibling()->nextSibling()->nextSibling(), "text"},
    };
    for (const Case& c : cases)
        expectSameAsEvents(c.pNode, c.what);
}

TEST(DOMWriterPathTest, ElementsDeclaringNamespacesAreWrittenAsTheirEventsWouldBe)
{
    // Declarations as attributes, each shape on an element of its own
    // (inside one that declares its names too), some that the writer takes
    // as they stand and some it must add to, drop or choose between.
    struct Case
    {
        const char* what;
        const char* name; // of the element in "urn:p"
        std::function<void(Document*, Element*)> declare;
    };
    const XMLString& XMLNS = NamespaceSupport::XMLNS_NAMESPACE;
    const Case cases[] = {
        {"its own prefix and an attribute's", "p:e",
         [&](Document*, Element* e)
         {
             e->setAttributeNS(XMLNS, "xmlns:p", "urn:p");
             e->setAttributeNS(XMLNS, "xmlns:a", "urn:a");
             e->setAttributeNS("urn:a", "a:at", "1");
             e->setAttribute("plain", "2");
         }},
        {"the default namespace and a prefix for the same one", "e",
         [&](Document*, Element* e)
         {
             e->setAttributeNS(XMLNS, "xmlns", "urn:p");
             e->setAttributeNS(XMLNS, "xmlns:q", "urn:p");
         }},
        {"a prefix other than its own", "p:e",
         [&](Document*, Element* e) { e->setAttributeNS(XMLNS, "xmlns:other", "urn:other"); }},
        {"its prefix bound elsewhere", "p:e",
         [&](Document*, Element* e) { e->setAttributeNS(XMLNS, "xmlns:p", "urn:elsewhere"); }},
        {"an attribute's prefix left unbound", "p:e",
         [&](Document*, Element* e)
         {
             e->setAttributeNS(XMLNS, "xmlns:p", "urn:p");
             e->setAttributeNS("urn:u", "u:at", "1");
         }},
        {"a binding a document may not make", "p:e",
         [&](Document*, Element* e)
         {
             e->setAttributeNS(XMLNS, "xmlns:p", "urn:p");
             e->setAttributeNS(XMLNS, "xmlns:z", "");
         }},
        {"one prefix twice", "p:e",
         [&](Document*, Element* e)
         {
             e->setAttributeNS(XMLNS, "xmlns:p", "urn:p");
             e->setAttribute("xmlns:p", "urn:second");
         }},
        {"a declaration named without \"xmlns\"", "p:e",
         [&](Document*, Element* e)
         {
             e->setAttributeNS(XMLNS, "xmlns:p", "urn:p");
             e->setAttributeNS(XMLNS, "d:k", "urn:k");
         }},
        {"an empty prefix after the colon", "p:e",
         [&](Document*, Element* e)
         {
             e->setAttributeNS(XMLNS, "xmlns:p", "urn:p");
             e->setAttribute("xmlns:", "urn:e");
         }},
    };
    for (const Case& c : cases)
    {
        Ref<Document> doc(new Document);
        Ref<Element> root(doc->createElementNS("urn:r", "r:root"));
        root->setAttributeNS(NamespaceSupport::XMLNS_NAMESPACE, "xmlns:r", "urn:r");
        doc->appendChild(root);
        Ref<Element> element(
            doc->createElementNS("urn:p", c.what[0] == 't' && c.what[4] == 'd' ? "e" : "p:e"));
        root->appendChild(element);
        try
        {
            c.declare(doc, element);
        }
        catch (const Kivo::Exception&)
        {
            continue; // the tree itself refused it
        }
        element->appendChild(fresh(doc->createElementNS("urn:p", "p:child")));
        element->appendChild(fresh(doc->createElementNS("urn:r", "r:child")));
        root->appendChild(fresh(doc->createElementNS("urn:p", "p:after")));
        expectSameAsEvents(doc, c.what);
    }
}

// The bytes a document of records (namespaces declared, undeclared and
// bound anew, attributes out of order, text and values of many lengths with
// escapes and characters beyond ASCII, CDATA, comments, instructions) was
// written as before the writer was made faster, kept in the test data under
// each setting: the tree path and the events give them still.
TEST(DOMWriterPathTest, RecordsAreWrittenAsTheyWereBefore)
{
    auto read = [](const std::string& name)
    {
        std::ifstream in(std::string(KIVO_XML_TEST_DATA) + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const struct
    {
        Settings settings;
        const char* written;
    } cases[] = {
        {{0, "", "\t", false}, "written/records-0.xml"},
        {{XMLWriter::PRETTY_PRINT, "\n", "  ", false}, "written/records-4.xml"},
        {{XMLWriter::CANONICAL_FORM, "\n", "\t", false}, "written/records-1.xml"},
        {{XMLWriter::WRITE_DECLARATION | XMLWriter::PRETTY_PRINT | XMLWriter::PRETTY_PRINT_ATTRIBUTES, "\n",
          " ", false},
         "written/records-14.xml"},
    };
    DOMParser parser;
    Ref<Document> doc(parser.parseString(read("records.xml")));
    for (const auto& c : cases)
    {
        const std::string expected = read(c.written);
        ASSERT_FALSE(expected.empty()) << c.written;
        EXPECT_EQ(writtenFromTree(doc, c.settings, std::string::npos), (Outcome{expected, ""})) << c.written;
        EXPECT_EQ(writtenFromEvents(doc, c.settings, std::string::npos), (Outcome{expected, ""}))
            << c.written;
    }
}

// Records whose tags take the writer's shortest ways and leave them: bound
// names with none, one or several attributes, in shapes that come back and
// shapes that push each other out, values and names that need a look
// (escapes, characters beyond ASCII, CR), bindings that change on the way,
// tags and text of every length so that some meet the end of the writer's
// buffer, and records in a default namespace and under prefixes.
TEST(DOMWriterPathTest, RecordsOfManyShapesAreWrittenAsTheirEventsWouldBe)
{
    std::string text = "<i:inventory xmlns:i='urn:i' xmlns:x='urn:x'>";
    for (int i = 0; i < 400; ++i)
    {
        const std::string n = std::to_string(i);
        const std::string pad(std::size_t(i % 37), 'p');
        text += "<i:item id='" + n + "' kind='tool' x:price='" + pad + "'>";
        // Three shapes of the same names in turn, one of them given in
        // another order.
        if (i % 3 == 0)
            text += "<e a='" + n + "' b='2' c='" + pad + "'/>";
        else if (i % 3 == 1)
            text += "<e c='1' b='" + n + "' a='3' d='4'/>";
        else
            text += "<e b='" + pad + "' a='" + n + "'/>";
        if (i % 7 == 0)
            text += "<e a='&lt;" + n + "&amp;' b='q&quot;' c='\xC3\xA9'/><e caf\xC3\xA9='1' b='2'/>";
        if (i % 11 == 0)
            text += "<x:e xmlns:x='urn:other' x:a='1' b='2'><x:f x:a='" + n +
                    "'/></x:e><f xmlns='urn:f' a='1' "
                    "b='2'><g a='1' b='2'/></f>";
        if (i % 13 == 0)
            text += "<\xC3\xA9l\xC3\xA9ment a='1'/><s k='a&#13;b'>x</s><t k='v'>&lt;y&gt;</t>";
        text += "<name>Hammer &lt;large&gt; &amp; heavy " + pad + n + "</name><flag/> <n>" + n +
                "</n>\n</i:item>";
    }
    text += "</i:inventory>";
    DOMParser parser;
    Ref<Document> parsed(parser.parseString(text));
    expectSameAsEvents(parsed, "records of many shapes");
    // Tags of one shape only, so that the end of the buffer falls inside
    // them at every place.
    std::string tags = "<r>";
    for (int i = 0; i < 2000; ++i)
        tags += "<e a='" + std::to_string(i) + "' b='" + std::string(std::size_t(i % 5), 'v') + "'/>";
    Ref<Document> sameShape(parser.parseString(tags + "</r>"));
    expectSameAsEvents(sameShape, "tags of one shape");
    // More names than the writer remembers at once, so that looking at an
    // attribute's name makes it forget an element's.
    std::string names = "<r>";
    for (int i = 0; i < 500; ++i)
    {
        const std::string n = std::to_string(i);
        names += "<e" + n + " a" + n + "='1'>t</e" + n + "><f" + n + " a" + n + "='1' b" + n + "='2'>t</f" +
                 n + ">";
    }
    Ref<NamePool> pool(new NamePool(4001));
    DOMParser largePoolParser(pool);
    Ref<Document> manyNames(largePoolParser.parseString(names + "</r>"));
    expectSameAsEvents(manyNames, "many names");
}

TEST(DOMWriterPathTest, RefusesWhatTheEventsRefuseAfterTheSameBytes)
{
    struct Case
    {
        const char* what;
        std::function<void(Document*, Element*)> spoil;
    };
    const Case cases[] = {
        {"control character in text", [](Document* d, Element* r)
         { r->appendChild(fresh(d->createTextNode(std::string("a\x01") + "b"))); }},
        {"invalid UTF-8 in text",
         [](Document* d, Element* r) { r->appendChild(fresh(d->createTextNode("a\xC3"))); }},
        {"invalid UTF-8 in an element name",
         [](Document* d, Element* r) { r->appendChild(fresh(d->createElement("e\xFF"))); }},
        {"invalid UTF-8 in an attribute name",
         [](Document*, Element* r) { r->setAttribute("a\xE6\x97", "1"); }},
        {"invalid UTF-8 in one of several attribute names",
         [](Document*, Element* r)
         {
             r->setAttribute("b", "1");
             r->setAttribute("a\xE6\x97", "2");
         }},
        {"control character in an attribute value",
         [](Document*, Element* r) { r->setAttribute("a", "\x02"); }},
        {"control character in one of several attribute values",
         [](Document*, Element* r)
         {
             r->setAttribute("b", "&1");
             r->setAttribute("a", "x&\x02");
         }},
        {"control character in a CDATA section", [](Document* d, Element* r)
         { r->appendChild(fresh(d->createCDATASection(std::string("a\x01") + "b"))); }},
        {"double hyphen in a comment",
         [](Document* d, Element* r) { r->appendChild(fresh(d->createComment("a--b"))); }},
        {"end of an instruction in its data",
         [](Document* d, Element* r) { r->appendChild(fresh(d->createProcessingInstruction("t", "a?>b"))); }},
        {"second document element",
         [](Document* d, Element*) { d->appendChild(fresh(d->createElement("second"))); }},
    };
    for (const Case& c : cases)
    {
        Ref<Document> doc(new Document);
        Ref<Element> root(doc->createElement("r"));
        doc->appendChild(root);
        root->appendChild(fresh(doc->createElement("before")));
        try
        {
            c.spoil(doc, root);
        }
        catch (const Kivo::Exception&)
        {
            continue; // the tree itself refused it
        }
        root->appendChild(fresh(doc->createElement("after")));
        const Outcome expected = writtenFromEvents(doc, SETTINGS[0], std::string::npos);
        EXPECT_FALSE(expected.error.empty()) << c.what;
        expectSameAsEvents(doc, c.what);
    }
}

} // namespace

namespace
{

// One writer kept from write to write, through writes that fail, gives
// each node the bytes and the error of a writer made for it alone.
TEST(DOMWriterPathTest, AKeptWriterWritesEachNodeAsANewOneWould)
{
    const char* const documents[] = {
        "<a:r xmlns:a='urn:a' xmlns='urn:d' z='1' a:b='2'><c x='1' a:y='2'><a:d xmlns:a='urn:other' "
        "a:z='3'><a:e/></a:d></c><e xmlns=''><f g='h'/></e><a:g/></a:r>",
        "<?pi data?><!--before--><r t='caf\xC3\xA9'><![CDATA[x ]]]]><![CDATA[>]]><s>a &lt; b</s></r>",
        "<!DOCTYPE r [<!NOTATION n PUBLIC 'pn'><!ENTITY u SYSTEM 'u.bin' NDATA n>]><r/>",
    };
    DOMParser parser;
    std::vector<Ref<Document>> parsed;
    for (const char* text : documents)
        parsed.emplace_back(parser.parseString(text));
    // A document the writer refuses part way.
    Ref<Document> refused(new Document);
    Ref<Element> root(refused->createElement("r"));
    refused->appendChild(root);
    root->appendChild(fresh(refused->createElement("before")));
    root->appendChild(fresh(refused->createComment("a--b")));
    std::vector<const Node*> nodes;
    for (const auto& doc : parsed)
    {
        nodes.push_back(doc);
        nodes.push_back(doc->documentElement());
    }
    nodes.insert(nodes.begin() + 2, refused);
    nodes.push_back(refused);
    Kivo::Latin1Encoding latin1;
    for (const Settings& settings : SETTINGS)
    {
        DOMWriter writer;
        configure(writer, settings, latin1);
        for (int pass = 0; pass < 2; ++pass)
        {
            for (const Node* pNode : nodes)
            {
                const Outcome expected = writtenFromTree(pNode, settings, std::string::npos);
                for (std::size_t room : {std::string::npos, std::size_t(0), expected.bytes.size() / 2})
                {
                    EXPECT_EQ(capture(room, [&](std::ostream& out) { writer.writeNode(out, pNode); }),
                              writtenFromTree(pNode, settings, room))
                        << pNode->nodeName() << " options " << settings.options << " room " << room;
                }
            }
        }
    }
}

std::string writtenBy(DOMWriter& writer, const Document* pDoc)
{
    std::ostringstream out;
    writer.writeNode(out, pDoc);
    return out.str();
}

// A kept writer remembers how it wrote a name by the name's address, which
// a name of a later document may take: that name is written as itself.
TEST(DOMWriterPathTest, ANameAtTheAddressOfAnEarlierDocumentsNameIsWrittenAsItself)
{
    // The root declares the prefix in both documents; the child's name is
    // bound by it in the first and in another namespace in the second.
    auto build = [](const XMLString& childName, const XMLString& childURI)
    {
        NamePool* pPool = new NamePool(17);
        Ref<Document> doc(new Document(pPool));
        pPool->release();
        Ref<Element> root(doc->createElement("r"));
        root->setAttributeNS(NamespaceSupport::XMLNS_NAMESPACE, "xmlns:p", "urn:p");
        doc->appendChild(root);
        root->appendChild(fresh(doc->createElementNS(childURI, childName)));
        return doc;
    };
    auto childNameAddress = [](const Document* pDoc)
    { return reinterpret_cast<std::uintptr_t>(&pDoc->documentElement()->firstChild()->localName()); };
    DOMWriter kept;
    std::uintptr_t firstAddress = 0;
    {
        Ref<Document> first = build("p:x", "urn:p");
        ASSERT_EQ(writtenBy(kept, first), "<r xmlns:p=\"urn:p\"><p:x/></r>");
        firstAddress = childNameAddress(first);
    }
    // The pool of a document released is the next one's of its size, so
    // some name of the same count of slots lies where the first child's did.
    bool reused = false;
    for (int i = 0; i < 200 && !reused; ++i)
    {
        Ref<Document> second = build("p:y" + std::to_string(i), "urn:other");
        if (childNameAddress(second) != firstAddress)
            continue;
        reused = true;
        DOMWriter fresh;
        const std::string expected = writtenBy(fresh, second);
        EXPECT_NE(expected.find("urn:other"), std::string::npos) << expected;
        EXPECT_EQ(writtenBy(kept, second), expected);
    }
    EXPECT_TRUE(reused) << "no later name took the address";
}

// The same for the names of a record's attributes, whose shape (the
// order they are written in) a kept writer remembers by their addresses.
TEST(DOMWriterPathTest, AttributesAtTheAddressesOfAnEarlierDocumentsAreWrittenInTheirOwnOrder)
{
    auto build = [](const XMLString& firstName)
    {
        NamePool* pPool = new NamePool(17);
        Ref<Document> doc(new Document(pPool));
        pPool->release();
        Ref<Element> root(doc->createElement("r"));
        doc->appendChild(root);
        Ref<Element> record(doc->createElement("e"));
        record->setAttribute(firstName, "1");
        record->setAttribute("m", "2");
        root->appendChild(record);
        return doc;
    };
    auto firstAttributeAddress = [](const Document* pDoc)
    {
        const Element* pRecord = static_cast<const Element*>(pDoc->documentElement()->firstChild());
        return reinterpret_cast<std::uintptr_t>(
            &pRecord->getAttributeNode("m")->previousSibling()->localName());
    };
    DOMWriter kept;
    std::uintptr_t firstAddress = 0;
    {
        Ref<Document> first = build("a");
        ASSERT_EQ(writtenBy(kept, first), "<r><e a=\"1\" m=\"2\"/></r>");
        firstAddress = firstAttributeAddress(first);
    }
    bool reused = false;
    for (int i = 0; i < 200 && !reused; ++i)
    {
        Ref<Document> second = build("z" + std::to_string(i));
        if (firstAttributeAddress(second) != firstAddress)
            continue;
        reused = true;
        EXPECT_EQ(writtenBy(kept, second), "<r><e m=\"2\" z" + std::to_string(i) + "=\"1\"/></r>");
    }
    EXPECT_TRUE(reused) << "no later name took the address";
}

// Documents that bind a prefix in turn to other namespaces, over a name
// of that prefix in one of them, are written by a kept writer as by a new
// one: the name is bound in every other document only.
TEST(DOMWriterPathTest, AKeptWriterWritesDocumentsOfOtherBindingsAsANewOneWould)
{
    NamePool* pPool = new NamePool(251);
    auto build = [pPool](const XMLString& uri)
    {
        Ref<Document> doc(new Document(pPool));
        Ref<Element> root(doc->createElement("r"));
        doc->appendChild(root);
        Ref<Element> inner(doc->createElement("a"));
        inner->setAttributeNS(NamespaceSupport::XMLNS_NAMESPACE, "xmlns:p", uri);
        inner->appendChild(fresh(doc->createElementNS("urn:one", "p:x")));
        root->appendChild(inner);
        return doc;
    };
    std::vector<Ref<Document>> documents;
    for (const char* uri : {"urn:one", "urn:two", "urn:one", "urn:two"})
        documents.push_back(build(uri));
    pPool->release();
    DOMWriter kept;
    for (const auto& doc : documents)
    {
        std::ostringstream byKept, byNew;
        kept.writeNode(byKept, doc);
        DOMWriter writer;
        writer.writeNode(byNew, doc);
        EXPECT_EQ(byKept.str(), byNew.str());
    }
}

// Tags declaring namespaces with the same names one after another, under
// other bindings, declaring another namespace or with another value, are
// each written as their events would be, by a new and by a kept writer.
TEST(DOMWriterPathTest, TagsDeclaringNamespacesWithTheSameNamesAreEachWrittenAsThemselves)
{
    Ref<Document> doc(new Document);
    Ref<Element> root(doc->createElement("r"));
    doc->appendChild(root);
    // "a" declaring p, with p:x inside, and an attribute k, in the
    // namespace of the prefix q when qualified.
    auto declaring = [&doc](Element* pParent, const XMLString& uri, const XMLString& value, bool qualified)
    {
        Ref<Element> element(doc->createElement("a"));
        element->setAttributeNS(NamespaceSupport::XMLNS_NAMESPACE, "xmlns:p", uri);
        if (qualified)
            element->setAttributeNS("urn:q", "q:k", value);
        else
            element->setAttribute("k", value);
        element->appendChild(fresh(doc->createElementNS(uri, "p:x")));
        pParent->appendChild(element);
    };
    // The same tag where q is bound and where it is not.
    Ref<Element> binding(doc->createElement("b"));
    binding->setAttributeNS(NamespaceSupport::XMLNS_NAMESPACE, "xmlns:q", "urn:q");
    root->appendChild(binding);
    declaring(binding, "urn:p", "1", true);
    declaring(root, "urn:p", "1", true);
    // The same tag twice, then with another namespace declared, then with
    // another value.
    declaring(root, "urn:p", "1", false);
    declaring(root, "urn:p", "1", false);
    declaring(root, "urn:other", "1", false);
    declaring(root, "urn:other", "2", false);
    expectSameAsEvents(doc, "declaring tags");
    // Written again by a kept writer, whose first tag follows the last of
    // the document before.
    DOMWriter kept;
    for (int pass = 0; pass < 2; ++pass)
        EXPECT_EQ(writtenBy(kept, doc), writtenFromEvents(doc, SETTINGS[0], std::string::npos).bytes);
}

} // namespace
