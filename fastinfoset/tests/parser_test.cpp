/*
 * Drives the parser with documents from the writer, from the XML converter and from hand-written
 * octets, and compares the events or exceptions that come out. The recorders flatten callbacks
 * into strings, so that order and content are checked in one comparison. Further tests cover
 * vocabularies, every size of index and length, reading from memory and from a stream, and reuse
 * of one parser. The rest feed damaged, truncated or deeply nested input, which has to end in a
 * normal parse or a library exception.
 */
#include "encodingtesthelpers.h"
#include "kivo/exception.h"
#include "kivo/fastinfoset/converter.h"
#include "kivo/fastinfoset/decoder.h"
#include "kivo/fastinfoset/fastinfosetparser.h"
#include "kivo/fastinfoset/fastinfosetwriter.h"
#include "kivo/fastinfoset/fisexception.h"
#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/lexicalhandler.h"
#include "kivo/xml/saxexception.h"
#include "recordinghandler.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Kivo::FastInfoset;
using namespace Kivo::FastInfoset::Test;
using Kivo::XML::XMLReader;

namespace
{

// Content, lexical and DTD events in one list.
class FullRecorder : public RecordingHandler, public Kivo::XML::LexicalHandler, public Kivo::XML::DTDHandler
{
public:
    void startDTD(const std::string& name, const std::string& publicId, const std::string& systemId) override
    {
        events.push_back("startDTD " + name + "|" + publicId + "|" + systemId);
    }
    void endDTD() override { events.push_back("endDTD"); }
    void startEntity(const std::string&) override {}
    void endEntity(const std::string&) override {}
    void startCDATA() override { events.push_back("startCDATA"); }
    void endCDATA() override { events.push_back("endCDATA"); }
    void comment(const char ch[], int start, int length) override
    {
        // The text starts at an offset and is not zero-terminated, so both start and length are
        // needed.
        events.push_back("comment " + std::string(ch + start, static_cast<std::size_t>(length)));
    }
    void notationDecl(const std::string& name, const std::string* publicId,
                      const std::string* systemId) override
    {
        // A null identifier is recorded as the word null, which keeps it apart from an empty one
        // in the expected events.
        events.push_back("notation " + name + " " + (publicId ? *publicId : "null") + " " +
                         (systemId ? *systemId : "null"));
    }
    void unparsedEntityDecl(const std::string& name, const std::string* publicId, const std::string& systemId,
                            const std::string& notationName) override
    {
        events.push_back("entity " + name + " " + (publicId ? *publicId : "null") + " " + systemId + " " +
                         notationName);
    }
};

std::vector<std::string> parseEvents(const std::string& fis, bool typed = true)
{
    FullRecorder rec;
    RecordingHandler* pContent = &rec;
    FastInfosetParser parser;
    parser.setContentHandler(typed ? pContent : nullptr);
    parser.setDTDHandler(&rec);
    // The recorder has several base classes, so the cast passes the address of its LexicalHandler
    // part, which can differ from the address of the whole object.
    parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<Kivo::XML::LexicalHandler*>(&rec));
    parser.parseMemoryNP(fis.data(), fis.size());
    return rec.events;
}

// Converts XML text in memory, so that a test can state its document as XML and still parse the
// binary form.
std::string toFIS(const std::string& xml)
{
    std::istringstream in(xml);
    std::ostringstream out;
    Converter::convertToFIS(in, out, 16, 0);
    return out.str();
}

TEST(FastInfosetParserTest, NamespaceEventsAndQualifiedNames)
{
    std::string fis =
        toFIS("<p1:r xmlns:p1=\"urn:1\" xmlns:p2=\"urn:2\"><c xmlns:p3=\"urn:3\" p2:a=\"v\"/></p1:r>");
    // Prefixes start before the element that declares them and end after it, so p3 encloses c
    // while p1 and p2 enclose the root. The element c has no prefix, and its qualified name is
    // reported as empty.
    EXPECT_EQ(parseEvents(fis),
              (std::vector<std::string>{"startDocument", "startPrefix p1=urn:1", "startPrefix p2=urn:2",
                                        "start urn:1 r p1:r", "startPrefix p3=urn:3", "start  c  [urn:2 =v]",
                                        "end  c ", "endPrefix p3", "end urn:1 r p1:r", "endPrefix p1",
                                        "endPrefix p2", "endDocument"}));

    FastInfosetParser parser;
    RecordingHandler rec;
    parser.setContentHandler(&rec);
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, false);
    parser.parseMemoryNP(fis.data(), fis.size());
    // Entry 3 is the root element, behind startDocument and two prefix events. With the feature
    // off its qualified name is empty, where the run above gave p1:r.
    EXPECT_EQ(rec.events[3], "start urn:1 r ");
    // A known feature or property with an unusable value raises the not-supported exception. A
    // name the parser has never heard of raises the not-recognized one.
    EXPECT_THROW(parser.setFeature(XMLReader::FEATURE_NAMESPACES, false),
                 Kivo::XML::SAXNotSupportedException);
    EXPECT_THROW(parser.setFeature("urn:unknown", true), Kivo::XML::SAXNotRecognizedException);
    EXPECT_THROW(parser.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, std::string("x")),
                 Kivo::XML::SAXNotSupportedException);
}

// Lookups a handler makes on the attributes of each element, so that a
// list reused from element to element shows no stale or shared records.
class AttributeProbe : public RecordingHandler
{
public:
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Kivo::XML::Attributes& attributes) override
    {
        // The base class records its usual event first, so each element leaves two entries and the
        // lookup line comes second.
        RecordingHandler::startElement(uri, localName, qname, attributes);
        std::string e = "lookup " + localName + " n=" + std::to_string(attributes.getLength());
        // A missing attribute gives an empty value and index -1. Its type reads CDATA, while an
        // attribute that is present reports an empty type, so the type also tells the two apart.
        e += " a=" + attributes.getValue("", "a") + "/" + std::to_string(attributes.getIndex("", "a"));
        e += " b=" + attributes.getValue("urn:b", "b") + "/" + attributes.getType("urn:b", "b");
        e += " missing=" + attributes.getValue("", "zz") + "/" + attributes.getType("", "zz");
        for (int i = 0; i < attributes.getLength(); ++i)
            e += " " + attributes.getLocalName(i) + "(" + attributes.getType(i) + ")";
        events.push_back(e);
    }
};

TEST(FastInfosetParserTest, AttributesOfEachElementStandAlone)
{
    // Long and short values, repeated values read back from the table, and
    // elements with fewer attributes after ones with more.
    const std::string longValue(300, 'x');
    std::string fis =
        toFIS("<r xmlns:q=\"urn:b\"><e a=\"" + longValue +
              "\" q:b=\"2\" c=\"3\"/><e a=\"1\"/><e q:b=\"2\" a=\"" + longValue + "\"/><e/></r>");
    FastInfosetParser parser;
    AttributeProbe probe;
    parser.setContentHandler(&probe);
    parser.parseMemoryNP(fis.data(), fis.size());
    std::vector<std::string> lookups;
    for (const std::string& e : probe.events)
    {
        // Keeps the lines added by the probe and drops the ordinary events recorded around them.
        if (e.compare(0, 7, "lookup ") == 0)
            lookups.push_back(e);
    }
    // The second e has one attribute after an element with three, so any b or c still found there
    // would be left over from the first. In the third, b comes before a, which moves a from index
    // 0 to 1 although its value is the same long string.
    EXPECT_EQ(lookups, (std::vector<std::string>{
                           "lookup r n=0 a=/-1 b=/CDATA missing=/CDATA",
                           "lookup e n=3 a=" + longValue + "/0 b=2/ missing=/CDATA a() b() c()",
                           "lookup e n=1 a=1/0 b=/CDATA missing=/CDATA a()",
                           "lookup e n=2 a=" + longValue + "/1 b=2/ missing=/CDATA b() a()",
                           "lookup e n=0 a=/-1 b=/CDATA missing=/CDATA",
                       }));
}

TEST(FastInfosetParserTest, CDataCommentsDtdAndHeaderDeclarations)
{
    std::ostringstream out;
    {
        FastInfosetWriter writer(out);
        std::string sys = "n.dtd";
        // Notations and unparsed entities belong to the document header, so they are declared
        // before startDocument and come back ahead of it.
        writer.notationDecl("n", nullptr, &sys);
        writer.unparsedEntityDecl("e", nullptr, "e.bin", "n");
        writer.startDocument();
        writer.startDTD("r", "", "");
        writer.processingInstruction("pi", "in dtd");
        writer.endDTD();
        writer.startElement("", "r", "r");
        writer.startCDATA();
        writer.characters("raw");
        writer.endCDATA();
        writer.startCDATA();
        writer.characters("raw"); // now an index: plain characters
        writer.endCDATA();
        writer.comment("note", 0, 4);
        writer.endElement("", "r", "r");
        writer.endDocument();
    }
    // Some details change on the way: the null public identifier of the notation returns as an
    // empty string, and the document type name r does not come back at all. The second raw arrives
    // without its CDATA events because an index does not say how the text was first marked.
    EXPECT_EQ(parseEvents(out.str()),
              (std::vector<std::string>{"notation n  n.dtd", // both identifiers are always sent
                                        "entity e null e.bin n", "startDocument", "startDTD ||",
                                        "pi pi in dtd", "endDTD", "start  r ", "startCDATA", "chars raw",
                                        "endCDATA", "chars raw", "comment note", "end  r ", "endDocument"}));
}

TEST(FastInfosetParserTest, HandMadeDocumentsOfOtherStringFormats)
{
    // The first four octets are the identification and the version. The fifth is zero, so no
    // optional header parts follow and the root element can start at once.
    const std::string HEAD = hex("E000 0001 00");
    // In the numeric alphabet each character takes four bits and a spare half octet is filled with
    // F. The octets A1 2C 5D 3F thus give the seven characters -12.5E3 and one filler. The UTF-16
    // chunk has the length field 01, which counts from 3, so four octets follow. In the last case
    // a and x are local names 1 and 2, so 82, which stores the index less one, gives 3 and has to
    // mean b.
    struct Case
    {
        const char* name;
        std::string data;
        std::vector<std::string> events;
    } cases[] = {
        {"attribute value in the numeric alphabet",
         HEAD + hex("7C 00 61  78 00 78  20 00 12  FF F0"),
         {"startDocument", "start  a  [ =12]", "end  a ", "endDocument"}},
        {"number with an exponent in the numeric alphabet",
         HEAD + hex("7C 00 61  78 00 78  20 03 A1 2C 5D 3F  FF F0"),
         {"startDocument", "start  a  [ =-12.5E3]", "end  a ", "endDocument"}},
        {"character chunk in UTF-16",
         HEAD + hex("3C 00 61  86 01 00 41 00 E9  FF"),
         {"startDocument", "start  a ", "chars A\xC3\xA9", "end  a ", "endDocument"}},
        {"unexpanded entity reference",
         HEAD + hex("3C 00 61  C8 00 65  FF"),
         {"startDocument", "start  a ", "end  a ", "endDocument"}},
        // With octets behind, a literal attribute name could be read whole,
        // its value not: the name is added once, so local name 3 is "b".
        {"a value in the numeric alphabet after a literal name, octets behind",
         HEAD + hex("7C 00 61  78 00 78  20 00 12  F0  3C 00 62  3C 82  FF FF") + std::string(16, '\xFF'),
         {"startDocument", "start  a  [ =12]", "start  b ", "start  b ", "end  b ", "end  b ", "end  a ",
          "endDocument"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseEvents(c.data), c.events) << c.name;
    // A string in a reserved (empty) alphabet is refused, not read as fields of no bits.
    std::string reserved = HEAD + hex("7C 00 61  78 00 78  20 20 12  FF F0");
    // The octets 20 20 differ from the 20 00 used above in the alphabet index, which becomes 3
    // instead of 1.
    FastInfosetParser parser;
    EXPECT_THROW(parser.parseMemoryNP(reserved.data(), reserved.size()), FISException);
}

TEST(FastInfosetParserTest, XmlDeclarationPassesToAConnectedWriter)
{
    std::ostringstream first;
    {
        FastInfosetWriter writer(first, true, DocumentVocabulary::VOC_HASH);
        writer.startDocument();
        writer.emptyElement("", "a", "a");
        writer.endDocument();
    }
    std::ostringstream second;
    // This writer is not told to write an XML declaration. One can appear in its output only if
    // the parser passes it on, and the octets have to match the first document exactly.
    FastInfosetWriter writer(second);
    FastInfosetParser parser(DocumentVocabulary::VOC_HASH);
    parser.initialize(&writer);
    std::string fis = first.str();
    parser.parseMemoryNP(fis.data(), fis.size());
    EXPECT_EQ(second.str(), fis);
}

TEST(FastInfosetParserTest, FrontReaderRefusals)
{
    // Each message is the start of the expected text. The comparison cuts the real message to that
    // length, so details appended to it, such as the offending index, do not matter here.
    struct Case
    {
        std::string data;
        std::string message;
    } cases[] = {
        {hex("E001 0001 00"), "Not a valid Fast Infoset document (invalid header)"},
        {hex("E000 0002 00"), "Unsupported Fast Infoset document version"},
        {hex("E0"), "Not a valid Fast Infoset document (invalid header)"},
        {"<?xml without end", "Not a valid Fast Infoset document (invalid header)"},
        // Initial vocabulary flagged, all thirteen presence bits 0.
        {hex("E000 0001 20 00 00"),
         "Initial Vocabulary detected with zero information in it - at least one dictionary required"},
        // External vocabulary "urn:x" that the application did not supply.
        {hex("E000 0001 20 10 00") + hex("04") + "urn:x" + hex("3C 00 61 FF"),
         "External vocabulary not available"},
        // An element name index that was never defined.
        {hex("E000 0001 00 05 FF"), "Qualified name index out of range"},
        // A local-name string index beyond the table.
        {hex("E000 0001 00 3C 85 FF"), "String index out of range"},
        {hex("E000 0001 00 3C 00 61"), "Unexpected end of stream while parsing element children"},
        {hex("E000 0001 00 E0"), "Parse error: unknown element child code"},
        {hex("E000 0001 00 C0"), "Invalid child element"},
    };
    for (const auto& c : cases)
    {
        FastInfosetParser parser;
        try
        {
            parser.parseMemoryNP(c.data.data(), c.data.size());
            // Reached when no exception was raised, so a document that is accepted by mistake
            // counts as a failure too.
            ADD_FAILURE() << c.message;
        }
        catch (const FISException& e)
        {
            EXPECT_EQ(e.message().substr(0, c.message.size()), c.message);
        }
    }
}

TEST(FastInfosetParserTest, InitialVocabularyAndPresetExternalVocabulary)
{
    // An initial vocabulary with the prefixes a and b lands behind "xml".
    std::string doc = hex("E000 0001 20 02 00") + hex("01 00 61 00 62") + hex("FF");
    FastInfosetParser parser(DocumentVocabulary::VOC_MAP);
    parser.parseMemoryNP(doc.data(), doc.size());
    // Index 1 of the prefix table is taken by xml, so the two prefixes from the document get 2 and
    // 3.
    EXPECT_EQ(parser.vocabulary().value(DocumentVocabulary::PREFIX, 2), "a");
    EXPECT_EQ(parser.vocabulary().value(DocumentVocabulary::PREFIX, 3), "b");

    // A writer with an external vocabulary sends only what that one lacks; a
    // parser given the same vocabulary under that URI reads the document.
    DocumentVocabulary external("urn:voc", DocumentVocabulary::VOC_HASH);
    // The name known is registered beforehand and fresh is not, so the document refers to one name
    // and has to define the other.
    bool found = false;
    external.index(DocumentVocabulary::LOCAL_NAME, "known", found);
    std::ostringstream out;
    {
        FastInfosetWriter writer(out, false, external);
        writer.setExternalVocabulary("urn:voc", external);
        writer.startDocument();
        writer.startElement("", "known", "known");
        writer.emptyElement("", "fresh", "fresh");
        writer.endElement("", "known", "known");
        writer.endDocument();
    }
    // The reader takes the vocabulary as an object together with its URI, so nothing has to be
    // fetched.
    FastInfosetParser reader(external);
    RecordingHandler rec;
    reader.setContentHandler(&rec);
    std::string fis = out.str();
    reader.parseMemoryNP(fis.data(), fis.size());
    EXPECT_EQ(rec.events, (std::vector<std::string>{"startDocument", "start  known ", "start  fresh ",
                                                    "end  fresh ", "end  known ", "endDocument"}));
}

TEST(FastInfosetParserTest, MalformedInputOnlyRaisesLibraryExceptions)
{
    std::ostringstream typed;
    {
        FastInfosetWriter writer(typed);
        writer.startDocument();
        writer.startElement("", "r", "r");
        writer.encodedData(1.5);
        writer.encodedData(static_cast<Kivo::Int16>(7));
        writer.encodedData(Kivo::UUID("0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9"));
        writer.endElement("", "r", "r");
        writer.endDocument();
    }
    const std::string documents[] = {
        toFIS("<p:r xmlns:p=\"urn:p\" a=\"1\"><p:c p:x=\"1\">text</p:c><!--c--><?t d?><![CDATA[x]]></p:r>"),
        typed.str(),
    };
    for (const auto& doc : documents)
    {
        // Every truncation, and every octet replaced by a few values.
        std::vector<std::string> variants;
        // The lengths run from 0 to one less than the full size, so the empty document is included
        // and the intact one is not.
        for (std::size_t n = 0; n < doc.size(); ++n)
            variants.push_back(doc.substr(0, n));
        for (std::size_t i = 0; i < doc.size(); ++i)
        {
            // Six replacements for each octet join the truncations, so a document of N octets
            // yields 7N variants. The last value flips a single bit, which often leaves the
            // structure plausible and gets the parser further into the document.
            for (int v : {0x00, 0x7F, 0x80, 0xC0, 0xFF, doc[i] ^ 0x10})
            {
                std::string mutated = doc;
                mutated[i] = static_cast<char>(v);
                variants.push_back(mutated);
            }
        }
        for (const auto& v : variants)
        {
            RecordingHandler rec;
            // A new parser for each variant keeps the tables of one damaged document from
            // affecting the next.
            FastInfosetParser parser;
            parser.setContentHandler(&rec);
            try
            {
                // A variant may still be well formed, so success is accepted. An exception of
                // another kind is not caught here and makes the test fail.
                parser.parseMemoryNP(v.data(), v.size());
            }
            catch (const Kivo::Exception&)
            {
            }
        }
    }
}

// Element and attribute names with their namespace and local name.
class NameRecorder : public RecordingHandler
{
public:
    // Does not call the base class, whose events leave out the local names of attributes. Here a
    // missing or mixed-up name changes the string.
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Kivo::XML::Attributes& attributes) override
    {
        std::string e = "start " + uri + " " + localName + " " + qname;
        for (int i = 0; i < attributes.getLength(); ++i)
            e += " [" + attributes.getURI(i) + " " + attributes.getLocalName(i) + "=" +
                 attributes.getValue(i) + "]";
        events.push_back(e);
    }
};

TEST(FastInfosetParserTest, EveryIndexAndLengthFormReadsBack)
{
    // Enough distinct names, values and texts that their table indexes take
    // the one-, two- and three-octet forms when they recur, strings of every
    // length form (some longer than the stream reader's buffer), and now
    // and then an element with a prefix and a namespace declaration.
    std::ostringstream out;
    std::vector<std::string> expected{"startDocument"};
    {
        FastInfosetWriter writer(out);
        // Strings longer than this are not put into the tables, so the long values and texts
        // written below are sent in full each time.
        writer.setMaxIndexedStringLength(8);
        writer.startDocument();
        writer.startElement("", "r", "r");
        expected.push_back("start  r ");
        // Writes an element and at the same time appends the events it should produce, so the
        // document and its expected reading cannot drift apart. The parser reports a qualified
        // name just for prefixed elements, hence the empty string otherwise.
        auto element = [&](const std::string& name, const std::string& attribute, const std::string& value,
                           const std::string& text, bool prefixed)
        {
            std::string uri = prefixed ? "urn:p" : "";
            std::string qname = prefixed ? "p:" + name : name;
            if (prefixed)
            {
                writer.startPrefixMapping("p", uri);
                expected.push_back("startPrefix p=urn:p");
            }
            Kivo::XML::AttributesImpl attributes;
            attributes.addAttribute("", attribute, attribute, "CDATA", value);
            writer.startElement(uri, name, qname, attributes);
            expected.push_back("start " + uri + " " + name + " " + (prefixed ? qname : "") + " [ " +
                               attribute + "=" + value + "]");
            writer.characters(text.data(), 0, static_cast<int>(text.size()));
            expected.push_back("chars " + text);
            writer.endElement(uri, name, qname);
            expected.push_back("end " + uri + " " + name + " " + (prefixed ? qname : ""));
            if (prefixed)
            {
                writer.endPrefixMapping("p");
                expected.push_back("endPrefix p");
            }
        };
        // The first round defines the strings and the second meets them again as indexes. With
        // 1100 different texts the chunk table passes entry 1040, where three-octet indexes begin,
        // and 90 values pass the 64 that fit one octet. The prefixed flag is set for i = 99, 199
        // and so on: element 99 is e9 with a29=v9 and text t99.
        for (int round = 0; round < 2; ++round)
        {
            for (int i = 0; i < 1100; ++i)
                element("e" + std::to_string(i % 45), "a" + std::to_string(i % 70),
                        "v" + std::to_string(i % 90), "t" + std::to_string(i), i % 100 == 99);
        }
        // The lengths sit on both sides of the points where the length field grows. For text these
        // lie between 2 and 3 and between 258 and 259, for attribute values between 8 and 9 and
        // between 264 and 265.
        for (std::size_t length : {1, 2, 3, 8, 9, 10, 258, 259, 264, 265, 300, 2000})
            element("s", "b", std::string(length, 'v'), std::string(length, 't'), false);
        // Names of every length form, and known local names under a prefix,
        // some of them past the first 64 of their table.
        for (std::size_t length : {63, 64, 65, 66, 320, 321, 1500})
            element(std::string(length, 'n'), "b", "v", "t", false);
        // Each of the first 45 elements adds an e name and an a name after r, so a3 is local name
        // 9 and e44 is local name 90. Names from both sides of entry 64 are therefore looked up
        // together with a prefix.
        for (const char* name : {"a3", "a68", "a69", "e44"})
            element(name, "b", "v", "t", true);
        writer.endElement("", "r", "r");
        writer.endDocument();
    }
    expected.push_back("end  r ");
    expected.push_back("endDocument");
    const std::string fis = out.str();

    NameRecorder fromMemory;
    FastInfosetParser parser;
    parser.setContentHandler(&fromMemory);
    parser.parseMemoryNP(fis.data(), fis.size());
    EXPECT_EQ(fromMemory.events, expected);

    // The same parser now reads the same octets from a stream. This also shows that the tables
    // built by the first reading do not disturb the second.
    NameRecorder fromStream;
    parser.setContentHandler(&fromStream);
    std::istringstream in(fis);
    Kivo::XML::InputSource source(in);
    parser.parse(&source);
    EXPECT_EQ(fromStream.events, expected);
}

TEST(FastInfosetParserTest, RefusalsWithMoreInputBehind)
{
    // The same faults as the front reader refusals, but with octets after
    // them, so that they are met where whole items are read at once.
    const std::string elementA = hex("E000 0001 00 3C 00 61");
    const std::string behind = hex("FFFF FFFF FFFF FFFF FFFF");
    // An index is stored as its distance from the first value of its form. For element names the
    // forms start at 1, 33 and 2081, so a stored 5 means 6, 38 or 2086. For text the first two
    // start at 1 and 17, so B0 05 means 22. The 32-bit length counts from 259, which carries
    // FFFFFFF0 past the limit. In the attribute case the first value is sent without being added
    // to the table, so even index 1 does not exist.
    struct Case
    {
        std::string data;
        std::string message;
    } cases[] = {
        {hex("E000 0001 00 05"), "Qualified name index out of range: 6"},
        {hex("E000 0001 00 20 05"), "Qualified name index out of range: 38"},
        {hex("E000 0001 00 28 00 05"), "Qualified name index out of range: 2086"},
        {elementA + hex("A0"), "String index out of range: 1"},
        {elementA + hex("B0 05"), "String index out of range: 22"},
        // Character chunk with a 32-bit length beyond 2^32 - 1.
        {elementA + hex("83 FFFFFFF0"), "Illegal string length"},
        // An attribute value index beyond the table, after an attribute
        // named by index.
        {hex("E000 0001 00 7C 00 61 78 00 62 0061 F0 40 00 80"), "String index out of range: 1"},
        // A terminator and its padding are followed by a child, never by
        // another terminator.
        {elementA + hex("3C 00 62 F0 FF"), "Parse error: unknown element child code"},
    };
    for (const auto& c : cases)
    {
        FastInfosetParser parser;
        // The trailing octets supply enough input that the refusal cannot come from reaching the
        // end of the data.
        std::string data = c.data + behind;
        try
        {
            parser.parseMemoryNP(data.data(), data.size());
            ADD_FAILURE() << c.message;
        }
        catch (const FISException& e)
        {
            EXPECT_EQ(e.message().substr(0, c.message.size()), c.message);
        }
    }
}

TEST(FastInfosetParserTest, AReusedParserForgetsTheLastDocumentsTables)
{
    // The first document fills every table a later one could point into;
    // each later one points at such an entry without adding it, so it must
    // be refused as it is by a new parser, and after a refusal the first
    // document reads as it did.
    const std::string first = toFIS("<p:a xmlns:p=\"urn:p\" b=\"v\">t<p:a b=\"v\">t</p:a></p:a>");
    const std::string behind = hex("FFFF FFFF FFFF FFFF FFFF");
    // The data is kept as hexadecimal text so that a failure can print it, and it is converted
    // just before parsing. In the last two cases 81 means index 2, of a prefix and of a namespace
    // name. The first document filled exactly those entries, while a new parser has nothing beyond
    // entry 1.
    const struct
    {
        const char* data;
        const char* message;
    } cases[] = {
        {"E000 0001 00 00", "Qualified name index out of range: 1"},
        {"E000 0001 00 7C 00 61 00", "Qualified name index out of range: 1"},
        {"E000 0001 00 3C 00 61 A0", "String index out of range: 1"},
        {"E000 0001 00 7C 00 61 78 00 62 80", "String index out of range: 1"},
        {"E000 0001 00 3C 80", "String index out of range: 1"},
        {"E000 0001 00 3F 81", "String index out of range: 2"},
        {"E000 0001 00 3D 81", "String index out of range: 2"},
    };
    FastInfosetParser parser;
    RecordingHandler rec;
    parser.setContentHandler(&rec);
    parser.parseMemoryNP(first.data(), first.size());
    const std::vector<std::string> expected = rec.events;
    const DocumentVocabulary& tables = parser.vocabulary();
    // These assertions make sure the first document really filled the tables. Without that, the
    // reused parser would refuse the later documents for want of entries, and the comparison would
    // prove nothing.
    ASSERT_NE(tables.elementVocabulary().entry(1), nullptr);
    ASSERT_NE(tables.attributeVocabulary().entry(1), nullptr);
    for (auto id : {DocumentVocabulary::CHARACTER_CONTENT_CHUNK, DocumentVocabulary::ATTRIBUTE_VALUE,
                    DocumentVocabulary::LOCAL_NAME})
        ASSERT_NE(tables.vocabulary(id).entry(1), nullptr) << id;
    // Entry 1 of both tables is occupied from the start, so the strings of the document begin at
    // 2.
    ASSERT_EQ(*tables.vocabulary(DocumentVocabulary::PREFIX).entry(2), "p");
    ASSERT_EQ(*tables.vocabulary(DocumentVocabulary::NAMESPACE_NAME).entry(2), "urn:p");
    for (const auto& c : cases)
    {
        // The new parser goes first and shows what the refusal should be. The reused one then has
        // to raise the same message.
        for (bool reused : {false, true})
        {
            FastInfosetParser fresh;
            FastInfosetParser& reader = reused ? parser : fresh;
            const std::string data = hex(c.data) + behind;
            try
            {
                reader.parseMemoryNP(data.data(), data.size());
                ADD_FAILURE() << c.data << (reused ? " reused" : " fresh");
            }
            catch (const FISException& e)
            {
                EXPECT_EQ(e.message().substr(0, std::string(c.message).size()), c.message)
                    << c.data << (reused ? " reused" : " fresh");
            }
        }
        // The refused document has left events of its own in the recorder, such as startDocument,
        // and they would spoil the comparison.
        rec.events.clear();
        parser.parseMemoryNP(first.data(), first.size());
        EXPECT_EQ(rec.events, expected) << c.data;
    }
}

TEST(FastInfosetParserTest, DeepNestingDoesNotExhaustTheStack)
{
    // Defines element a once, which gives the name index 1 for all the nested elements to refer
    // to.
    std::string doc = hex("E000 0001 00") + hex("3C 00 61");
    for (int i = 0; i < 200000; ++i)
        doc += hex("00"); // element a by index 1, no attributes
    // An end mark takes half an octet. There are 200001 open elements and the document itself, so
    // 200002 marks are needed, which fill exactly 100001 octets of FF.
    doc += std::string(100001, '\xFF');
    FastInfosetParser parser;
    parser.parseMemoryNP(doc.data(), doc.size());
    // Repeating an index adds no entry, so the table stays this small whatever the number of
    // elements.
    EXPECT_EQ(parser.vocabulary().elementVocabulary().size(), 2u);
}

} // namespace

TEST(FastInfosetParserTest, EveryShortDocumentRaisesALibraryException)
{
    // The header, any first octet (it says which header parts follow) and a
    // second octet of every leading bit pattern: a document or a refusal of
    // the library, never an internal assertion.
    for (int first = 0; first < 256; ++first)
    {
        // Together with the 256 first octets these nine values make 2304 documents, each parsed by
        // a parser of its own.
        for (int second : {0x00, 0x0F, 0x10, 0x3F, 0x7F, 0x80, 0xC0, 0xF0, 0xFF})
        {
            // A char array rather than a string literal, so sizeof gives the six octets without a
            // terminating zero.
            const char doc[] = {'\xE0', 0, 0, 1, static_cast<char>(first), static_cast<char>(second)};
            RecordingHandler rec;
            FastInfosetParser parser;
            parser.setContentHandler(&rec);
            try
            {
                // Returning normally and raising FISException are both accepted. That handler has
                // to stand before the general one, which reports other library exceptions, such as
                // assertions, as failures.
                parser.parseMemoryNP(doc, sizeof(doc));
            }
            catch (const FISException&)
            {
            }
            catch (const Kivo::Exception& exc)
            {
                ADD_FAILURE() << first << " " << second << ": " << exc.displayText();
            }
        }
    }
}

TEST(FastInfosetParserTest, ShortDocumentsRaiseTheParseException)
{
    // A header and a first octet that announces more than the document holds.
    const std::string documents[] = {
        std::string("\xE0\x00\x00\x01\x08\x00", 6),
        std::string("\xE0\x00\x00\x01\x10\x00", 6),
    };
    for (const auto& doc : documents)
    {
        RecordingHandler rec;
        FastInfosetParser parser;
        parser.setContentHandler(&rec);
        // Checks the exception type, so a caller can tell a document that ends too early by
        // catching this class without reading the message.
        EXPECT_THROW(parser.parseMemoryNP(doc.data(), doc.size()), FISParseException);
    }
}
