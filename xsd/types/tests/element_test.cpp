/*
 * Checks the three kinds of element: one that carries its type inline or has none, one that names
 * its type, and one that refers to another element. In all three, fixup() is the step that makes
 * type() usable; before it, an element without a type throws. The tests compare addresses to show
 * that an element points to the very type or target object held elsewhere, and call fixup() twice
 * where a repeat must do no harm.
 */
#include "kivo/xsd/types/xsdexception.h"
#include "kivo/xsd/types/elementimpl.h"
#include "kivo/xsd/types/elementref.h"
#include "kivo/xsd/types/elementtyperef.h"
#include "kivo/xsd/types/simplerestriction.h"
#include "kivo/xsd/types/simpletype.h"
#include "kivo/xsd/types/simplerestriction.h"

#include "kivo/testsupport/expectthrows.h"
#include "modelfixture.h"

#include <gtest/gtest.h>

using namespace Kivo::XSD::Types;
using Kivo::AutoPtr;

// A default-constructed element has an empty name and namespace and the range 1..1. The has...
// queries tell an absent value from one that was set.
TEST(Element, DefaultsAndAllSetters)
{
    AutoPtr<ElementImpl> pElement = new ElementImpl;
    EXPECT_FALSE(pElement->hasDefault());
    EXPECT_FALSE(pElement->hasFixed());
    EXPECT_FALSE(pElement->hasSubstitutionGroup());
    EXPECT_EQ("", pElement->name());
    EXPECT_EQ("", pElement->nameSpace());
    EXPECT_EQ(1u, pElement->getMinOccurs());
    EXPECT_EQ(1u, pElement->getMaxOccurs());

    pElement->setBlockAll(true);
    // Joined with && here and with || below, so that one flag left behind by setBlockAll() fails
    // the test in either direction.
    EXPECT_TRUE(pElement->getBlockRestriction() && pElement->getBlockExtension() && pElement->getBlockSubstitution());
    pElement->setBlockAll(false);
    EXPECT_FALSE(pElement->getBlockRestriction() || pElement->getBlockExtension() ||
                 pElement->getBlockSubstitution());
    pElement->setFinalAll(true);
    // The final shortcut covers two flags, restriction and extension, where the block shortcut
    // also covers substitution.
    EXPECT_TRUE(pElement->getFinalRestriction() && pElement->getFinalExtension());
    pElement->setFinalAll(false);
    EXPECT_FALSE(pElement->getFinalRestriction() || pElement->getFinalExtension());
    pElement->setSubstitutionGroup(Kivo::Test::xsdName("head"));
    EXPECT_TRUE(pElement->hasSubstitutionGroup());
}

// An element without a type falls back to anyType during fixup(). From then on it has a type, and
// setting another is a failed assertion, so setType() has to come before fixup().
TEST(ElementImpl, WithoutTypeGetsAnyTypeAndThenRefusesOne)
{
    AutoPtr<ElementImpl> pElement = Kivo::Test::element("e");
    EXPECT_THROW(pElement->type(), Kivo::NullPointerException);
    pElement->fixup();
    // The element points to the registry's own anyType object, not to a copy.
    EXPECT_EQ(TypesManager::instance().getType(Kivo::Test::xsdName("anyType")), &pElement->type());
    EXPECT_THROW(pElement->setType(new SimpleType("", "")), Kivo::AssertionViolationException);

    // An element that was given a type keeps it: fixup() does not replace it with anyType.
    AutoPtr<ElementImpl> pInline = Kivo::Test::element("i");
    AutoPtr<SimpleType> pType = new SimpleType("", "");
    pType->setContent(new SimpleRestriction("", Kivo::Test::xsdName("string")));
    pInline->setType(pType);
    pInline->fixup();
    EXPECT_EQ(pType.get(), &pInline->type());
    // The restriction names its base, string, by QName. The one parent appears because the
    // element's fixup() passed the call on to the type.
    EXPECT_EQ(1u, pType->parents().size()) << "the inline type is fixed up with its element";
}

// The type is given by name and looked up in fixup(). A second call must leave the resolved type
// in place.
TEST(ElementTypeRef, ResolvesOnceOrNamesTheType)
{
    AutoPtr<ElementTypeRef> pElement = Kivo::Test::typedElement("e", Kivo::Test::xsdName("int"));
    pElement->fixup();
    pElement->fixup();
    EXPECT_EQ("int", pElement->type().name());
    // The fresh namespace has no schema, so the lookup fails. The message carries the local name
    // alone, without the namespace.
    AutoPtr<ElementTypeRef> pMissing =
        Kivo::Test::typedElement("e", QName("Gone", Kivo::Test::uniqueNamespace()));
    Kivo::Test::expectThrows<NullTypeException>([&] { pMissing->fixup(); },
                                                "Failed to resolve type reference Gone");
    // After the failure the element still has no type, just as before fixup().
    EXPECT_THROW(pMissing->type(), Kivo::NullPointerException);
}

// The reference answers for name, type, nillable and default by asking its target, but keeps a
// range of its own: 0..5 here against the target's 1..1.
TEST(ElementRef, ForwardsToItsTargetButKeepsItsRangeAndNamespace)
{
    const std::string ns = Kivo::Test::uniqueNamespace();
    AutoPtr<Schema> pSchema = Kivo::Test::registeredSchema(ns);
    AutoPtr<ElementTypeRef> pTarget = Kivo::Test::typedElement("target", Kivo::Test::xsdName("int"), 1, 1);
    pTarget->setNillable(true);
    pTarget->setDefault("7");
    pSchema->addElement(pTarget);
    // The target needs its own fixup(), as resolving the reference is not what gives the target a
    // type that can be compared below.
    pTarget->fixup();

    AutoPtr<ElementRef> pRef = new ElementRef("r", 0, 5, QName("target", ns));
    // The namespace is known from the QName before anything is resolved; the name is not, and
    // asking for it throws.
    EXPECT_EQ(ns, pRef->nameSpace());
    EXPECT_THROW(pRef->name(), NullElementException);
    pRef->fixup();
    pRef->fixup();
    EXPECT_EQ("target", pRef->name());
    EXPECT_TRUE(pRef->getNillable());
    EXPECT_EQ("7", pRef->getDefault());
    EXPECT_EQ(&pTarget->type(), &pRef->type());
    EXPECT_EQ(0u, pRef->getMinOccurs());
    EXPECT_EQ(5u, pRef->getMaxOccurs());

    // Setters on a reference leave the visible values alone: the getters still give the target's
    // name and nillable flag, and the target stays the same object.
    pRef->setName("changed");
    pRef->setNillable(false);
    pRef->setDefault("");
    pRef->setType(pTarget->type());
    EXPECT_EQ("target", pRef->name());
    EXPECT_TRUE(pRef->getNillable());
    EXPECT_EQ(pTarget.get(), pRef->target());

    // The iterator checks the target's name against the reference's range.
    OrderIterator it = pRef->iterator();
    // Five names pass and the sixth is refused. Had the target's own maximum of 1 been used, the
    // second would already have failed.
    for (int i = 0; i < 5; ++i)
        it.next("target");
    EXPECT_THROW(it.next("target"), IllegalOrderException);

    // The namespace has a schema this time, but no element of that name, so it is the element
    // lookup that fails.
    AutoPtr<ElementRef> pMissing = new ElementRef(QName("none", ns));
    // Asked for what it refers to before resolving: refused by name, not by
    // a failed assertion.
    Kivo::Test::expectThrows<NullElementException>([&] { pMissing->name(); },
                                                   "Failed to resolve element reference none");
    Kivo::Test::expectThrows<NullElementException>([&] { pMissing->fixup(); },
                                                   "Failed to resolve element reference none");
}
