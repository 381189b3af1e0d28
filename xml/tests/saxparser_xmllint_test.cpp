/*
 * Runs a table of documents through the library's parser and through xmllint and expects the same
 * verdict from both. The parser's events go straight into a canonical-form writer; where both
 * sides accept a document, the written copy and the original are canonicalised by xmllint and must
 * come out identical. Only the presence of an error is compared, not its wording.
 */
#include "kivo/exception.h"
#include "kivo/xml/saxparser.h"
#include "kivo/xml/xmlwriter.h"
#include "xmllint.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

using namespace Kivo::XML;

namespace
{

struct Fixture
{
    const char* name;
    // A std::string, not a C string, because the UTF-16 rows contain zero bytes. Those rows pass
    // their length in bytes: the little-endian one is a 2-byte mark plus 14 two-byte units, hence
    // 30.
    std::string document;
};

// Documents the parser and the system's checker must agree on: accepted or
// not, and for accepted ones the same elements, attributes and text (both
// compared in canonical form).
const Fixture FIXTURES[] = {
    {"empty element", "<a/>"},
    {"declaration and whitespace", "<?xml version='1.0'?>\n<r>\n  <a x=\"1\" y='2'>t</a>\n</r>\n"},
    {"CDATA", "<r><![CDATA[<x>&amp;]]]]><![CDATA[>]]> tail</r>"},
    {"character references", "<r a='&#9;&#10;&#x41;'>&#x20AC;&lt;&gt;&amp;&quot;&apos;</r>"},
    {"internal entities",
     "<!DOCTYPE r [<!ENTITY e 'v&#38;amp;<i>x</i>'><!ENTITY t 'text'>]><r a='[&t;]'>&e;&e;</r>"},
    {"default attributes", "<!DOCTYPE r [<!ATTLIST r d CDATA 'def' e CDATA #IMPLIED>]><r a='1'/>"},
    {"namespaces", "<a:r xmlns:a='urn:a' xmlns='urn:d'><b a:x='1' y='2'/><c xmlns=''><d/></c></a:r>"},
    {"namespace undeclared and redeclared", "<r xmlns:p='urn:1'><p:a xmlns:p='urn:2' p:b='c'/></r>"},
    {"comments and PIs", "<?top data?><!-- before --><r><!-- in --><?t x y?></r><!-- after -->"},
    {"line ends", "<r a='x\r\ny'>one\r\ntwo\rthree</r>"},
    {"UTF-8 BOM", "\xEF\xBB\xBF<r>\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80</r>"},
    {"UTF-16LE", std::string("\xFF\xFE<\0r\0 \0a\0=\0'\0\xFC\0'\0>\0\xAC\x20<\0/\0r\0>\0", 30)},
    {"UTF-16BE", std::string("\xFE\xFF\0<\0r\0>\0\xE9\0<\0/\0r\0>", 18)},
    {"ISO-8859-1", "<?xml version='1.0' encoding='ISO-8859-1'?><r a='\xE9'>\xFC\xDF</r>"},
    {"windows-1252", "<?xml version='1.0' encoding='windows-1252'?><r>\x80\x93</r>"},
    {"standalone", "<?xml version='1.0' standalone='yes'?><r/>"},
    // Malformed.
    {"no element", ""},
    {"only a declaration", "<?xml version='1.0'?>"},
    {"unclosed", "<a>"},
    {"tag mismatch", "<a></b>"},
    {"duplicate attribute", "<a x='1' x='2'/>"},
    {"two roots", "<a/><b/>"},
    {"undefined entity", "<a>&u;</a>"},
    {"unbound prefix", "<p:a/>"},
    {"unbound attribute prefix", "<a p:x='1'/>"},
    {"control character", "<a>\x01</a>"},
    {"bad character reference", "<a>&#0;</a>"},
    {"unclosed CDATA", "<a><![CDATA[x</a>"},
    {"lt in attribute", "<a x='<'/>"},
    {"unknown encoding", "<?xml version='1.0' encoding='no-such'?><a/>"},
    {"bad UTF-8", "<a>\xC3\x28</a>"},
    {"reserved prefix", "<a xmlns:xml='urn:x'/>"},
    {"xmlns declared", "<a xmlns:xmlns='urn:x'/>"},
    {"misplaced declaration", "<a/><?xml version='1.0'?>"},
    {"recursive entity", "<!DOCTYPE r [<!ENTITY a '&b;'><!ENTITY b '&a;'>]><r>&a;</r>"},
    {"entity with markup half", "<!DOCTYPE r [<!ENTITY e '<x>'>]><r>&e;</r>"},
};

TEST(SAXParserXmllintTest, AgreesOnFixtures)
{
    KIVO_REQUIRE_XMLLINT();
    // If both sides wrongly rejected a well-formed row, the verdicts would still agree; only this
    // count would show it. A new well-formed row needs the expected total raised with it.
    int compared = 0;
    for (const Fixture& fixture : FIXTURES)
    {
        SCOPED_TRACE(fixture.name);
        std::ostringstream out;
        XMLWriter writer(out, XMLWriter::CANONICAL_FORM);
        SAXParser parser;
        parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
        parser.setContentHandler(&writer);
        // The property travels as a void pointer, so the writer is first converted to the base the
        // receiver will cast back to; that base may lie at another address than the writer itself.
        parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<LexicalHandler*>(&writer));
        std::string error;
        try
        {
            parser.parseString(fixture.document);
        }
        catch (Kivo::Exception& exc)
        {
            // From here on an empty string means the parser accepted the document.
            error = exc.displayText();
        }
        std::string lintErrors = Testing::wellFormednessErrors(fixture.document);
        EXPECT_EQ(error.empty(), lintErrors.empty()) << "parser: " << error << "\nxmllint: " << lintErrors;
        if (!error.empty() || !lintErrors.empty())
            continue;

        // Canonicalising both sides removes differences that carry no meaning, such as quote
        // style, attribute order or an empty-element tag against a start and end pair.
        Testing::LintResult expected = Testing::xmllint("--c14n", fixture.document);
        Testing::LintResult actual = Testing::xmllint("--c14n", out.str());
        ++compared;
        // A failure here ends the whole test, since there is no reference to compare with; the
        // checks after it let the loop go on.
        ASSERT_EQ(expected.status, 0) << expected.output;
        EXPECT_EQ(actual.status, 0) << actual.output;
        EXPECT_EQ(actual.output, expected.output) << out.str();
    }
    // Every well-formed fixture was compared, so none passed vacuously.
    EXPECT_EQ(compared, 16);
}

} // namespace
