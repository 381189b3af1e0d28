/*
 * Checks the DOM tree: linking, moving and refusing children, copying, joining text, the
 * document's factories, the lifetime of nodes and names, and very large and very deep trees. The
 * fixture builds a small tree, and its children() turns a child list into one string while
 * checking the links both ways, so that most tree tests compare a list with a text such as
 * "a,b,c". Changes and refusals run from tables. Many steps depend on who holds a reference: the
 * tree, a Ref, a raw pointer with its own count, or the pool of a document, which keeps removed
 * nodes until it is released.
 */
#include "domref.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/cdatasection.h"
#include "kivo/xml/comment.h"
#include "kivo/xml/document.h"
#include "kivo/xml/documentfragment.h"
#include "kivo/xml/documenttype.h"
#include "kivo/xml/domexception.h"
#include "kivo/xml/domimplementation.h"
#include "kivo/xml/domwriter.h"
#include "kivo/xml/element.h"
#include "kivo/xml/namepool.h"
#include "kivo/xml/nodelist.h"
#include "kivo/xml/processinginstruction.h"
#include "kivo/xml/text.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

using namespace Kivo::XML;
using Testing::fresh;
using Testing::Ref;

namespace
{

// A document with a root element holding a, b and c.
class TreeTest : public ::testing::Test
{
public:
    TreeTest() : doc(new Document), root(doc->createElement("root"))
    {
        doc->appendChild(root);
        for (const char* name : {"a", "b", "c"})
        {
            // This reference ends with each turn of the loop; from then on the tree alone keeps
            // the child.
            Ref<Element> child = doc->createElement(name);
            root->appendChild(child);
        }
    }

    // The names of a container's children, walked forwards and checked
    // backwards, with every child's parent checked on the way.
    static std::string children(const Node* pParent)
    {
        std::string names, reversed;
        // Trails one node behind the walk. It is null at the first child, which must have no
        // previous sibling, and ends as the node lastChild() must return, or as null when there
        // are no children.
        const Node* pLast = nullptr;
        for (Node* pChild = pParent->firstChild(); pChild; pChild = pChild->nextSibling())
        {
            EXPECT_EQ(pChild->parentNode(), pParent);
            EXPECT_EQ(pChild->previousSibling(), pLast);
            names += (names.empty() ? "" : ",") + pChild->nodeName();
            pLast = pChild;
        }
        EXPECT_EQ(pParent->lastChild(), pLast);
        return names;
    }

    // Looks among the direct children of the present root only and returns null when the name is
    // not there. The pointer carries no reference of its own.
    Node* child(const std::string& name) const
    {
        for (Node* pChild = root->firstChild(); pChild; pChild = pChild->nextSibling())
        {
            if (pChild->nodeName() == name)
                return pChild;
        }
        return nullptr;
    }

    // Declared before root because the constructor creates root from it, and members are
    // initialised in the order of their declaration.
    Ref<Document> doc;
    Ref<Element> root;
};

TEST_F(TreeTest, MutationsKeepTheListsConsistent)
{
    struct Row
    {
        const char* what;
        // Takes the fixture as an argument and looks up root and its children when it runs, since
        // the loop below puts a new root in place before each row.
        std::function<void(TreeTest&)> change;
        std::string expected;
    } rows[] = {
        {"append", [](TreeTest& t) { t.root->appendChild(fresh(t.doc->createElement("d"))); }, "a,b,c,d"},
        {"insert first",
         [](TreeTest& t) { t.root->insertBefore(fresh(t.doc->createElement("d")), t.child("a")); },
         "d,a,b,c"},
        {"insert middle",
         [](TreeTest& t) { t.root->insertBefore(fresh(t.doc->createElement("d")), t.child("c")); },
         "a,b,d,c"},
        {"move forwards", [](TreeTest& t) { t.root->appendChild(t.child("a")); }, "b,c,a"},
        {"move backwards", [](TreeTest& t) { t.root->insertBefore(t.child("c"), t.child("a")); }, "c,a,b"},
        {"insert before itself", [](TreeTest& t) { t.root->insertBefore(t.child("b"), t.child("b")); },
         "a,b,c"},
        {"remove first", [](TreeTest& t) { t.root->removeChild(t.child("a")); }, "b,c"},
        {"remove last", [](TreeTest& t) { t.root->removeChild(t.child("c")); }, "a,b"},
        {"replace",
         [](TreeTest& t) { t.root->replaceChild(fresh(t.doc->createTextNode("x")), t.child("b")); },
         "a,#text,c"},
        {"replace with a sibling", [](TreeTest& t) { t.root->replaceChild(t.child("c"), t.child("a")); },
         "c,b"},
        {"replace with itself", [](TreeTest& t) { t.root->replaceChild(t.child("a"), t.child("a")); },
         "a,b,c"},
        {"insert a fragment",
         [](TreeTest& t)
         {
             // Kept in a Ref so that it can still be looked at after the insert, which moves x and
             // y out of it and leaves it empty.
             Ref<DocumentFragment> fragment = t.doc->createDocumentFragment();
             fragment->appendChild(fresh(t.doc->createElement("x")));
             fragment->appendChild(fresh(t.doc->createElement("y")));
             t.root->insertBefore(fragment, t.child("b"));
             EXPECT_FALSE(fragment->hasChildNodes());
         },
         "a,x,y,b,c"},
        {"insert an empty fragment",
         [](TreeTest& t) { t.root->insertBefore(fresh(t.doc->createDocumentFragment()), t.child("b")); },
         "a,b,c"},
        {"replace with a fragment",
         [](TreeTest& t)
         {
             Ref<DocumentFragment> fragment = t.doc->createDocumentFragment();
             fragment->appendChild(fresh(t.doc->createElement("x")));
             fragment->appendChild(fresh(t.doc->createElement("y")));
             // All children of the fragment take the one place of c, in their order.
             t.root->replaceChild(fragment, t.child("c"));
         },
         "a,b,x,y"},
        {"move from a deeper level",
         [](TreeTest& t)
         {
             t.child("a")->appendChild(fresh(t.doc->createElement("deep")));
             // The node still has a parent when it is appended. The append takes it out of a
             // first, so it is never in two lists.
             t.root->appendChild(t.child("a")->firstChild());
             EXPECT_FALSE(t.child("a")->hasChildNodes());
         },
         "a,b,c,deep"},
    };
    for (const Row& row : rows)
    {
        Ref<Element> newRoot = doc->createElement("root");
        // Must come before root is assigned: the old root is the child to be replaced. Each row so
        // starts from a new a, b, c, whatever the row before it did.
        doc->replaceChild(newRoot.get(), root.get());
        root = newRoot;
        for (const char* name : {"a", "b", "c"})
            root->appendChild(fresh(doc->createElement(name)));
        row.change(*this);
        EXPECT_EQ(children(root), row.expected) << row.what;
        // No row empties the root, so its first and last child can be used here without a check
        // for null.
        EXPECT_EQ(root->firstChild()->previousSibling(), nullptr);
        EXPECT_EQ(root->lastChild()->nextSibling(), nullptr);
    }
}

TEST_F(TreeTest, RemovedNodesLiveUntilThePoolIsReleased)
{
    // No reference is taken here. The tree's own one passes to the pool of the document, which is
    // why the pointer can still be used on the next lines.
    Node* pRemoved = root->removeChild(child("b"));
    EXPECT_EQ(pRemoved->nodeName(), "b");
    EXPECT_EQ(pRemoved->parentNode(), nullptr);
    EXPECT_EQ(pRemoved->nextSibling(), nullptr);
    // Must come before the pool is released, which would otherwise destroy the node while pRemoved
    // still points to it.
    pRemoved->duplicate();
    doc->releasePooledObjects();
    // Only the reference taken above keeps it now.
    EXPECT_EQ(pRemoved->ownerDocument(), doc.get());
    // Gives up the last reference; pRemoved must not be used after this.
    pRemoved->release();
}

TEST_F(TreeTest, RefusesWhatBreaksTheTreeRules)
{
    Ref<Document> other = new Document;
    Ref<Element> foreign = other->createElement("f");
    Ref<Text> text = doc->createTextNode("t");
    Ref<DocumentFragment> fragment = doc->createDocumentFragment();
    Ref<Element> inFragment = doc->createElement("in");
    fragment->appendChild(inFragment);
    struct Row
    {
        const char* what;
        std::function<void()> action;
        // The code of the DOM standard: 3 hierarchy, 4 wrong document, 6 no data allowed, 7 no
        // modification allowed, 8 not found, 9 not supported. A leaf refuses new children with 3
        // but a removal with 7.
        unsigned short code;
    } rows[] = {
        {"append to a leaf", [&] { text->appendChild(fresh(doc->createElement("x"))); }, 3},
        {"insert into a leaf", [&] { text->insertBefore(fresh(doc->createElement("x")), nullptr); }, 3},
        {"replace in a leaf", [&] { text->replaceChild(fresh(doc->createElement("x")), text); }, 3},
        {"remove from a leaf", [&] { text->removeChild(text); }, 7},
        {"value of an element", [&] { root->setNodeValue("v"); }, 6},
        {"node of another document", [&] { root->appendChild(foreign); }, 4},
        {"reference under another parent", [&] { child("a")->insertBefore(child("b"), child("c")); }, 8},
        {"remove a non-child", [&] { child("a")->removeChild(child("b")); }, 8},
        {"replace a non-child", [&] { child("a")->replaceChild(text, child("b")); }, 8},
        {"insert into itself", [&] { root->appendChild(root); }, 3},
        {"insert an ancestor", [&] { child("a")->appendChild(root); }, 3},
        {"replace with an ancestor", [&] { root->replaceChild(doc->documentElement(), child("a")); }, 3},
        {"insert a document's element into its child", [&] { child("c")->insertBefore(root, nullptr); }, 3},
        {"insert a fragment into its own content", [&] { inFragment->appendChild(fragment); }, 3},
        {"clone a document", [&] { Ref<Node>(doc->cloneNode(true)); }, 9},
        {"import a document", [&] { Ref<Node>(other->importNode(doc, true)); }, 9},
    };
    for (const Row& row : rows)
    {
        try
        {
            row.action();
            // Reached only when the action did not throw.
            ADD_FAILURE() << "accepted: " << row.what;
        }
        catch (const DOMException& exc)
        {
            EXPECT_EQ(exc.code(), row.code) << row.what;
        }
        // A refusal must leave the tree as it was. The rows also share one tree, so a change made
        // by one of them would spoil those after it.
        EXPECT_EQ(children(root), "a,b,c") << row.what;
        EXPECT_EQ(doc->documentElement(), root.get());
        EXPECT_EQ(children(fragment), "in");
    }
    // A null node raises an exception of another class, without a DOM code, and so has no place in
    // the table.
    EXPECT_THROW(root->appendChild(nullptr), Kivo::NullPointerException);
    EXPECT_THROW(root->removeChild(nullptr), Kivo::NullPointerException);
    // The foreign node is accepted once imported.
    Ref<Node> imported = doc->importNode(foreign, false);
    // The import made a copy that belongs to doc. The node f itself was refused above with code 4
    // and stays with its own document.
    root->appendChild(imported);
    EXPECT_EQ(children(root), "a,b,c,f");
}

TEST_F(TreeTest, CopiesShallowAndDeep)
{
    Element* pA = static_cast<Element*>(child("a"));
    pA->setAttribute("k", "v");
    pA->appendChild(fresh(doc->createTextNode("text")));
    pA->appendChild(fresh(doc->createCDATASection("<cdata>")));
    pA->appendChild(fresh(doc->createComment("comment")));
    Ref<Element> inner = doc->createElementNS("urn:u", "p:inner");
    pA->appendChild(inner);
    inner->appendChild(fresh(doc->createProcessingInstruction("pi", "data")));

    // A shallow copy leaves out the children but takes the attributes, and it starts without a
    // parent.
    Ref<Element> shallow = static_cast<Element*>(pA->cloneNode(false));
    EXPECT_EQ(shallow->getAttribute("k"), "v");
    EXPECT_FALSE(shallow->hasChildNodes());
    EXPECT_EQ(shallow->parentNode(), nullptr);

    Ref<Document> other = new Document;
    // cloneNode and importNode must give the same copy; only the document that owns it differs.
    for (bool sameDocument : {true, false})
    {
        Ref<Element> deep =
            static_cast<Element*>(sameDocument ? pA->cloneNode(true) : other->importNode(pA, true));
        Document* pOwner = sameDocument ? doc.get() : other.get();
        EXPECT_EQ(deep->ownerDocument(), pOwner);
        EXPECT_EQ(children(deep), "#text,#cdata-section,#comment,p:inner");
        // "text" and the CDATA content are collected. The comment is left out, and the inner
        // element holds only an instruction.
        EXPECT_EQ(deep->collectText(), "text<cdata>");
        // The owner is checked at the attribute and, below, at a node two levels down, as a copy
        // that kept the old owner there would still look right from outside.
        EXPECT_EQ(deep->getAttributeNode("k")->ownerDocument(), pOwner);
        Element* pInner = deep->getChildElementNS("urn:u", "inner");
        // An ASSERT, since the lines after it use the pointer.
        ASSERT_NE(pInner, nullptr);
        EXPECT_EQ(pInner->prefix(), "p");
        EXPECT_EQ(pInner->firstChild()->nodeName(), "pi");
        EXPECT_EQ(pInner->firstChild()->ownerDocument(), pOwner);
    }
    // Copying must not move children out of the original.
    EXPECT_EQ(children(pA), "#text,#cdata-section,#comment,p:inner");
}

TEST_F(TreeTest, NormalizesAdjacentText)
{
    Ref<Element> e = doc->createElement("e");
    for (const char* data : {"a", "b"})
        e->appendChild(fresh(doc->createTextNode(data)));
    Ref<Element> inner = doc->createElement("inner");
    e->appendChild(inner);
    inner->appendChild(fresh(doc->createTextNode("x")));
    inner->appendChild(fresh(doc->createTextNode("y")));
    e->appendChild(fresh(doc->createTextNode("c")));
    e->appendChild(fresh(doc->createCDATASection("d")));
    e->appendChild(fresh(doc->createTextNode("")));
    // Works on an element that is in no document tree, and goes down into inner as well.
    e->normalize();
    // "a" and "b" become one node. "c" is not joined with the CDATA section beside it, and the
    // empty text after that section stays as a node of its own.
    EXPECT_EQ(children(e), "#text,inner,#text,#cdata-section,#text");
    EXPECT_EQ(static_cast<Text*>(e->firstChild())->getData(), "ab");
    EXPECT_EQ(static_cast<Text*>(inner->firstChild())->getData(), "xy");
    EXPECT_EQ(e->collectText(), "abxycd");
}

TEST(DocumentTest, DocumentElementAndFactories)
{
    Ref<Document> doc = new Document;
    EXPECT_EQ(doc->documentElement(), nullptr);
    doc->appendChild(fresh(doc->createComment("c")));
    // A comment is a child of the document but does not count as its element.
    EXPECT_EQ(doc->documentElement(), nullptr);
    Ref<Element> root = doc->createElementNS("urn:u", "p:root");
    doc->appendChild(root);
    EXPECT_EQ(doc->documentElement(), root.get());
    EXPECT_EQ(root->localName(), "root");
    EXPECT_EQ(root->namespaceURI(), "urn:u");
    Ref<Element> plain = doc->createElement("p:x");
    // createElement does no namespace processing: the local name stays empty, although prefix()
    // still finds the "p" in front of the colon.
    EXPECT_EQ(plain->localName(), "");
    EXPECT_EQ(plain->prefix(), "p");
    Ref<Attr> attr = doc->createAttributeNS("urn:a", "q:a");
    EXPECT_EQ(attr->localName(), "a");
    EXPECT_TRUE(attr->specified());
    EXPECT_EQ(attr->getValue(), "");
    EXPECT_EQ(doc->nodeName(), "#document");
    EXPECT_EQ(doc->ownerDocument(), nullptr);
    EXPECT_EQ(doc->getElementById("x"), nullptr);
}

TEST(DocumentTest, ImplementationFeaturesAndDocuments)
{
    const DOMImplementation& impl = DOMImplementation::instance();
    // Feature names match in any case, but the version must be the one supported: an empty version
    // does not stand for any version, and XML is known as 1.0 where the core is known as 2.0.
    struct Row
    {
        const char* feature;
        const char* version;
        bool supported;
    } rows[] = {
        {"CORE", "2.0", true},
        {"core", "1.0", false},
        {"core", "", false},
        {"XML", "1.0", true},
        {"xml", "2.0", false},
        {"Events", "2.0", true},
        {"MutationEvents", "2.0", true},
        {"traversal", "2.0", true},
        {"range", "2.0", false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(impl.hasFeature(row.feature, row.version), row.supported) << row.feature << row.version;

    Ref<Document> doc = impl.createDocument("", "root", nullptr);
    // createDocument has made and appended the root element itself; the lines below rely on it.
    ASSERT_NE(doc->documentElement(), nullptr);
    EXPECT_EQ(doc->documentElement()->nodeName(), "root");
    EXPECT_EQ(doc->documentElement()->namespaceURI(), "");
    EXPECT_TRUE(doc->documentElement()->isSupported("core", "2.0"));

    Ref<DocumentType> doctype = impl.createDocumentType("r", "pub", "sys");
    EXPECT_EQ(doctype->ownerDocument(), nullptr);
    Ref<Document> typed = impl.createDocument("urn:u", "p:r", doctype);
    // The document takes the very object it was given, not a copy, and becomes its owner, which it
    // lacked until then.
    EXPECT_EQ(typed->doctype(), doctype.get());
    EXPECT_EQ(doctype->ownerDocument(), typed.get());
    EXPECT_EQ(typed->documentElement()->localName(), "r");
}

TEST(DocumentTest, NodesWithoutOwnerDocumentAreReleasedSafely)
{
    // A document type not yet adopted belongs to no document: taken out of
    // a tree it goes to the pool of the document it was taken from.
    Ref<Document> doc = new Document;
    DocumentType* pDoctype = DOMImplementation::instance().createDocumentType("r", "", "");
    doc->appendChild(pDoctype);
    // Gives up the reference from creation. The tree holds its own, so the pointer stays good for
    // the removal below.
    pDoctype->release();
    Node* pRemoved = doc->removeChild(pDoctype);
    EXPECT_EQ(pRemoved->nodeName(), "r");
    // Destroys the document type, for which the pool held the last reference. Neither pointer may
    // be used after this.
    doc->releasePooledObjects();

    // With no document to defer to, autoRelease releases at once.
    DOMImplementation::instance().createDocumentType("t", "", "")->autoRelease();
    (new Document)->autoRelease();
    NodeList* pList = doc->childNodes();
    pList->autoRelease();
}

TEST(DocumentTest, SharedNamePoolsOutliveTheirDocuments)
{
    NamePool* pPool = new NamePool(16);
    Ref<Document> first = new Document(pPool);
    Ref<Document> second = new Document(pPool);
    // Each document holds its own reference to the pool, so the creator can let go at once.
    pPool->release();
    Ref<Element> a = first->createElement("same");
    Ref<Element> b = second->createElement("same");
    // Compares addresses, not texts: documents with a common pool share one stored name.
    EXPECT_EQ(&a->tagName(), &b->tagName());
    a = nullptr;
    first = nullptr;
    // The first document is gone, but the second still holds the pool, and with it the name.
    EXPECT_EQ(b->tagName(), "same");
    Ref<Document> own = new Document;
    Ref<Element> c = own->createElement("same");
    // A document made without a pool has one of its own, so an equal name lies at another address.
    EXPECT_NE(&c->tagName(), &b->tagName());

    // Room for two names, which x and y fill. Names of elements and of attributes draw on the same
    // room.
    NamePool* pSmall = new NamePool(2);
    Ref<Document> small = new Document(pSmall);
    pSmall->release();
    Ref<Element> x = small->createElement("x");
    Ref<Element> y = small->createElement("y");
    EXPECT_THROW(small->createElement("z"), Kivo::PoolOverflowException);
    EXPECT_THROW(small->createAttribute("z"), Kivo::PoolOverflowException);
    // A name already in the full pool needs no new slot and is still handed out.
    Ref<Element> x2 = small->createElement("x");
}

TEST(DocumentTest, BuildsAndDestroysALargeTree)
{
    // 100,000 nodes: 10,000 elements each holding an attribute and a text
    // node, in a few nested levels; the sanitizers of the CI build check
    // that tearing it down frees everything.
    Ref<Document> doc = new Document;
    // As a builder does: no events while the tree is built.
    doc->suspendEvents();
    Ref<Element> root = doc->createElement("root");
    doc->appendChild(root);
    Element* pParent = root;
    // Counts the document and the root.
    int nodes = 2;
    for (int i = 0; nodes < 100000; ++i)
    {
        Ref<Element> item = doc->createElement("item");
        item->setAttribute("id", std::to_string(i));
        item->appendChild(fresh(doc->createTextNode("text")));
        pParent->appendChild(item);
        // The item, its attribute and its text. From 2 in steps of 3 the count first reaches
        // 100,000 after 33,333 turns, at 100,001.
        nodes += 3;
        // Items 999, 1999 and so on each become the parent of those that follow, which gives 33
        // levels below the root. The raw pointer stays good because the tree keeps the item.
        if (i % 1000 == 999)
            pParent = item;
    }
    doc->resumeEvents();
    EXPECT_GE(nodes, 100000);
    // The first two children of the root are the items 0 and 1, both made before the parent first
    // changed.
    EXPECT_EQ(root->firstChild()->nextSibling()->nodeName(), "item");
}

// A tree as deep as a hostile document makes it: building it appends to
// childless elements only (no walk over the ancestors), releasing it and
// writing it must not recurse once per level on the machine stack.
TEST(DocumentTest, DeepTreesAreBuiltWrittenAndReleasedWithoutRecursion)
{
    const int depth = 100000;
    Ref<Document> doc = new Document;
    doc->suspendEvents();
    Element* pParent = nullptr;
    for (int i = 0; i < depth; ++i)
    {
        Ref<Element> element = doc->createElement("a");
        // Only the first turn has no parent yet; its element becomes the document element.
        if (pParent)
            pParent->appendChild(element);
        else
            doc->appendChild(element);
        pParent = element;
    }
    pParent->appendChild(fresh(doc->createTextNode("bottom")));
    doc->resumeEvents();

    // Moving a subtree still refuses to put an ancestor below itself.
    Node* pNearTop = doc->documentElement()->firstChild();
    // The node has children, so it could hold the new parent, and here it does: pParent lies at
    // the bottom of its subtree. The append has to find that out and refuse.
    EXPECT_THROW(pParent->appendChild(pNearTop), DOMException);

    std::ostringstream out;
    DOMWriter writer;
    writer.writeNode(out, doc);
    const std::string text = out.str();
    // Each level gives 7 bytes, "<a>" and "</a>", and the text 6, so 700,006 in all. With default
    // settings the writer adds no declaration and no line ends.
    EXPECT_EQ(text.size(), std::size_t(depth) * 7 + 6);
    // The start tags fill the first 300,000 bytes. From 299,997 the 12 bytes are the last "<a>",
    // the text, and three bytes of the first end tag.
    EXPECT_EQ(text.substr(std::size_t(depth) * 3 - 3, 12), "<a>bottom</a");
}

} // namespace
