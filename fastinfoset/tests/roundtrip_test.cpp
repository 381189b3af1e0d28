/*
 * Converts XML to Fast Infoset and back and compares the result with the same XML sent directly
 * through the SAX parser and XML writer. The helpers toFIS() and toXML() wrap the stream
 * converters, while direct() supplies the expected text, so differences that the parser or writer
 * cause by themselves cancel out. Further tests drive the writer and parser by hand to cover typed
 * data, re-encoding, nesting depth and vocabularies carried from one document to the next.
 */
#include "kivo/fastinfoset/converter.h"
#include "kivo/fastinfoset/fastinfosetparser.h"
#include "kivo/fastinfoset/fastinfosetwriter.h"
#include "kivo/fastinfoset/fisexception.h"
#include "kivo/fastinfoset/utility.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/saxparser.h"
#include "kivo/xml/xmlwriter.h"
#include "recordinghandler.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Kivo::FastInfoset;
using Kivo::XML::XMLReader;

namespace
{

// XML straight through the SAX parser and the XML writer: what a round trip
// through Fast Infoset must reproduce.
std::string direct(const std::string& xml, int options)
{
    std::ostringstream out;
    Kivo::XML::XMLWriter writer(out, options);
    Kivo::XML::SAXParser parser;
    parser.setFeature(XMLReader::FEATURE_NAMESPACES, true);
    // With this feature on, SAX also reports xmlns declarations as attributes.
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    parser.setContentHandler(&writer);
    // Comments and CDATA boundaries reach a SAX client through the lexical handler only; without
    // this line the expected text would lose them. The cast selects that base of the writer.
    parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<Kivo::XML::LexicalHandler*>(&writer));
    parser.parseString(xml);
    return out.str();
}

// maxIndexed bounds the length of strings put into the vocabulary tables. The final 0 passed to
// the converter leaves whitespace in place; WhitespaceOptionAndManyComments passes 0x01 to drop
// it.
std::string toFIS(const std::string& xml, int maxIndexed = 16)
{
    std::istringstream in(xml);
    std::ostringstream out;
    Converter::convertToFIS(in, out, maxIndexed, 0);
    return out.str();
}

std::string toXML(const std::string& fis, int options)
{
    std::istringstream in(fis);
    std::ostringstream out;
    Converter::convertToXML(in, out, options);
    return out.str();
}

// Order matters: ParserReencodesThroughAWriter picks FIXTURES[2] for its repeated and empty
// attribute values. Other entries repeat text, rebind the default namespace, use UTF-8 sequences
// of two, three and four bytes, or exceed the limit of 16 characters.
const char* const FIXTURES[] = {
    "<a/>",
    "<root><item>one</item><item>two</item><item>one</item></root>",
    "<r a=\"1\" b=\"two words\"><c a=\"1\"/><c a=\"\" b=\"x\"/></r>",
    "<r>text &amp; more <b>bold</b> tail</r>",
    "<p:r xmlns:p=\"urn:p\"><p:c p:x=\"1\"/><p:c/></p:r>",
    "<r xmlns=\"urn:default\"><c>t</c><d xmlns=\"urn:other\"/></r>",
    "<r><!-- a comment --><?target some data?><x/><!-- a comment --></r>",
    "<r><![CDATA[<raw> & text]]></r>",
    "<r>\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80</r>",
    "<r>a long text that is well beyond the indexing limit</r>",
    "<r xml:lang=\"en\"><c xml:space=\"preserve\"> </c></r>",
    "<a:r xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"><b:c a:x=\"1\" b:y=\"2\" z=\"3\"/><a:c/></a:r>",
};

TEST(RoundTripTest, XmlThroughFastInfosetAndBack)
{
    for (const char* xml : FIXTURES)
    {
        // The limit may change the encoded bytes but not the XML that comes back. A value of -1
        // lifts it, so the long fixture text is indexed as well.
        for (int limit : {16, 0, -1})
        {
            std::string fis = toFIS(xml, limit);
            EXPECT_EQ(toXML(fis, 0), direct(xml, 0)) << xml << " limit " << limit;
        }
    }
}

TEST(RoundTripTest, DocumentTypeDeclarationKeepsItsProcessingInstructions)
{
    // The format carries neither the declaration's name nor comments inside
    // it; the comment is left out so the document stays readable.
    std::string fis = toFIS("<!DOCTYPE r SYSTEM \"r.dtd\" [<!-- inside --><?pi data?>]><r/>");
    std::string xml = toXML(fis, 0);
    // The round trip loses part of the declaration, so the test looks for substrings instead of
    // comparing with direct().
    EXPECT_NE(xml.find("<?pi data?>"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("inside"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<r/>"), std::string::npos) << xml;
}

TEST(RoundTripTest, UtilityEntryPoints)
{
    std::istringstream xml("<r><c a=\"v\">text</c></r>");
    std::ostringstream fis;
    Utility::convertToFIS(xml, fis, 16);
    std::istringstream fisIn(fis.str());
    std::ostringstream back;
    Utility::convertToXML(fisIn, back);
    // The Utility call is given no writer options, and its output is expected to equal that of a
    // writer created with options 1, not 0 as in the other tests.
    EXPECT_EQ(back.str(), direct("<r><c a=\"v\">text</c></r>", 1));
}

TEST(RoundTripTest, WhitespaceOptionAndManyComments)
{
    std::string xml = "<r>\n  <c/>\n</r>";
    // A conversion reads its stream to the end, so each of the two needs its own.
    std::istringstream in1(xml), in2(xml);
    std::ostringstream keep, drop;
    Converter::convertToFIS(in1, keep, 16, 0);
    Converter::convertToFIS(in2, drop, 16, 0x01);
    EXPECT_EQ(toXML(keep.str(), 0), direct(xml, 0));
    // With 0x01 the line breaks and indentation between the tags vanish, and the result equals the
    // XML written without them.
    EXPECT_EQ(toXML(drop.str(), 0), direct("<r><c/></r>", 0));

    // Forty different comments are more than a default FastInfosetWriter accepts: the writer tests
    // see PoolOverflowException at the nineteenth. The converter has to get through them.
    std::string many = "<r>";
    for (int i = 0; i < 40; ++i)
        many += "<!--c" + std::to_string(i) + "-->";
    many += "</r>";
    EXPECT_EQ(toXML(toFIS(many), 0), direct(many, 0));

    // Large enough that the stream reader refills its buffer many times.
    std::string large = "<r>";
    // Names cycle through e0 to e49, so they are found again in the tables, while the attribute
    // values are all different. Text lengths run from 0 to 69, which covers empty elements and
    // both sides of the limit of 16.
    for (int i = 0; i < 3000; ++i)
        large += "<e" + std::to_string(i % 50) + " n=\"" + std::to_string(i) + "\">" +
                 std::string(i % 70, 'x') + "</e" + std::to_string(i % 50) + ">";
    large += "</r>";
    std::string fis = toFIS(large);
    // Guards the purpose of the test: a small encoding would pass without exercising the refill.
    ASSERT_GT(fis.size(), 10000u);
    EXPECT_EQ(toXML(fis, 0), direct(large, 0));
}

// Elements nested as deep as the conversions allow pass both ways; one
// level more is refused with a clear error in either direction.
TEST(RoundTripTest, ConversionsBoundTheNestingDepth)
{
    const int limit = Converter::MAX_ELEMENT_DEPTH;
    // Tries both sides of the boundary, the last accepted depth and the first refused one.
    for (int depth : {limit, limit + 1})
    {
        SCOPED_TRACE(depth);
        std::string xml;
        // Redeclaring the prefix at every level makes the namespace bindings nest as deep as the
        // elements.
        for (int i = 0; i < depth; ++i)
            xml += "<p:e xmlns:p=\"urn:p\">";
        for (int i = 0; i < depth; ++i)
            xml += "</p:e>";

        // The Fast Infoset form, written without any limit.
        std::ostringstream fis;
        {
            // toFIS() would throw for the deeper document, so the writer is driven directly to get
            // input for the toXML() direction. The block destroys the writer before its output is
            // used.
            FastInfosetWriter writer(fis);
            Kivo::XML::SAXParser parser;
            parser.setFeature(XMLReader::FEATURE_NAMESPACES, true);
            parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
            parser.setContentHandler(&writer);
            parser.parseString(xml);
        }
        if (depth == limit)
        {
            EXPECT_EQ(toXML(toFIS(xml), 0), direct(xml, 0));
            EXPECT_EQ(toXML(fis.str(), 0), direct(xml, 0));
            continue;
        }
        for (bool toFastInfoset : {true, false})
        {
            try
            {
                // The converted string is discarded; only the exception counts, and reaching the
                // next statement means that none was thrown.
                toFastInfoset ? toFIS(xml) : toXML(fis.str(), 0);
                ADD_FAILURE() << "no error, to Fast Infoset " << toFastInfoset;
            }
            catch (const FISException& exc)
            {
                EXPECT_EQ(exc.displayText(),
                          "FastInfoset Exception: Elements nested deeper than the limit: " +
                              std::to_string(limit));
            }
        }
    }
}

// Sends typed values through the writer, then reads the same bytes with a handler that has typed
// callbacks and with the XML conversion, which has to turn them into text.
TEST(RoundTripTest, TypedDataReachesTypedAndPlainHandlers)
{
    std::ostringstream out;
    {
        FastInfosetWriter writer(out);
        writer.startDocument();
        writer.startElement("", "r", "r");
        writer.encodedData(static_cast<Kivo::Int32>(1));
        writer.encodedData(static_cast<Kivo::Int32>(-2));
        writer.encodedData(true);
        writer.binaryData("AB", 2);
        writer.characters("t");
        writer.endElement("", "r", "r");
        writer.endDocument();
    }
    std::string fis = out.str();
    Kivo::FastInfoset::Test::RecordingHandler typed;
    FastInfosetParser parser;
    parser.setContentHandler(&typed);
    parser.parseMemoryNP(fis.data(), fis.size());
    // The qname given to the writer does not come back, hence the trailing space in "start  r ".
    // The two integers arrive as separate events.
    EXPECT_EQ(typed.events,
              (std::vector<std::string>{"startDocument", "start  r ", "int 1", "int -2", "bool true",
                                        "binary AB", "chars t", "end  r ", "endDocument"}));
    // Only the two neighbouring integers are separated by a space. The bytes "AB" appear in Base64
    // as "QUI=", directly between "true" and the text "t".
    EXPECT_EQ(toXML(fis, 0), "<r>1 -2trueQUI=t</r>");
}

TEST(RoundTripTest, ParserReencodesThroughAWriter)
{
    std::string fis = toFIS(FIXTURES[2]);
    std::ostringstream again;
    FastInfosetWriter writer(again);
    // The implementation is chosen explicitly, because the parser and the writer attached by
    // initialize() must work together; the second half shows a parser that is refused.
    FastInfosetParser parser(DocumentVocabulary::VOC_HASH);
    parser.initialize(&writer);
    parser.parseMemoryNP(fis.data(), fis.size());
    EXPECT_EQ(toXML(again.str(), 0), direct(FIXTURES[2], 0));

    FastInfosetParser vectorParser;
    vectorParser.initialize(&writer);
    // initialize() itself succeeds with this parser; the mismatch is reported when parsing starts.
    // The writer tests get the same exception for a VOC_VECTOR vocabulary.
    EXPECT_THROW(vectorParser.parseMemoryNP(fis.data(), fis.size()), Kivo::InvalidArgumentException);
}

} // namespace

namespace
{

// Writes the same document twice with one writer and parses only the second copy with a new
// parser. That parser never saw the first document, so names the writer already knew must be
// readable from the second one alone.
TEST(RoundTripTest, LaterDocumentsCarryTheVocabularyInTheirHeader)
{
    const std::string xml =
        "<p:r xmlns:p=\"urn:p\" a=\"v\"><p:c p:x=\"1\">chunk</p:c><!--note--><?t d?></p:r>";
    std::ostringstream out;
    FastInfosetWriter writer(out);
    // Added before the first document, so that the alphabet also has to reach the parser through
    // the header.
    writer.getDocumentVocabulary().restrictedAlphabets().add("abc");
    std::size_t firstSize = 0;
    for (int i = 0; i < 2; ++i)
    {
        Kivo::XML::SAXParser parser;
        parser.setFeature(XMLReader::FEATURE_NAMESPACES, true);
        parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
        parser.setContentHandler(&writer);
        parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER,
                           static_cast<Kivo::XML::LexicalHandler*>(&writer));
        parser.parseString(xml);
        // The length after the first document marks where the second begins in the shared stream.
        if (i == 0)
            firstSize = out.str().size();
    }
    std::string second = out.str().substr(firstSize);
    for (auto impl : {DocumentVocabulary::VOC_VECTOR, DocumentVocabulary::VOC_MAP})
    {
        std::ostringstream back;
        Kivo::XML::XMLWriter xmlWriter(back, 0);
        FastInfosetParser parser(impl);
        parser.initialize(&xmlWriter);
        parser.parseMemoryNP(second.data(), second.size());
        // The expected text contains the comment, so initialize() must route comments to the XML
        // writer as well as content events.
        EXPECT_EQ(back.str(), direct(xml, 0));
        // 16 is the index the first added alphabet receives.
        EXPECT_EQ(parser.vocabulary().restrictedAlphabets().alphabet(16).characters(), "abc");
    }
}

} // namespace
