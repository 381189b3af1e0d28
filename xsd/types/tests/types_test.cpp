/*
 * Checks how XSD types turn the names and inline types they are built with into pointers to other
 * types. A test builds a model object, links it with setContent(), setType(), setParent() or a
 * member list, calls fixup(), and then reads the result back through parents(), types() or
 * getContent(). Names are looked up in the process-wide TypesManager, so a schema has to be
 * registered before a reference into it is resolved, and a fresh namespace makes a reference fail
 * for certain. For complex types the tests also walk the OrderIterator that the finished type
 * hands out.
 */
#include "kivo/xsd/types/xsdexception.h"
#include "kivo/xsd/types/any.h"
#include "kivo/xsd/types/anyattribute.h"
#include "kivo/xsd/types/attributegroupref.h"
#include "kivo/xsd/types/complextype.h"
#include "kivo/xsd/types/list.h"
#include "kivo/xsd/types/listtyperef.h"
#include "kivo/xsd/types/sequence.h"
#include "kivo/xsd/types/simplerestriction.h"
#include "kivo/xsd/types/simplerestrictioninlinetype.h"
#include "kivo/xsd/types/union.h"

#include "kivo/testsupport/expectthrows.h"
#include "modelfixture.h"

#include <gtest/gtest.h>

using namespace Kivo::XSD::Types;
using Kivo::AutoPtr;
using Kivo::Test::xsdName;

namespace {

// Builds a type with all six boolean flags false, so the tests depend only on the name and on what
// they add. The raw pointer goes straight into the returned AutoPtr, which owns it from then on.
AutoPtr<ComplexType> complexType(const std::string& name)
{
    return new ComplexType("", name, false, false, false, false, false, false);
}

// Returns the pointer held by the registry itself, so the tests can compare addresses and prove
// that a reference resolved to the shared built-in object and not merely to one with the same
// name.
const Type* builtin(const std::string& name)
{
    return TypesManager::instance().getType(xsdName(name));
}

} // namespace

TEST(SimpleTypeInheritance, KindFlags)
{
    // Each row owns its object through an AutoPtr built from the new expression, so nothing needs
    // deleting after the loop. The three flags exclude each other: exactly one is true per row,
    // and both restriction classes answer alike.
    const struct
    {
        AutoPtr<SimpleTypeInheritance> pContent;
        bool restriction, list, isUnion;
    } rows[] = {
        {new SimpleRestriction("", xsdName("int")), true, false, false},
        {new SimpleRestrictionInlineType(""), true, false, false},
        {new List(""), false, true, false},
        {new ListTypeRef("", xsdName("int")), false, true, false},
        {new Union("", {}), false, false, true},
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ(row.restriction, row.pContent->isRestriction());
        EXPECT_EQ(row.list, row.pContent->isList());
        EXPECT_EQ(row.isUnion, row.pContent->isUnion());
    }
}

// setContent() alone leaves parents() empty, as the base is looked up only in fixup(). Calling
// fixup() twice must still leave one parent, since a repeated pass that appended again would give
// two.
TEST(SimpleType, RestrictionOfABuiltinResolvesOnce)
{
    AutoPtr<SimpleType> pType = new SimpleType("", "small");
    pType->setContent(new SimpleRestriction("", xsdName("int")));
    EXPECT_TRUE(pType->parents().empty());
    pType->fixup();
    pType->fixup();
    ASSERT_EQ(1u, pType->parents().size());
    EXPECT_EQ(builtin("int"), pType->parents()[0]);
    AutoPtr<SimpleType> pPlain = new SimpleType("", "x");
    // Compares addresses and not just emptiness: a type without content returns the shared
    // NOPARENTS object itself.
    EXPECT_EQ(&Type::NOPARENTS, &pPlain->parents()) << "no content: no parents";
}

TEST(SimpleType, UnresolvedReferencesNameTheirLocalName)
{
    // No schema is registered for this namespace, so a lookup in it must fail whichever tests ran
    // earlier.
    const std::string ns = Kivo::Test::uniqueNamespace();
    AutoPtr<SimpleRestriction> pRestriction = new SimpleRestriction("", QName("missing", ns));
    Kivo::Test::expectThrows<NullTypeException>([&] { pRestriction->fixup(); },
                                                "Failed to resolve type reference missing");
    AutoPtr<ListTypeRef> pList = new ListTypeRef("", QName("item", ns));
    Kivo::Test::expectThrows<NullTypeException>([&] { pList->fixup(); }, "Failed to resolve type reference item");
    // Members resolve from left to right: int is found and stored, then the second name throws,
    // which leaves one entry in types().
    AutoPtr<Union> pUnion = new Union("", {xsdName("int"), QName("member", ns)});
    Kivo::Test::expectThrows<InvalidTypeException>([&] { pUnion->fixup(); },
                                                   "Union references invalid simple type:member");
    // The members before the failing one stay resolved.
    EXPECT_EQ(1u, pUnion->types().size());
}

// The result order is named members first, then inline ones, here int, Complex and the inline
// type. Each fixup() rebuilds the list from the start: two calls give 3 entries, where appending
// would give 6. The second entry also shows that a complex type is accepted as a named member.
TEST(Union, NamedMembersThenInlineOnesResolvedAnewEachTime)
{
    const std::string ns = Kivo::Test::uniqueNamespace();
    AutoPtr<Schema> pSchema = Kivo::Test::registeredSchema(ns);
    pSchema->addType(complexType("Complex"));

    AutoPtr<Union> pUnion = new Union("", {xsdName("int"), QName("Complex", ns)});
    AutoPtr<SimpleType> pInline = new SimpleType("", "");
    // The test keeps its own pointer to the inline type, so it can check by address that the union
    // refers to this object and not to a copy.
    pUnion->inlineTypes().push_back(pInline);
    pUnion->fixup();
    pUnion->fixup();
    ASSERT_EQ(3u, pUnion->types().size());
    EXPECT_EQ(builtin("int"), pUnion->types()[0]);
    EXPECT_EQ(pSchema->getType("Complex"), pUnion->types()[1]);
    EXPECT_EQ(pInline.get(), pUnion->types()[2]);

    // The null entry is accepted when it is pushed and is only detected by the next fixup().
    pUnion->inlineTypes().push_back(AutoPtr<SimpleType>());
    Kivo::Test::expectThrows<InvalidTypeException>([&] { pUnion->fixup(); }, "Union uses null type");
}

// A List must have an item type before fixup(), or it throws. setType() rejects null and fills
// types() at once, so the item is visible before any fixup() call, and the closing fixup() must
// accept that state.
TEST(List, InlineItemTypeIsResolvedWhenSet)
{
    AutoPtr<List> pList = new List("");
    EXPECT_THROW(pList->fixup(), Kivo::NullPointerException);
    EXPECT_THROW(pList->setType(AutoPtr<SimpleType>()), Kivo::NullPointerException);
    AutoPtr<SimpleType> pItem = new SimpleType("", "");
    pList->setType(pItem);
    ASSERT_EQ(1u, pList->types().size());
    EXPECT_EQ(pItem.get(), pList->types()[0]);
    pList->fixup();
}

TEST(SimpleRestrictionInlineType, InlineTypeIsSetOnce)
{
    AutoPtr<SimpleRestrictionInlineType> pRestriction = new SimpleRestrictionInlineType("");
    EXPECT_THROW(pRestriction->fixup(), Kivo::NullPointerException);
    AutoPtr<SimpleType> pFirst = new SimpleType("", "");
    pRestriction->setType(pFirst);
    // A second inline type is refused by an assertion, and the checks below show that the first
    // one stays in place as the only entry.
    EXPECT_THROW(pRestriction->setType(new SimpleType("", "")), Kivo::AssertionViolationException);
    ASSERT_EQ(1u, pRestriction->types().size());
    EXPECT_EQ(pFirst.get(), pRestriction->types()[0]);
}

// A complex type with an attribute wildcard but no content of its own receives an Any during
// fixup(). A type with neither keeps null content, and its iterator is at the end from the start
// with no valid next element.
TEST(ComplexType, AttributesOnlyGetAnOptionalWildcardContent)
{
    const std::string ns = Kivo::Test::uniqueNamespace();
    AutoPtr<ComplexType> pType = complexType("withAttributes");
    pType->addAttribute(new AnyAttribute("", "##other", AnyAttribute::PROCESS_LAX));
    EXPECT_TRUE(pType->hasAnyAttribute());
    pType->fixup();
    AutoPtr<Any> pAny = pType->getContent().cast<Any>();
    ASSERT_FALSE(pAny.isNull());
    // The generated content has fixed settings, an occurrence range of 0 to 1, "##any" and strict
    // processing. It does not copy the "##other" and lax settings of the attribute wildcard added
    // above.
    EXPECT_EQ(0u, pAny->getMinOccurs());
    EXPECT_EQ(1u, pAny->getMaxOccurs());
    EXPECT_EQ("##any", pAny->nameSpace());
    EXPECT_EQ(Any::PROCESS_STRICT, pAny->style());
    EXPECT_EQ(&Type::NOPARENTS, &pType->parents());
    pType->fixup();
    // The second fixup() finds content already present and must keep that same object, not build
    // another.
    EXPECT_EQ(pAny.get(), pType->getContent().get());

    AutoPtr<ComplexType> pEmpty = complexType("empty");
    pEmpty->fixup();
    EXPECT_TRUE(pEmpty->getContent().isNull());
    OrderIterator it = pEmpty->iterator();
    EXPECT_TRUE(it.end());
    EXPECT_TRUE(it.validNexts().empty());
}

TEST(ComplexType, AttributeGroupsDoNotSetTheWildcardFlagAndNullIsRejected)
{
    AutoPtr<ComplexType> pType = complexType("t");
    pType->addAttribute(new AttributeGroupRef("", QName("g", Kivo::Test::uniqueNamespace())));
    EXPECT_FALSE(pType->hasAnyAttribute());
    // The null pointer is rejected without being stored, so only the group reference remains in
    // attributeContent().
    EXPECT_THROW(pType->addAttribute(AutoPtr<AttributeContent>()), Kivo::NullPointerException);
    EXPECT_EQ(1u, pType->attributeContent().size());
}

// The base sequence holds a and the derived one holds b, so a valid document of the derived type
// runs a, b. The base must be in a registered schema, because the derived type knows it only by
// its QName.
TEST(ComplexType, ExtensionRunsTheBaseContentFirst)
{
    const std::string ns = Kivo::Test::uniqueNamespace();
    AutoPtr<Schema> pSchema = Kivo::Test::registeredSchema(ns);
    AutoPtr<ComplexType> pBase = complexType("Base");
    AutoPtr<Sequence> pBaseContent = new Sequence("", 1, 1);
    pBaseContent->add(Kivo::Test::element("a"));
    pBase->setContent(pBaseContent);
    pSchema->addType(pBase);

    AutoPtr<ComplexType> pDerived = complexType("Derived");
    AutoPtr<InheritanceInfo> pParent = new InheritanceInfo;
    pParent->setType(QName("Base", ns));
    pDerived->setParent(pParent);
    AutoPtr<Sequence> pOwn = new Sequence("", 1, 1);
    pOwn->add(Kivo::Test::element("b"));
    pDerived->setContent(pOwn);
    // Fixing up the derived type also resolves its InheritanceInfo, which is why pParent->type()
    // gives the base afterwards.
    pDerived->fixup();

    ASSERT_EQ(1u, pDerived->parents().size());
    EXPECT_EQ(pBase.get(), pDerived->parents()[0]);
    EXPECT_EQ(pBase.get(), pParent->type());
    OrderIterator it = pDerived->iterator();
    EXPECT_EQ(std::set<std::string>{"a"}, it.validNexts());
    EXPECT_THROW(it.next("b"), IllegalOrderException) << "a is required before b";
    // A fresh iterator is taken because the previous one has already thrown. Once a and b are
    // consumed, close() is accepted, as nothing required is left.
    it = pDerived->iterator();
    it.next("a");
    it.next("b");
    it.close();
    EXPECT_TRUE(it.closed());
}

// An inline base is accepted once the restriction and simple content flags are set. With neither
// set the call asserts, so the flags have to come first.
TEST(InheritanceInfo, InlineSimpleContentBaseIsResolvedAtOnce)
{
    AutoPtr<InheritanceInfo> pInfo = new InheritanceInfo;
    AutoPtr<SimpleType> pInline = new SimpleType("", "");
    pInline->setContent(new SimpleRestriction("", xsdName("string")));
    EXPECT_THROW(pInfo->setRestrictionType(pInline), Kivo::AssertionViolationException);
    pInfo->setRestriction(true);
    pInfo->setSimpleContent(true);
    EXPECT_THROW(pInfo->setRestrictionType(AutoPtr<SimpleType>()), Kivo::NullPointerException);
    pInfo->setRestrictionType(pInline);
    EXPECT_EQ(pInline.get(), pInfo->type());

    AutoPtr<ComplexType> pType = complexType("t");
    pType->setParent(pInfo);
    // Fixing up the owning complex type keeps the inline base and leaves it with exactly one
    // parent, so its own reference to string was not resolved twice.
    pType->fixup();
    EXPECT_EQ(pInline.get(), pInfo->type());
    ASSERT_EQ(1u, pInline->parents().size());
    EXPECT_EQ(builtin("string"), pInline->parents()[0]);
    // A base already given inline cannot be replaced by a named one.
    EXPECT_THROW(pInfo->setType(xsdName("int")), Kivo::AssertionViolationException);
}

TEST(InheritanceInfo, UnresolvedOrMissingBaseNamesTheLocalName)
{
    AutoPtr<InheritanceInfo> pInfo = new InheritanceInfo;
    pInfo->setType(QName("Nowhere", Kivo::Test::uniqueNamespace()));
    Kivo::Test::expectThrows<NullTypeException>([&] { pInfo->fixup(); },
                                                "Failed to resolve type reference Nowhere");
    // A failed lookup leaves the base pointer null, so type() can still be called after the
    // exception.
    EXPECT_EQ(nullptr, pInfo->type());
    // A derivation whose base was never named finds nothing instead of
    // reading a namespace it does not have.
    AutoPtr<InheritanceInfo> pUnnamed = new InheritanceInfo;
    Kivo::Test::expectThrows<NullTypeException>([&] { pUnnamed->fixup(); }, "Failed to resolve type reference ");
}
