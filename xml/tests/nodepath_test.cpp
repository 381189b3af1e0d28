/*
 * Parses one small document per test and looks nodes up in it by path strings, with and without
 * namespace bindings. The fixture keeps the document and its root element; describe() turns the
 * node found, be it an attribute, an element or null, into a short string, so that tables of path
 * and expected text can be compared in a loop. The root is a bare pointer into the document, so
 * the Ref beside it has to last as long as it is used.
 */
#include "domref.h"
#include "kivo/exception.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domparser.h"
#include "kivo/xml/element.h"
#include "kivo/xml/namespacesupport.h"

#include <gtest/gtest.h>

using namespace Kivo::XML;
using Testing::Ref;

namespace
{

struct PathCase
{
    const char* path;
    const char* found;
};

class NodePathTest : public ::testing::Test
{
public:
    NodePathTest()
    {
        DOMParser parser;
        // Without the filter the indentation between elements would become text nodes and show up
        // in collectText(), spoiling expected texts such as r=12c1c2n2n3pi.
        parser.setFeature(DOMParser::FEATURE_FILTER_WHITESPACE, true);
        doc = parser.parseString(R"(<r xmlns:p="urn:p">
              <a id="x"><b>1</b><b>2</b><c>c1</c></a>
              <a id="y"><c>c2</c></a>
              <list><item/><item id="i2"><name>n2</name></item><item><name>n3</name></item></list>
              <p:q><p:item>pi</p:item></p:q>
            </r>)");
        root = doc->documentElement();
    }

    // "null", "@name=value" for an attribute, "name=text" for an element.
    static std::string describe(const Node* pNode)
    {
        if (!pNode)
            return "null";
        std::string kind = pNode->nodeType() == Node::ATTRIBUTE_NODE ? "@" : "";
        return kind + pNode->nodeName() + "=" + pNode->collectText();
    }

    Ref<Document> doc;
    Element* root;
};

TEST_F(NodePathTest, FindsNodesByPath)
{
    // Indexes count from 0, so a[1] is the second a; one past the end finds nothing, while a[-1]
    // gives the first match. A bare [@id] yields the attribute itself and ends the path there, and
    // an unclosed bracket is read as if closed. The empty path is the start node.
    const PathCase fromRoot[] = {
        {"a/b", "b=1"},
        {"a/b[0]", "b=1"},
        {"a/b[1]", "b=2"},
        {"a/b[5]", "null"},
        {"/a/b", "b=1"},
        {"a//b", "b=1"},
        {"a[1]/c", "c=c2"},
        {"a[2]", "null"},
        {"a[-1]", "a=12c1"},
        {"a[@id='y']/c", "c=c2"},
        {"a[@id=y]/c", "c=c2"},
        {"a[@id='x']/c", "c=c1"},
        {"a[@id='z']", "null"},
        {"a[@id]", "@id=x"},
        {"a[@id]/text after the bracket", "@id=x"},
        {"a[@none]", "null"},
        {"a[1", "a=c2"},
        {"a[@id='y", "a=c2"},
        {"//item", "item="},
        {"//item/name", "name=n2"},
        {"//item[@id='i2']/name", "name=n2"},
        {"//item[1]", "item=n2"},
        {"//*/name", "name=n2"},
        {"//", "a=12c1"},
        {"//none", "null"},
        {"", "r=12c1c2n2n3pi"},
        {"x", "null"},
        {"p:q/p:item", "p:item=pi"},
        {"b", "null"},
    };
    for (const PathCase& c : fromRoot)
        EXPECT_EQ(describe(root->findNodeByPath(c.path)), c.found) << c.path;

    EXPECT_EQ(describe(doc->findNodeByPath("r/a[1]/c")), "c=c2");
    EXPECT_EQ(describe(doc->findNodeByPath("/r/list/item[2]/name")), "name=n3");
    EXPECT_EQ(describe(doc->findNodeByPath("//name")), "name=n2");
    // Leaves have no paths.
    EXPECT_EQ(root->findNodeByPath("a")->firstChild()->firstChild()->findNodeByPath(""), nullptr);
    EXPECT_THROW(root->findNodeByPath("a[x]"), Kivo::SyntaxException);
}

TEST_F(NodePathTest, ResolvesPrefixesThroughTheGivenBindings)
{
    NamespaceSupport namespaces;
    namespaces.declarePrefix("n", "urn:p");
    // Names match by URI and local name here: n:q finds p:q since both prefixes stand for urn:p,
    // and p:q finds nothing because p is not declared in these bindings.
    const PathCase cases[] = {
        {"n:q/n:item", "p:item=pi"},
        {"//n:item", "p:item=pi"},
        {"//item", "item="},
        {"//", "a=12c1"},
        {"p:q", "null"},
        {"//p:item", "null"},
        {"q", "null"},
        {"a[@id='y']/c", "c=c2"},
        {"a[1]/c", "c=c2"},
        {"a[@id]", "@id=x"},
        {"a[@n:id]", "null"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(describe(root->findNodeByPathNS(c.path, namespaces)), c.found) << c.path;

    // Unprefixed names take the default namespace of the bindings.
    namespaces.declarePrefix("", "urn:p");
    EXPECT_EQ(describe(root->findNodeByPathNS("q/item", namespaces)), "p:item=pi");
    EXPECT_EQ(describe(root->findNodeByPathNS("a", namespaces)), "null");
}

} // namespace
