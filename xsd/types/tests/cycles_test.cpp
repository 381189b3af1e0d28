// Schemas come from outside, so references may run in circles. Resolution
// must end, and walking a circular model must fail instead of recursing.

#include "kivo/xsd/types/xsdexception.h"
#include "kivo/xsd/types/attributegroup.h"
#include "kivo/xsd/types/attributegroupref.h"
#include "kivo/xsd/types/complextype.h"
#include "kivo/xsd/types/elementref.h"
#include "kivo/xsd/types/groupref.h"
#include "kivo/xsd/types/sequence.h"
#include "kivo/xsd/types/simplerestriction.h"

#include "kivo/testsupport/expectthrows.h"
#include "modelfixture.h"

#include <gtest/gtest.h>

using namespace Kivo::XSD::Types;
using Kivo::AutoPtr;
using Kivo::Test::expectThrows;

namespace {

// Builds a complex type that names its base by QName only. The base need not exist yet, which is
// what lets two types name each other. The content is a sequence of one element called "e" plus
// the type name, so "Self" holds the element "eSelf".
AutoPtr<ComplexType> derivedFrom(const std::string& name, const QName& base)
{
    AutoPtr<ComplexType> pType = new ComplexType("", name, false, false, false, false, false, false);
    AutoPtr<InheritanceInfo> pParent = new InheritanceInfo;
    pParent->setType(base);
    pType->setParent(pParent);
    AutoPtr<Sequence> pContent = new Sequence("", 1, 1);
    pContent->add(Kivo::Test::element("e" + name));
    pType->setContent(pContent);
    return pType;
}

} // namespace

// Two circles of different length: Self is its own base, while A and B are each other's base.
// Fixup turns names into pointers without walking up the bases, so it ends. An iterator has to
// collect content along the bases, and that walk has to notice the circle.
TEST(Cycles, CircularDerivationResolvesButItsIteratorFails)
{
    const std::string ns = Kivo::Test::uniqueNamespace();
    AutoPtr<Schema> pSchema = Kivo::Test::registeredSchema(ns);
    AutoPtr<ComplexType> pSelf = derivedFrom("Self", QName("Self", ns));
    AutoPtr<ComplexType> pA = derivedFrom("A", QName("B", ns));
    AutoPtr<ComplexType> pB = derivedFrom("B", QName("A", ns));
    pSchema->addType(pSelf);
    pSchema->addType(pA);
    pSchema->addType(pB);
    // A simple type can form a circle too, here through the base of its restriction.
    AutoPtr<SimpleType> pSimple = new SimpleType("", "S");
    pSimple->setContent(new SimpleRestriction("", QName("S", ns)));
    pSchema->addType(pSimple);
    pSchema->fixup();

    // The circle really is in the model after fixup: the first parent of Self is Self.
    EXPECT_EQ(pSelf.get(), pSelf->parents().at(0));
    expectThrows<SchemaException>([&] { pSelf->iterator(); }, "Circular type derivation: Self");
    // The walk goes from A to B and back to A, and the message names the type at which the circle
    // closes.
    expectThrows<SchemaException>([&] { pA->iterator(); }, "Circular type derivation: A");
    expectThrows<SchemaException>([&] { pSimple->iterator(); }, "Circular type derivation: S");
}

// Group G holds x and an optional reference back to G. The minimum of 0 does not help, because
// building the iterator already descends into the reference.
TEST(Cycles, GroupThatContainsItselfFailsWhenIterated)
{
    const std::string ns = Kivo::Test::uniqueNamespace();
    AutoPtr<Schema> pSchema = Kivo::Test::registeredSchema(ns);
    AutoPtr<Group> pGroup = new Group("", "G", 1, 1);
    AutoPtr<Sequence> pSequence = new Sequence("", 1, 1);
    pSequence->add(Kivo::Test::element("x"));
    pSequence->add(new GroupRef("", QName("G", ns), 0, 1));
    pGroup->setChild(pSequence);
    pSchema->addGroup(pGroup);

    // The type enters the circle from outside through its own reference, and the message still
    // names the group, not the type.
    AutoPtr<ComplexType> pType = new ComplexType("", "T", false, false, false, false, false, false);
    pType->setContent(new GroupRef("", QName("G", ns), 1, 1));
    pSchema->addType(pType);
    pSchema->fixup();

    expectThrows<SchemaException>([&] { pGroup->iterator(); }, "Circular group reference: G");
    expectThrows<SchemaException>([&] { pType->iterator(); }, "Circular group reference: G");

    // A group used twice side by side is no cycle.
    AutoPtr<Group> pLeaf = new Group("", "Leaf", 1, 1);
    AutoPtr<Sequence> pLeafContent = new Sequence("", 1, 1);
    pLeafContent->add(Kivo::Test::element("y"));
    pLeaf->setChild(pLeafContent);
    pSchema->addGroup(pLeaf);
    // Both references lead to the same Leaf group, so a check that merely remembered which groups
    // it had seen would reject this model. What counts is whether a group is reached again from
    // inside itself.
    AutoPtr<Sequence> pTwice = new Sequence("", 1, 1);
    AutoPtr<GroupRef> pFirst = new GroupRef("", QName("Leaf", ns), 1, 1);
    AutoPtr<GroupRef> pSecond = new GroupRef("", QName("Leaf", ns), 1, 1);
    pTwice->add(pFirst);
    pTwice->add(pSecond);
    // This sequence belongs to no schema, so no schema fixup would reach its references; it has to
    // be fixed up directly.
    pTwice->fixup();
    OrderIterator it = pTwice->iterator();
    // The first y satisfies the first reference and the second y the other one. With just one of
    // them, close() would find a required child missing.
    it.next("y");
    it.next("y");
    it.close();
}

// For attribute groups the circle is reported by fixup() itself, not later by an iterator. The
// groups are fixed up one by one instead of through the schema, so the test controls which call
// closes the circle.
TEST(Cycles, AttributeGroupsReachingThemselvesAreRejected)
{
    const std::string ns = Kivo::Test::uniqueNamespace();
    AutoPtr<Schema> pSchema = Kivo::Test::registeredSchema(ns);
    AutoPtr<AttributeGroup> pSelf = new AttributeGroup("", "Self");
    pSelf->add(new AttributeGroupRef("", QName("Self", ns)));
    pSchema->addAttributeGroup(pSelf);
    AutoPtr<AttributeGroup> pA = new AttributeGroup("", "A");
    pA->add(new AttributeGroupRef("", QName("B", ns)));
    AutoPtr<AttributeGroup> pB = new AttributeGroup("", "B");
    pB->add(new AttributeGroupRef("", QName("A", ns)));
    pSchema->addAttributeGroup(pA);
    pSchema->addAttributeGroup(pB);

    expectThrows<SchemaException>([&] { pSelf->fixup(); }, "Circular attribute group reference: Self");
    // This succeeds because B has not resolved its reference back to A yet. The following fixup of
    // B completes the path from B to A to B, so the order of these two calls decides which group
    // is named.
    pA->fixup();
    expectThrows<SchemaException>([&] { pB->fixup(); }, "Circular attribute group reference: B");
}

// An element reference must lead to a real element. The second schema therefore holds a reference
// under the name "e", and a further reference to that name is refused.
TEST(Cycles, ElementReferenceChainsAreRejected)
{
    const std::string nsA = Kivo::Test::uniqueNamespace();
    const std::string nsB = Kivo::Test::uniqueNamespace();
    AutoPtr<Schema> pA = Kivo::Test::registeredSchema(nsA);
    AutoPtr<Schema> pB = Kivo::Test::registeredSchema(nsB);
    pA->addElement(Kivo::Test::element("e"));
    AutoPtr<ElementRef> pResolved = new ElementRef(QName("e", nsA));
    // Resolved before it is added, because an unresolved reference throws when asked for the name
    // it would be stored under.
    pResolved->fixup();
    pB->addElement(pResolved);
    AutoPtr<ElementRef> pChain = new ElementRef(QName("e", nsB));
    expectThrows<XSDException>([&] { pChain->fixup(); },
                               "ElementRef can't reference another ElementRef: possible infinite recursion");
    // The refused target is not kept, so the reference stays unresolved.
    EXPECT_EQ(nullptr, pChain->target());
}
