/*
 * Exercises the process-wide TypesManager: its built-in schemas, the registration of schemas and
 * WSDL definitions, lookups and the fixup of references between namespaces. A schema can be found
 * both by target namespace and by document location, and the tests check that these two indexes
 * may differ after a merge, a conflict or an erase. The registry outlives each test, so tests that
 * add components do so in namespaces of their own. Tests that need a global fixup go through
 * fixupAll(), which tolerates broken references left by others.
 */
#include "kivo/xsd/types/xsdexception.h"
#include "kivo/xsd/types/attributegroup.h"
#include "kivo/xsd/types/attributeref.h"
#include "kivo/xsd/types/attributetyperef.h"
#include "kivo/xsd/types/list.h"
#include "kivo/xsd/types/simpletype.h"
#include "kivo/xsd/types/typesmanager.h"

#include "kivo/testsupport/expectthrows.h"
#include "modelfixture.h"

#include <gtest/gtest.h>

using namespace Kivo::XSD::Types;
using Kivo::AutoPtr;

namespace {

TypesManager& registry()
{
    return TypesManager::instance();
}

const std::string& XS = TypesManager::XSD_NAMESPACE;
const std::string& XML = TypesManager::XSD_NAMESPACE1998;

// Only finalUnion varies between the schemas made here. Two calls with the default give schemas
// that can merge, while passing true makes one that conflicts with them.
AutoPtr<Schema> schema(const std::string& ns, bool finalUnion = false)
{
    return new Schema(ns, false, false, false, false, false, false, false, false, finalUnion, true);
}

// Fixes up every registered schema. Schemas left behind by earlier tests may
// hold references that are broken on purpose; each failing schema counts as
// fixed up, so a few more passes get past all of them.
void fixupAll()
{
    // The bound keeps a schema that fails on every pass from looping forever. Only XSDException is
    // swallowed; an exception of another kind ends the calling test at once.
    for (int pass = 0; pass < 1000; ++pass)
    {
        try
        {
            registry().fixupSchemas();
            return;
        }
        catch (const XSDException&)
        {
        }
    }
    // FAIL() records the failure and returns from this function only, so the calling test still
    // runs its remaining checks.
    FAIL() << "fixupSchemas keeps failing";
}

} // namespace

TEST(TypesManager, StartsWithTheTwoBuiltinSchemas)
{
    EXPECT_EQ("http://www.w3.org/2001/XMLSchema", XS);
    EXPECT_EQ("http://www.w3.org/XML/1998/namespace", XML);
    EXPECT_TRUE(registry().hasSchema(XS));
    EXPECT_TRUE(registry().hasSchema(XML));
    // Each built-in schema is registered under a location too, and both ways of finding it must
    // give the same object.
    EXPECT_EQ(registry().findSchema(XS), registry().findSchema(Kivo::URI("http://www.w3.org/2001/xml.xsd")));
    EXPECT_EQ(registry().findSchema(XML), registry().findSchema(Kivo::URI("http://www.w3.org/XML/1998/xml.xsd")));
    for (const std::string* pNs : {&XS, &XML})
    {
        const Schema& builtin = registry().getSchema(*pNs);
        // Both schemas hold equally many types and attributes, yet as separate objects, so a
        // pointer from one never equals its counterpart in the other.
        EXPECT_EQ(46u, builtin.types().size());
        EXPECT_EQ(4u, builtin.attributes().size());
    }
    EXPECT_NE(registry().getSchema(XS).getType("int"), registry().getSchema(XML).getType("int"))
        << "each built-in schema has its own objects";
}

// Built-in types are plain SimpleType objects without content, anyType included, so they carry no
// derivation chain. The exceptions checked here are the three plural types, whose content is a
// List of the matching singular type.
TEST(TypesManager, BuiltinTypesAreFlatExceptTheThreeLists)
{
    const Type* pInt = registry().getType(QName(TypesManager::XSD_TYPE_INT, XS));
    ASSERT_NE(nullptr, pInt);
    EXPECT_EQ("int", pInt->name());
    EXPECT_EQ("int", pInt->id());
    EXPECT_TRUE(dynamic_cast<const SimpleType&>(*pInt).getContent().isNull());
    EXPECT_NE(nullptr, dynamic_cast<const SimpleType*>(registry().getType(QName("anyType", XS))));
    EXPECT_EQ("hexBinary", TypesManager::XSD_TYPE_HEX_BINARY);

    const struct
    {
        const char* list;
        const char* item;
    } lists[] = {{"NMTOKENS", "NMTOKEN"}, {"IDREFS", "IDREF"}, {"ENTITIES", "ENTITY"}};
    for (const auto& row : lists)
    {
        const SimpleType* pList = dynamic_cast<const SimpleType*>(registry().getType(QName(row.list, XS)));
        ASSERT_NE(nullptr, pList);
        AutoPtr<List> pContent = pList->getContent().cast<List>();
        ASSERT_FALSE(pContent.isNull()) << row.list;
        // The item must be the registry's own object from the same schema. Using at(0) turns an
        // unresolved, empty list into an exception instead of undefined behaviour.
        EXPECT_EQ(registry().getType(QName(row.item, XS)), pContent->types().at(0));
    }
}

// In both schemas lang reports the XML namespace, even when it is looked up through the XSD one,
// while its type comes from the schema it was looked up in.
TEST(TypesManager, BuiltinXmlAttributesAndSpecialAttrs)
{
    for (const std::string* pNs : {&XS, &XML})
    {
        const AbstractAttribute* pLang = registry().getAttribute(QName("lang", *pNs));
        ASSERT_NE(nullptr, pLang);
        EXPECT_EQ(XML, pLang->nameSpace());
        EXPECT_EQ(registry().getType(QName("language", *pNs)), pLang->type());
        EXPECT_EQ(AbstractAttribute::USAGE_OPTIONAL, pLang->usage());

        const AttributeGroup* pGroup =
            dynamic_cast<const AttributeGroup*>(registry().getAttributeGroup(QName("specialAttrs", *pNs)));
        ASSERT_NE(nullptr, pGroup);
        EXPECT_TRUE(pGroup->getAttributes().empty()) << "never fixed up";
        // The four attributes wait in pending() in a fixed order, and getAttributes() stays empty.
        ASSERT_EQ(4u, pGroup->pending().size());
        const char* order[] = {"lang", "space", "base", "id"};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(order[i], pGroup->pending()[i]->name());
    }
    // A pass over all registered schemas must not move the pending attributes of the built-in
    // group either.
    fixupAll();
    EXPECT_TRUE(registry().getAttributeGroup(QName("specialAttrs", XS))->getAttributes().empty());
}

// Adding a schema for a built-in namespace is dropped without an exception: its location is not
// recorded, and the built-in schema stays in place.
TEST(TypesManager, SchemasOfTheBuiltinNamespacesAreIgnored)
{
    Kivo::URI location("file:///tmp/my-xmlschema.xsd");
    registry().addSchema(schema(XS), location);
    EXPECT_FALSE(registry().hasSchemaLocation(location));
    EXPECT_EQ(registry().findSchema(Kivo::URI("http://www.w3.org/2001/xml.xsd")), registry().findSchema(XS));
}

// The first schema of a namespace remains the one found by namespace, and a later compatible one
// merges into it. Both contain A, which is not an error, while B exists only in the second and
// moves over, so its getSchema() then names the first. The second schema object still answers for
// its own location.
TEST(TypesManager, SecondDocumentOfANamespaceMergesOrConflicts)
{
    const std::string ns = Kivo::Test::uniqueNamespace();
    AutoPtr<Schema> pFirst = schema(ns);
    pFirst->addType(new SimpleType("", "A"));
    AutoPtr<Schema> pSecond = schema(ns);
    AutoPtr<SimpleType> pB = new SimpleType("", "B");
    pSecond->addType(new SimpleType("", "A"));
    pSecond->addType(pB);
    Kivo::URI one("file:///s/one.xsd");
    Kivo::URI two("file:///s/two.xsd");
    registry().addSchema(pFirst, one);
    registry().addSchema(pSecond, two);
    EXPECT_EQ(pFirst.get(), &registry().getSchema(ns));
    EXPECT_EQ(pB.get(), pFirst->getType("B"));
    EXPECT_EQ(pFirst.get(), pB->getSchema());
    EXPECT_EQ(pSecond, registry().findSchema(two));
    // A merged component names the first document of its namespace.
    EXPECT_EQ(one.toString(), registry().locationOf(*pB->getSchema()));
    EXPECT_EQ(two.toString(), registry().locationOf(*pSecond));
    EXPECT_EQ("", registry().locationOf(*schema(ns)));
    EXPECT_EQ(pB.get(), registry().getType(QName("B", ns)));

    // finalUnion differs from the registered schema, so the merge is refused. The location is
    // recorded even so, while the namespace keeps pointing to the first schema.
    AutoPtr<Schema> pDifferent = schema(ns, true);
    Kivo::URI three("file:///s/three.xsd");
    Kivo::Test::expectThrows<SchemaException>([&] { registry().addSchema(pDifferent, three); },
                                              "A different schema for that targetNamespace exists: " + ns);
    EXPECT_TRUE(registry().hasSchemaLocation(three));
    EXPECT_EQ(pFirst.get(), &registry().getSchema(ns));
    EXPECT_FALSE(registry().hasSchemaLocation(Kivo::URI("file:///s/./one.xsd"))) << "locations compare as text";
}

// The find functions and getType() report a miss with null, while getSchema() and getDefinitions()
// throw NotFoundException.
TEST(TypesManager, LookupsAndErrors)
{
    const std::string ns = Kivo::Test::uniqueNamespace();
    EXPECT_EQ(nullptr, registry().getType(QName("string", ns)));
    EXPECT_EQ(nullptr, registry().getType(QName::INVALID));
    EXPECT_TRUE(registry().findSchema(ns).isNull());
    EXPECT_THROW(registry().getSchema(ns), Kivo::NotFoundException);
    try
    {
        registry().getDefinitions(ns);
        ADD_FAILURE();
    }
    catch (const Kivo::NotFoundException& exc)
    {
        EXPECT_EQ("definitions: " + ns, exc.message());
    }

    AutoPtr<Definitions> pDefinitions = new Definitions(ns);
    registry().addDefinitions(pDefinitions);
    registry().addDefinitions(new Definitions(ns));
    EXPECT_TRUE(registry().hasDefinitions(ns));
    // The test still holds the first object, so its address cannot be reused and the comparison is
    // meaningful. Definitions replace each other, unlike schemas, which merge.
    EXPECT_NE(pDefinitions.get(), &registry().getDefinitions(ns)) << "a later document replaces the first";
    EXPECT_EQ(1u, registry().getDefinitions().count(ns));
}

// The first erase returns true and the second false, because the namespace entry is gone. The
// location index is separate and still leads to the same schema.
TEST(TypesManager, EraseRemovesOnlyTheNamespaceEntry)
{
    const std::string ns = Kivo::Test::uniqueNamespace();
    Kivo::URI location("file:///erase/" + std::to_string(ns.size()) + ".xsd");
    AutoPtr<Schema> pSchema = schema(ns);
    registry().addSchema(pSchema, location);
    EXPECT_TRUE(registry().eraseSchema(ns));
    EXPECT_FALSE(registry().eraseSchema(ns));
    EXPECT_EQ(pSchema, registry().findSchema(location));
}

// The attribute refers to Bt before that type is added. This works because names are looked up
// during fixup, so the order of adding does not matter as long as everything is registered by
// then.
TEST(TypesManager, FixupSchemasResolvesAcrossNamespaces)
{
    const std::string nsA = Kivo::Test::uniqueNamespace();
    const std::string nsB = Kivo::Test::uniqueNamespace();
    AutoPtr<Schema> pA = Kivo::Test::registeredSchema(nsA);
    AutoPtr<Schema> pB = Kivo::Test::registeredSchema(nsB);
    AutoPtr<AttributeTypeRef> pAttribute = new AttributeTypeRef("", "x", nsA, QName("Bt", nsB), "", "", false,
                                                                 AbstractAttribute::USAGE_OPTIONAL);
    pA->addAttribute(pAttribute);
    pB->addType(new SimpleType("", "Bt"));
    fixupAll();
    EXPECT_EQ(pB->getType("Bt"), pAttribute->type()) << "no import needed: every schema is found by namespace";
}
