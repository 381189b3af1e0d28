/*
 * Checks the schema as a container of named components and as the unit that fixup works on. The
 * add methods refuse null, unnamed and duplicate components, and including a schema merges its
 * components into another. fixup() then resolves the names inside the components and goes on to
 * the imported schemas, and it does its work at most once per schema. Tests that resolve names use
 * registered schemas; the others use the local schema() helper.
 */
#include "kivo/xsd/types/xsdexception.h"
#include "kivo/xsd/types/attribute.h"
#include "kivo/xsd/types/complextype.h"
#include "kivo/xsd/types/schema.h"
#include "kivo/xsd/types/simplerestriction.h"

#include "kivo/testsupport/expectthrows.h"
#include "modelfixture.h"

#include <gtest/gtest.h>

using namespace Kivo::XSD::Types;
using Kivo::AutoPtr;
using Kivo::Test::expectThrows;

namespace {

// Unlike registeredSchema(), this does not enter the schema in the registry, so references cannot
// find its types by name. It exposes the flags that the tests below vary.
AutoPtr<Schema> schema(const std::string& ns, bool finalUnion = false, bool qualifiedElements = false,
                       bool needsFixup = true)
{
    return new Schema(ns, false, qualifiedElements, false, false, false, false, false, false, finalUnion,
                      needsFixup);
}

// The base is a name that stays unresolved until fixup, so parents() tells whether a type has been
// reached.
AutoPtr<SimpleType> restrictionOf(const std::string& name, const QName& base)
{
    AutoPtr<SimpleType> pType = new SimpleType("", name);
    pType->setContent(new SimpleRestriction("", base));
    return pType;
}

} // namespace

TEST(Schema, AddRejectsNullEmptyAndDuplicateNames)
{
    AutoPtr<Schema> pSchema = schema("urn:s");
    AutoPtr<SimpleType> pFirst = new SimpleType("", "T");
    pSchema->addType(pFirst);
    AutoPtr<SimpleType> pSecond = new SimpleType("", "T");
    expectThrows<TypeAlreadyDefinedException>([&] { pSchema->addType(pSecond); }, "T");
    // The refused duplicate did not replace the first type.
    EXPECT_EQ(pFirst.get(), pSchema->getType("T"));
    // Adding a type also tells it which schema it belongs to.
    EXPECT_EQ(pSchema.get(), pFirst->getSchema());

    // A type and an element may share a name.
    pSchema->addElement(Kivo::Test::element("T"));
    EXPECT_NE(nullptr, pSchema->getElement("T"));

    expectThrows<NullTypeException>([&] { pSchema->addType(AutoPtr<Type>()); }, "Cannot add a null type to schema");
    expectThrows<InvalidTypeException>([&] { pSchema->addType(new SimpleType("", "")); }, "Name is empty");
    expectThrows<NullElementException>([&] { pSchema->addElement(AutoPtr<Element>()); },
                                       "Cannot add a null element to schema");
    expectThrows<InvalidElementException>([&] { pSchema->addElement(Kivo::Test::element("")); }, "Name is empty");
    expectThrows<ElementAlreadyDefinedException>([&] { pSchema->addElement(Kivo::Test::element("T")); }, "T");
    expectThrows<InvalidTypeException>(
        [&] {
            pSchema->addAttribute(new Attribute("", "", "", "", "", false, AbstractAttribute::USAGE_OPTIONAL));
        },
        "Attribute Name is empty");
    expectThrows<NullTypeException>([&] { pSchema->addGroup(AutoPtr<Group>()); }, "Cannot add a null group to schema");
    expectThrows<InvalidTypeException>([&] { pSchema->addNotation(new Notation("", "", "", "")); },
                                       "Notation Name is empty");
    pSchema->addNotation(new Notation("", "n", "", ""));
    expectThrows<TypeAlreadyDefinedException>([&] { pSchema->addNotation(new Notation("", "n", "", "")); }, "n");
}

// On a clash of names the including schema keeps its own T and no exception is thrown, unlike a
// second addType(). U and the notation are free names and are taken over.
TEST(Schema, IncludeMergesFreeNamesOnly)
{
    AutoPtr<Schema> pSchema = schema("urn:s");
    AutoPtr<SimpleType> pMine = new SimpleType("", "T");
    pSchema->addType(pMine);
    AutoPtr<Schema> pIncluded = schema("urn:s");
    pIncluded->addType(new SimpleType("", "T"));
    pIncluded->addType(new SimpleType("", "U"));
    pIncluded->addNotation(new Notation("", "n", "", ""));
    pSchema->includeSchema(pIncluded);
    EXPECT_EQ(pMine.get(), pSchema->getType("T"));
    ASSERT_NE(nullptr, pSchema->getType("U"));
    EXPECT_EQ(pIncluded.get(), pSchema->getType("U")->getSchema()) << "merged types keep their schema";
    EXPECT_NE(nullptr, pSchema->getNotation("n"));
    EXPECT_THROW(pSchema->includeSchema(AutoPtr<Schema>()), Kivo::NullPointerException);
}

// Each schema imports the other, so fixup must mark a schema as handled before following its
// imports, or the two would call each other without end.
TEST(Schema, MutualImportsFixUpEachSchemaOnce)
{
    const std::string nsA = Kivo::Test::uniqueNamespace();
    const std::string nsB = Kivo::Test::uniqueNamespace();
    AutoPtr<Schema> pA = Kivo::Test::registeredSchema(nsA);
    AutoPtr<Schema> pB = Kivo::Test::registeredSchema(nsB);
    pA->addImportedSchema(pB);
    pB->addImportedSchema(pA);
    // The base of A lies in the other schema, so resolving it goes through the registry.
    AutoPtr<SimpleType> pTypeA = restrictionOf("A", QName("B", nsB));
    AutoPtr<SimpleType> pTypeB = restrictionOf("B", Kivo::Test::xsdName("int"));
    pA->addType(pTypeA);
    pB->addType(pTypeB);
    // The built-in schemas import nothing and are never fixed up.
    pA->addImportedSchema(TypesManager::instance().findSchema(TypesManager::XSD_NAMESPACE));
    pA->fixup();
    EXPECT_EQ(pTypeB.get(), pTypeA->parents().at(0));
    // A second pass over B would show up here as a second parent.
    EXPECT_EQ(1u, pTypeB->parents().size());
    // A second fixup of either resolves nothing more.
    pB->fixup();
    pA->fixup();
    EXPECT_EQ(1u, pTypeB->parents().size());
}

// A schema counts as fixed up even when its fixup threw. Adding the missing type afterwards
// therefore does not help: the second call returns without resolving anything.
TEST(Schema, FailedFixupIsNotRetried)
{
    const std::string ns = Kivo::Test::uniqueNamespace();
    AutoPtr<Schema> pSchema = Kivo::Test::registeredSchema(ns);
    AutoPtr<SimpleType> pBad = restrictionOf("Bad", QName("Missing", ns));
    AutoPtr<SimpleType> pLater = restrictionOf("Later", Kivo::Test::xsdName("int"));
    pSchema->addType(pBad);
    pSchema->addType(pLater);
    expectThrows<NullTypeException>([&] { pSchema->fixup(); }, "Failed to resolve type reference Missing");
    pSchema->addType(restrictionOf("Missing", Kivo::Test::xsdName("int")));
    pSchema->fixup();
    EXPECT_TRUE(pBad->parents().empty());
    // Bad comes before Later both in name order and in order of adding, and its exception ended
    // the pass before Later was reached.
    EXPECT_TRUE(pLater->parents().empty());
}

// addImportedSchema() accepts a null pointer without complaint; it is fixup() that throws when it
// follows the import.
TEST(Schema, ANullImportFailsAtFixup)
{
    AutoPtr<Schema> pSchema = schema(Kivo::Test::uniqueNamespace());
    pSchema->addImportedSchema(AutoPtr<Schema>());
    EXPECT_THROW(pSchema->fixup(), Kivo::NullPointerException);
    // With needsFixup false, fixup() returns without looking at the types. Otherwise the unknown
    // base Missing would throw here.
    AutoPtr<Schema> pBuiltLike = schema("urn:x", false, false, false);
    pBuiltLike->addType(restrictionOf("Never", QName("Missing", "urn:x")));
    pBuiltLike->fixup();
}

// A different default for qualified elements is no conflict, while a different final default is.
// Schemas of different namespaces do not conflict even when their final defaults differ.
TEST(Schema, ConflictsComparesBlockAndFinalDefaultsOnly)
{
    EXPECT_FALSE(conflicts(*schema("urn:a"), *schema("urn:a", false, true)));
    EXPECT_TRUE(conflicts(*schema("urn:a"), *schema("urn:a", true)));
    EXPECT_FALSE(conflicts(*schema("urn:a"), *schema("urn:b", true)));
}
