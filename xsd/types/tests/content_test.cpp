/*
 * Checks the particles of a content model apart from any parser: the occurrence ranges their
 * constructors accept, what the containers take as children, and how groups and group references
 * resolve. Particles are built by hand and hold unresolved names until fixup() runs. Tests that
 * look names up register a schema under a fresh namespace first, because a reference finds its
 * definition through the registry by QName. After that the tests read the result through getters
 * or walk it with an OrderIterator.
 */
#include "kivo/xsd/types/xsdexception.h"
#include "kivo/xsd/types/all.h"
#include "kivo/xsd/types/any.h"
#include "kivo/xsd/types/choice.h"
#include "kivo/xsd/types/groupref.h"
#include "kivo/xsd/types/sequence.h"

#include "kivo/testsupport/expectthrows.h"
#include "modelfixture.h"

#include <gtest/gtest.h>

using namespace Kivo::XSD::Types;
using Kivo::AutoPtr;
using Kivo::Test::element;

// A range whose minimum exceeds its maximum, such as 2..1, is refused in the constructor, so a
// particle with an inverted range cannot exist.
TEST(OrderContent, OccurrenceRangeIsChecked)
{
    AutoPtr<Sequence> pDefault = new Sequence("", 1, 1);
    EXPECT_EQ("", pDefault->id());
    // Compares addresses: a particle without types hands out the shared NOPARENTS object, not an
    // empty container of its own.
    EXPECT_EQ(&Type::NOPARENTS, &pDefault->types());

    AutoPtr<Sequence> pUnbounded = new Sequence("s1", 0, OrderContent::UNBOUNDED);
    EXPECT_EQ("s1", pUnbounded->getId());
    EXPECT_EQ("", pUnbounded->id()) << "a particle's id lives in its own field";
    EXPECT_EQ(4294967295u, pUnbounded->getMaxOccurs());
    EXPECT_THROW(new Sequence("", 2, 1), Kivo::AssertionViolationException);

    // All takes just a minimum, since its maximum is fixed at 1. A minimum of 2 would therefore
    // make the range 2..1, which fails the same check as the Sequence above.
    AutoPtr<All> pAll = new All("", 0);
    EXPECT_EQ(1u, pAll->getMaxOccurs());
    EXPECT_THROW(new All("", 2), Kivo::AssertionViolationException);
}

// The content is a map keyed by element name, so the first entry is "a" although "b" was added
// before it.
TEST(All, KeepsTheFirstElementOfANameInNameOrderAndOnlyElements)
{
    AutoPtr<All> pAll = new All("", 1);
    AutoPtr<Element> pFirstB = element("b");
    pAll->add(pFirstB);
    pAll->add(AutoPtr<Element>(element("a")));
    pAll->add(AutoPtr<Element>(element("b")));
    ASSERT_EQ(2u, pAll->getContent().size());
    EXPECT_EQ("a", pAll->getContent().begin()->first);
    // The second "b" was dropped without an exception; the entry still points to the first one.
    EXPECT_EQ(pFirstB, pAll->getContent().at("b"));

    // A particle that is not an element gets the same exception and message as a null pointer.
    Kivo::Test::expectThrows<NullElementException>(
        [&] { pAll->add(AutoPtr<OrderContent>(new Sequence("", 1, 1))); }, "Cannot add null element to All");
    Kivo::Test::expectThrows<NullElementException>([&] { pAll->add(AutoPtr<Element>()); },
                                                   "Cannot add null element to All");
    EXPECT_THROW(pAll->add(AutoPtr<Element>(element(""))), Kivo::AssertionViolationException);
    // The three refused calls left the content as it was.
    EXPECT_EQ(2u, pAll->getContent().size());
}

// Sequence keeps a list, not a set: the same object added twice is two children and has to be
// matched twice. This differs from All, which drops a repeated name.
TEST(ModelGroups, NullChildrenAreRejectedAndDuplicatesKept)
{
    AutoPtr<Sequence> pSequence = new Sequence("", 1, 1);
    AutoPtr<OrderContent> pChild = element("a");
    pSequence->add(pChild);
    pSequence->add(pChild);
    EXPECT_EQ(2u, pSequence->getContent().size());
    Kivo::Test::expectThrows<NullTypeException>([&] { pSequence->add(AutoPtr<OrderContent>()); },
                                                "Cannot add null child to Sequence");
    AutoPtr<Choice> pChoice = new Choice("", 1, 1);
    Kivo::Test::expectThrows<NullTypeException>([&] { pChoice->add(AutoPtr<OrderContent>()); },
                                                "Cannot add null content to choice");
    EXPECT_TRUE(pChoice->getContent().empty());
}

// A group whose child was not set must still be usable. Its iterator is at the end from the start,
// may be closed and refuses any name, and fixup() has to cope with the absent child.
TEST(Group, WithoutChildIteratesAnEmptyOptionalSequence)
{
    AutoPtr<Group> pGroup = new Group("", "g", 1, 1);
    OrderIterator it = pGroup->iterator();
    EXPECT_TRUE(it.end());
    EXPECT_TRUE(it.canClose());
    EXPECT_THROW(it.next("x"), IllegalOrderException);
    pGroup->fixup();
}

// Before fixup() a reference knows just the QName of its group, so asking for the name or an
// iterator is a failed assertion.
TEST(GroupRef, FollowsTheDefinitionsRangeAndResolvesOnce)
{
    const std::string ns = Kivo::Test::uniqueNamespace();
    AutoPtr<Schema> pSchema = Kivo::Test::registeredSchema(ns);
    AutoPtr<GroupRef> pRef = new GroupRef("", QName("g", ns), 1, OrderContent::UNBOUNDED);
    EXPECT_THROW(pRef->name(), Kivo::AssertionViolationException);
    EXPECT_THROW(pRef->iterator(), Kivo::AssertionViolationException);
    // Written as try and catch because the test looks for the group's name inside the message
    // instead of comparing the whole text. ADD_FAILURE records the missing exception and lets the
    // test go on.
    try
    {
        pRef->fixup();
        ADD_FAILURE() << "missing group resolved";
    }
    catch (const InvalidTypeException& exc)
    {
        EXPECT_NE(std::string::npos, exc.message().find("g")) << exc.message();
    }

    // The failed fixup() above did not spoil the reference: once the group is in the schema, the
    // same object resolves. The second fixup() call must then change nothing.
    AutoPtr<Group> pGroup = new Group("", "g", 1, 1);
    AutoPtr<Sequence> pSequence = new Sequence("", 1, 1);
    pSequence->add(element("x"));
    pGroup->setChild(pSequence);
    pSchema->addGroup(pGroup);
    pRef->fixup();
    pRef->fixup();
    EXPECT_EQ("g", pRef->name());
    EXPECT_EQ(pSequence.get(), pRef->getChild().get());

    // The reference was built with an unbounded maximum, yet the second x is refused: iteration
    // goes by the group's definition, whose range is 1..1.
    OrderIterator it = pRef->iterator();
    it.next("x");
    EXPECT_THROW(it.next("x"), IllegalOrderException) << "the sequence inside allows x once";
}

// Children are fixed up in the order they were added. When "bad" throws, "good" already has its
// type and "later" has not been touched, so a failed fixup() leaves the sequence partly resolved.
TEST(ModelGroups, FixupStopsAtTheFirstFailingChild)
{
    const std::string ns = Kivo::Test::uniqueNamespace();
    AutoPtr<Sequence> pSequence = new Sequence("", 1, 1);
    AutoPtr<ElementTypeRef> pGood = Kivo::Test::typedElement("good", Kivo::Test::xsdName("int"));
    pSequence->add(pGood);
    // No schema is registered for this namespace, so the lookup is bound to fail.
    pSequence->add(Kivo::Test::typedElement("bad", QName("missing", ns)));
    AutoPtr<ElementTypeRef> pLater = Kivo::Test::typedElement("later", Kivo::Test::xsdName("int"));
    pSequence->add(pLater);
    EXPECT_THROW(pSequence->fixup(), NullTypeException);
    EXPECT_EQ("int", pGood->type().name());
    EXPECT_THROW(pLater->type(), Kivo::NullPointerException);
}
