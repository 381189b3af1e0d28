/*
 * Loads schema documents through XSDContentHandler::loadXSD and checks the model they give or the
 * exception that refuses them. Documents come from fixture files, from text that SnippetLoader
 * writes to a new file, or from stream factories that stand in for remote hosts. The registry
 * behind TypesManager::instance() and the default stream opener outlive each test, so a document
 * needs an unused URI to be parsed afresh, and a factory has to be unregistered after use. Loading
 * leaves references by name unresolved; tests that follow them call fixup or fixupSchemas first.
 */
#include "kivo/exception.h"
#include "kivo/xml/saxexception.h"
#include "kivo/xsd/parser/xsdcontenthandler.h"
#include "kivo/xsd/types/annotation.h"
#include "kivo/xsd/types/annotationcontent.h"
#include "kivo/xsd/types/any.h"
#include "kivo/xsd/types/attributegroup.h"
#include "kivo/xsd/types/attributegroupref.h"
#include "kivo/xsd/types/complextype.h"
#include "kivo/xsd/types/documentation.h"
#include "kivo/xsd/types/element.h"
#include "kivo/xsd/types/group.h"
#include "kivo/xsd/types/groupref.h"
#include "kivo/xsd/types/inheritanceinfo.h"
#include "kivo/xsd/types/list.h"
#include "kivo/xsd/types/listtyperef.h"
#include "kivo/xsd/types/notation.h"
#include "kivo/xsd/types/schema.h"
#include "kivo/xsd/types/sequence.h"
#include "kivo/xsd/types/simplerestriction.h"
#include "kivo/xsd/types/simplerestrictioninlinetype.h"
#include "kivo/xsd/types/simpletype.h"
#include "kivo/xsd/types/typesmanager.h"
#include "kivo/xsd/types/union.h"
#include "kivo/xsd/types/xsdexception.h"
#include "parserfixture.h"

#include "kivo/testsupport/expectthrows.h"
#include "kivo/uristreamfactory.h"
#include "kivo/uristreamopener.h"
#include "kivo/xsd/types/all.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using namespace Kivo::XSD::Types;
using Kivo::Test::fixtureURI;
using Kivo::Test::schemaText;
using Kivo::XSD::Parser::XSDContentHandler;

namespace
{

// With this empty map, a load finds further documents through the locations that the documents
// themselves state.
const std::map<std::string, std::string> NO_LOCATIONS;

// Walks the loaded model from the schema's own settings down to its types and resolves names at
// the very end. The checks before that point read what parsing stored, so type references are
// compared as QName values and not as type pointers.
TEST(SchemaLoadTest, FixtureBuildsTheModelAndResolves)
{
    Kivo::AutoPtr<Schema> pSchema;
    try
    {
        pSchema = XSDContentHandler::loadXSD(fixtureURI("order.xsd"), NO_LOCATIONS);
    }
    catch (const Kivo::Exception& e)
    {
        // FAIL leaves the test function, so the code below never runs on an empty pointer from a
        // failed load.
        FAIL() << e.displayText();
    }
    ASSERT_TRUE(pSchema);
    EXPECT_EQ("urn:kivo:parser:order", pSchema->targetNamespace());
    EXPECT_TRUE(pSchema->qualifiedElementForm());
    EXPECT_TRUE(pSchema->blockExtension());
    EXPECT_FALSE(pSchema->blockRestriction());
    // A second load hands back the very same object.
    EXPECT_EQ(pSchema.get(), XSDContentHandler::loadXSD(fixtureURI("order.xsd"), NO_LOCATIONS).get());

    // Annotation: appinfo text, documentation language and the text after
    // its last child element.
    ASSERT_EQ(1u, pSchema->getAnnotations().size());
    const Annotation::Contents& contents = pSchema->getAnnotations()[0].annotationContent();
    ASSERT_EQ(2u, contents.size());
    EXPECT_EQ("hint", contents[0]->getData());
    EXPECT_EQ("gen", contents[0]->source());
    EXPECT_EQ("and items", contents[1]->getData());
    EXPECT_EQ("en", contents[1].cast<Documentation>()->language());

    // The included document's element is merged; the notation is kept.
    EXPECT_NE(nullptr, pSchema->getElement("remark"));
    ASSERT_NE(nullptr, pSchema->getNotation("gif"));
    EXPECT_EQ("viewer", pSchema->getNotation("gif")->getSystem());

    // Simple types: restriction base in the XML Schema namespace, list item
    // type, union members split at blanks.
    const SimpleType* pStatus = dynamic_cast<const SimpleType*>(pSchema->getType("Status"));
    ASSERT_NE(nullptr, pStatus);
    auto pRestriction = pStatus->getContent().cast<SimpleRestriction>();
    ASSERT_TRUE(pRestriction);
    // The reference holds the namespace URI in place of a prefix, so it compares equal whatever
    // prefix the document binds to that namespace.
    EXPECT_EQ(QName("string", TypesManager::XSD_NAMESPACE), pRestriction->baseTypeRef());
    auto pList = dynamic_cast<const SimpleType*>(pSchema->getType("Codes"))->getContent().cast<ListTypeRef>();
    ASSERT_TRUE(pList);
    EXPECT_EQ("int", pList->itemTypeRef().name());
    auto pUnion = dynamic_cast<const SimpleType*>(pSchema->getType("Mixed"))->getContent().cast<Union>();
    ASSERT_TRUE(pUnion);
    ASSERT_EQ(2u, pUnion->typeReferences().size());
    EXPECT_EQ(QName("Status", "urn:kivo:parser:order"), pUnion->typeReferences()[0]);
    // Members given by name and members written inline are kept in two lists, so this union has 2
    // + 1 = 3 members in all.
    EXPECT_EQ(1u, pUnion->inlineTypes().size());

    // Complex types: block "#all", the sequence with bounds, derivations.
    const ComplexType* pItem = dynamic_cast<const ComplexType*>(pSchema->getType("Item"));
    ASSERT_NE(nullptr, pItem);
    EXPECT_TRUE(pItem->blockRestriction());
    auto pSequence = pItem->getContent().cast<Sequence>();
    ASSERT_TRUE(pSequence);
    ASSERT_EQ(3u, pSequence->getContent().size());
    EXPECT_EQ(0u, pSequence->getContent()[1]->getMinOccurs());
    // An unbounded maximum is stored as 4294967295, the value parseMaxOccurs gives for
    // "unbounded". Adding 1 to it in 32-bit unsigned arithmetic would wrap to 0.
    EXPECT_EQ(4294967295u, pSequence->getContent()[1]->getMaxOccurs());
    auto pAny = pSequence->getContent()[2].cast<Any>();
    ASSERT_TRUE(pAny);
    EXPECT_EQ(Any::PROCESS_SKIP, pAny->style());
    const ComplexType* pSpecial = dynamic_cast<const ComplexType*>(pSchema->getType("SpecialItem"));
    // getParent gives the derivation step and not the base type itself. It is null for a type that
    // derives from nothing, hence the check before it is dereferenced.
    ASSERT_TRUE(pSpecial && pSpecial->getParent());
    EXPECT_FALSE(pSpecial->getParent()->getSimpleContent());
    EXPECT_TRUE(pSpecial->getContent());
    const ComplexType* pPrice = dynamic_cast<const ComplexType*>(pSchema->getType("Price"));
    ASSERT_TRUE(pPrice && pPrice->getParent());
    EXPECT_TRUE(pPrice->getParent()->getSimpleContent());
    EXPECT_EQ(1u, pPrice->attributeContent().size());

    // The anonymous type of element order is named after it.
    const ComplexType* pOrder = dynamic_cast<const ComplexType*>(pSchema->getType("#order"));
    ASSERT_NE(nullptr, pOrder);
    EXPECT_EQ(2u, pOrder->attributeContent().size());
    EXPECT_EQ(4u, pOrder->getContent().cast<Sequence>()->getContent().size());
    ASSERT_NE(nullptr, pSchema->getGroup("Payment"));
    EXPECT_TRUE(pSchema->getGroup("Payment")->getChild());
    EXPECT_NE(nullptr, pSchema->getAttributeGroup("Audit"));

    // Every qualified name resolves.
    EXPECT_NO_THROW(TypesManager::instance().fixupSchemas());
    // pOrder was taken before the fixup. Resolving fills in references without replacing the type
    // object, so the pointer still identifies the element's type.
    EXPECT_EQ(pOrder, &pSchema->getElement("order")->type());
}

TEST(SchemaLoadTest, CyclesEndWithoutParsingTwice)
{
    Kivo::AutoPtr<Schema> pA = XSDContentHandler::loadXSD(fixtureURI("cycle-a.xsd"), NO_LOCATIONS);
    ASSERT_TRUE(pA);
    // Finding cycle-b in the registry shows that the import was followed. The lookup by URI then
    // shows that cycle-a is registered as the very object the load returned.
    EXPECT_TRUE(TypesManager::instance().hasSchema("urn:kivo:parser:cycle-b"));
    EXPECT_EQ(pA.get(), TypesManager::instance().findSchema(fixtureURI("cycle-a.xsd")).get());

    // Including itself: the include merges what the schema holds so far.
    Kivo::AutoPtr<Schema> pSelf = XSDContentHandler::loadXSD(fixtureURI("self-include.xsd"), NO_LOCATIONS);
    ASSERT_TRUE(pSelf);
    EXPECT_NE(nullptr, pSelf->getElement("first"));
    EXPECT_NE(nullptr, pSelf->getElement("second"));

    // A schema of the XML Schema namespace is never registered, so only the
    // guard of the loads in progress stops it importing itself.
    Kivo::Test::expectThrows<SchemaException>(
        [] { XSDContentHandler::loadXSD(fixtureURI("xs-self-import.xsd"), NO_LOCATIONS); },
        "Cyclic import or include of schema: " + fixtureURI("xs-self-import.xsd").toString());
}

TEST(SchemaLoadTest, ImportChainsAreBounded)
{
    Kivo::Test::SnippetLoader loader;
    // Each document imports the next; the chain is longer than allowed.
    const int length = XSDContentHandler::MAX_LOAD_DEPTH + 2;
    std::vector<Kivo::URI> uris;
    // Writes the chain from its last document to its first, because an importer has to name the
    // URI of a file that exists already. With a length of 3, i = 2 writes the leaf without an
    // import, i = 1 imports the leaf and i = 0 imports that one, so uris.back() ends up as the
    // head of the chain. The conditional also keeps back() from being called on the empty vector
    // in the first round.
    for (int i = length - 1; i >= 0; --i)
    {
        const std::string import =
            i == length - 1 ? "" : "<xs:import schemaLocation=\"" + uris.back().toString() + "\"/>";
        // write gives each document a new name and namespace, so no link of the chain is
        // registered beforehand and each import has to open another file.
        uris.push_back(loader.write(schemaText(import)));
    }
    try
    {
        XSDContentHandler::loadXSD(uris.back(), loader.locations());
        FAIL() << "no exception";
    }
    catch (const SchemaException& exc)
    {
        EXPECT_NE(std::string::npos, exc.message().find("nested too deeply"));
    }
}

TEST(SchemaLoadTest, RejectedDocuments)
{
    struct Case
    {
        std::string body;
        std::string message; // expected start of the message
    };
    // Opens the schema element without a target namespace and leaves it open. The cases close it
    // themselves, apart from the two that bring a root element of their own.
    const std::string xs =
        "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">";
    const Case cases[] = {
        {xs + "<xs:annotation><xs:complexType/></xs:annotation></xs:schema>",
         "Illegal Element: xs:complexType: <file://"},
        {"<?xml version=\"1.0\"?><root/>", "Illegal Element: root: <file://"},
        {xs + "<xs:complexType name=\"T\"><xs:sequence><xs:attribute "
              "name=\"a\"/></xs:sequence></xs:complexType></xs:schema>",
         "Illegal Element: xs:attribute"},
        {xs + "<xs:include/></xs:schema>", "Mandatory attribute not found"},
        {xs + "<xs:import/></xs:schema>", "Don't know where to find schema for target namespace"},
        {xs + "<xs:attribute name=\"a\" fixed=\"1\" default=\"2\"/></xs:schema>",
         "fixed and default attribute illegal"},
        {xs + "<xs:simpleType/></xs:schema>", "Name is empty"},
        {xs +
             "<xs:complexType "
             "name=\"T\"><xs:complexContent><xs:extension/></xs:complexContent></xs:complexType></xs:schema>",
         "Mandatory attribute not found"},
        {xs + "<xs:element name=\"e\" maxOccurs=\"many\"/></xs:schema>", "Not a valid unsigned integer"},
        {xs + "<xs:element name=\"e\" type=\"xs:int\"><xs:simpleType/></xs:element></xs:schema>",
         "Inline type in an element declaration that has a type or ref attribute"},
        // Constructs that are not supported are named, with the document
        // and the line.
        {xs + "<xs:import schemaLocation=\"a b c\"/></xs:schema>",
         "schemaLocation \"a b c\" is neither one location nor pairs of namespace and location: <file://"},
        {"<?xml version=\"1.0\"?>\n<definitions xmlns=\"http://schemas.xmlsoap.org/wsdl/\" "
         "targetNamespace=\"urn:kivo:parser:wsdlimport\">\n<import namespace=\"urn:x\" location=\"x.wsdl\"/>"
         "</definitions>",
         "wsdl:import not supported: <file://"},
    };
    // One loader serves the whole table: it writes each case to a new file, so no document is
    // mistaken for one read before.
    Kivo::Test::SnippetLoader loader;
    for (const Case& c : cases)
        Kivo::Test::expectLoadFails(loader, c.body, c.message);
}

TEST(SchemaLoadTest, SOAPEncodedArraysAreRefusedWhereUsedWhenTheLoadAsksForIt)
{
    const int refuse = XSDContentHandler::OPT_REFUSE_SOAP_ENCODED_ARRAYS;
    const std::string head =
        "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:enc=\"http://schemas.xmlsoap.org/soap/encoding/\">\n";
    // The first use derives from enc:Array, the second refers to the attribute enc:arrayType. The
    // messages say soapenc although the document binds the prefix enc, so the document's own
    // prefix plays no part in the wording.
    const std::string uses[] = {
        "<xs:complexType name=\"A\"><xs:complexContent><xs:restriction base=\"enc:Array\"/>"
        "</xs:complexContent></xs:complexType>",
        "<xs:complexType name=\"B\"><xs:attribute ref=\"enc:arrayType\"/></xs:complexType>",
    };
    Kivo::Test::SnippetLoader loader;
    Kivo::Test::expectLoadFails(loader, head + uses[0] + "</xs:schema>",
                                "SOAP-encoded array (soapenc:Array) not supported: <file://", refuse);
    Kivo::Test::expectLoadFails(loader, head + uses[1] + "</xs:schema>",
                                "SOAP-encoded array (soapenc:arrayType) not supported: <file://", refuse);
    // Imported and included documents load with the options of the one
    // that names them, and are refused as themselves.
    for (const char* reference : {"import", "include"})
    {
        const std::string used = loader.write(head + uses[0] + "</xs:schema>").toString();
        Kivo::Test::expectLoadFails(
            loader, head + "<xs:" + reference + " schemaLocation=\"" + used + "\"/></xs:schema>",
            "SOAP-encoded array (soapenc:Array) not supported: <" + used + ">, line 3", refuse);
    }
    // Without the option the model holds them, whatever earlier loads asked.
    EXPECT_NO_THROW(loader.load(head + uses[0] + "</xs:schema>"));
    EXPECT_NO_THROW(loader.load(head + uses[1] + "</xs:schema>"));
}

TEST(SchemaLoadTest, IllegalElementReportsItsPosition)
{
    Kivo::Test::SnippetLoader loader;
    // Written apart from the load, because the expected message quotes the document's URI.
    const Kivo::URI uri =
        loader.write("<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                     "  <xs:sequence/>\n</xs:schema>\n");
    // Lines count from 1 but columns from 0: the tag follows two blanks, hence col 2.
    Kivo::Test::expectThrows<XSDException>([&] { XSDContentHandler::loadXSD(uri, loader.locations()); },
                                           "Illegal Element: xs:sequence: <" + uri.toString() +
                                               ">, line 3, col 2");
}

TEST(SchemaLoadTest, MalformedAndHostileDocuments)
{
    Kivo::Test::SnippetLoader loader;
    // Malformed XML: the XML parser's exception with the position.
    try
    {
        loader.load(schemaText("<xs:element name=\"e\">"));
        FAIL() << "no exception";
    }
    catch (const Kivo::XML::SAXParseException& exc)
    {
        EXPECT_GT(exc.getLineNumber(), 1);
    }
    // An external entity is never read.
    const std::string secret = loader.directory().writeFile("secret.txt", "SECRET");
    // The DOCTYPE declares e as the content of the file just written, and the documentation text
    // refers to it. Two outcomes pass: the load succeeds with a text that lacks the marker, or it
    // throws.
    const std::string withEntity =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE xs:schema [<!ENTITY e SYSTEM \"file://" + secret +
        "\">]>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
        "targetNamespace=\"@NS@\"><xs:annotation><xs:documentation>&e;"
        "</xs:documentation></xs:annotation></xs:schema>";
    try
    {
        Kivo::AutoPtr<Schema> pSchema = loader.load(withEntity);
        ASSERT_TRUE(pSchema);
        ASSERT_EQ(1u, pSchema->getAnnotations().size());
        EXPECT_EQ(std::string::npos,
                  pSchema->getAnnotations()[0].annotationContent()[0]->getData().find("SECRET"));
    }
    catch (const Kivo::Exception&)
    {
        // Refusing the document is as good as not expanding the entity.
    }
    // Entity expansion bombs are refused by the XML parser.
    std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE xs:schema [<!ENTITY a \"aaaaaaaaaaaaaaaa\">";
    // The first pass declares b to k with 16 ampersands each in place of a value, which gives the
    // second pass a text to find and replace.
    for (char c = 'b'; c <= 'k'; ++c)
        bomb += std::string("<!ENTITY ") + c + " \"" + std::string(16, '&') + "\">";
    bomb += "]>";
    // The second pass turns each value into 16 references to the entity before it, so b names a
    // and k names j. Over these ten levels &k; stands for 16^10, about 1.1 trillion, copies of a,
    // although the declarations take just a few hundred characters. The parser has to stop while
    // expanding, as the full text would not fit in memory.
    for (char c = 'b'; c <= 'k'; ++c)
    {
        std::string refs;
        for (int i = 0; i < 16; ++i)
            refs += std::string("&") + static_cast<char>(c - 1) + ";";
        // This has to repeat the text of the first pass exactly: without a match find returns
        // npos, and replace would throw std::out_of_range.
        const std::string placeholder = std::string("<!ENTITY ") + c + " \"" + std::string(16, '&') + "\">";
        bomb.replace(bomb.find(placeholder), placeholder.size(),
                     std::string("<!ENTITY ") + c + " \"" + refs + "\">");
    }
    bomb +=
        "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"@NS@\"><xs:annotation>"
        "<xs:documentation>&k;</xs:documentation></xs:annotation></xs:schema>";
    EXPECT_THROW(loader.load(bomb), Kivo::XML::SAXParseException);
    // Element nesting is bounded, also in foreign content.
    std::string deep;
    // Going ten levels past the limit makes it irrelevant whether the enclosing schema, annotation
    // and appinfo elements count too. The end tags balance the start tags, so the document is
    // well-formed and depth is the one reason left to refuse it.
    for (std::size_t i = 0; i < XSDContentHandler::MAX_ELEMENT_DEPTH + 10; ++i)
        deep += "<x>";
    for (std::size_t i = 0; i < XSDContentHandler::MAX_ELEMENT_DEPTH + 10; ++i)
        deep += "</x>";
    try
    {
        loader.load(schemaText("<xs:annotation><xs:appinfo>" + deep + "</xs:appinfo></xs:annotation>"));
        FAIL() << "no exception";
    }
    catch (const XSDException& exc)
    {
        EXPECT_EQ(0u, exc.message().find("Elements nested too deeply"));
    }
}

TEST(SchemaLoadTest, DeclarationDetails)
{
    Kivo::Test::SnippetLoader loader;
    std::string ns;
    Kivo::AutoPtr<Schema> pSchema;
    try
    {
        // The declarations set their own attributes against the schema's blockDefault and
        // finalDefault. C refers to t:G ahead of the group's declaration; that loads because names
        // are resolved in a later step, which this test does not run.
        pSchema = loader.load(
            schemaText("<xs:element name=\"e\" form=\"unqualified\" block=\"\" final=\"restriction\">"
                       "<xs:complexType mixed=\"TRUE\"><xs:all minOccurs=\"0\"><xs:element name=\"a\" "
                       "type=\"xs:int\"/>"
                       "</xs:all></xs:complexType></xs:element>"
                       "<xs:attribute name=\"att\" form=\"qualified\" use=\"prohibited\"/>"
                       "<xs:complexType name=\"C\"><xs:group ref=\"t:G\" minOccurs=\"0\"/></xs:complexType>"
                       "<xs:group name=\"G\"><xs:sequence/><xs:all/></xs:group>",
                       "blockDefault=\"#all\" finalDefault=\"extension\""),
            &ns);
    }
    catch (const Kivo::Exception& exc)
    {
        FAIL() << exc.displayText();
    }
    ASSERT_TRUE(pSchema);
    const Element* pElement = pSchema->getElement("e");
    ASSERT_NE(nullptr, pElement);
    EXPECT_FALSE(pElement->getQualified());
    // block="" is present but names nothing, so it clears the flags that blockDefault="#all" would
    // have set.
    EXPECT_FALSE(pElement->getBlockExtension());
    EXPECT_TRUE(pElement->getFinalRestriction());
    // final="restriction" replaces finalDefault="extension" as a whole; the two are not joined.
    EXPECT_FALSE(pElement->getFinalExtension());
    EXPECT_EQ(ns, pElement->nameSpace());
    const ComplexType* pType = dynamic_cast<const ComplexType*>(pSchema->getType("#e"));
    ASSERT_NE(nullptr, pType);
    // The document says mixed="TRUE", which is not recognised in upper case and reads as false.
    EXPECT_FALSE(pType->mixed());
    // The anonymous type has no block attribute of its own, so the "#all" of blockDefault applies
    // to it, although its element has cleared the same flags for itself.
    EXPECT_TRUE(pType->blockExtension());
    // minOccurs stands on xs:all itself, so it is read from the type's content and not from the
    // element inside.
    EXPECT_EQ(0u, pType->getContent().cast<OrderContent>()->getMinOccurs());
    const AbstractAttribute* pAttribute = pSchema->getAttribute("att");
    ASSERT_NE(nullptr, pAttribute);
    EXPECT_TRUE(pAttribute->qualifiedForm());
    EXPECT_EQ(AbstractAttribute::USAGE_PROHIBITED, pAttribute->usage());
    // A second model group replaces the first as the group's child.
    EXPECT_TRUE(pSchema->getGroup("G")->getChild().cast<All>());

    // A second choice in one named group is refused.
    EXPECT_THROW(loader.load(schemaText("<xs:group name=\"G\"><xs:choice/><xs:choice/></xs:group>")),
                 Kivo::AssertionViolationException);
}

TEST(SchemaLoadTest, InlineSimpleTypesAndQualifiedNames)
{
    Kivo::Test::SnippetLoader loader;
    std::string ns;
    // The inner restriction in R has a base whose prefix is not bound anywhere in the document.
    // The load accepts it, since nothing in this test resolves names.
    Kivo::AutoPtr<Schema> pSchema = loader.load(
        schemaText("<xs:simpleType name=\"L\"><xs:list><xs:simpleType><xs:restriction base=\"xs:int\"/>"
                   "</xs:simpleType></xs:list></xs:simpleType>"
                   "<xs:simpleType name=\"R\"><xs:restriction><xs:simpleType><xs:restriction "
                   "base=\"undeclared:x\"/></xs:simpleType></xs:restriction></xs:simpleType>"
                   "<xs:simpleType name=\"D\"><xs:restriction base=\"plain\"/></xs:simpleType>"
                   "<xs:complexType name=\"P\"><xs:simpleContent><xs:restriction base=\"t:D\">"
                   "<xs:simpleType><xs:restriction base=\"xs:int\"/></xs:simpleType>"
                   "</xs:restriction></xs:simpleContent></xs:complexType>"),
        &ns);
    ASSERT_TRUE(pSchema);
    // An inline item type gives a List, while an item type given by name gives the ListTypeRef
    // seen for Codes in the fixture test.
    EXPECT_TRUE(dynamic_cast<const SimpleType*>(pSchema->getType("L"))->getContent().cast<List>());
    EXPECT_TRUE(dynamic_cast<const SimpleType*>(pSchema->getType("R"))
                    ->getContent()
                    .cast<SimpleRestrictionInlineType>());
    // No default namespace is declared: an unprefixed name has none.
    EXPECT_EQ(QName("plain", ""), dynamic_cast<const SimpleType*>(pSchema->getType("D"))
                                      ->getContent()
                                      .cast<SimpleRestriction>()
                                      ->baseTypeRef());
    // P names a base and holds an inline simple type as well, and is still recorded as a
    // restriction. A list with both, as in the next check, is refused.
    EXPECT_TRUE(dynamic_cast<const ComplexType*>(pSchema->getType("P"))->getParent()->getRestriction());

    // An inline type where the holder names its type already.
    EXPECT_THROW(loader.load(schemaText(
                     "<xs:simpleType name=\"X\"><xs:list itemType=\"xs:int\"><xs:simpleType>"
                     "<xs:restriction base=\"xs:int\"/></xs:simpleType></xs:list></xs:simpleType>")),
                 Kivo::NullPointerException);
}

// Local elements of one name with inline types each get a type of their
// own: the first (in document order) keeps the plain anonymous name.
TEST(SchemaLoadTest, EqualNamedElementsKeepTheirOwnAnonymousTypes)
{
    Kivo::Test::SnippetLoader loader;
    Kivo::AutoPtr<Schema> pSchema;
    try
    {
        // The outer info takes "#info" although the info nested in it ends first. In document
        // order the nested one becomes "#info#2", the one inside a "#info#3" and the one inside B
        // "#info#4", while the type of a is simply "#a".
        pSchema = loader.load(schemaText(
            "<xs:element name=\"info\"><xs:complexType><xs:sequence>"
            "<xs:element "
            "name=\"info\"><xs:complexType/></xs:element></xs:sequence></xs:complexType></xs:element>"
            "<xs:element name=\"a\"><xs:complexType><xs:sequence>"
            "<xs:element "
            "name=\"info\"><xs:complexType/></xs:element></xs:sequence></xs:complexType></xs:element>"
            "<xs:complexType name=\"B\"><xs:sequence>"
            "<xs:element name=\"info\"><xs:complexType "
            "mixed=\"true\"/></xs:element></xs:sequence></xs:complexType>"));
    }
    catch (const Kivo::Exception& exc)
    {
        FAIL() << exc.displayText();
    }
    ASSERT_TRUE(pSchema);
    // Collects the type objects by address: four names that led to one shared type would pass the
    // lookups but leave fewer than four entries here.
    std::set<const Type*> distinct;
    for (const char* name : {"#info", "#info#2", "#info#3", "#info#4"})
    {
        const Type* pType = pSchema->getType(name);
        ASSERT_NE(nullptr, pType) << name;
        // The suffix is part of the type's own name and not just of the key it is stored under.
        EXPECT_EQ(name, pType->name());
        distinct.insert(pType);
    }
    EXPECT_EQ(4u, distinct.size());
    // No fixup has run at this point: an inline type is tied to its element during the load,
    // unlike a type referred to by name.
    EXPECT_EQ(pSchema->getType("#info"), &pSchema->getElement("info")->type());
    EXPECT_EQ(pSchema->getType("#a"), &pSchema->getElement("a")->type());
    // B's info is the one declared with mixed="true", which ties the highest number to the last
    // declaration.
    EXPECT_TRUE(dynamic_cast<const ComplexType*>(pSchema->getType("#info#4"))->mixed());
}

// Application information may hold any element, whatever its name: it is
// skipped, and the declaration it annotates loads.
TEST(SchemaLoadTest, ForeignContentOfAnyNameIsSkipped)
{
    // These elements would mean something as schema content: they share a local name with it in a
    // foreign namespace or in none, or really belong to the XML Schema namespace. The last one
    // puts a named complexType inside a foreign element.
    const char* const contents[] = {
        "<f:restriction xmlns:f=\"urn:f\"><f:extension/></f:restriction>",
        "<f:extension xmlns:f=\"urn:f\"/>",
        "<restriction xmlns=\"\"><extension/></restriction>",
        "<xs:restriction base=\"xs:int\"/><xs:extension base=\"xs:int\"/>",
        "<f:x xmlns:f=\"urn:f\"><xs:complexType name=\"Hidden\"/><f:restriction/></f:x>",
    };
    Kivo::Test::SnippetLoader loader;
    for (const char* content : contents)
    {
        SCOPED_TRACE(content);
        Kivo::AutoPtr<Schema> pSchema;
        try
        {
            // The same content goes into both appinfo and documentation, so each of the two has to
            // skip it.
            pSchema =
                loader.load(schemaText(std::string("<xs:element name=\"e\" type=\"xs:int\"><xs:annotation>"
                                                   "<xs:appinfo>") +
                                       content + "</xs:appinfo><xs:documentation>" + content +
                                       "</xs:documentation></xs:annotation></xs:element>"));
        }
        catch (const Kivo::Exception& exc)
        {
            ADD_FAILURE() << exc.displayText();
            // Moves on to the next content, so that one failure does not hide others; the checks
            // below need a loaded schema.
            continue;
        }
        ASSERT_TRUE(pSchema);
        EXPECT_NE(nullptr, pSchema->getElement("e"));
        // Had the skipped content been handled as schema content, the complexType would be found
        // here under its name.
        EXPECT_EQ(nullptr, pSchema->getType("Hidden"));
    }
}

TEST(SchemaLoadTest, ImportsByLocationMapAndHints)
{
    Kivo::Test::SnippetLoader loader;
    std::string nsB;
    // This document and the next are written but not loaded, so their namespaces can enter the
    // registry through the imports alone.
    const Kivo::URI b = loader.write(schemaText("<xs:element name=\"b\" type=\"xs:string\"/>"), &nsB);
    std::string nsC;
    const Kivo::URI c = loader.write(schemaText("<xs:element name=\"c\" type=\"xs:string\"/>"), &nsC);
    // A bare file name is enough, since the loader puts all its documents, the importer included,
    // into one directory.
    loader.locations()[nsB] = Kivo::Path(b.getPath()).getFileName();
    // By the map (relative to the importer), by a hint pair, and an unknown
    // namespace that loads nothing.
    loader.load(schemaText("<xs:import namespace=\"" + nsB +
                           "\"/>"
                           "<xs:import schemaLocation=\"" +
                           nsC + " " + c.toString() +
                           "\"/>"
                           "<xs:import namespace=\"urn:kivo:parser:nowhere\"/>"));
    // nsB was imported without a schemaLocation and nsC without a namespace attribute. In the
    // second case the pair inside schemaLocation supplies both, the namespace first and the
    // address after the blank.
    EXPECT_TRUE(TypesManager::instance().hasSchema(nsB));
    EXPECT_TRUE(TypesManager::instance().hasSchema(nsC));
    // Naming a namespace with no known location is not an error. An import with neither attribute
    // is one, as RejectedDocuments expects.
    EXPECT_FALSE(TypesManager::instance().hasSchema("urn:kivo:parser:nowhere"));
}

TEST(SchemaLoadTest, ResolveSchemaLocation)
{
    // The first two expected values start from the current directory, because a relative location
    // without an absolute base ends up there. The cases append to its text directly, so it has to
    // end with a slash.
    Kivo::Path cwd(Kivo::Path::current());
    struct Case
    {
        std::string location;
        std::string base;
        std::string expected;
    };
    const Case cases[] = {
        {"a.xsd", "", "file://" + cwd.toString(Kivo::Path::PATH_UNIX) + "a.xsd"},
        {"a.xsd", "d/b.xsd", "file://" + cwd.toString(Kivo::Path::PATH_UNIX) + "d/a.xsd"},
        {"sub/a.xsd", "http://host/x/b.xsd", "http://host/x/sub/a.xsd"},
        {"http://other/a.xsd", "http://host/b.xsd", "http://other/a.xsd"},
        {"/abs/a.xsd", "http://host/b.xsd", "/abs/a.xsd"},
    };
    for (const Case& c : cases)
    {
        Kivo::URI location(c.location);
        // The call rewrites location in place, so each case starts from a new URI object.
        XSDContentHandler::resolveSchemaLocation(location, Kivo::URI(c.base));
        EXPECT_EQ(c.expected, location.toString()) << c.location << " against " << c.base;
    }
}

// Serves one document for every URI of the "kivotest" scheme.
class FixedFactory : public Kivo::URIStreamFactory
{
public:
    explicit FixedFactory(const std::string& text) : _text(text) {}
    // Each call hands out a new stream at the start of the text, so one factory can serve repeated
    // opens. The factory keeps no pointer to the stream.
    std::istream* open(const Kivo::URI&) override { return new std::istringstream(_text); }

private:
    std::string _text;
};

TEST(SchemaLoadTest, RemoteDocumentsMayNotReachLocalFiles)
{
    Kivo::Test::SnippetLoader loader;
    // The target exists and is a valid schema, so a missing or malformed file cannot be the reason
    // for the failure below.
    const Kivo::URI local = loader.write(schemaText(""));
    // A file URI and a bare absolute path both name a local file. Each
    // remote document is a new one: a loaded document is not read again.
    const std::string targets[] = {local.toString(), local.getPath()};
    for (std::size_t i = 0; i < 2; ++i)
    {
        const std::string& target = targets[i];
        const std::string remote = "kivotest://host/remote" + std::to_string(i) + ".xsd";
        SCOPED_TRACE(target);
        Kivo::URIStreamOpener& opener = Kivo::URIStreamOpener::defaultOpener();
        // The scheme of the importing document's URI makes it remote without any network. The
        // index also goes into its target namespace, so the second round does not meet a namespace
        // used by the first.
        opener.registerStreamFactory(
            "kivotest", new FixedFactory("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                                         "targetNamespace=\"urn:kivo:parser:remote" +
                                         std::to_string(i) +
                                         "\">"
                                         "<xs:import schemaLocation=\"" +
                                         target + "\"/></xs:schema>"));
        // The message quotes the location as the document writes it, so the bare path is expected
        // without a file scheme.
        Kivo::Test::expectThrows<SchemaException>(
            [&] { XSDContentHandler::loadXSD(Kivo::URI(remote), loader.locations()); },
            "A remote schema may not refer to a local file: " + target);
        // Takes the scheme out of the shared opener, so that the next round can register a factory
        // whose text holds the other target.
        opener.unregisterStreamFactory("kivotest");
    }
}

} // namespace

namespace
{

TEST(SchemaLoadTest, RemoteImportsNeedTheFetchOptionOrACatalogEntry)
{
    Kivo::Test::SnippetLoader loader;
    const std::string head =
        "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n";
    // The .invalid domain is reserved and never resolves, so no result here can depend on a real
    // host.
    const std::string remote = "http://example.invalid/remote.xsd";
    // Without the option a remote import or include stops the load, naming
    // the URL, the option and where the document names it.
    const std::string references[] = {
        "<xs:import namespace=\"urn:kivo:parser:fetched\" schemaLocation=\"" + remote + "\"/>",
        "<xs:include schemaLocation=\"https://example.invalid/remote.xsd\"/>",
    };
    Kivo::Test::expectLoadFails(loader, head + references[0] + "</xs:schema>",
                                "Document " + remote +
                                    " is not fetched without --fetch-remote (or a catalog entry that maps it "
                                    "to a file): <file://");
    // Covers the other kind of reference and the https scheme: xs:include is held to the same rule
    // as xs:import.
    Kivo::Test::expectLoadFails(loader, head + references[1] + "</xs:schema>",
                                "Document https://example.invalid/remote.xsd is not fetched without");
    // A catalog entry reads a local file in its place.
    const std::string fetched = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                                "targetNamespace=\"urn:kivo:parser:fetched\"><xs:simpleType name=\"t\">"
                                "<xs:restriction base=\"xs:string\"/></xs:simpleType></xs:schema>";
    // The file is written but not loaded, so the registry check after the next load shows that the
    // catalog led to it.
    const Kivo::URI local = loader.write(fetched);
    const XSDContentHandler::Catalog catalog = {{remote, local.toString()}};
    // The options stay 0: a catalog entry is enough by itself, because the document it leads to is
    // a local file.
    XSDContentHandler::loadXSD(loader.write(head + references[0] + "</xs:schema>"), loader.locations(), 0,
                               catalog);
    EXPECT_TRUE(TypesManager::instance().hasSchema("urn:kivo:parser:fetched"));
    // With the option the URL is opened.
    Kivo::URIStreamOpener& opener = Kivo::URIStreamOpener::defaultOpener();
    // Stands in for the network: an http URL opened from here on yields the text of the fetched
    // schema.
    opener.registerStreamFactory("http", new FixedFactory(fetched));
    // This URL has no catalog entry, and the load below passes no catalog, so the fetch option is
    // what lets it through.
    const std::string other = "<xs:import namespace=\"urn:kivo:parser:fetched\" "
                              "schemaLocation=\"http://example.invalid/other.xsd\"/>";
    EXPECT_NO_THROW(loader.load(head + other + "</xs:schema>", nullptr, XSDContentHandler::OPT_FETCH_REMOTE));
    // The opener lives on after the test, and a factory left under http would answer later http
    // loads with this text.
    opener.unregisterStreamFactory("http");
}

} // namespace

namespace
{

// A document without a target namespace, included, declares its components
// in the includer's namespace, and its unqualified references name them
// there (XML Schema Part 1 §4.2.1).
TEST(SchemaLoadTest, IncludedSchemaWithoutNamespaceTakesTheIncludersNamespace)
{
    Kivo::AutoPtr<Schema> pSchema = XSDContentHandler::loadXSD(fixtureURI("chameleon.xsd"), NO_LOCATIONS);
    ASSERT_TRUE(pSchema);
    // The element types compared below need their references resolved first. This would throw if
    // an unqualified name from the included document were still looked up in no namespace.
    ASSERT_NO_THROW(pSchema->fixup());
    const Type* pItem = pSchema->getType("Item");
    ASSERT_NE(nullptr, pItem);
    ASSERT_NE(nullptr, pItem->getSchema());
    EXPECT_EQ("urn:kivo:parser:chameleon", pItem->getSchema()->targetNamespace());
    ASSERT_NE(nullptr, pSchema->getElement("item"));
    // Comparing addresses is stricter than comparing names: two copies of Item with the same name
    // would fail here.
    EXPECT_EQ(pItem, &pSchema->getElement("item")->type());
    EXPECT_EQ(pItem, &pSchema->getElement("order")->type());
    EXPECT_NE(nullptr, pSchema->getGroup("Extra"));
    EXPECT_NE(nullptr, pSchema->getAttributeGroup("Marks"));
}

// xs:redefine (XML Schema Part 1 §4.2.2): each redefinition takes the
// original's place, for references of either document, and derives from
// or holds the original.
TEST(SchemaLoadTest, RedefinitionsReplaceTheirOriginals)
{
    Kivo::AutoPtr<Schema> pSchema = XSDContentHandler::loadXSD(fixtureURI("redefine.xsd"), NO_LOCATIONS);
    ASSERT_TRUE(pSchema);
    ASSERT_NO_THROW(pSchema->fixup());
    const std::string ns = "urn:kivo:parser:redefine";

    const Type* pItem = pSchema->getType("Item");
    ASSERT_NE(nullptr, pItem);
    // Both elements lead to the redefinition, so neither still points at the original definition.
    EXPECT_EQ(pItem, &pSchema->getElement("item")->type());
    EXPECT_EQ(pItem, &pSchema->getElement("order")->type());
    // The one parent is the original, which lives on beside the redefinition although
    // getType("Item") no longer returns it.
    ASSERT_EQ(1u, pItem->parents().size());
    const Type* pOriginal = pItem->parents()[0];
    ASSERT_NE(nullptr, pOriginal);
    EXPECT_NE(pItem, pOriginal);
    EXPECT_EQ(ns, pOriginal->getSchema()->targetNamespace());
    const auto* pOriginalItem = dynamic_cast<const ComplexType*>(pOriginal);
    ASSERT_NE(nullptr, pOriginalItem);
    // The original derives from nothing, so the chain ends after one step and does not lead back
    // to the redefinition.
    EXPECT_FALSE(pOriginalItem->getParent());

    const Type* pCode = pSchema->getType("Code");
    ASSERT_NE(nullptr, pCode);
    ASSERT_EQ(1u, pCode->parents().size());
    // The chain to walk is the redefined Code, the original Code, then string. If the parent were
    // the same object, following parents() would go round in a circle.
    ASSERT_NE(pCode, pCode->parents()[0]);
    ASSERT_EQ(1u, pCode->parents()[0]->parents().size());
    EXPECT_EQ(TypesManager::XSD_TYPE_STRING, pCode->parents()[0]->parents()[0]->name());

    // The redefined group holds its original (element extra), then more.
    const Group* pExtra = pSchema->getGroup("Extra");
    ASSERT_NE(nullptr, pExtra);
    const auto* pSequence = dynamic_cast<const Sequence*>(pExtra->getChild().get());
    ASSERT_NE(nullptr, pSequence);
    ASSERT_EQ(2u, pSequence->getContent().size());
    const auto* pSelf = dynamic_cast<const GroupRef*>(pSequence->getContent()[0].get());
    ASSERT_NE(nullptr, pSelf);
    // Follows the reference to what it was resolved to. Had it been resolved by name to the
    // redefined group, this would be pSequence again, and a walk through the content would never
    // end.
    const auto* pOriginalSequence = dynamic_cast<const Sequence*>(pSelf->getChild().get());
    ASSERT_NE(nullptr, pOriginalSequence);
    EXPECT_NE(pSequence, pOriginalSequence);
    ASSERT_EQ(1u, pOriginalSequence->getContent().size());

    // The redefined attribute group holds its original (attribute mark),
    // then grade.
    const AbstractAttributeGroup* pMarks = pSchema->getAttributeGroup("Marks");
    ASSERT_NE(nullptr, pMarks);
    // The two entries are the attribute grade and a reference to the original group. The loop
    // below looks for the reference by its class, so the test does not depend on the key it is
    // stored under.
    ASSERT_EQ(2u, pMarks->getAttributes().size());
    EXPECT_EQ(1u, pMarks->getAttributes().count("grade"));
    const AttributeGroupRef* pOriginalMarks = nullptr;
    for (const auto& entry : pMarks->getAttributes())
    {
        // Keeps the first match: once the pointer is set, a failed cast on a later entry cannot
        // overwrite it with null.
        if (!pOriginalMarks)
            pOriginalMarks = dynamic_cast<const AttributeGroupRef*>(entry.second.get());
    }
    ASSERT_NE(nullptr, pOriginalMarks);
    EXPECT_NE(pMarks, pOriginalMarks->group());
    // mark is reached through the reference and is not counted among the two entries of pMarks
    // itself.
    EXPECT_EQ(1u, pOriginalMarks->getAttributes().count("mark"));
}

TEST(SchemaLoadTest, RedefinitionsThatCannotBeMadeAreRefusedWithTheirLine)
{
    const std::string base = fixtureURI("chameleon-base.xsd").toString();
    const std::string head =
        "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
        "<xs:redefine schemaLocation=\"" +
        base + "\">\n";
    // This is a proper redefinition, as its base is its own name. Written twice it triggers the
    // duplicate check; alone it serves the last load, where the namespace is the reason for the
    // refusal.
    const std::string derived =
        "<xs:simpleType name=\"Code\"><xs:restriction base=\"Code\"/></xs:simpleType>\n";
    // Each pair holds the components and the start of the message. In order, Item lacks a
    // derivation, Missing has no original, Code comes twice, and Extra refers to itself twice
    // where a single reference may stand for the original.
    const std::string cases[][2] = {
        {"<xs:complexType name=\"Item\"><xs:sequence/></xs:complexType>",
         "Redefined type Item does not derive from its original definition: <file://"},
        {"<xs:simpleType name=\"Missing\"><xs:restriction base=\"Missing\"/></xs:simpleType>",
         "Redefined component Missing not found in " + base + ": <file://"},
        {derived + derived, "Component redefined twice: Code: <file://"},
        {"<xs:group name=\"Extra\"><xs:sequence><xs:group ref=\"Extra\"/><xs:group ref=\"Extra\"/>"
         "</xs:sequence></xs:group>",
         "Redefinition of Extra refers to its original more than once: <file://"},
    };
    Kivo::Test::SnippetLoader loader;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c[1]);
        Kivo::Test::expectLoadFails(loader, head + c[0] + "</xs:redefine></xs:schema>", c[1]);
    }
    // A redefined document of another target namespace.
    const std::string other = fixtureURI("order-common.xsd").toString();
    // The outer schema has no target namespace, so it cannot redefine components of
    // urn:kivo:parser:order.
    Kivo::Test::expectLoadFails(
        loader,
        "<?xml version=\"1.0\"?>\n<xs:schema "
        "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n<xs:redefine schemaLocation=\"" +
            other + "\">\n" + derived + "</xs:redefine></xs:schema>",
        "Redefined schema " + other + " has another target namespace (urn:kivo:parser:order): <file://");
}

TEST(SchemaLoadTest, UnresolvedReferencesNameTheirDocumentAndLine)
{
    Kivo::Test::SnippetLoader loader;
    const std::string head =
        "<?xml version=\"1.0\"?>\n<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n";
    const std::string cases[][2] = {
        {"<xs:complexType name=\"T\">\n<xs:attribute name=\"a\" type=\"nonNegativeFloat\"/></xs:complexType>",
         "Referenced type not found:nonNegativeFloat: <file://"},
        {"<xs:complexType name=\"T\"><xs:sequence>\n<xs:element name=\"e\" type=\"Gone\"/></xs:sequence>"
         "</xs:complexType>",
         "Failed to resolve type reference Gone: <file://"},
        {"<xs:complexType name=\"T\"><xs:sequence>\n<xs:group ref=\"g\"/></xs:sequence></xs:complexType>",
         "GroupRef references invalid group:g: <file://"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c[1]);
        // The load stands outside the try block because it has to succeed: an unknown name comes
        // to light when references are resolved.
        Kivo::AutoPtr<Schema> pSchema = loader.load(head + c[0] + "</xs:schema>");
        try
        {
            // Resolves this schema alone. fixupSchemas would go through the registry, which other
            // tests have filled as well.
            pSchema->fixup();
            // ADD_FAILURE neither returns nor throws, so the remaining cases still run.
            ADD_FAILURE() << "resolved";
        }
        catch (const Kivo::Exception& exc)
        {
            EXPECT_EQ(0u, exc.message().find(c[1])) << exc.message();
            // The path before the file's ending differs between runs, so the search takes the
            // ending together with the line.
            EXPECT_NE(std::string::npos, exc.message().find(".xsd>, line 4")) << exc.message();
        }
    }
}

} // namespace
