/*
 * Checks that SAX events turn into the right DOM tree. A scripted reader stands in for a parser:
 * it replays short event strings or runs a function that calls the handlers directly, so the input
 * given to the parse calls does not matter. The builder registers itself with the reader, collects
 * the events of one parse and returns a document, which the tests compare as a compact dump or
 * inspect node by node. Further tests cover name pools, namespace declarations, document types and
 * recovery after a failed parse.
 */
#include "domdump.h"
#include "domref.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/document.h"
#include "kivo/xml/documenttype.h"
#include "kivo/xml/dombuilder.h"
#include "kivo/xml/element.h"
#include "kivo/xml/entity.h"
#include "kivo/xml/namednodemap.h"
#include "kivo/xml/namepool.h"
#include "kivo/xml/namespacesupport.h"
#include "kivo/xml/saxexception.h"
#include "saxscript.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

using namespace Kivo::XML;
using Testing::dump;
using Testing::EventCase;
using Testing::Events;
using Testing::Ref;
using Testing::ScriptedReader;

namespace
{

// The input is empty because the events come from the script. Reader and builder are locals, so
// the returned document has to remain usable after both are gone.
Ref<Document> build(const Events& events)
{
    ScriptedReader reader;
    reader.setEvents(events);
    DOMBuilder builder(reader);
    return Ref<Document>(builder.parseMemoryNP("", 0));
}

TEST(DOMBuilderTest, BuildsTheTreeAndMergesAdjacentCharacterData)
{
    // The expected text is 200 + 300 + 1 = 501 characters long. It is a named local so that the
    // pointer from c_str() stays valid while the cases are in use.
    const std::string longText = "a('" + std::string(200, 'x') + std::string(300, 'y') + "z)";
    // Each case gives a label, the events and the expected dump. In the events "<a" and "/a" open
    // and close an element, "'" is text, "!" a comment, "[" and "]" bound a CDATA section, and
    // "+e" and "-e" bound an entity. In the dump children stand in parentheses, separated by
    // commas, so "'a", "'b" giving a('ab) means one text node, while a('a,!c,'b) means three
    // children.
    const EventCase cases[] = {
        {"text in chunks", {"<a", "'a", "'b", "/a"}, "a('ab)"},
        {"text in chunks longer than the first room for them",
         {"<a", "'" + std::string(200, 'x'), "'" + std::string(300, 'y'), "'z", "/a"},
         longText.c_str()},
        {"text still open when the reader stops", {"<a", "'a", "'b"}, "a('ab)"},
        {"a comment splits text", {"<a", "'a", "!c", "'b", "/a"}, "a('a,!c,'b)"},
        {"ignorable whitespace is text", {"<a", "~ ", "'x", "~ ", "/a"}, "a(' x )"},
        {"adjacent CDATA sections", {"<a", "[", "'a", "]", "[", "'b", "]", "/a"}, "a([ab])"},
        {"CDATA then text", {"<a", "[", "'a", "]", "'b", "/a"}, "a([a],'b)"},
        {"text then CDATA", {"<a", "'b", "[", "'a", "]", "/a"}, "a('b,[a])"},
        {"entity boundaries leave no trace", {"<a", "'x", "+e", "'y", "-e", "'z", "/a"}, "a('xyz)"},
        {"siblings and depth",
         {"<a", "<b", "<c", "/c", "'t", "<c", "/c", "/b", "'x", "<d", "/d", "'y", "/a"},
         "a(b(c,'t,c),'x,d,'y)"},
        {"document level and skipped entities",
         {"?t d", "!before", "<a", "&e", "'x", "/a", "!after"},
         "?t d,!before,a(&e,'x),!after"},
    };
    for (const EventCase& c : cases)
    {
        Ref<Document> doc = build(c.events);
        EXPECT_EQ(dump(doc), c.expected) << c.what;
        // Events must be on again in the finished document, also where the reader stopped with
        // text still open.
        EXPECT_FALSE(doc->eventsSuspended()) << c.what;
    }
}

TEST(DOMBuilderTest, RegistersWithTheReaderAndStartsTheMatchingParse)
{
    ScriptedReader reader;
    // The test owns the new pool until the release below. The builder has to take its own hold on
    // it first, or the pool would be gone before the first parse.
    NamePool* pPool = new NamePool(31);
    {
        DOMBuilder builder(reader, pPool);
        pPool->release(); // the builder holds the pool now
        // Each cast gives the address of that base within the builder, which is the pointer the
        // reader has stored.
        EXPECT_EQ(reader.getContentHandler(), static_cast<ContentHandler*>(&builder));
        EXPECT_EQ(reader.getDTDHandler(), static_cast<DTDHandler*>(&builder));
        EXPECT_EQ(reader.lexical(), static_cast<LexicalHandler*>(&builder));

        reader.setEvents({"<a", "/a"});
        Ref<Document> first(builder.parse(XMLString("doc.xml")));
        EXPECT_EQ(reader.lastParse(), "uri:doc.xml");
        // The cast picks the overload for input sources. A null source will do, because the
        // scripted reader takes its events from the script.
        Ref<Document> second(builder.parse(static_cast<InputSource*>(nullptr)));
        EXPECT_EQ(reader.lastParse(), "source");
        EXPECT_NE(first.get(), second.get());
        // A pool passed to the builder serves every document it makes, so both documents refer to
        // the same one.
        EXPECT_EQ(&first->namePool(), pPool);
        EXPECT_EQ(&second->namePool(), pPool);
        EXPECT_EQ(dump(first), "a");
    }
}

// A start tag with a namespace declaration, a namespaced attribute and a
// plain one, as a reader with namespace prefixes on reports it.
void startTagWithNamespaces(ScriptedReader& reader)
{
    AttributesImpl attributes;
    attributes.addAttribute("urn:p", "x", "p:x", "CDATA", "1", true);
    attributes.addAttribute("", "y", "y", "CDATA", "2", false);
    attributes.addAttribute(NamespaceSupport::XMLNS_NAMESPACE, "q", "xmlns:q", "CDATA", "urn:q", true);
    ContentHandler* pHandler = reader.content();
    pHandler->startDocument();
    // Mappings are reported ahead of the start tag they belong to, so the builder has to keep them
    // until startElement arrives.
    pHandler->startPrefixMapping("", "urn:d");
    pHandler->startPrefixMapping("p", "urn:p");
    pHandler->startPrefixMapping("q", "urn:q");
    pHandler->startElement("urn:p", "a", "p:a", attributes);
    // The list is emptied and used again while the first element is still open, so that element
    // must already have its own copies of the attributes.
    attributes.clear();
    pHandler->startElement("urn:d", "b", "", attributes);
    pHandler->endElement("urn:d", "b", "");
    pHandler->endElement("urn:p", "a", "p:a");
    pHandler->endDocument();
}

TEST(DOMBuilderTest, KeepsAttributesAndNamespaceDeclarationsInOrder)
{
    ScriptedReader reader;
    reader.setScript(startTagWithNamespaces);
    DOMBuilder builder(reader);
    Ref<Document> doc(builder.parseMemoryNP("", 0));
    // The prefix mappings become declarations ahead of the reported
    // attributes; one reported as an attribute is not doubled.
    EXPECT_EQ(dump(doc), "p:a[xmlns=urn:d,xmlns:p=urn:p,p:x=1,y=2,xmlns:q=urn:q](b)");
    Element* pRoot = doc->documentElement();
    EXPECT_EQ(pRoot->namespaceURI(), "urn:p");
    EXPECT_EQ(pRoot->localName(), "a");
    EXPECT_EQ(pRoot->getAttributeNS("urn:p", "x"), "1");
    // The false passed for y when it was added reaches the attribute node.
    EXPECT_FALSE(pRoot->getAttributeNode("y")->specified());
    // This declaration was made from a mapping alone, yet it can be found by namespace and local
    // name like a reported one.
    EXPECT_EQ(pRoot->getAttributeNodeNS(NamespaceSupport::XMLNS_NAMESPACE, "p")->getValue(), "urn:p");
    EXPECT_EQ(pRoot->getAttributeNode("xmlns")->localName(), "xmlns");
    // Without a qualified name the element goes by its local name.
    Node* pChild = pRoot->firstChild();
    EXPECT_EQ(pChild->nodeName(), "b");
    EXPECT_EQ(pChild->namespaceURI(), "urn:d");
}

TEST(DOMBuilderTest, ElementLocalNamesFollowTheQualifiedName)
{
    // A reader's local name that is not the end of the qualified name does
    // not win over it; one that is names the element as it is.
    ScriptedReader reader;
    reader.setScript(
        [](ScriptedReader& r)
        {
            AttributesImpl none;
            // The reported local name "other" does not fit "p:a", so the element's local name is
            // "a", the part after the colon.
            r.content()->startElement("urn:p", "other", "p:a", none);
            r.content()->startElement("urn:p", "b", "p:b", none);
            r.content()->endElement("urn:p", "b", "p:b");
            r.content()->startElement("urn:p", "c", "x:y:c", none);
            r.content()->endElement("urn:p", "c", "x:y:c");
            r.content()->endElement("urn:p", "other", "p:a");
        });
    DOMBuilder builder(reader);
    Ref<Document> doc(builder.parseMemoryNP("", 0));
    Element* pRoot = doc->documentElement();
    EXPECT_EQ(pRoot->localName(), "a");
    EXPECT_EQ(pRoot->firstChild()->localName(), "b");
    // With two colons the split is at the first one: "x:y:c" gives "y:c", although the reader
    // reported "c".
    EXPECT_EQ(pRoot->lastChild()->localName(), "y:c");
    EXPECT_EQ(pRoot->lastChild()->nodeName(), "x:y:c");
}

TEST(DOMBuilderTest, NamesPassedInTheSameStringsAreTheirOwn)
{
    // A reader that passes every element name in the same strings, changed
    // in place, and attributes in the same record; and a builder that
    // makes one document after another, each with its own name pool.
    ScriptedReader reader;
    reader.setScript(
        [](ScriptedReader& r)
        {
            XMLString uri, local, qname;
            AttributesImpl attributes;
            attributes.addAttribute("", "id", "id", "CDATA", "1", true);
            // Overwrites the three shared strings, so their addresses are the same for every
            // element and only their contents tell the names apart.
            auto start = [&](const char* u, const char* l, const char* q)
            {
                uri = u;
                local = l;
                qname = q;
                r.content()->startElement(uri, local, qname, attributes);
            };
            start("urn:p", "a", "p:a");
            // The root already has its id attribute. Renaming the record now must affect later
            // elements only.
            attributes.setLocalName(0, "ix");
            attributes.setQName(0, "ix");
            start("urn:p", "b", "p:b");
            r.content()->endElement(uri, local, qname);
            // This has the same local name as the element before it and differs in URI and prefix,
            // so a name remembered by local name alone would be wrong here.
            start("urn:q", "b", "q:b");
            r.content()->endElement(uri, local, qname);
            start("urn:p", "a", "p:a");
            r.content()->endElement(uri, local, qname);
            // The strings still hold "p:a", which is the name of the root too, so the same
            // arguments close first the last child and then the root.
            r.content()->endElement(uri, local, qname);
        });
    DOMBuilder builder(reader);
    // The first document is still alive while the second is built, so names carried over from the
    // first would show up as belonging to the wrong pool.
    Ref<Document> docs[2];
    for (Ref<Document>& doc : docs)
    {
        doc = Ref<Document>(builder.parseMemoryNP("", 0));
        EXPECT_EQ(dump(doc), "p:a[id=1](p:b[ix=1],q:b[ix=1],p:a[ix=1])");
        Element* pRoot = doc->documentElement();
        Element* pLast = static_cast<Element*>(pRoot->lastChild());
        EXPECT_EQ(static_cast<Element*>(pRoot->firstChild()->nextSibling())->namespaceURI(), "urn:q");
        EXPECT_EQ(pLast->getAttributeNode("ix")->localName(), "ix");
        // Each element's name is its own document's.
        EXPECT_EQ(&pRoot->localName(), &doc->namePool().insert("p:a", "urn:p", "a").localName());
        // Equal names share one stored object within a document: addresses are compared here, and
        // the two p:a elements match although p:b and q:b came between them.
        EXPECT_EQ(&pLast->localName(), &pRoot->localName());
    }
}

TEST(DOMBuilderTest, WithoutNamespacesNamesAreQualifiedNamesOnly)
{
    ScriptedReader reader;
    reader.setFeature(XMLReader::FEATURE_NAMESPACES, false);
    reader.setScript(
        [](ScriptedReader& r)
        {
            AttributesImpl attributes;
            attributes.addAttribute("", "", "xmlns:p", "CDATA", "urn:p", true);
            // With namespaces off this mapping adds nothing. The single xmlns:p in the dump comes
            // from the attribute, which is kept as a plain qualified name.
            r.content()->startPrefixMapping("p", "urn:p");
            r.content()->startElement("", "", "p:a", attributes);
            r.content()->endElement("", "", "p:a");
        });
    DOMBuilder builder(reader);
    Ref<Document> doc(builder.parseMemoryNP("", 0));
    EXPECT_EQ(dump(doc), "p:a[xmlns:p=urn:p]");
    EXPECT_EQ(doc->documentElement()->namespaceURI(), "");
    EXPECT_EQ(doc->documentElement()->localName(), "");
}

TEST(DOMBuilderTest, DeclarationsNeedADocumentType)
{
    // Without a document type there is nowhere to put declarations, so they are dropped and the
    // parse still succeeds.
    Ref<Document> without = build({"notation:n", "entity:e", "<a", "/a"});
    EXPECT_EQ(without->doctype(), nullptr);

    Ref<Document> with = build({"dtd:a", "notation:n", "entity:e", "enddtd", "<a", "/a"});
    DocumentType* pDoctype = with->doctype();
    ASSERT_NE(pDoctype, nullptr);
    EXPECT_EQ(pDoctype->name(), "a");
    EXPECT_EQ(pDoctype->ownerDocument(), with.get());
    EXPECT_EQ(with->firstChild(), with->documentElement()); // not a child
    Ref<NamedNodeMap> notations(pDoctype->notations());
    Ref<NamedNodeMap> entities(pDoctype->entities());
    ASSERT_EQ(notations->length(), 1u);
    ASSERT_EQ(entities->length(), 1u);
    EXPECT_EQ(notations->item(0)->nodeName(), "n");
    // The script names just the entity "e"; the notation "n" and the system identifier "e.bin" are
    // supplied by the scripted reader.
    EXPECT_EQ(static_cast<Entity*>(entities->item(0))->notationName(), "n");
    EXPECT_EQ(static_cast<Entity*>(entities->item(0))->systemId(), "e.bin");
}

// Attributes of a kind the builder cannot read.
class ForeignAttributes : public Attributes
{
public:
    // The answers agree on an empty list, so the builder's refusal can only be due to the type and
    // not to the contents.
    int getIndex(const XMLString&, const XMLString&) const override { return -1; }
    int getIndex(const XMLString&) const override { return -1; }
    int getLength() const override { return 0; }
    const XMLString& getLocalName(int) const override { return _empty; }
    const XMLString& getQName(int) const override { return _empty; }
    const XMLString& getType(const XMLString&, const XMLString&) const override { return _empty; }
    const XMLString& getType(const XMLString&) const override { return _empty; }
    const XMLString& getType(int) const override { return _empty; }
    const XMLString& getValue(const XMLString&, const XMLString&) const override { return _empty; }
    const XMLString& getValue(const XMLString&) const override { return _empty; }
    const XMLString& getValue(int) const override { return _empty; }
    const XMLString& getURI(int) const override { return _empty; }

private:
    // The getters return references, so the empty string has to be an object that outlives each
    // call.
    XMLString _empty;
};

TEST(DOMBuilderTest, AFailedParseLeavesNoDocumentAndPassesTheErrorOn)
{
    ScriptedReader reader;
    DOMBuilder builder(reader);
    // Sanitizers report the partial tree if it is not released.
    reader.setScript(
        [](ScriptedReader& r)
        {
            r.play("<a");
            r.play("'text");
            r.play("<b");
            // Thrown with a and b open and text pending, so there is a partial tree to dispose of.
            throw SAXParseException("Syntax error", "", "doc.xml", 3, 7);
        });
    try
    {
        builder.parseMemoryNP("", 0);
        FAIL() << "no exception";
    }
    catch (const SAXParseException& exc)
    {
        EXPECT_EQ(exc.getLineNumber(), 3);
    }

    reader.setScript(
        [](ScriptedReader& r)
        {
            r.play("<a");
            // This fails below an open element too, so the second parse also stops with a tree
            // half built.
            r.content()->startElement("", "b", "b", ForeignAttributes());
        });
    EXPECT_THROW(builder.parseMemoryNP("", 0), std::bad_cast);

    // The builder is ready for the next document.
    reader.setEvents({"<a", "'x", "/a"});
    // Neither failed parse may leave anything behind: a stale open element or the earlier "text"
    // would change the dump from a('x).
    Ref<Document> doc(builder.parseMemoryNP("", 0));
    EXPECT_EQ(dump(doc), "a('x)");
}

} // namespace
