/*
 * Checks node lists and named node maps against the trees they are taken from. Lists and attribute
 * maps are obtained once and read again after the tree changes, which shows that they are live
 * views and not snapshots. The maps of a document type are filtered views of its children and
 * refuse changes. Comparisons of element lists go through one helper that turns a list into a
 * string.
 */
#include "domref.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/document.h"
#include "kivo/xml/documenttype.h"
#include "kivo/xml/domexception.h"
#include "kivo/xml/domimplementation.h"
#include "kivo/xml/element.h"
#include "kivo/xml/entity.h"
#include "kivo/xml/namednodemap.h"
#include "kivo/xml/nodelist.h"
#include "kivo/xml/notation.h"
#include "kivo/xml/text.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kivo::XML;
using Testing::fresh;
using Testing::Ref;

namespace
{

// Joins the names with commas and adds the namespace in braces if there is one, as in
// "p:item{urn:u},b". Along the way it checks that an index equal to the length yields null.
std::string names(const NodeList* pList)
{
    std::string result;
    for (unsigned long i = 0; i < pList->length(); ++i)
    {
        const Node* pNode = pList->item(i);
        result += (result.empty() ? "" : ",") + pNode->nodeName();
        if (!pNode->namespaceURI().empty())
            result += "{" + pNode->namespaceURI() + "}";
    }
    EXPECT_EQ(pList->item(pList->length()), nullptr);
    return result;
}

// <a><item/><p:item xmlns:p="urn:u"/><b><a><item/></a></b></a>
class ListTest : public ::testing::Test
{
public:
    // Builds the tree with a deliberate mix of creation calls, since elements made with and
    // without the namespace call are matched differently.
    ListTest() : doc(new Document)
    {
        Ref<Element> a = doc->createElement("a");
        doc->appendChild(a);
        a->appendChild(fresh(doc->createElement("item")));
        a->appendChild(fresh(doc->createElementNS("urn:u", "p:item")));
        Ref<Element> b = doc->createElement("b");
        a->appendChild(b);
        Ref<Element> inner = doc->createElement("a");
        b->appendChild(inner);
        // Has an empty namespace but does have a local name, unlike the first item. That is why
        // the searches for item by namespace find this one and not the other.
        inner->appendChild(fresh(doc->createElementNS("", "item")));
    }

    Ref<Document> doc;
};

TEST_F(ListTest, TagNameListsWalkInDocumentOrder)
{
    // A null uri selects the search by qualified name; an empty string is a namespace search for
    // elements in no namespace.
    struct Row
    {
        const char* uri;
        const char* name;
        std::string expected;
    } rows[] = {
        {nullptr, "*", "a,item,p:item{urn:u},b,a,item"},
        {nullptr, "a", "a,a"},
        {nullptr, "item", "item,item"},
        {nullptr, "p:item", "p:item{urn:u}"},
        {nullptr, "none", ""},
        {"*", "item", "p:item{urn:u},item"},
        {"", "item", "item"},
        {"urn:u", "*", "p:item{urn:u}"},
        // Elements made without namespace have an empty local name, which
        // only the wildcard matches.
        {"*", "*", "a,item,p:item{urn:u},b,a,item"},
    };
    for (const Row& row : rows)
    {
        Ref<NodeList> list =
            row.uri ? doc->getElementsByTagNameNS(row.uri, row.name) : doc->getElementsByTagName(row.name);
        EXPECT_EQ(names(list), row.expected) << (row.uri ? row.uri : "-") << " " << row.name;
    }
    // An element's list holds its descendants only.
    Ref<NodeList> below = doc->documentElement()->getElementsByTagName("a");
    // The root is itself named a but is left out, so the inner one is the single match.
    EXPECT_EQ(names(below), "a");
}

// Both lists are created before the tree changes and must reflect it afterwards.
TEST_F(ListTest, ListsFollowTheTree)
{
    Element* pRoot = doc->documentElement();
    Ref<NodeList> children = pRoot->childNodes();
    Ref<NodeList> items = doc->getElementsByTagName("item");
    // Reading the lengths first means that a list which held on to its first answer would fail the
    // checks below.
    EXPECT_EQ(children->length(), 3u);
    EXPECT_EQ(items->length(), 2u);
    pRoot->appendChild(fresh(doc->createElement("item")));
    pRoot->removeChild(pRoot->firstChild());
    EXPECT_EQ(names(children), "p:item{urn:u},b,item");
    // The count is two before and after, but the members differ: the first item is gone, and the
    // appended one now follows the inner one.
    EXPECT_EQ(names(items), "item,item");
    EXPECT_EQ(items->item(1), pRoot->lastChild());
}

// The map works on the element itself: changes made through it are seen by the element and by
// other maps.
TEST_F(ListTest, AttributeMapsReadAndChangeTheElement)
{
    Element* pRoot = doc->documentElement();
    pRoot->setAttribute("x", "1");
    pRoot->setAttributeNS("urn:u", "p:y", "2");
    Ref<NamedNodeMap> map = pRoot->attributes();
    EXPECT_EQ(map->length(), 2u);
    EXPECT_EQ(map->item(0)->nodeName(), "x");
    EXPECT_EQ(map->item(1)->nodeName(), "p:y");
    EXPECT_EQ(map->item(2), nullptr);
    EXPECT_EQ(map->getNamedItem("x")->getNodeValue(), "1");
    EXPECT_EQ(map->getNamedItemNS("urn:u", "y")->getNodeValue(), "2");
    EXPECT_EQ(map->removeNamedItem("none"), nullptr);
    EXPECT_EQ(map->removeNamedItemNS("urn:u", "none"), nullptr);

    Ref<Attr> z = doc->createAttribute("z");
    // The result would be the attribute replaced; null means there was none of that name.
    EXPECT_EQ(map->setNamedItem(z), nullptr);
    EXPECT_EQ(pRoot->getAttributeNode("z"), z.get());
    try
    {
        map->setNamedItem(fresh(doc->createTextNode("t")));
        ADD_FAILURE() << "a text node was taken as an attribute";
    }
    catch (const DOMException& exc)
    {
        EXPECT_EQ(exc.code(), DOMException::HIERARCHY_REQUEST_ERR);
    }
    EXPECT_THROW(map->setNamedItem(nullptr), Kivo::NullPointerException);
    EXPECT_EQ(map->removeNamedItem("x")->nodeName(), "x");
    // x, p:y and z minus x leaves two. The next line asks a newly made map for the same answer.
    EXPECT_EQ(map->length(), 2u);
    EXPECT_EQ(Ref<NamedNodeMap>(pRoot->attributes())->length(), 2u);
}

// Notations and entities are mixed as children of one document type, and each map shows a single
// kind.
TEST(DTDMapTest, ListsOneKindOfDeclarationReadOnly)
{
    Ref<Document> doc = new Document;
    // createDocumentType gives a type without a document; importing it makes a copy that belongs
    // to doc, which the maps need.
    Ref<DocumentType> doctype = static_cast<DocumentType*>(doc->importNode(
        Ref<DocumentType>(DOMImplementation::instance().createDocumentType("r", "", "")), false));
    doctype->appendChild(fresh(doc->createNotation("n1", "", "n1.sys")));
    doctype->appendChild(fresh(doc->createEntity("e1", "", "e1.sys", "n1")));
    doctype->appendChild(fresh(doc->createNotation("n2", "pub", "")));
    Ref<NamedNodeMap> notations = doctype->notations();
    Ref<NamedNodeMap> entities = doctype->entities();
    EXPECT_EQ(notations->length(), 2u);
    // Indexes count notations alone: n2 is the third child but item 1, because the entity between
    // them is skipped.
    EXPECT_EQ(notations->item(1)->nodeName(), "n2");
    EXPECT_EQ(notations->item(2), nullptr);
    EXPECT_EQ(notations->getNamedItem("e1"), nullptr);
    EXPECT_EQ(entities->length(), 1u);
    EXPECT_EQ(static_cast<Entity*>(entities->getNamedItem("e1"))->notationName(), "n1");
    EXPECT_EQ(entities->getNamedItemNS("", "e1"), nullptr);
    // The unary plus turns each lambda into a plain function pointer, giving the list one element
    // type. Passing null still yields the read-only error, so the refusal does not depend on a
    // valid argument.
    for (auto change : {+[](NamedNodeMap* m) { m->setNamedItem(nullptr); },
                        +[](NamedNodeMap* m) { m->removeNamedItem("n1"); },
                        +[](NamedNodeMap* m) { m->setNamedItemNS(nullptr); },
                        +[](NamedNodeMap* m) { m->removeNamedItemNS("", "n1"); }})
    {
        try
        {
            change(notations);
            ADD_FAILURE() << "a document type map was changed";
        }
        catch (const DOMException& exc)
        {
            EXPECT_EQ(exc.code(), DOMException::NO_MODIFICATION_ALLOWED_ERR);
        }
    }
    EXPECT_EQ(notations->length(), 2u);
    // A document type of no document has no pool for its maps.
    Ref<DocumentType> loose = DOMImplementation::instance().createDocumentType("r", "", "");
    EXPECT_THROW(loose->notations(), Kivo::NullPointerException);
}

} // namespace
