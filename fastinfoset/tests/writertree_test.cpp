/*
 * Checks that handing a DOM tree to FastInfosetWriter gives the same octets, and the same failure,
 * as feeding the writer that tree's events. The tests write a tree twice: directly, with the
 * writer itself as the serializer's handlers, and through Events, a forwarder that the serializer
 * cannot take for the writer. The event output is the reference and the direct output is compared
 * with it. The cases cover parsed and hand-built trees, subtrees inside a caller's own events,
 * streams that fail, one writer kept for several documents, and set-ups in which the tree must
 * still arrive as events.
 */
#include "kivo/fastinfoset/fastinfosetparser.h"
#include "kivo/fastinfoset/fastinfosetwriter.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/cdatasection.h"
#include "kivo/xml/comment.h"
#include "kivo/xml/document.h"
#include "kivo/xml/documentfragment.h"
#include "kivo/xml/domparser.h"
#include "kivo/xml/domserializer.h"
#include "kivo/xml/element.h"
#include "kivo/xml/lexicalhandler.h"
#include "kivo/xml/processinginstruction.h"
#include "kivo/xml/text.h"

#include "recordinghandler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

// A DOMSerializer whose handlers the writer is hands it the tree itself;
// what the writer writes from the tree must be, octet for octet, what the
// serializer's events would have it write.

namespace
{

using namespace Kivo::FastInfoset;
using namespace Kivo::XML;

// Passes every event on to the writer, so that the serializer reports the
// tree as events.
class Events : public ContentHandler, public LexicalHandler, public DTDHandler
{
public:
    // Keeps a reference and does not own the writer, so the writer has to be declared first and
    // outlive this object, as it does in the tests here.
    explicit Events(FastInfosetWriter& writer) : _writer(writer) {}

    // The one event not passed on; the others must reach the writer unchanged, or the reference
    // output would differ for a reason that has nothing to do with the tree.
    void setDocumentLocator(const Locator*) override {}
    void startDocument() override { _writer.startDocument(); }
    void endDocument() override { _writer.endDocument(); }
    void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                      const Attributes& attributes) override
    {
        _writer.startElement(uri, localName, qname, attributes);
    }
    void endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname) override
    {
        _writer.endElement(uri, localName, qname);
    }
    void characters(const XMLChar ch[], int start, int length) override
    {
        _writer.characters(ch, start, length);
    }
    void ignorableWhitespace(const XMLChar ch[], int start, int length) override
    {
        _writer.ignorableWhitespace(ch, start, length);
    }
    void processingInstruction(const XMLString& target, const XMLString& data) override
    {
        _writer.processingInstruction(target, data);
    }
    void startPrefixMapping(const XMLString& prefix, const XMLString& uri) override
    {
        _writer.startPrefixMapping(prefix, uri);
    }
    void endPrefixMapping(const XMLString& prefix) override { _writer.endPrefixMapping(prefix); }
    void skippedEntity(const XMLString& name) override { _writer.skippedEntity(name); }
    void startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId) override
    {
        _writer.startDTD(name, publicId, systemId);
    }
    void endDTD() override { _writer.endDTD(); }
    void startEntity(const XMLString& name) override { _writer.startEntity(name); }
    void endEntity(const XMLString& name) override { _writer.endEntity(name); }
    void startCDATA() override { _writer.startCDATA(); }
    void endCDATA() override { _writer.endCDATA(); }
    void comment(const XMLChar ch[], int start, int length) override { _writer.comment(ch, start, length); }
    // The identifiers are pointers and go on exactly as received, so a null one stays distinct
    // from an empty string.
    void notationDecl(const XMLString& name, const XMLString* publicId, const XMLString* systemId) override
    {
        _writer.notationDecl(name, publicId, systemId);
    }
    void unparsedEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId,
                            const XMLString& notationName) override
    {
        _writer.unparsedEntityDecl(name, publicId, systemId, notationName);
    }

private:
    FastInfosetWriter& _writer;
};

// The three handler parameters decide the path. Given the writer three times, the serializer can
// hand over the tree; given an Events object three times, it has to report events. Callers must
// pass the same object for all three to keep the two ways comparable.
void serialize(const Node* pNode, ContentHandler& content, LexicalHandler& lexical, DTDHandler& dtd)
{
    DOMSerializer serializer;
    serializer.setContentHandler(&content);
    serializer.setDTDHandler(&dtd);
    serializer.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, &lexical);
    serializer.serialize(pNode);
}

// Writes each node with the writer, from the tree (direct) or as events;
// what the stream holds once the writer is gone, and the failure, if any.
struct Written
{
    std::string octets;
    std::string failure;
};

// One writer takes all the nodes in turn, so what it learnt from the first is still there for the
// second. An exception ends the loop: later nodes are not written, but the octets already in the
// stream are still returned beside the message.
Written write(const std::vector<const Node*>& nodes, bool direct)
{
    Written written;
    std::ostringstream out;
    {
        FastInfosetWriter writer(out);
        Events events(writer);
        try
        {
            for (const Node* pNode : nodes)
            {
                if (direct)
                    serialize(pNode, writer, writer, writer);
                else
                    serialize(pNode, events, events, events);
            }
        }
        catch (const Kivo::Exception& e)
        {
            written.failure = e.displayText();
        }
    }
    // Read after the inner block has closed, so that whatever the writer puts out while it is
    // destroyed counts too, also after a failure.
    written.octets = out.str();
    return written;
}

// The text the document's character events carry, in order.
std::string charactersOf(const std::vector<std::string>& events)
{
    // Joining the pieces makes the result independent of how the text was split: "chars ab" and
    // "chars c" give "abc", the same as a single "chars abc". An event shorter than the prefix
    // simply does not match, since compare() clamps its range to the string.
    std::string text;
    for (const std::string& e : events)
    {
        if (e.compare(0, 6, "chars ") == 0)
            text += e.substr(6);
    }
    return text;
}

// The text a serializer reports for the node.
std::string charactersOf(const Node* pNode)
{
    // Just a content handler is set, so comments, which are lexical events, do not reach the
    // recorder, while the text inside CDATA sections counts as characters.
    Kivo::FastInfoset::Test::RecordingHandler recorder;
    DOMSerializer serializer;
    serializer.setContentHandler(&recorder);
    serializer.serialize(pNode);
    return charactersOf(recorder.events);
}

// The caller owns the document and must release() it; the document outlives the parser, which goes
// when this function returns.
Document* parsed(const std::string& xml)
{
    DOMParser parser;
    return parser.parseString(xml);
}

// One case uses this for attribute values, text, a comment and instruction data, so the same long
// string turns up both for the first time and as a repeat.
const std::string LONG_TEXT(300, 'x');

// Each writing uses a fresh writer, so no case depends on the names or values of the one before
// it.
TEST(FastInfosetWriterTreeTest, WritesParsedDocumentsAsTheEventsWould)
{
    const struct
    {
        const char* name;
        std::string xml;
    } cases[] = {
        {"plain", "<a/>"},
        {"text and attributes", "<a x='1' y='two'>text<b z='1'/>more<b z='1'>x</b></a>"},
        {"prefixes", "<p:a xmlns:p='urn:p' xmlns:q='urn:q' q:x='1'><p:b q:y='2'/><q:c p:z='3'/></p:a>"},
        {"prefixes declared out of their order",
         "<z:a xmlns:z='urn:z' xmlns:b='urn:b' xmlns:c='urn:c' b:x='1'><z:e b:x='1' c:y='2'/>"
         "<c:e z:x='1' b:y='2'/></z:a>"},
        {"default namespace", "<a xmlns='urn:d'><b xmlns=''><c/></b><b/><x:e xmlns:x='urn:d'/></a>"},
        {"one prefix, two namespaces",
         "<r><p:a xmlns:p='urn:1'/><p:a xmlns:p='urn:2'/><p:a xmlns:p='urn:1'/></r>"},
        {"xml:lang", "<a xml:lang='en'><b xml:lang='en'/><b xml:lang='de'/></a>"},
        {"a prefix bound again inside",
         "<r xmlns:p='urn:1'><p:a xmlns:p='urn:2'><p:b/><x xmlns='urn:1'/></p:a><p:a/></r>"},
        {"made-up prefixes nested and taken",
         "<ns1:a xmlns:ns1='urn:u'><b xmlns='urn:v'><c xmlns='urn:w'><d xmlns='urn:v' xmlns:ns2='urn:q' "
         "ns2:y='1'/></c></b></ns1:a>"},
        {"two prefixes of one namespace",
         "<a xmlns:p='urn:p' xmlns:q='urn:p'><p:b q:x='1' p:y='2'/><q:c/></a>"},
        {"default namespaces in turn",
         "<r><a xmlns='urn:a'><b xmlns='urn:b'><c xmlns='urn:a'/></b></a><a xmlns='urn:a'/></r>"},
        {"three prefixes declared by one element",
         "<r xmlns:b='urn:b' xmlns:c='urn:c' xmlns:a='urn:a'><x b:one='1' a:two='2' c:three='3'/>"
         "<a:y c:x='1' b:y='2'/></r>"},
        {"comments and instructions",
         "<?pi one?><!--before--><a><!--in--><?pi two?><?other?><!--in--></a><!--after-->"},
        {"CDATA", "<a><![CDATA[raw <x> & y]]><b/><![CDATA[raw <x> & y]]><![CDATA[a]]]]><![CDATA[>b]]></a>"},
        {"empty elements", "<a><b/><c></c><b/><c/></a>"},
        {"repeated values",
         "<a><i k='v' l='w'>t</i><i k='v' l='w'>t</i><i k='v' l='w'>t</i>\n  <i k='v'/>\n  <i k='v'/></a>"},
        {"long strings", "<a v='" + LONG_TEXT + "'>" + LONG_TEXT + "<b v='" + LONG_TEXT + "'>" + LONG_TEXT +
                             "</b><!--" + LONG_TEXT + "--><?p " + LONG_TEXT + "?></a>"},
        {"lengths at the limit",
         "<a v='0123456789abcdef'>0123456789abcdef<b v='0123456789abcdefg'>0123456789abcdefg</b>"
         "<b v='0123456789abcdef'>0123456789abcdef</b></a>"},
        {"document type", "<!DOCTYPE a [<!NOTATION n PUBLIC 'pub' 'sys'><!NOTATION m SYSTEM 'sys2'>"
                          "<!ENTITY e SYSTEM 'file' NDATA n>]><a>t</a>"},
        {"entity reference", "<!DOCTYPE a [<!ENTITY t 'text'>]><a>&t;<b>&amp;&lt;</b></a>"},
        {"many names",
         []
         {
             std::string xml = "<r xmlns:n='urn:n'>";
             // The four cycles have different lengths, so names and values repeat in changing
             // combinations. For i = 75 this adds <e5 n:a35='0'>15</e5>. The cycles line up again
             // after 4200 steps, so no two of the 300 elements are alike as a whole, though their
             // parts recur.
             for (int i = 0; i < 300; ++i)
                 xml += "<e" + std::to_string(i % 70) + " n:a" + std::to_string(i % 40) + "='" +
                        std::to_string(i % 25) + "'>" + std::to_string(i % 30) + "</e" +
                        std::to_string(i % 70) + ">";
             return xml + "</r>";
         }()},
    };
    for (const auto& c : cases)
    {
        Document* pDoc = parsed(c.xml);
        const Written events = write({pDoc}, false);
        const Written direct = write({pDoc}, true);
        // Without this, two writings that failed alike would pass the comparisons below, and the
        // case would prove nothing about the octets of a complete document.
        EXPECT_EQ(events.failure, "") << c.name;
        EXPECT_EQ(direct.failure, events.failure) << c.name;
        EXPECT_EQ(direct.octets, events.octets) << c.name;
        // Decoded, the octets give the tree's text back.
        Kivo::FastInfoset::Test::RecordingHandler decoded;
        // Equal octets could still be equally wrong, so the direct output is also decoded and
        // measured against the tree itself. This step compares text, not names or attributes.
        FastInfosetParser parser;
        parser.setContentHandler(&decoded);
        parser.parseMemoryNP(direct.octets.data(), direct.octets.size());
        EXPECT_EQ(charactersOf(decoded.events), charactersOf(pDoc)) << c.name;
        pDoc->release();
    }
}

TEST(FastInfosetWriterTreeTest, WritesBuiltTreesAndSubtreesAsTheEventsWould)
{
    // Names that no declaration binds, given as nodes rather than parsed;
    // subtrees and fragments as well as whole documents; and a failure
    // half-way, after which the stream holds the same octets.
    Document* pDoc = new Document;
    Element* pRoot = pDoc->createElementNS("urn:a", "root");
    // appendChild() returns the node, and the tree keeps it from here on, so the creator's
    // reference can be given up at once. The raw pointer stays usable while pDoc lives; the same
    // pattern is used for the nodes below.
    pDoc->appendChild(pRoot)->release();
    Element* pChild = pDoc->createElementNS("urn:b", "b:child");
    pChild->setAttributeNS("urn:c", "c:at", "1");
    // An attribute without a prefix is in no namespace by the XML namespace rules, so this one
    // cannot be written under its bare name: it needs a prefix for urn:a, which the root uses
    // without having one.
    pChild->setAttributeNS("urn:a", "at", "2");
    pChild->setAttribute("plain", "3");
    pRoot->appendChild(pChild)->release();
    Element* pOther = pDoc->createElementNS("urn:a", "other");
    // Same namespace, local name and value as c:at on the child, with another prefix; the two ways
    // must agree on what becomes of the prefix.
    pOther->setAttributeNS("urn:c", "d:at", "1");
    pRoot->appendChild(pOther)->release();
    // createElement() takes no namespace, so the name has a colon but nothing for the x to be
    // bound to.
    Element* pNoNamespace = pDoc->createElement("x:y");
    pRoot->appendChild(pNoNamespace)->release();
    Text* pText = pDoc->createTextNode("some text");
    pChild->appendChild(pText)->release();
    // The text holds the sequence that ends a CDATA section, so a parser could not deliver it as
    // one section; a built tree can.
    CDATASection* pCDATA = pDoc->createCDATASection("in]]>side");
    pOther->appendChild(pCDATA)->release();
    Comment* pComment = pDoc->createComment("note");
    pRoot->appendChild(pComment)->release();
    ProcessingInstruction* pPI = pDoc->createProcessingInstruction("t", "d");
    pRoot->appendChild(pPI)->release();
    DocumentFragment* pFragment = pDoc->createDocumentFragment();
    Element* pInFragment = pDoc->createElementNS("urn:f", "f:e");
    pFragment->appendChild(pInFragment)->release();
    // Names whose namespaces no prefix in scope gives: an unprefixed
    // attribute in a namespace, an attribute's prefix bound outside to
    // another namespace, one the element made up for its own name (ns2,
    // as the root made up ns1), and an element in a namespace without a
    // prefix inside one that made up a prefix for another.
    Element* pOdd = pDoc->createElementNS("urn:o", "odd");
    pOdd->setAttributeNS("urn:x", "plain", "1");
    pOdd->setAttributeNS("urn:y", "ns1:a", "2");
    pOdd->setAttributeNS("urn:z", "ns2:a", "2");
    pOdd->setAttributeNS("urn:o", "o:b", "3");
    pRoot->appendChild(pOdd)->release();
    Element* pInner = pDoc->createElementNS("urn:i", "inner");
    pInner->setAttributeNS("urn:o", "c", "4");
    pOdd->appendChild(pInner)->release();
    // Has the name of the earlier odd element but follows it as a sibling, so the bindings made
    // inside the first one are out of scope again.
    Element* pSecondOdd = pDoc->createElementNS("urn:o", "odd");
    pRoot->appendChild(pSecondOdd)->release();
    Element* pEmptyText = pDoc->createElement("empty");
    Text* pEmpty = pDoc->createTextNode("");
    pEmptyText->appendChild(pEmpty)->release();

    const struct
    {
        const char* name;
        // A case may give several nodes to one writer: "document twice" meets its own names again
        // the second time. The other cases start at an element, a lone text node or a fragment,
        // with no document around them.
        std::vector<const Node*> nodes;
    } cases[] = {
        {"document", {pDoc}}, {"document twice", {pDoc, pDoc}}, {"element", {pChild}},
        {"text", {pText}},    {"fragment", {pFragment}},        {"empty text", {pEmptyText}},
    };
    for (const auto& c : cases)
    {
        const Written events = write(c.nodes, false);
        const Written direct = write(c.nodes, true);
        // Unlike the test of parsed documents, a failure is allowed here; what counts is that both
        // ways fail with the same message or not at all.
        EXPECT_EQ(direct.failure, events.failure) << c.name;
        EXPECT_EQ(direct.octets, events.octets) << c.name;
    }
    // Proves that the "empty text" case really reaches a failure. If it were written without one,
    // the comparison of octets left after a failure would go untested.
    EXPECT_NE(write({pEmptyText}, true).failure, "");
    // These two were not appended to the tree, so their creators' references are still held and
    // have to be released separately from the document.
    pEmptyText->release();
    pFragment->release();
    pDoc->release();
}

// A stream buffer that takes so many octets and then fails.
class ShortBuffer : public std::streambuf
{
public:
    explicit ShortBuffer(std::size_t room) : _room(room) {}
    std::string octets;

protected:
    int_type overflow(int_type c) override
    {
        // An end-of-file argument means there is no character to store; any other value than
        // end-of-file reports success.
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        char ch = traits_type::to_char_type(c);
        // No put area is set up, so single characters arrive here; sending them through xsputn()
        // keeps one count of the room for both paths.
        return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        // The subtraction cannot wrap, because what is appended never exceeds the room left. With
        // room 100 and 98 octets held, a write of 5 takes 2 and returns 2; std::ostream::write()
        // treats the short count as an error and sets badbit.
        const std::size_t taken = std::min(static_cast<std::size_t>(n), _room - octets.size());
        octets.append(s, taken);
        return static_cast<std::streamsize>(taken);
    }

private:
    std::size_t _room;
};

TEST(FastInfosetWriterTreeTest, ATreeInsideTheCallersEventsTakesTheirBindings)
{
    // A subtree handed over between events: the prefixes the caller mapped
    // and the one an element of the events declared are in scope for it.
    Document* pDoc = parsed("<p:a xmlns:p='urn:p'><p:b q:x='1' xmlns:q='urn:q'><c/></p:b></p:a>");
    // The subtree is p:b, whose prefix p is declared on its parent and thus outside what is
    // serialized, while q is declared on p:b itself.
    const Node* pSubtree = pDoc->documentElement()->firstChild();
    // The events around the subtree go straight to the writer in both modes, so the handover of
    // the subtree is the one thing that differs between them.
    auto writeWith = [&](bool direct, bool mapped)
    {
        std::ostringstream out;
        FastInfosetWriter writer(out);
        Events events(writer);
        writer.startDocument();
        // In SAX order a mapping is announced before the start of the element it belongs to and
        // ended after that element's end, hence the two checks of mapped on either side of the
        // element.
        if (mapped)
            writer.startPrefixMapping("q", "urn:q");
        writer.startElement("urn:p", "r", "r");
        if (direct)
            serialize(pSubtree, writer, writer, writer);
        else
            serialize(pSubtree, events, events, events);
        writer.endElement("urn:p", "r", "r");
        if (mapped)
            writer.endPrefixMapping("q");
        // A tree after the caller's bindings ended.
        if (direct)
            serialize(pSubtree, writer, writer, writer);
        else
            serialize(pSubtree, events, events, events);
        writer.endDocument();
        return out.str();
    };
    // With the mapping, q is already bound when the subtree declares it again; without it, the
    // subtree's declaration is the first.
    for (bool mapped : {false, true})
        EXPECT_EQ(writeWith(true, mapped), writeWith(false, mapped)) << mapped;
    pDoc->release();
}

TEST(FastInfosetWriterTreeTest, AStreamThatFailsGetsTheSameOctetsAndTheSameFailure)
{
    std::string xml = "<a>";
    // The encoded document has to be longer than the largest room below, 5000 octets, since a
    // failure is expected for each room. Fewer elements or a larger room could let the writing
    // succeed and break the test.
    for (int i = 0; i < 400; ++i)
        xml += "<b n='" + std::to_string(i) + "'>text " + std::to_string(i) + "</b>";
    Document* pDoc = parsed(xml + "</a>");
    for (std::size_t room : {std::size_t(0), std::size_t(100), std::size_t(5000)})
    {
        auto writeInto = [&](bool direct)
        {
            // Declared outside the inner block so that it outlives the stream and the writer, and
            // so that its octets are read once both are gone.
            ShortBuffer buffer(room);
            std::string failure;
            {
                // By default a std::ostream records an error in its state and does not throw, so
                // the exception caught below has to come from the library.
                std::ostream out(&buffer);
                FastInfosetWriter writer(out);
                Events events(writer);
                try
                {
                    if (direct)
                        serialize(pDoc, writer, writer, writer);
                    else
                        serialize(pDoc, events, events, events);
                }
                catch (const Kivo::Exception& e)
                {
                    failure = e.displayText();
                }
            }
            return std::make_pair(buffer.octets, failure);
        };
        const auto events = writeInto(false);
        const auto direct = writeInto(true);
        // Guards the comparison that follows: two successful writings would also be equal, but
        // would say nothing about failures. The pair compared next holds both the octets taken and
        // the message.
        EXPECT_NE(events.second, "") << room;
        EXPECT_EQ(direct, events) << room;
    }
    pDoc->release();
}

TEST(FastInfosetWriterTreeTest, OneWriterWritesDocumentsOneAfterTheOther)
{
    // A kept writer's vocabulary carries the names of earlier documents;
    // each new document's names may take the addresses of names released
    // with the one before.
    const char* documents[] = {
        "<a xmlns:p='urn:p'><p:b x='1'/><p:b x='1'/><c>t</c></a>",
        "<q:a xmlns:q='urn:q'><q:b y='1'/><b x='1'/><d>t</d></q:a>",
        "<a xmlns:p='urn:other'><p:b x='2'/><c>t</c><c>u</c></a>",
        "<a><b/><b x='1'/></a>",
    };
    auto writeAll = [&](bool direct)
    {
        std::ostringstream out;
        FastInfosetWriter writer(out);
        Events events(writer);
        // The first and third documents both contain p:b, bound to urn:p and then to urn:other, so
        // a writer that went by the prefixed name alone would mix them up.
        for (const char* xml : documents)
        {
            Document* pDoc = parsed(xml);
            if (direct)
                serialize(pDoc, writer, writer, writer);
            else
                serialize(pDoc, events, events, events);
            // Released before the next document is parsed, which is what lets new names land on
            // old addresses. Keeping the documents until after the loop would take that situation
            // out of the test.
            pDoc->release();
        }
        return out.str();
    };
    EXPECT_EQ(writeAll(true), writeAll(false));
}

TEST(FastInfosetWriterTreeTest, OtherHandlersGetTheEvents)
{
    // Without the writer as its lexical handler, the serializer reports
    // the tree as events, leaving out comments and CDATA sections.
    Document* pDoc = parsed("<!DOCTYPE a [<!NOTATION n SYSTEM 's'>]><a><!--c--><![CDATA[d]]></a>");
    auto writeWith = [&](bool lexical, bool dtd)
    {
        std::ostringstream out;
        FastInfosetWriter writer(out);
        DOMSerializer serializer;
        serializer.setContentHandler(&writer);
        if (dtd)
            serializer.setDTDHandler(&writer);
        // The writer has several handler bases; the cast selects the one this property is meant
        // for, as the reference parameter does in serialize().
        if (lexical)
            serializer.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER,
                                   static_cast<LexicalHandler*>(&writer));
        serializer.serialize(pDoc);
        return out.str();
    };
    const std::string all = writeWith(true, true);
    // write() reads its stream after its writer is gone, writeWith() while the writer still
    // exists, so equality also requires that nothing is left to be put out after the document's
    // end.
    EXPECT_EQ(all, write({pDoc}, false).octets);
    EXPECT_NE(writeWith(false, true), all);
    pDoc->release();
}

TEST(FastInfosetWriterTreeTest, AWriterOfADerivedClassGetsItsOwnEvents)
{
    // A class derived from the writer that changes the text as it passes
    // is the serializer's every handler: the text it writes is its own.
    class UpperCaseWriter : public FastInfosetWriter
    {
    public:
        using FastInfosetWriter::FastInfosetWriter;
        void characters(const XMLChar ch[], int start, int length) override
        {
            // Works on a copy because the characters belong to the caller. The copy begins at the
            // first character reported, so it is passed on with start 0; each letter maps to one
            // letter, so the length still holds. The call names the base class, as a plain
            // characters() would call this override again.
            std::string text(ch + start, static_cast<std::size_t>(length));
            std::transform(text.begin(), text.end(), text.begin(),
                           [](char c)
                           { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
            FastInfosetWriter::characters(text.data(), 0, length);
        }
    };
    Document* pDoc = parsed("<a>text<b>more</b><![CDATA[cdata]]></a>");
    std::ostringstream out;
    {
        UpperCaseWriter writer(out);
        // The same call as in the direct case, but with a derived type: if the tree were handed
        // over here, the override would be bypassed and the text would come out in lower case.
        serialize(pDoc, writer, writer, writer);
    }
    pDoc->release();
    Kivo::FastInfoset::Test::RecordingHandler decoded;
    FastInfosetParser parser;
    parser.setContentHandler(&decoded);
    // A named copy, so that the pointer and the size passed to the parser belong to one string
    // that lives through the call.
    const std::string octets = out.str();
    parser.parseMemoryNP(octets.data(), octets.size());
    // Three pieces of text, the CDATA content among them, must have gone through the override.
    EXPECT_EQ(charactersOf(decoded.events), "TEXTMORECDATA");
}

} // namespace
