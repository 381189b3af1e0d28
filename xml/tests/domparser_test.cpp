#include "domdump.h"
#include "domref.h"
#include "kivo/exception.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domparser.h"
#include "kivo/xml/element.h"
#include "kivo/xml/entityresolver.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/namepool.h"
#include "kivo/xml/namespacesupport.h"
#include "kivo/xml/saxexception.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <thread>

using namespace Kivo::XML;
using Testing::dump;
using Testing::Ref;

namespace
{

TEST(DOMParserTest, StartsWithNamespacesAndPrefixesOnAndNoFilter)
{
    DOMParser parser;
    EXPECT_FALSE(parser.getFeature(DOMParser::FEATURE_FILTER_WHITESPACE));
    EXPECT_TRUE(parser.getFeature(XMLReader::FEATURE_NAMESPACES));
    EXPECT_TRUE(parser.getFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES));
    parser.setFeature(DOMParser::FEATURE_FILTER_WHITESPACE, true);
    EXPECT_TRUE(parser.getFeature(DOMParser::FEATURE_FILTER_WHITESPACE));
    EXPECT_THROW(parser.setFeature("urn:no-such-feature", true), SAXNotRecognizedException);
    EXPECT_THROW(parser.setFeature(XMLReader::FEATURE_VALIDATION, true), SAXNotSupportedException);
}

TEST(DOMParserTest, FilteringWhitespaceKeepsEveryRunThatHoldsText)
{
    const std::string xml = "<r>\n  <a> x </a>\n  <b>\n    word\n  </b>\r\n\t<![CDATA[  ]]><!-- c -->\n</r>";
    DOMParser parser;
    Ref<Document> plain(parser.parseString(xml));
    EXPECT_EQ(dump(plain), "r('\n  ,a(' x ),'\n  ,b('\n    word\n  ),'\n\t,[  ],! c ,'\n)");
    parser.setFeature(DOMParser::FEATURE_FILTER_WHITESPACE, true);
    Ref<Document> filtered(parser.parseString(xml));
    EXPECT_EQ(dump(filtered), "r(a(' x ),b('\n    word\n  ),[  ],! c )");
}

TEST(DOMParserTest, WithoutNamespacesNamesKeepTheirPrefixes)
{
    DOMParser parser;
    parser.setFeature(XMLReader::FEATURE_NAMESPACES, false);
    Ref<Document> doc(parser.parseString("<p:a xmlns:p='urn:p'><p:b p:c='1'/></p:a>"));
    EXPECT_EQ(dump(doc), "p:a[xmlns:p=urn:p](p:b[p:c=1])");
    Element* pRoot = doc->documentElement();
    EXPECT_EQ(pRoot->namespaceURI(), "");
    EXPECT_EQ(static_cast<Element*>(pRoot->firstChild())->getAttributeNode("p:c")->namespaceURI(), "");
}

TEST(DOMParserTest, DocumentsShareTheParsersNamePoolOnly)
{
    DOMParser own;
    Ref<Document> first(own.parseString("<a/>"));
    Ref<Document> second(own.parseString("<a/>"));
    EXPECT_NE(&first->namePool(), &second->namePool());

    NamePool* pPool = new NamePool(53);
    Ref<Document> third, fourth;
    {
        DOMParser shared(pPool);
        pPool->release(); // the parser holds the pool now
        third = shared.parseString("<a/>");
        fourth = shared.parseString("<a/>");
    }
    // The documents keep the pool alive after the parser has gone.
    EXPECT_EQ(&third->namePool(), pPool);
    EXPECT_EQ(&fourth->namePool(), pPool);
    EXPECT_EQ(dump(fourth), "a");
}

TEST(DOMParserTest, AFailedParseLeavesNoDocumentAndTheParserUsable)
{
    for (bool filter : {false, true})
    {
        DOMParser parser;
        parser.setFeature(DOMParser::FEATURE_FILTER_WHITESPACE, filter);
        // The partial tree would show up as a leak under the sanitizers.
        EXPECT_THROW(parser.parseString("<a><b>text<c/></b>\n<d></a>"), SAXParseException);
        EXPECT_THROW(parser.parse(XMLString("/no/such/dir/doc.xml")), Kivo::Exception);
        Ref<Document> doc(parser.parseString("<a> <b/> </a>"));
        EXPECT_EQ(dump(doc), filter ? "a(b)" : "a(' ,b,' )");
    }
}

// Serves one external entity from memory and counts the requests.
class MemoryResolver : public EntityResolver
{
public:
    InputSource* resolveEntity(const XMLString*, const XMLString& systemId) override
    {
        ++requests;
        if (systemId.find("e.xml") == XMLString::npos)
            return nullptr;
        auto* pStream = new std::istringstream("<x>from the resolver</x>");
        auto* pSource = new InputSource(*pStream);
        pSource->setSystemId(systemId);
        _streams.emplace_back(pStream);
        return pSource;
    }
    void releaseInputSource(InputSource* pSource) override
    {
        ++releases;
        delete pSource;
    }

    int requests = 0;
    int releases = 0;

private:
    std::vector<std::unique_ptr<std::istringstream>> _streams;
};

TEST(DOMParserTest, HandsTheCallersResolverBackAfterAFilteredParse)
{
    const std::string xml = "<!DOCTYPE r [<!ENTITY e SYSTEM 'e.xml'>]>\n<r> &e; </r>";
    MemoryResolver resolver;
    DOMParser parser;
    parser.setFeature(XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, true);
    parser.setEntityResolver(&resolver);
    // Filtered, then plain: the second parse must not reach the first
    // parse's filter, which is gone (the sanitizers would report it).
    for (bool filter : {true, false, true})
    {
        parser.setFeature(DOMParser::FEATURE_FILTER_WHITESPACE, filter);
        Ref<Document> doc(parser.parseString(xml));
        EXPECT_EQ(dump(doc), filter ? "r(x('from the resolver))" : "r(' ,x('from the resolver),' )");
        EXPECT_EQ(parser.getEntityResolver(), &resolver);
    }
    EXPECT_EQ(resolver.requests, 3);
    EXPECT_EQ(resolver.releases, 3);
}

TEST(DOMParserTest, NodesOutliveTheirDocumentAndParsesNest)
{
    // A resolver that parses a document of its own while the outer parse
    // runs; that document and a subtree taken out of the outer one are used
    // after the outer document is gone (the sanitizers watch the memory).
    class ParsingResolver : public MemoryResolver
    {
    public:
        InputSource* resolveEntity(const XMLString* publicId, const XMLString& systemId) override
        {
            DOMParser inner;
            innerDocument = inner.parseString("<inner a='1'>made during the outer parse</inner>");
            return MemoryResolver::resolveEntity(publicId, systemId);
        }
        Ref<Document> innerDocument;
    } resolver;
    // Names live in the pool, which the parser keeps here beyond the
    // document.
    NamePool* pPool = new NamePool;
    DOMParser parser(pPool);
    pPool->release();
    parser.setFeature(XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, true);
    parser.setEntityResolver(&resolver);
    Ref<Document> doc(parser.parseString(
        "<!DOCTYPE r [<!ENTITY e SYSTEM 'e.xml'>]><r><b c='1'>kept<d/></b>&e;<after/></r>"));
    Element* pRoot = doc->documentElement();
    Node* pKept = pRoot->firstChild();
    pKept->duplicate();
    pRoot->removeChild(pKept);
    EXPECT_EQ(dump(doc), "r(x('from the resolver),after)");
    doc = nullptr;
    EXPECT_EQ(dump(pKept), "b[c=1]('kept,d)");
    EXPECT_EQ(static_cast<Element*>(pKept)->getAttribute("c"), "1");
    pKept->release();
    ASSERT_TRUE(resolver.innerDocument);
    EXPECT_EQ(dump(resolver.innerDocument), "inner[a=1]('made during the outer parse)");
}

TEST(DOMParserTest, NodesOfALargeDocumentOutliveItOnAnyThread)
{
    // The nodes of a parse share memory that goes with the last of them:
    // taken out of documents of a few nodes and of more than a thousand,
    // the first and the last node made outlive the document, and one goes
    // on another thread (the sanitizers watch the memory and its release).
    for (int count : {1, 3, 255, 256, 257, 1200})
    {
        std::string xml = "<r>";
        for (int i = 0; i < count; ++i)
            xml += "<e n='" + std::to_string(i) + "'/>";
        xml += "</r>";
        DOMParser parser;
        Ref<Document> doc(parser.parseString(xml));
        Element* pRoot = doc->documentElement();
        Node* pFirst = pRoot->firstChild();
        Node* pLast = pRoot->lastChild();
        pFirst->duplicate();
        pLast->duplicate();
        doc = nullptr;
        EXPECT_EQ(static_cast<Element*>(pLast)->getAttribute("n"), std::to_string(count - 1));
        std::thread([pLast] { pLast->release(); }).join();
        EXPECT_EQ(static_cast<Element*>(pFirst)->getAttribute("n"), "0");
        pFirst->release();
    }
}

} // namespace
