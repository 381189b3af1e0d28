/*
 * Parses sample documents into a DOM, writes them out again and checks that the result still means
 * the same. Source and output both go through xmllint's canonical XML before they are compared, so
 * differences which that form levels out, such as the kind of quotes, CDATA markup or the XML
 * declaration, do not count. The second test repeats this with whitespace filtering on, against a
 * source whose blank runs between markup were cut out beforehand.
 */
#include "domref.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domparser.h"
#include "kivo/xml/domwriter.h"
#include "kivo/xml/xmlwriter.h"
#include "xmllint.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>

using namespace Kivo::XML;
using Testing::Ref;

namespace
{

struct Fixture
{
    const char* name;
    // Raw octets in the document's own encoding, not always UTF-8: the ISO-8859-1 sample holds its
    // accented letters as single octets.
    std::string document;
};

// Binary mode keeps line ends and encoding as they are on disk. A file that cannot be opened gives
// an empty string, which the ASSERT_FALSE on the document catches.
std::string readFixture(const std::string& name)
{
    std::ifstream in(std::string(KIVO_XML_TEST_DATA) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

const std::vector<Fixture>& fixtures()
{
    static const std::vector<Fixture> all = {
        {"namespace scoping", readFixture("namespaces.xml")},
        {"declaration and whitespace", "<?xml version='1.0'?>\n<r>\n  <a x=\"1\" y='2'>t</a>\n</r>\n"},
        {"CDATA holding the end marker", "<r><![CDATA[<x>&amp;]]]]><![CDATA[>]]> tail</r>"},
        {"character references", "<r a='&#9;&#10;&#x41;'>&#x20AC;&lt;&gt;&amp;&quot;&apos;</r>"},
        {"internal entities",
         "<!DOCTYPE r [<!ENTITY e 'v&#38;amp;<i>x</i>'><!ENTITY t 'text'>]><r a='[&t;]'>&e;&e;</r>"},
        {"default namespace undeclared",
         "<a:r xmlns:a='urn:a' xmlns='urn:d'><b a:x='1' y='2'/><c xmlns=''><d/></c></a:r>"},
        {"prefix redeclared", "<r xmlns:p='urn:1'><p:a xmlns:p='urn:2' p:b='c'/></r>"},
        {"prefixes used only in values",
         "<e:Envelope xmlns:e='urn:e' xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance' "
         "xmlns:xsd='http://www.w3.org/2001/XMLSchema'>\n <e:Body><v xsi:type='xsd:int'>1</v></e:Body>\n"
         "</e:Envelope>"},
        {"comments and PIs", "<?top data?><!-- before --><r><!-- in -->\n<?t x y?>\n</r><!-- after -->"},
        {"line ends", "<r a='x\r\ny'>one\r\ntwo\rthree</r>"},
        {"UTF-8", "\xEF\xBB\xBF<r>\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80</r>"},
        {"ISO-8859-1", "<?xml version='1.0' encoding='ISO-8859-1'?><r a='\xE9'>\xFC\xDF</r>"},
    };
    return all;
}

// A fatal gtest assertion cannot stand in a function that returns a value, so a failed run is only
// recorded and xmllint's output is returned all the same.
std::string canonical(const std::string& document)
{
    Testing::LintResult result = Testing::xmllint("--c14n", document);
    EXPECT_EQ(result.status, 0) << result.output;
    return result.output;
}

std::string parseAndWrite(const std::string& document, bool filterWhitespace, int options)
{
    DOMParser parser;
    // The filter acts while the tree is built, so it must be set before parseString.
    parser.setFeature(DOMParser::FEATURE_FILTER_WHITESPACE, filterWhitespace);
    Ref<Document> doc(parser.parseString(document));
    DOMWriter writer;
    writer.setOptions(options);
    std::ostringstream out;
    writer.writeNode(out, doc);
    return out.str();
}

TEST(DOMRoundTripTest, WrittenDocumentsKeepTheCanonicalFormOfTheSource)
{
    KIVO_REQUIRE_XMLLINT();
    for (const Fixture& fixture : fixtures())
    {
        ASSERT_FALSE(fixture.document.empty()) << fixture.name;
        std::string expected = canonical(fixture.document);
        // The casts give the braced list a single element type, int, which the loop needs to
        // deduce it.
        for (int options : {0, int(XMLWriter::WRITE_DECLARATION), int(XMLWriter::CANONICAL_FORM)})
        {
            std::string written = parseAndWrite(fixture.document, false, options);
            EXPECT_EQ(canonical(written), expected) << fixture.name << "\n" << written;
        }
    }
}

TEST(DOMRoundTripTest, FilteringDropsOnlyWhitespaceBetweenMarkup)
{
    KIVO_REQUIRE_XMLLINT();
    // What the filter leaves of a fixture is the fixture without the
    // whitespace between its markup: no fixture has a ">" followed by
    // whitespace and "<" in a value or in a whitespace-only CDATA section.
    static const std::regex blankRun(">[ \t\r\n]+<");
    for (const Fixture& fixture : fixtures())
    {
        // "<r>\n  <a>" becomes "<r><a>", while "</b> tail" stays whole because no "<" directly
        // follows the blank.
        std::string expected = canonical(std::regex_replace(fixture.document, blankRun, "><"));
        for (int options : {0, int(XMLWriter::CANONICAL_FORM)})
        {
            std::string written = parseAndWrite(fixture.document, true, options);
            EXPECT_EQ(canonical(written), expected) << fixture.name << "\n" << written;
        }
    }
}

} // namespace
