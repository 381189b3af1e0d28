/*
 * Tests how attribute declarations, references and groups resolve at fixup. Each test builds
 * components against a schema registered in TypesManager, calls fixup and checks the resolved
 * type, name or error. Most of the cases turn on order: what can be read before fixup, what a
 * second fixup leaves unchanged, and what happens when a reference is fixed up before its target.
 * References that lead to another reference are expected to fail.
 */
#include "kivo/xsd/types/attribute.h"
#include "kivo/xsd/types/attributegroup.h"
#include "kivo/xsd/types/attributegroupref.h"
#include "kivo/xsd/types/attributeref.h"
#include "kivo/xsd/types/attributetyperef.h"
#include "kivo/xsd/types/complextype.h"
#include "kivo/xsd/types/xsdexception.h"

#include "kivo/testsupport/expectthrows.h"
#include "modelfixture.h"

#include <gtest/gtest.h>

using namespace Kivo::XSD::Types;
using Kivo::AutoPtr;
using Kivo::Test::xsdName;

namespace
{

// A registered schema with a global attribute "size" of type xs:int
// (required, default "3") and a complex type "Complex".
class AttributeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The registry lives as long as the process, so a namespace for each test keeps their
        // components apart.
        ns = Kivo::Test::uniqueNamespace();
        pSchema = Kivo::Test::registeredSchema(ns);
        // The empty string and "3" are the fixed and default values, in that order; true makes the
        // form qualified. The reference test reads these settings back.
        pSize = new AttributeTypeRef("", "size", ns, xsdName("int"), "", "3", true,
                                     AbstractAttribute::USAGE_REQUIRED);
        pSchema->addAttribute(pSize);
        pSchema->addType(new ComplexType("", "Complex", false, false, false, false, false, false));
        // Resolves xs:int now, so that tests can compare against pSize->type().
        pSize->fixup();
    }

    // Returns a group that is registered but not yet fixed up, so a test can fill it and choose
    // when to resolve it.
    AutoPtr<AttributeGroup> group(const std::string& name)
    {
        AutoPtr<AttributeGroup> pGroup = new AttributeGroup("", name);
        pSchema->addAttributeGroup(pGroup);
        return pGroup;
    }

    std::string ns;
    AutoPtr<Schema> pSchema;
    AutoPtr<AttributeTypeRef> pSize;
};

} // namespace

TEST_F(AttributeTest, TypeRefResolvesSimpleTypesOnlyOnce)
{
    AutoPtr<AttributeTypeRef> pRef =
        new AttributeTypeRef("", "a", ns, xsdName("int"), "", "", false, AbstractAttribute::USAGE_OPTIONAL);
    EXPECT_EQ(nullptr, pRef->type());
    pRef->fixup();
    // The second call must leave the resolved type as it is and not throw.
    pRef->fixup();
    EXPECT_EQ(TypesManager::instance().getType(xsdName("int")), pRef->type());

    // The name exists in the schema but belongs to a complex type, so this fails with
    // InvalidTypeException; the unknown name further down gives NullTypeException.
    AutoPtr<AttributeTypeRef> pComplex = new AttributeTypeRef("", "c", ns, QName("Complex", ns), "", "",
                                                              false, AbstractAttribute::USAGE_OPTIONAL);
    Kivo::Test::expectThrows<InvalidTypeException>(
        [&] { pComplex->fixup(); },
        "AttributeTypeRef type reference to complex type. Simple type required:Complex");
    // The rejected type must not be left behind in the reference.
    EXPECT_EQ(nullptr, pComplex->type());

    AutoPtr<AttributeTypeRef> pMissing = new AttributeTypeRef("", "m", ns, QName("Nope", ns), "", "", false,
                                                              AbstractAttribute::USAGE_OPTIONAL);
    Kivo::Test::expectThrows<NullTypeException>([&] { pMissing->fixup(); }, "Referenced type not found:Nope");
}

// A declaration without any type is of anySimpleType.
TEST_F(AttributeTest, InlineAttributeWithoutTypeIsOfAnySimpleType)
{
    AutoPtr<Attribute> pUntyped =
        new Attribute("", "u", ns, "", "", false, AbstractAttribute::USAGE_OPTIONAL);
    pUntyped->fixup();
    ASSERT_NE(nullptr, pUntyped->type());
    EXPECT_EQ(TypesManager::instance().getType(
                  QName(TypesManager::XSD_TYPE_ANYSIMPLETYPE, TypesManager::XSD_NAMESPACE)),
              pUntyped->type());

    AutoPtr<Attribute> pAttribute =
        new Attribute("", "a", ns, "fix", "", false, AbstractAttribute::USAGE_PROHIBITED);
    AutoPtr<SimpleType> pType = new SimpleType("", "");
    // A type set before fixup is kept, instead of being replaced by anySimpleType as in the
    // untyped case above.
    pAttribute->setType(pType);
    pAttribute->fixup();
    EXPECT_EQ(pType.get(), pAttribute->type());
    EXPECT_TRUE(pAttribute->hasFixed());
    EXPECT_FALSE(pAttribute->hasDefault());
}

TEST_F(AttributeTest, RefForwardsEverythingButItsNamespace)
{
    AutoPtr<AttributeRef> pRef = new AttributeRef("", QName("size", ns));
    // The namespace comes from the reference's own QName and can be read before fixup. Name and
    // default belong to the target, so asking for them this early fails an assertion.
    EXPECT_EQ(ns, pRef->nameSpace());
    EXPECT_THROW(pRef->name(), Kivo::AssertionViolationException);
    EXPECT_THROW(pRef->hasDefault(), Kivo::AssertionViolationException);
    pRef->fixup();
    pRef->fixup();
    EXPECT_EQ("size", pRef->name());
    EXPECT_EQ("3", pRef->defaultValue());
    EXPECT_TRUE(pRef->hasDefault());
    EXPECT_TRUE(pRef->qualifiedForm());
    EXPECT_EQ(AbstractAttribute::USAGE_REQUIRED, pRef->usage());
    EXPECT_EQ(pSize->type(), pRef->type());

    AutoPtr<AttributeRef> pMissing = new AttributeRef("", QName("none", ns));
    Kivo::Test::expectThrows<InvalidTypeException>([&] { pMissing->fixup(); },
                                                   "AttributeRef references invalid attribute:none");
}

TEST_F(AttributeTest, GroupFilesMembersByResolvedNameAtFixup)
{
    AutoPtr<AttributeGroup> pGroup = group("g");
    // A reference has no name until it is resolved, which is why the group can't file its members
    // as they are added.
    pGroup->add(new AttributeRef("", QName("size", ns)));
    pGroup->add(new Attribute("", "alpha", ns, "", "", false, AbstractAttribute::USAGE_OPTIONAL));
    pGroup->add(new AnyAttribute("", "##any", AnyAttribute::PROCESS_LAX));
    AutoPtr<AnyAttribute> pSecondAny = new AnyAttribute("", "##other", AnyAttribute::PROCESS_SKIP);
    pGroup->add(pSecondAny);
    EXPECT_TRUE(pGroup->getAttributes().empty());
    // A group has a single wildcard, and the one added last takes the place of the first.
    EXPECT_EQ(pSecondAny, pGroup->getAny());
    EXPECT_THROW(pGroup->add(AutoPtr<AttributeContent>()), Kivo::NullPointerException);

    AutoPtr<AttributeGroupRef> pRef = new AttributeGroupRef("", QName("g", ns));
    EXPECT_EQ("g", pRef->name());
    pRef->fixup();
    // Fixing up the reference finds the group but doesn't fix up the group itself, so its members
    // are still pending.
    EXPECT_TRUE(pRef->getAttributes().empty()) << "the group is not fixed up yet";

    // Index 1 is alpha, the second member added after the reference to size.
    AutoPtr<Attribute> pAlpha = pGroup->pending()[1].cast<Attribute>();
    pAlpha->setType(new SimpleType("", ""));
    pGroup->fixup();
    // A repeated fixup must not report the members already filed as duplicates.
    pGroup->fixup();
    ASSERT_EQ(2u, pGroup->getAttributes().size());
    // Members are ordered by name: alpha comes first although size was added before it. The
    // wildcards aren't counted among the 2 entries.
    EXPECT_EQ("alpha", pGroup->getAttributes().begin()->first);
    EXPECT_EQ(1u, pGroup->getAttributes().count("size"));
    // The reference returns the group's own map, so it sees the members filed after its own fixup
    // without being fixed up again.
    EXPECT_EQ(&pGroup->getAttributes(), &pRef->getAttributes());
    EXPECT_TRUE(pRef->hasAnyAttribute());
    Kivo::Test::expectThrows<Kivo::NoPermissionException>([&] { pRef->add(pAlpha); },
                                                          "Adding attributes to refs not allowed!");
}

TEST_F(AttributeTest, GroupRejectsDuplicateNames)
{
    // A group may have the same name as the global attribute size, since the schema looks up the
    // two kinds separately.
    AutoPtr<AttributeGroup> pOther = group("size");
    pOther->fixup();
    AutoPtr<AttributeGroup> pGroup = group("dup");
    pGroup->add(new AttributeRef("", QName("size", ns)));
    // Inside one group, attributes and group references share a single set of names, so both
    // members claim "size" and fixup fails.
    pGroup->add(new AttributeGroupRef("", QName("size", ns)));
    Kivo::Test::expectThrows<SchemaException>([&] { pGroup->fixup(); }, "Duplicate attribute size");
}

TEST_F(AttributeTest, ReferencesToReferencesAreRejected)
{
    AutoPtr<AttributeGroup> pTarget = group("target");
    // A global reference to the group, filed in another namespace.
    const std::string otherNs = Kivo::Test::uniqueNamespace();
    AutoPtr<Schema> pOther = Kivo::Test::registeredSchema(otherNs);
    // A group reference knows its name before fixup, so it can be registered unresolved.
    pOther->addAttributeGroup(new AttributeGroupRef("", QName("target", ns)));
    // This finds the reference registered in otherNs, not the group in ns, which makes it a chain
    // of two references.
    AutoPtr<AttributeGroupRef> pRef = new AttributeGroupRef("", QName("target", otherNs));
    Kivo::Test::expectThrows<XSDException>(
        [&] { pRef->fixup(); },
        "AttributeGroupRef can't reference another AttributeGroupRef: possible infinite recursion");

    const std::string thirdNs = Kivo::Test::uniqueNamespace();
    AutoPtr<Schema> pThird = Kivo::Test::registeredSchema(thirdNs);
    AutoPtr<AttributeRef> pResolved = new AttributeRef("", QName("size", ns));
    // Unlike a group reference, an attribute reference has no name before fixup, so it is resolved
    // before being registered under "size".
    pResolved->fixup();
    pThird->addAttribute(pResolved);
    // Looks up size in the third namespace and so meets pResolved, a reference, instead of the
    // declaration in the first one.
    AutoPtr<AttributeRef> pChain = new AttributeRef("", QName("size", thirdNs));
    Kivo::Test::expectThrows<XSDException>(
        [&] { pChain->fixup(); },
        "AttributeRef can't reference another AttributeRef: possible infinite recursion");
}

// A wildcard has the fixed name "*" and returns its namespace constraint as it was given, here
// "##local", with no fixup needed.
TEST(AnyAttribute, IsTheStarWildcard)
{
    AutoPtr<AnyAttribute> pAny = new AnyAttribute("", "##local", AnyAttribute::PROCESS_SKIP);
    EXPECT_EQ("*", pAny->name());
    EXPECT_TRUE(pAny->isAny());
    EXPECT_EQ("##local", pAny->nameSpace());
    EXPECT_EQ(AnyAttribute::PROCESS_SKIP, pAny->style());
}
