/*
 * Checks how a parser resolves a document whose header points to an external vocabulary by URI.
 * Sample XML is run through a writer to fill a vocabulary, a second writer produces a document
 * that refers to its entries, and the parser turns that document into a list of recorded events.
 * The vocabulary reaches the parser either by fetching the URI as a path or through the
 * constructor, and both ways must end in the same events.
 */
#include "kivo/fastinfoset/converter.h"
#include "kivo/fastinfoset/fastinfosetparser.h"
#include "kivo/fastinfoset/fastinfosetwriter.h"
#include "kivo/fastinfoset/fisexception.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/saxparser.h"
#include "recordinghandler.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Kivo::FastInfoset;
using Kivo::XML::XMLReader;

namespace
{

// Holds the strings known, attr, v and chunk that documentUsing writes again. The name fresh is
// missing on purpose, so a document mixes external entries with one of its own.
const std::string VOCABULARY_XML = "<known attr=\"v\">chunk</known>";

// The vocabulary that writing the XML text leaves behind.
DocumentVocabulary vocabularyOf(const std::string& xml)
{
    std::ostringstream discard;
    // The octets are thrown away, because the run serves to fill the writer's tables. The result
    // is returned by value and so outlives the writer.
    FastInfosetWriter writer(discard);
    Kivo::XML::SAXParser parser;
    parser.setFeature(XMLReader::FEATURE_NAMESPACES, true);
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    parser.setContentHandler(&writer);
    parser.parseString(xml);
    return writer.getDocumentVocabulary();
}

// A document that leans on the external vocabulary under uri.
std::string documentUsing(const std::string& uri, const DocumentVocabulary& external)
{
    std::ostringstream out;
    FastInfosetWriter writer(out, false, external);
    writer.setExternalVocabulary(uri, external);
    writer.startDocument();
    Kivo::XML::AttributesImpl attributes;
    attributes.addAttribute("", "attr", "attr", "CDATA", "v");
    writer.startElement("", "known", "known", attributes);
    writer.characters("chunk");
    writer.emptyElement("", "fresh", "fresh");
    writer.endElement("", "known", "known");
    writer.endDocument();
    return out.str();
}

// The recorded attribute shows its empty namespace and its value v, but not its name attr.
const std::vector<std::string> EXPECTED = {"startDocument", "start  known  [ =v]", "chars chunk",
                                           "start  fresh ", "end  fresh ",         "end  known ",
                                           "endDocument"};

// The handler dies when the call returns while the parser stays with the caller, so each call sets
// a new handler before it parses.
std::vector<std::string> events(FastInfosetParser& parser, const std::string& fis)
{
    Kivo::FastInfoset::Test::RecordingHandler rec;
    parser.setContentHandler(&rec);
    parser.parseMemoryNP(fis.data(), fis.size());
    return rec.events;
}

TEST(ExternalVocabularyTest, FetchedOnlyWhenAllowed)
{
    Kivo::Test::TemporaryDirectory dir;
    std::string xmlPath = dir.writeFile("voc.xml", VOCABULARY_XML);
    std::string fisPath = dir.file("voc.fis");
    {
        // The inner scope closes the output file, so its octets are on disk before a parser opens
        // the path.
        std::istringstream in(VOCABULARY_XML);
        std::ofstream out(fisPath, std::ios::binary);
        Converter::convertToFIS(in, out, 16, 0);
    }
    DocumentVocabulary external = vocabularyOf(VOCABULARY_XML);
    for (const std::string& path : {xmlPath, fisPath})
    {
        std::string fis = documentUsing(path, external);
        FastInfosetParser refusing;
        try
        {
            events(refusing, fis);
            ADD_FAILURE() << path;
        }
        catch (const FISException& e)
        {
            EXPECT_EQ(e.message(), "External vocabulary not available: " + path);
        }
        FastInfosetParser fetching;
        fetching.setFetchExternalVocabularies(true);
        EXPECT_EQ(events(fetching, fis), EXPECTED) << path;
    }
}

TEST(ExternalVocabularyTest, PresetVocabularyServesEveryDocument)
{
    DocumentVocabulary external = vocabularyOf(VOCABULARY_XML);
    // The URI has to equal the one written into the document, since the parser finds the preset
    // vocabulary by it.
    external.setURI("urn:preset");
    std::string fis = documentUsing("urn:preset", external);
    FastInfosetParser parser(external);
    EXPECT_EQ(events(parser, fis), EXPECTED);
    // The first document's additions must not shift the second's indexes.
    EXPECT_EQ(events(parser, fis), EXPECTED);
}

} // namespace
