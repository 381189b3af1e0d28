#include "kivo/exception.h"
#include "kivo/xml/name.h"
#include "kivo/xml/namespacesupport.h"

#include <gtest/gtest.h>

using namespace Kivo::XML;

namespace
{

TEST(NameTest, SplitsAtTheFirstColon)
{
    struct Row
    {
        XMLString qname, prefix, localName;
    } rows[] = {
        {"a", "", "a"}, {"p:a", "p", "a"}, {"p:a:b", "p", "a:b"}, {":a", "", "a"}, {"", "", ""},
    };
    for (const Row& row : rows)
    {
        XMLString prefix = "junk", localName = "junk";
        Name::split(row.qname, prefix, localName);
        EXPECT_EQ(prefix, row.prefix);
        EXPECT_EQ(localName, row.localName);
        EXPECT_EQ(Name::prefix(row.qname), row.prefix);
        EXPECT_EQ(Name::localName(row.qname), row.localName);
    }
    EXPECT_EQ(Name("p:a").localName(), "");
    EXPECT_EQ(Name("p:a", "urn:u").localName(), "a");
    EXPECT_EQ(Name("p:a", "urn:u").prefix(), "p");
}

TEST(NameTest, MatchesLooselyAsEndTagsDo)
{
    Name name("p:a", "urn:u", "a");
    EXPECT_TRUE(name.looselyEquals("p:a", "", ""));
    EXPECT_TRUE(name.looselyEquals("", "urn:u", "a"));
    EXPECT_TRUE(name.looselyEquals("q:a", "urn:u", "a"));
    EXPECT_FALSE(name.looselyEquals("", "urn:v", "a"));
    EXPECT_FALSE(Name("").looselyEquals("", "", ""));
    EXPECT_FALSE(Name("x", "urn:u", "").looselyEquals("", "urn:u", ""));
    EXPECT_TRUE(name.equals(Name("p:a", "urn:u", "a")));
    EXPECT_FALSE(name.equals("p:a", "urn:u", ""));
    Name other("b");
    other.swap(name);
    EXPECT_EQ(name.qname(), "b");
    EXPECT_EQ(other.namespaceURI(), "urn:u");
}

TEST(NamespaceSupportTest, StartsWithTheReservedPrefixes)
{
    NamespaceSupport ns;
    EXPECT_EQ(ns.getURI("xml"), "http://www.w3.org/XML/1998/namespace");
    EXPECT_EQ(ns.getURI("xmlns"), "http://www.w3.org/2000/xmlns/");
    EXPECT_EQ(ns.getPrefix(NamespaceSupport::XML_NAMESPACE), "xml");
    EXPECT_EQ(ns.getURI(""), "");
    NamespaceSupport::PrefixSet prefixes;
    ns.getDeclaredPrefixes(prefixes);
    EXPECT_EQ(prefixes, (NamespaceSupport::PrefixSet{"xml", "xmlns"}));
}

TEST(NamespaceSupportTest, ScopesDeclarationsByContext)
{
    NamespaceSupport ns;
    EXPECT_TRUE(ns.declarePrefix("p", "A"));
    EXPECT_FALSE(ns.declarePrefix("p", "B"));
    EXPECT_EQ(ns.getURI("p"), "A");
    ns.pushContext();
    EXPECT_TRUE(ns.declarePrefix("p", "B"));
    EXPECT_TRUE(ns.declarePrefix("", "B"));
    EXPECT_EQ(ns.getURI("p"), "B");
    // An outer binding is still found, though an inner one shadows it.
    EXPECT_EQ(ns.getPrefix("A"), "p");
    // Within a context the empty prefix comes first.
    EXPECT_EQ(ns.getPrefix("B"), "");
    EXPECT_TRUE(ns.isMapped("B"));
    NamespaceSupport::PrefixSet prefixes;
    ns.getPrefixes("B", prefixes);
    EXPECT_EQ(prefixes, (NamespaceSupport::PrefixSet{"p"}));
    ns.getPrefixes(prefixes);
    EXPECT_EQ(prefixes, (NamespaceSupport::PrefixSet{"p", "xml", "xmlns"}));
    ns.popContext();
    EXPECT_EQ(ns.getURI("p"), "A");
    EXPECT_FALSE(ns.isMapped("B"));

    ns.pushContext();
    EXPECT_TRUE(ns.undeclarePrefix("p"));
    EXPECT_FALSE(ns.undeclarePrefix("p"));
    EXPECT_EQ(ns.getURI("p"), "");

    ns.popContext();
    ns.popContext();
    EXPECT_THROW(ns.declarePrefix("q", "C"), Kivo::AssertionViolationException);
    ns.reset();
    EXPECT_EQ(ns.getURI("xml"), NamespaceSupport::XML_NAMESPACE);
}

TEST(NamespaceSupportTest, ProcessesNames)
{
    NamespaceSupport ns;
    ns.declarePrefix("p", "A");
    struct Row
    {
        bool withDefault;
        XMLString qname;
        bool isAttribute;
        bool result;
        XMLString uri, localName;
    } rows[] = {
        {false, "q:e", false, false, "", "e"}, {false, "p:e", true, true, "A", "e"},
        {false, "e", false, true, "", "e"},    {true, "e", false, true, "D", "e"},
        {true, "e", true, true, "", "e"},
    };
    for (const Row& row : rows)
    {
        ns.pushContext();
        if (row.withDefault)
            ns.declarePrefix("", "D");
        XMLString uri = "junk", localName;
        EXPECT_EQ(ns.processName(row.qname, uri, localName, row.isAttribute), row.result) << row.qname;
        EXPECT_EQ(uri, row.uri) << row.qname;
        EXPECT_EQ(localName, row.localName);
        ns.popContext();
    }
}

} // namespace
