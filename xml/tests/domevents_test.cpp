/*
 * Exercises event dispatch, mutation events, attribute ownership and id lookup on a small document
 * > root > child > leaf tree. The fixture owns one log that its recorders append to, so the order
 * of lines shows the order in which listeners ran across nodes and phases. Dispatch tests mostly
 * go through fire(), which clears the log, sends a fresh event and returns the lines. Tests that
 * change the tree compare the shared log directly, so lines left by their setup must be cleared
 * first or come before listeners are registered.
 */
#include "domref.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domexception.h"
#include "kivo/xml/element.h"
#include "kivo/xml/eventexception.h"
#include "kivo/xml/eventlistener.h"
#include "kivo/xml/mutationevent.h"
#include "kivo/xml/namednodemap.h"
#include "kivo/xml/text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Kivo::XML;
using Testing::fresh;
using Testing::Ref;

namespace
{

// Writes one line per event it sees: its own name, the event type, the
// current target, the phase and, for mutation events, what changed.
class Recorder : public EventListener
{
public:
    // The log is kept by reference so that several recorders write into one list and their
    // relative order is visible. The vector must outlive the recorder.
    Recorder(std::vector<std::string>& log, const std::string& name) : _log(log), _name(name) {}

    void handleEvent(Event* evt) override
    {
        // A capturing recorder named cap on the document gives "cap:ev@#document/1". The phase is
        // 1 while capturing, 2 at the target and 3 while bubbling. The cast holds because the
        // listeners here are registered on nodes.
        std::string line = _name + ":" + evt->type() + "@" +
                           static_cast<Node*>(evt->currentTarget())->nodeName() + "/" +
                           std::to_string(evt->eventPhase());
        // Plain events fail this cast and keep the short form of the line.
        if (MutationEvent* pMutation = dynamic_cast<MutationEvent*>(evt))
        {
            // MODIFICATION is also what a mutation event without an attribute carries, so it is
            // printed only together with a name. Otherwise a node insertion would show a
            // meaningless change code.
            if (pMutation->attrChange() != MutationEvent::MODIFICATION || !pMutation->attrName().empty())
                line += " " + pMutation->attrName() + "#" + std::to_string(pMutation->attrChange());
            // One non-empty value is enough to print both sides: adding b with value 3 gives "
            // >3", and replacing a value of 2 by an empty attribute gives " 2>".
            if (!pMutation->prevValue().empty() || !pMutation->newValue().empty())
                line += " " + pMutation->prevValue() + ">" + pMutation->newValue();
            if (pMutation->relatedNode())
                line += " ~" + pMutation->relatedNode()->nodeName();
        }
        // Logged before the action runs, so lines from events the action dispatches come after the
        // line of the event that caused them.
        _log.push_back(line);
        if (action)
            action(evt);
    }

    // Empty unless a test sets it. It lets a test stop, cancel, dispatch or unregister from inside
    // a running listener.
    std::function<void(Event*)> action;

private:
    std::vector<std::string>& _log;
    std::string _name;
};

// doc > root > child > leaf, with a recorder capturing on the document and
// one bubbling on root.
class EventTest : public ::testing::Test
{
public:
    // Members are initialised in declaration order: doc comes before the elements it creates, and
    // log before the recorders that refer to it.
    EventTest()
        : doc(new Document), root(doc->createElement("root")), child(doc->createElement("child")),
          leaf(doc->createElement("leaf")), capture(log, "cap"), bubble(log, "bub"), target(log, "tgt")
    {
        doc->appendChild(root);
        root->appendChild(child);
        child->appendChild(leaf);
    }

    // Clears the log first, so the result holds the lines of this dispatch alone, nested ones
    // included. The event is cancelable in each case; bubbles decides whether ancestors are
    // visited after the target. The result is a copy, so a later call does not change it.
    std::vector<std::string> fire(Node* pTarget, const XMLString& type, bool bubbles = true)
    {
        log.clear();
        Ref<Event> evt = new Event(doc, type, nullptr, bubbles, true);
        pTarget->dispatchEvent(evt);
        return log;
    }

    Ref<Document> doc;
    Ref<Element> root, child, leaf;
    std::vector<std::string> log;
    Recorder capture, bubble, target;
};

using Lines = std::vector<std::string>;

// Covers the order of phases and, at the target, the order of listeners.
TEST_F(EventTest, TravelsThroughCaptureTargetAndBubblePhases)
{
    doc->addEventListener("ev", &capture, true);
    root->addEventListener("ev", &bubble, false);
    leaf->addEventListener("ev", &target, false);
    // Registered for capture on the target itself: it runs in phase 2 along with the non-capturing
    // listener, in registration order rather than capture first.
    leaf->addEventListener("ev", &capture, true);
    EXPECT_EQ(fire(leaf, "ev"),
              (Lines{"cap:ev@#document/1", "tgt:ev@leaf/2", "cap:ev@leaf/2", "bub:ev@root/3"}));
    // Without bubbling the line from root is gone, but the capture pass on the way down still
    // happens.
    EXPECT_EQ(fire(leaf, "ev", false), (Lines{"cap:ev@#document/1", "tgt:ev@leaf/2", "cap:ev@leaf/2"}));
    EXPECT_EQ(fire(leaf, "other"), Lines{});
    // Registering again moves the registration to the end; it runs once.
    leaf->addEventListener("ev", &target, false);
    EXPECT_EQ(fire(leaf, "ev", false), (Lines{"cap:ev@#document/1", "cap:ev@leaf/2", "tgt:ev@leaf/2"}));
    // The capture flag is part of the registration's identity. The first call removes the
    // listener; the second matches nothing and is harmless. The registration of the same recorder
    // on the document stays.
    leaf->removeEventListener("ev", &capture, true);
    leaf->removeEventListener("ev", &capture, false);
    EXPECT_EQ(fire(leaf, "ev", false), (Lines{"cap:ev@#document/1", "tgt:ev@leaf/2"}));
}

// Covers stopping, cancelling, events without a type and suspension. Later steps reuse the events
// made earlier.
TEST_F(EventTest, StopsAndCancels)
{
    Recorder second(log, "two");
    doc->addEventListener("ev", &capture, true);
    doc->addEventListener("ev", &second, true);
    leaf->addEventListener("ev", &target, false);
    capture.action = [](Event* evt) { evt->stopPropagation(); };
    // Stopped at the document: its other listener still runs.
    EXPECT_EQ(fire(leaf, "ev"), (Lines{"cap:ev@#document/1", "two:ev@#document/1"}));

    capture.action = [](Event* evt) { evt->preventDefault(); };
    Ref<Event> evt = new Event(doc, "ev", nullptr, true, false);
    EXPECT_FALSE(leaf->dispatchEvent(evt));
    capture.action = nullptr;
    // The same event object is sent a second time, now set up as cancelable and with no action on
    // the listener.
    evt->initEvent("ev", true, true);
    EXPECT_TRUE(leaf->dispatchEvent(evt));

    // Kept for later: dispatching it throws here, but returns true while events are suspended, so
    // suspension is checked before the type.
    Ref<Event> untyped = new Event(doc, "");
    try
    {
        leaf->dispatchEvent(untyped);
        ADD_FAILURE() << "an event without type was dispatched";
    }
    catch (const EventException& exc)
    {
        EXPECT_EQ(exc.message(), "Unspecified event type");
    }

    // Suspensions are counted. After two suspends and one resume the count is still one, so the
    // dispatches below log nothing.
    doc->suspendEvents();
    doc->suspendEvents();
    doc->resumeEvents();
    log.clear();
    EXPECT_TRUE(leaf->dispatchEvent(untyped));
    EXPECT_TRUE(doc->dispatchEvent(evt));
    root->appendChild(fresh(doc->createTextNode("quiet")));
    EXPECT_EQ(log, Lines{});
    // Balances the second suspend. One more resume has no partner and throws.
    doc->resumeEvents();
    EXPECT_THROW(doc->resumeEvents(), Kivo::AssertionViolationException);
}

// Listeners change the registrations of the node whose listeners are being run, including from
// within a nested dispatch.
TEST_F(EventTest, RemovalDuringAPassIsSafe)
{
    Recorder second(log, "two");
    Recorder third(log, "three");
    leaf->addEventListener("ev", &target, false);
    leaf->addEventListener("ev", &second, false);
    leaf->addEventListener("ev", &third, false);
    // The first removes itself and the third before they are reached again;
    // the second dispatches a nested event on the same node, whose pass ends
    // while the outer one still runs.
    target.action = [&](Event*)
    {
        leaf->removeEventListener("ev", &target, false);
        leaf->removeEventListener("ev", &third, false);
    };
    second.action = [&](Event* evt)
    {
        // Guards against endless recursion: this action also runs for the nested event, which must
        // not dispatch another one.
        if (evt->type() == "ev")
        {
            Ref<Event> nested = new Event(doc, "nested");
            leaf->dispatchEvent(nested);
        }
        // Reached twice in the first pass, inside the nested event and again when the outer call
        // resumes. The second removal finds nothing.
        leaf->removeEventListener("nested", &second, false);
    };
    leaf->addEventListener("nested", &second, false);
    leaf->addEventListener("nested", &bubble, false);
    // The third recorder has no line, as it was removed before its turn. In the next call target
    // is gone too, and second no longer hears the nested event, which leaves bubble to log it.
    EXPECT_EQ(fire(leaf, "ev"),
              (Lines{"tgt:ev@leaf/2", "two:ev@leaf/2", "two:nested@leaf/2", "bub:nested@leaf/2"}));
    EXPECT_EQ(fire(leaf, "ev"), (Lines{"two:ev@leaf/2", "bub:nested@leaf/2"}));
    EXPECT_EQ(fire(leaf, "nested"), (Lines{"bub:nested@leaf/2"}));
}

// Runs a table of changes and compares the complete event sequence of each. Attribute change codes
// in the lines are 1 for modification, 2 for addition and 3 for removal.
TEST_F(EventTest, MutationsFireTheirEventsInOrder)
{
    // Both root and leaf listen to the seven types, so an event that bubbles from leaf gives two
    // lines, while the two document insertion and removal events stop at leaf.
    for (const XMLString* pType :
         {&MutationEvent::DOMSubtreeModified, &MutationEvent::DOMNodeInserted, &MutationEvent::DOMNodeRemoved,
          &MutationEvent::DOMNodeRemovedFromDocument, &MutationEvent::DOMNodeInsertedIntoDocument,
          &MutationEvent::DOMAttrModified, &MutationEvent::DOMCharacterDataModified})
    {
        root->addEventListener(*pType, &bubble, false);
        leaf->addEventListener(*pType, &target, false);
    }
    leaf->setAttribute("a", "1");
    leaf->appendChild(fresh(doc->createTextNode("x")));
    // The rows share one tree and depend on their order: leaf is removed from child, inserted
    // under root, then moved back, and attribute a goes from 1 to 2 before it is replaced. A move
    // is a full removal followed by an insertion. DOMSubtreeModified is sent to the parent, hence
    // root/2 when root is the parent and root/3 when child is.
    struct Row
    {
        const char* what;
        std::function<void(EventTest&)> change;
        Lines expected;
    } rows[] = {
        {"append",
         [](EventTest& t) { t.child->appendChild(fresh(t.doc->createElement("new"))); },
         {"bub:DOMNodeInserted@root/3 ~child", "bub:DOMSubtreeModified@root/3"}},
        {"remove a subtree",
         [](EventTest& t) { t.child->removeChild(t.leaf); },
         {"tgt:DOMNodeRemoved@leaf/2 ~child", "bub:DOMNodeRemoved@root/3 ~child",
          "tgt:DOMNodeRemovedFromDocument@leaf/2", "bub:DOMSubtreeModified@root/3"}},
        {"insert a subtree",
         [](EventTest& t) { t.root->appendChild(t.leaf); },
         {"tgt:DOMNodeInserted@leaf/2 ~root", "bub:DOMNodeInserted@root/3 ~root",
          "tgt:DOMNodeInsertedIntoDocument@leaf/2", "bub:DOMSubtreeModified@root/2"}},
        {"move a subtree",
         [](EventTest& t) { t.child->appendChild(t.leaf); },
         {"tgt:DOMNodeRemoved@leaf/2 ~root", "bub:DOMNodeRemoved@root/3 ~root",
          "tgt:DOMNodeRemovedFromDocument@leaf/2", "bub:DOMSubtreeModified@root/2",
          "tgt:DOMNodeInserted@leaf/2 ~child", "bub:DOMNodeInserted@root/3 ~child",
          "tgt:DOMNodeInsertedIntoDocument@leaf/2", "bub:DOMSubtreeModified@root/3"}},
        {"change an attribute",
         [](EventTest& t) { t.leaf->setAttribute("a", "2"); },
         {"tgt:DOMAttrModified@leaf/2 a#1 1>2 ~a", "bub:DOMAttrModified@root/3 a#1 1>2 ~a"}},
        {"add an attribute",
         [](EventTest& t) { t.leaf->setAttribute("b", "3"); },
         {"tgt:DOMAttrModified@leaf/2 b#2 >3 ~b", "bub:DOMAttrModified@root/3 b#2 >3 ~b"}},
        {"replace an attribute",
         [](EventTest& t) { t.leaf->setAttributeNode(Ref<Attr>(t.doc->createAttribute("a"))); },
         {"tgt:DOMAttrModified@leaf/2 a#3 2> ~a", "bub:DOMAttrModified@root/3 a#3 2> ~a",
          "tgt:DOMAttrModified@leaf/2 a#2 ~a", "bub:DOMAttrModified@root/3 a#2 ~a"}},
        {"replace a namespace attribute",
         [](EventTest& t)
         {
             t.leaf->setAttributeNS("urn:u", "p:n", "1");
             // Drops the lines from adding p:n, which is just preparation. Setting the same
             // namespace and local name with prefix q then shows as a removal and an addition, not
             // as a modification.
             t.log.clear();
             t.leaf->setAttributeNS("urn:u", "q:n", "2");
         },
         {"tgt:DOMAttrModified@leaf/2 p:n#3 1> ~p:n", "bub:DOMAttrModified@root/3 p:n#3 1> ~p:n",
          "tgt:DOMAttrModified@leaf/2 q:n#2 >2 ~q:n", "bub:DOMAttrModified@root/3 q:n#2 >2 ~q:n"}},
        {"change text",
         [](EventTest& t) { static_cast<Text*>(t.leaf->firstChild())->appendData("y"); },
         {"tgt:DOMCharacterDataModified@leaf/3 x>xy", "bub:DOMCharacterDataModified@root/3 x>xy"}},
    };
    for (const Row& row : rows)
    {
        // Needed for the first row as well, since the attribute and text set up above have already
        // logged events.
        log.clear();
        row.change(*this);
        EXPECT_EQ(log, row.expected) << row.what;
    }
}

// Removing child alone must notify its descendants and their attributes too.
TEST_F(EventTest, RemovalFromTheDocumentVisitsTheSubtree)
{
    leaf->setAttribute("a", "1");
    leaf->appendChild(fresh(doc->createTextNode("x")));
    Recorder all(log, "all");
    // The casts give the list elements one common type, which the braced list needs.
    for (Node* pNode : {static_cast<Node*>(child), static_cast<Node*>(leaf), leaf->firstChild(),
                        static_cast<Node*>(leaf->getAttributeNode("a"))})
        pNode->addEventListener(MutationEvent::DOMNodeRemovedFromDocument, &all, false);
    root->removeChild(child);
    // The text child is visited before the attribute. The event does not bubble: child has one
    // line although it is an ancestor of the other nodes.
    EXPECT_EQ(log, (Lines{"all:DOMNodeRemovedFromDocument@child/2", "all:DOMNodeRemovedFromDocument@leaf/2",
                          "all:DOMNodeRemovedFromDocument@#text/2", "all:DOMNodeRemovedFromDocument@a/2"}));
}

// An attribute has at most one owner element, and must be removed from it before another can take
// it.
TEST_F(EventTest, AttributesBelongToOneElement)
{
    Ref<Attr> attr = doc->createAttribute("a");
    leaf->setAttributeNode(attr);
    EXPECT_EQ(attr->ownerElement(), leaf.get());
    EXPECT_EQ(attr->parentNode(), nullptr);
    // Includes the current owner: adding the attribute to leaf again is refused just as adding it
    // to root is.
    for (Element* pElement : {leaf.get(), root.get()})
    {
        try
        {
            pElement->setAttributeNode(attr);
            ADD_FAILURE() << "an attribute in use was added again";
        }
        catch (const DOMException& exc)
        {
            EXPECT_EQ(exc.code(), DOMException::INUSE_ATTRIBUTE_ERR);
        }
    }
    try
    {
        root->removeAttributeNode(attr);
        ADD_FAILURE() << "another element's attribute was removed";
    }
    catch (const DOMException& exc)
    {
        EXPECT_EQ(exc.code(), DOMException::NOT_FOUND_ERR);
    }
    // Removal clears the owner, which is what makes the next setAttributeNode on root succeed.
    leaf->removeAttributeNode(attr);
    EXPECT_EQ(attr->ownerElement(), nullptr);
    root->setAttributeNode(attr);
    EXPECT_EQ(root->getAttributeNode("a"), attr.get());

    Ref<Document> other = new Document;
    Ref<Attr> foreign = other->createAttribute("f");
    // An attribute created by another document is refused even though it has no owner.
    EXPECT_THROW(root->setAttributeNode(foreign), DOMException);
    EXPECT_EQ(root->getAttribute("missing"), "");
    EXPECT_FALSE(root->hasAttribute("missing"));
    root->removeAttribute("missing");

    root->setAttribute("b", "2");
    root->setAttribute("c", "3");
    // Changes b in place. The order stays a, b, c, so item(1) below is b with value 4.
    root->setAttribute("b", "4");
    Ref<NamedNodeMap> map = root->attributes();
    EXPECT_EQ(map->item(1)->getNodeValue(), "4");
    EXPECT_EQ(map->item(1)->previousSibling(), attr.get());
    EXPECT_EQ(map->item(0)->previousSibling(), nullptr);
}

// Looks up elements by an attribute whose name the caller gives.
TEST_F(EventTest, FindsElementsById)
{
    Ref<Element> twin = doc->createElement("twin");
    child->appendChild(twin);
    leaf->setAttribute("id", "x");
    twin->setAttribute("id", "x");
    root->setAttributeNS("urn:u", "p:id", "r");
    // leaf and twin share the id x; leaf comes first in document order and wins.
    EXPECT_EQ(doc->getElementById("x", "id"), leaf.get());
    EXPECT_EQ(doc->getElementById("none", "id"), nullptr);
    EXPECT_EQ(doc->getElementByIdNS("r", "urn:u", "id"), root.get());
    // An empty value matches the first element without the attribute.
    EXPECT_EQ(doc->getElementById("", "id"), root.get());
    EXPECT_EQ(root->getChildElement("child"), child.get());
    // leaf is a grandchild of root, and the search covers direct children.
    EXPECT_EQ(root->getChildElement("leaf"), nullptr);
}

// createEvent takes the name of an event type and sets up its bubbling and cancelable flags; the
// target stays null until dispatch.
TEST(DocumentEventTest, CreatesOnlyMutationEvents)
{
    Ref<Document> doc = new Document;
    Ref<Event> evt = doc->createEvent("DOMNodeInserted");
    EXPECT_TRUE(evt->bubbles());
    EXPECT_FALSE(evt->cancelable());
    EXPECT_EQ(evt->target(), nullptr);
    EXPECT_EQ(static_cast<MutationEvent*>(evt.get())->attrChange(), MutationEvent::MODIFICATION);
    try
    {
        doc->createEvent("MutationEvents");
        ADD_FAILURE() << "an interface name was taken as an event type";
    }
    catch (const DOMException& exc)
    {
        EXPECT_EQ(exc.code(), DOMException::NOT_SUPPORTED_ERR);
    }
}

} // namespace
