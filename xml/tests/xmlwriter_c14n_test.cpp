/*
 * Checks that XMLWriter preserves a document's canonical form when written with a declaration and
 * when written canonically. Expat parses the source, and its static callbacks get the Replay
 * object back as user data and forward the events to the writer, so the library's own parser plays
 * no part. The output must satisfy xmllint and canonicalise to the same text as the source. A
 * final test tries xmllint itself on small documents with known verdicts.
 */
#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/xmlwriter.h"
#include "xmllint.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using namespace Kivo::XML;

namespace
{

// Replays a document through the writer, with expat (namespace processing
// on, prefixes reported) standing in for the library's own parser.
class Replay
{
public:
    explicit Replay(XMLWriter& writer) : _writer(writer) {}

    void run(const std::string& text)
    {
        XML_Parser parser = XML_ParserCreateNS("UTF-8", SEP);
        // Makes expat append the prefix to namespaced names; without it split could not rebuild
        // qualified names such as "a:r".
        XML_SetReturnNSTriplet(parser, 1);
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Replay::onStart, &Replay::onEnd);
        XML_SetCharacterDataHandler(parser, &Replay::onText);
        XML_SetNamespaceDeclHandler(parser, &Replay::onPrefix, nullptr);
        XML_SetCommentHandler(parser, &Replay::onComment);
        XML_SetProcessingInstructionHandler(parser, &Replay::onPI);
        XML_SetCdataSectionHandler(parser, &Replay::onStartCDATA, &Replay::onEndCDATA);
        // Expat has no callbacks for the start and end of a document, so both are sent by hand
        // around the parse.
        _writer.startDocument();
        // The final 1 marks this as the last piece, so that an unclosed document is reported as an
        // error.
        XML_Status status = XML_Parse(parser, text.data(), static_cast<int>(text.size()), 1);
        // Being an EXPECT, a failure does not return early, and the parser is still freed.
        EXPECT_EQ(status, XML_STATUS_OK) << XML_ErrorString(XML_GetErrorCode(parser));
        XML_ParserFree(parser);
        _writer.endDocument();
    }

private:
    // This character is not allowed in XML 1.0, so it cannot occur inside a URI or a name and
    // split is unambiguous.
    static constexpr char SEP = '\x01';

    // "uri SEP local SEP prefix", or a name in no namespace.
    static void split(const char* name, XMLString& uri, XMLString& localName, XMLString& qname)
    {
        std::string s(name);
        std::size_t first = s.find(SEP);
        if (first == std::string::npos)
        {
            uri.clear();
            localName = qname = s;
            return;
        }
        // With a prefix, "urn:a", "r" and "a" joined by the separator give the qualified name
        // "a:r". In a default namespace the third part is missing and the qualified name is the
        // local one.
        std::size_t second = s.find(SEP, first + 1);
        uri = s.substr(0, first);
        localName = s.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
        qname = second == std::string::npos ? localName : s.substr(second + 1) + ":" + localName;
    }

    static void onStart(void* data, const char* name, const char** atts)
    {
        AttributesImpl attributes;
        // The array holds names and values in turn and ends with a null pointer.
        for (; *atts; atts += 2)
        {
            AttributesImpl::Attribute& attr = attributes.addAttribute();
            split(atts[0], attr.namespaceURI, attr.localName, attr.qname);
            attr.value = atts[1];
            // Marks attributes as written in the document, including those expat supplies from DTD
            // defaults.
            attr.specified = true;
        }
        XMLString uri, localName, qname;
        split(name, uri, localName, qname);
        static_cast<Replay*>(data)->_writer.startElement(uri, localName, qname, attributes);
    }

    static void onEnd(void* data, const char* name)
    {
        XMLString uri, localName, qname;
        split(name, uri, localName, qname);
        static_cast<Replay*>(data)->_writer.endElement(uri, localName, qname);
    }

    static void onText(void* data, const char* s, int length)
    {
        // Expat's text is not zero-terminated, so the length has to go along; one run of text may
        // come in several calls.
        static_cast<Replay*>(data)->_writer.characters(s, 0, length);
    }

    static void onPrefix(void* data, const char* prefix, const char* uri)
    {
        // Expat passes a null prefix for the default namespace and a null URI when it is
        // undeclared; the writer gets empty strings for both.
        static_cast<Replay*>(data)->_writer.startPrefixMapping(prefix ? prefix : "", uri ? uri : "");
    }

    static void onComment(void* data, const char* s)
    {
        static_cast<Replay*>(data)->_writer.comment(s, 0,
                                                    static_cast<int>(std::char_traits<char>::length(s)));
    }

    static void onPI(void* data, const char* target, const char* pi)
    {
        static_cast<Replay*>(data)->_writer.processingInstruction(target, pi);
    }

    static void onStartCDATA(void* data) { static_cast<Replay*>(data)->_writer.startCDATA(); }
    static void onEndCDATA(void* data) { static_cast<Replay*>(data)->_writer.endCDATA(); }

    XMLWriter& _writer;
};

std::string readFixture(const std::string& name)
{
    // Binary mode keeps line ends and encoded bytes as they are on disk. A file that cannot be
    // opened yields an empty string, which the test checks for.
    std::ifstream in(std::string(KIVO_XML_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(XMLWriterC14NTest, KeepsTheCanonicalFormOfANamespaceHeavyDocument)
{
    KIVO_REQUIRE_XMLLINT();
    std::string source = readFixture("namespaces.xml");
    ASSERT_FALSE(source.empty());
    for (int options : {XMLWriter::WRITE_DECLARATION, XMLWriter::CANONICAL_FORM})
    {
        std::ostringstream out;
        XMLWriter writer(out, options);
        // Run sends endDocument before it returns, so the output is read only after the writer has
        // had the whole document.
        Replay(writer).run(source);
        std::string written = out.str();
        EXPECT_EQ(Testing::wellFormednessErrors(written), "") << written;
        Testing::LintResult expected = Testing::xmllint("--c14n", source);
        Testing::LintResult actual = Testing::xmllint("--c14n", written);
        ASSERT_EQ(expected.status, 0) << expected.output;
        EXPECT_EQ(actual.status, 0) << actual.output;
        EXPECT_EQ(actual.output, expected.output) << written;
    }
}

} // namespace

namespace
{

// The checks above are only as good as the checker's verdicts.
TEST(XMLLintTest, ComplainsAboutBrokenDocuments)
{
    KIVO_REQUIRE_XMLLINT();
    EXPECT_EQ(Testing::wellFormednessErrors("<a/>"), "");
    EXPECT_NE(Testing::wellFormednessErrors("<a>"), "");
    // Xmllint reports an unbound prefix but still exits with 0, so this verdict rests on its
    // output being counted.
    EXPECT_NE(Testing::wellFormednessErrors("<p:a/>"), "");
    // Shows that canonicalising evens out spacing, quotes and empty-element tags, which the
    // comparisons rely on.
    EXPECT_EQ(Testing::xmllint("--c14n", "<a  b='1'/>").output, "<a b=\"1\"></a>");
}

} // namespace
