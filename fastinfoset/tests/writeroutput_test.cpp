/*
 * Feeds fixed sequences of SAX-style events to a FastInfosetWriter and compares what reaches the
 * stream with a recorded size and digest. The body functions hold the events between the start and
 * end of a document; writtenBy runs one with a default writer, while some cases build their own
 * writer to choose its tables, vocabulary or declarations. fromFile and fromTreeOf take their
 * events from XML instead, through a SAX parser or a DOM tree. In the one test, a table pairs
 * functions that return octets with the Output expected, and a loop runs them. The events are part
 * of the expectation, so editing a body, even its order or spelling, calls for new numbers.
 */
#include "kivo/fastinfoset/fastinfosetwriter.h"
#include "kivo/uuid.h"
#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domparser.h"
#include "kivo/xml/domserializer.h"
#include "kivo/xml/lexicalhandler.h"
#include "kivo/xml/namespacesupport.h"
#include "kivo/xml/saxparser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

using namespace Kivo::FastInfoset;
using Kivo::XML::AttributesImpl;
using Kivo::XML::NamespaceSupport;

// The exact octets the writer produces for documents that take every path
// of its name, value and text encoding: any change in how the writer works
// must leave them as they are. Each case is checked by its size and a
// 64-bit digest of its octets.

namespace
{

// Keeping the size beside the digest lets a failure show whether the length changed or just the
// content.
struct Output
{
    std::size_t size;
    Kivo::UInt64 digest;
    bool operator==(const Output& other) const { return size == other.size && digest == other.digest; }
};

// Lets gtest print an Output in the form of the table's initializers, so a value from a failure
// message can be compared with an entry directly. It has to stay in the namespace of Output to be
// found by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Output& o)
{
    // The longest result is 45 characters and the terminator: 20 digits for a 64-bit size, 16 hex
    // digits and 9 of punctuation, prefix and suffix.
    char text[64];
    std::snprintf(text, sizeof(text), "{%zu, 0x%016llXull}", o.size,
                  static_cast<unsigned long long>(o.digest));
    return out << text;
}

// Computes the 64-bit FNV-1a hash: XOR in the octet first, then multiply, with overflow wrapping
// modulo 2^64. An empty string gives size 0 and the unchanged start value.
Output outputOf(const std::string& octets)
{
    Kivo::UInt64 h = 0xCBF29CE484222325ull;
    // The octets are taken as unsigned char because a negative char would be sign-extended and
    // flip the upper bits of h too, making the digest depend on the platform's char type.
    for (unsigned char c : octets)
        h = (h ^ c) * 0x100000001B3ull;
    return {octets.size(), h};
}

using Body = std::function<void(FastInfosetWriter&)>;

// Runs body on a fresh writer with default settings, so no vocabulary carries over between calls.
// The body must not start or end the document itself. The stream is declared before the writer so
// that it outlives it, and is read after endDocument().
std::string writtenBy(const Body& body)
{
    std::ostringstream out;
    FastInfosetWriter writer(out);
    writer.startDocument();
    body(writer);
    writer.endDocument();
    return out.str();
}

// Every inner list must hold four strings, since they are read by position without a check of the
// length; the attribute type is CDATA throughout.
AttributesImpl attributesOf(std::initializer_list<std::initializer_list<const char*>> list)
{
    // Each item: namespace URI, local name, qualified name, value.
    AttributesImpl attributes;
    for (const auto& a : list)
    {
        auto it = a.begin();
        attributes.addAttribute(it[0], it[1], it[2], "CDATA", it[3]);
    }
    return attributes;
}

void text(FastInfosetWriter& w, const std::string& s)
{
    w.characters(s.data(), 0, static_cast<int>(s.size()));
}

// Elements and attributes in namespaces declared in every way the writer
// meets them, each name written several times so that it is found again.
void namespaces(FastInfosetWriter& w)
{
    // Mappings are reported before the start tag they belong to and ended after its end tag, as
    // SAX orders them.
    w.startPrefixMapping("", "urn:default:namespace:of:this:document:longer:than:forty");
    w.startPrefixMapping("p", "urn:p");
    w.startElement("urn:default:namespace:of:this:document:longer:than:forty", "root", "root",
                   attributesOf({{"", "id", "id", "1"},
                                 {"urn:p", "a", "p:a", "v"},
                                 {NamespaceSupport::XML_NAMESPACE.c_str(), "lang", "xml:lang", "en"}}));
    // The first round meets the names below as new; the two later rounds repeat them exactly.
    for (int i = 0; i < 3; ++i)
    {
        // This element stays open until the end of the round, so the empty elements below are its
        // children. The prefix r is used without a startPrefixMapping() call for urn:r.
        w.startElement(
            "urn:p", "c", "p:c",
            attributesOf({{"urn:p", "a", "p:a", "w"}, {"", "a", "a", "w"}, {"urn:r", "b", "r:b", "x"}}));
        w.emptyElement("urn:q", "e", ""); // a prefix is made up for urn:q
        w.emptyElement("urn:s", "f", "s:f");
        w.emptyElement("", "plain", "plain");
        // Neither namespace nor local name is given here, so the qualified name is the sole source
        // of the name.
        w.emptyElement("", "", "qonly");
        w.emptyElement("urn:default:namespace:of:this:document:longer:than:forty", "root", "root");
        w.emptyElement("urn:p", "root", "p:root");
        // These names are incomplete on purpose: c and z have a namespace but no prefix in the
        // qualified name, and p:y has an empty local name.
        w.emptyElement("urn:p", "c", "c",
                       attributesOf({{"urn:z", "z", "z", "1"}, {"urn:p", "", "p:y", "2"}}));
        // The outer binding of p to urn:p is still open, so this one hides it for a single
        // element. It has to end before the end tag of p:c, where p means urn:p again.
        w.startPrefixMapping("p", "urn:p2"); // the prefix bound anew below
        w.emptyElement("urn:p2", "c", "p:c", attributesOf({{"urn:p2", "a", "p:a", "v"}}));
        w.endPrefixMapping("p");
        w.endElement("urn:p", "c", "p:c");
    }
    w.endElement("urn:default:namespace:of:this:document:longer:than:forty", "root", "root");
    w.endPrefixMapping("p");
    w.endPrefixMapping("");
}

// Strings of every length form, indexed and literal, found again.
void lengths(FastInfosetWriter& w)
{
    // Fast Infoset changes its length form after 2 and 258, 8 and 264, or 64 and 320 octets,
    // depending on the bit at which the length starts. Pairs such as 8 and 9 or 264 and 265 stand
    // on the two sides of such a step.
    const std::size_t sizes[] = {1, 2, 7, 8, 9, 15, 16, 17, 63, 64, 65, 258, 259, 264, 265, 320, 321, 5000};
    w.startElement("", "r", "r");
    for (int round = 0; round < 2; ++round)
    {
        for (std::size_t n : sizes)
        {
            // ASCII letters keep the octet count equal to n. The letter follows from the length:
            // 64 % 26 is 12 and gives 'm', 65 gives 'n'.
            std::string value(n, static_cast<char>('a' + n % 26));
            w.emptyElement("", "e", "e", attributesOf({{"", "v", "v", value.c_str()}}));
            text(w, value);
            w.comment(value.data(), 0, static_cast<int>(value.size()));
        }
        // An empty value has no length to encode in the forms above, so it is a case of its own.
        w.emptyElement("", "e", "e", attributesOf({{"", "v", "v", ""}}));
        // Characters of one, two, three and four UTF-8 octets: 8 characters in 15 octets, so a
        // length counted in characters would show.
        text(w, "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80");
    }
    w.endElement("", "r", "r");
}

// More names and values than the shortest index forms hold, found again.
void manyEntries(FastInfosetWriter& w)
{
    w.startElement("", "r", "r");
    for (int round = 0; round < 2; ++round)
    {
        // Each round has 2200 distinct values and texts but 300 element and 90 attribute names.
        // The two names cycle at different rates: i = 0 gives n0 with a0, i = 300 gives n0 with
        // a30, and the pairs repeat after 900.
        for (int i = 0; i < 2200; ++i)
        {
            std::string name = "n" + std::to_string(i % 300);
            std::string attr = "a" + std::to_string(i % 90);
            std::string value = "v" + std::to_string(i);
            w.startElement("", name, name, attributesOf({{"", attr.c_str(), attr.c_str(), value.c_str()}}));
            text(w, "t" + std::to_string(i));
            w.endElement("", name, name);
        }
    }
    w.endElement("", "r", "r");
}

// The casts and literal types select the overload of encodedData(), so dropping a cast could
// change the encoding under test. Repeating the round also puts typed data directly after ordinary
// text.
void typedValues(FastInfosetWriter& w)
{
    w.startElement("", "r", "r");
    for (int round = 0; round < 2; ++round)
    {
        w.encodedData(static_cast<Kivo::Int32>(-5));
        w.encodedData(static_cast<Kivo::Int32>(7));
        w.emptyElement("", "i", "i");
        w.encodedData(static_cast<Kivo::Int16>(3));
        // The cast comes before the shift, so the shift is done in 64 bits; the result,
        // 1099511627776, does not fit in 32.
        w.encodedData(static_cast<Kivo::Int64>(1) << 40);
        // 2.5 and 1.25 are exact in binary, so no rounding can affect the digest.
        w.encodedData(2.5);
        w.encodedData(1.25f);
        w.encodedData(true);
        w.encodedData(false);
        w.encodedData(Kivo::UUID("01234567-89ab-cdef-fedc-ba9876543210"));
        // The length is passed explicitly because the first octet is zero and would end a C
        // string.
        w.binaryData("\x00\x01\x02\xFF", 4);
        text(w, "after");
    }
    w.endElement("", "r", "r");
}

// Most items come twice in a row, so the second one meets strings already seen. The same text is
// also written inside and outside a CDATA section.
void otherItems(FastInfosetWriter& w)
{
    w.startDTD("doc", "-//public//id", "doc.dtd");
    w.comment("inside", 0, 6);
    w.processingInstruction("dtdpi", "data");
    w.endDTD();
    w.processingInstruction("pi", "some data");
    w.processingInstruction("pi", "some data");
    w.startElement("", "r", "r");
    w.startCDATA();
    text(w, "in a <section>");
    text(w, "in a <section>");
    w.endCDATA();
    text(w, "in a <section>");
    w.comment("note", 0, 4);
    w.comment("note", 0, 4);
    w.ignorableWhitespace("\n  ", 0, 3);
    w.dataElement("", "d", "d", "data", "x", "1", "y", "2", "z", "3");
    w.endElement("", "r", "r");
}

// Names that follow each other as they did before, and then not: an
// attribute after an element of its name, one name in two namespaces, values
// and text that repeat what came in their place last time and that do not, a
// value found again after the indexing limit fell below its length.
void repeatedSequences(FastInfosetWriter& w)
{
    w.startElement("", "a", "a", attributesOf({{"", "a", "a", "a"}}));
    for (int i = 0; i < 6; ++i)
    {
        // Gives "same", "same", "other" and then the same again, so a value both repeats and
        // differs from the one last written in its place.
        const char* value = i % 3 == 2 ? "other" : "same";
        w.emptyElement("", "a", "a", attributesOf({{"", "a", "a", value}, {"", "b", "b", "same"}}));
        w.emptyElement("", "b", "b", attributesOf({{"", "b", "b", value}, {"", "a", "a", "a"}}));
        // The element is in urn:two for even i and urn:one for odd i while the attribute stays in
        // urn:one, so the two names agree in every second round. The empty qualified name leaves
        // the prefix to the writer.
        w.emptyElement(i % 2 ? "urn:one" : "urn:two", "a", "", attributesOf({{"urn:one", "a", "", "same"}}));
        w.emptyElement("", "a", "a", attributesOf({{"", "a", "a", "a long value"}}));
        // Text in pieces after end tags, and text after a start tag.
        text(w, "\n");
        text(w, i % 2 ? "  " : "    ");
        w.startElement("", "t", "t");
        text(w, i % 3 ? "x" : "y");
        text(w, "z");
        w.endElement("", "t", "t");
        // A line break already written as plain text now comes inside a CDATA section, in one
        // round only.
        if (i == 4)
        {
            w.startCDATA();
            text(w, "\n");
            w.endCDATA();
        }
        // Takes effect for i = 4 and 5. By then "a long value", 12 characters, has been written
        // four times and "other", 5 characters, once; "same" has exactly 4 and sits on the limit.
        if (i == 3)
            w.setMaxIndexedStringLength(4);
    }
    w.endElement("", "a", "a");
}

// A vocabulary known before the document: part of it external.
DocumentVocabulary preparedVocabulary()
{
    DocumentVocabulary voc;
    bool found = false;
    // The qualified name added below refers to this string by the index returned here, so the
    // local name must go in first.
    unsigned local = voc.index(DocumentVocabulary::LOCAL_NAME, "known", found);
    voc.index(DocumentVocabulary::LOCAL_NAME, "attr", found);
    voc.index(DocumentVocabulary::ATTRIBUTE_VALUE, "value", found);
    voc.index(DocumentVocabulary::CHARACTER_CONTENT_CHUNK, "chunk", found);
    voc.index(DocumentVocabulary::OTHER_STRING, "other", found);
    voc.index(DocumentVocabulary::OTHER_NCNAME, "ncname", found);
    voc.index(DocumentVocabulary::OTHER_URI, "urn:other", found);
    voc.index(DocumentVocabulary::NAMESPACE_NAME, "urn:known", found);
    voc.index(DocumentVocabulary::PREFIX, "k", found);
    voc.elementVocabulary().index(QualifiedNameEntry(0, 0, local), found);
    voc.restrictedAlphabets().add("0123456789-");
    return voc;
}

// The strings here match those in preparedVocabulary() and must be changed together with them. For
// k:known the prefix, namespace and local name are prepared, but not their combination, unlike the
// unprefixed name.
void usesPrepared(FastInfosetWriter& w)
{
    w.startElement("", "known", "known", attributesOf({{"", "attr", "attr", "value"}}));
    text(w, "chunk");
    w.emptyElement("urn:known", "known", "k:known");
    w.comment("other", 0, 5);
    w.endElement("", "known", "known");
}

// Only a content handler is set, so comments, CDATA boundaries and DTD declarations in the file do
// not reach the writer. The parser reports the start and end of the document, so they are not
// called here.
std::string fromFile(const char* name)
{
    std::ifstream in(std::string(BINXML_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream xml;
    xml << in.rdbuf();
    std::ostringstream out;
    FastInfosetWriter writer(out);
    Kivo::XML::SAXParser parser;
    parser.setFeature(Kivo::XML::XMLReader::FEATURE_NAMESPACES, true);
    // With this feature on, namespace declarations are reported as xmlns attributes as well as by
    // prefix mapping events, so the writer meets them both ways.
    parser.setFeature(Kivo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    parser.setContentHandler(&writer);
    parser.parseString(xml.str());
    return out.str();
}

// Unlike fromFile, this connects the writer as DTD and lexical handler too. The caller of
// parseString() owns the document and releases it once serialize() has returned; the octets in the
// stream do not depend on it.
std::string fromTreeOf(const std::string& xml)
{
    Kivo::XML::DOMParser parser;
    Kivo::XML::Document* pDoc = parser.parseString(xml);
    std::ostringstream out;
    FastInfosetWriter writer(out);
    Kivo::XML::DOMSerializer serializer;
    serializer.setContentHandler(&writer);
    serializer.setDTDHandler(&writer);
    // The writer is several handlers in one object, and the address of its LexicalHandler part can
    // differ from its own, hence the explicit cast.
    serializer.setProperty(Kivo::XML::XMLReader::PROPERTY_LEXICAL_HANDLER,
                           static_cast<Kivo::XML::LexicalHandler*>(&writer));
    serializer.serialize(pDoc);
    pDoc->release();
    return out.str();
}

std::string fromTree(const char* name)
{
    std::ifstream in(std::string(BINXML_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream xml;
    xml << in.rdbuf();
    return fromTreeOf(xml.str());
}

TEST(FastInfosetWriterOutputTest, OctetsStayAsTheyWere)
{
    // The functions run in the loop below, not while the table is built, and each creates its own
    // writer, so the order of the cases does not matter.
    const struct
    {
        const char* name;
        std::function<std::string()> write;
        Output expected;
    } cases[] = {
        {"namespaces", [] { return writtenBy(namespaces); }, {351, 0x8568CEC57439855Aull}},
        {"lengths", [] { return writtenBy(lengths); }, {42002, 0x16F57DC8DF8F1DCFull}},
        {"many entries", [] { return writtenBy(manyEntries); }, {60456, 0x93794AC835FF74D4ull}},
        {"repeated sequences", [] { return writtenBy(repeatedSequences); }, {309, 0x2AAFEB1428505E9Dull}},
        {"typed values", [] { return writtenBy(typedValues); }, {169, 0x67E92847D8BFE9A3ull}},
        {"other items", [] { return writtenBy(otherItems); }, {121, 0x5569FE54846F924Full}},
        {"index all",
         []
         {
             return writtenBy(
                 [](FastInfosetWriter& w)
                 {
                     // With no limit, the long strings are indexed too. One round of lengths()
                     // holds 6954 characters, written as value, text and comment, or 20862 in all;
                     // the expected 21242 shows that the second round costs little.
                     w.setMaxIndexedStringLength(-1);
                     lengths(w);
                 });
         },
         {21242, 0x084FBFD7C1876E69ull}},
        {"index none",
         []
         {
             return writtenBy(
                 [](FastInfosetWriter& w)
                 {
                     // With a limit of 0 the strings are repeated in full: two rounds hold 41724
                     // characters, close to the expected 42203.
                     w.setMaxIndexedStringLength(0);
                     lengths(w);
                 });
         },
         {42203, 0xC4FE687EC908BEC7ull}},
        {"map tables",
         []
         {
             std::ostringstream out;
             FastInfosetWriter writer(out, false, DocumentVocabulary::VOC_MAP);
             writer.startDocument();
             // Both bodies share one document and so one vocabulary.
             namespaces(writer);
             lengths(writer);
             writer.endDocument();
             return out.str();
         },
         {42346, 0x6F1E4AB06238E752ull}},
        {"header items",
         []
         {
             std::ostringstream out;
             FastInfosetWriter writer(out, true, DocumentVocabulary::VOC_HASH);
             std::string sys = "n.dtd", pub = "-//n";
             // The identifiers are passed as pointers, with nullptr for one that is absent. The
             // notations n and m are declared before the entities that name them, and all of this
             // precedes startDocument().
             writer.notationDecl("n", &pub, &sys);
             writer.notationDecl("m", nullptr, &sys);
             writer.unparsedEntityDecl("pic", nullptr, "pic.png", "n");
             writer.unparsedEntityDecl("pic2", &pub, "pic2.png", "m");
             writer.startDocument();
             writer.emptyElement("", "a", "a");
             writer.endDocument();
             return out.str();
         },
         {85, 0xC7C308A89A556835ull}},
        {"initial vocabulary",
         []
         {
             std::ostringstream out;
             FastInfosetWriter writer(out, false, preparedVocabulary());
             writer.startDocument();
             usesPrepared(writer);
             writer.endDocument();
             return out.str();
         },
         {108, 0x441FA97D1D17B364ull}},
        {"external vocabulary",
         []
         {
             std::ostringstream out;
             DocumentVocabulary external = preparedVocabulary();
             // The copy is taken before anything is added, so the external entries keep their
             // numbers and the new ones follow them.
             DocumentVocabulary voc = external;
             bool found = false;
             voc.index(DocumentVocabulary::LOCAL_NAME, "more", found);
             voc.index(DocumentVocabulary::ATTRIBUTE_VALUE, "extra", found);
             voc.restrictedAlphabets().add("abc");
             FastInfosetWriter writer(out, false, voc);
             // Set before startDocument(), since the reference to the external vocabulary belongs
             // at the head of the document. The result is 63 octets against 108 in the case above,
             // although it has one element more.
             writer.setExternalVocabulary("urn:external", external);
             writer.startDocument();
             usesPrepared(writer);
             // Uses the two strings that are in voc but not in the external part.
             writer.emptyElement("", "more", "more", attributesOf({{"", "attr", "attr", "extra"}}));
             writer.endDocument();
             return out.str();
         },
         {63, 0xAC43DBFF8BD07F16ull}},
        {"documents from one writer, the vocabulary kept and then replaced",
         []
         {
             std::ostringstream out;
             FastInfosetWriter writer(out);
             for (int i = 0; i < 3; ++i)
             {
                 writer.startDocument();
                 namespaces(writer);
                 repeatedSequences(writer);
                 writer.endDocument();
                 // The second document starts with the vocabulary left by the first, and the third
                 // with an empty one. The length limit of 4 set in repeatedSequences() is not put
                 // back by any call here.
                 if (i == 1)
                     writer.setDocumentVocabulary(DocumentVocabulary());
             }
             return out.str();
         },
         {2124, 0x484F28112D3AD4D0ull}},
        {"catalog.xml", [] { return fromFile("catalog.xml"); }, {13917, 0x8275717CF3B527ECull}},
        {"ns-mixed.xml", [] { return fromFile("ns-mixed.xml"); }, {460, 0x697BACF4C113D21Aull}},
        {"soap-envelope.xml", [] { return fromFile("soap-envelope.xml"); }, {338, 0x1B79E62C4B633761ull}},
        // A parsed tree reported by a DOMSerializer: its declarations come
        // as attributes only, so the writer declares prefixes itself.
        {"catalog.xml from a tree", [] { return fromTree("catalog.xml"); }, {15488, 0xEFAD6EB417941E81ull}},
        {"ns-mixed.xml from a tree", [] { return fromTree("ns-mixed.xml"); }, {562, 0xF9E64723FD304D5Cull}},
        {"soap-envelope.xml from a tree",
         [] { return fromTree("soap-envelope.xml"); },
         {506, 0x169B739E8A96F25Aull}},
        // Elements that declare one, two or three prefixes of their own,
        // in and out of the order of their names.
        {"own prefixes from a tree",
         []
         {
             // The root's names use z and b. Its first three children use all three prefixes, in
             // the orders z b c, c z b and b c z, and the last uses z alone.
             return fromTreeOf(
                 "<z:a xmlns:z='urn:z' xmlns:b='urn:b' xmlns:c='urn:c' b:x='1'><z:e b:x='1' c:y='2'/>"
                 "<c:e z:x='1' b:y='2'/><b:e c:x='1' z:y='2'/><z:e/></z:a>");
         },
         {174, 0x53655E5E61E68957ull}},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run reports all cases that differ,
    // each by its name.
    for (const auto& c : cases)
        EXPECT_EQ(outputOf(c.write()), c.expected) << c.name;
}

} // namespace
