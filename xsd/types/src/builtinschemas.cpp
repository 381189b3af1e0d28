// The registry's built-in schemas and the names of the built-in types.

#include "kivo/xsd/types/attributegroup.h"
#include "kivo/xsd/types/attributeref.h"
#include "kivo/xsd/types/attributetyperef.h"
#include "kivo/xsd/types/list.h"
#include "kivo/xsd/types/simpletype.h"
#include "kivo/xsd/types/typesmanager.h"

namespace Kivo {
namespace XSD {
namespace Types {

const std::string TypesManager::XSD_NAMESPACE("http://www.w3.org/2001/XMLSchema");
// The namespace bound to the xml prefix. The attributes lang, space, base and id are placed in it
// below.
const std::string TypesManager::XSD_NAMESPACE1998("http://www.w3.org/XML/1998/namespace");

// Turns a table row into the definition of a class constant: X(XSD_TYPE_INT, "int") becomes const
// std::string TypesManager::XSD_TYPE_INT("int"). The semicolon is part of the macro, so the rows
// need no separator. A new row also needs its constant declared in the class.
#define KIVO_XSD_TYPE_NAME(CONSTANT, VALUE) const std::string TypesManager::CONSTANT(VALUE);
// In the order the built-in schemas create the types.
#define KIVO_XSD_BUILTIN_TYPES(X)                                                                       \
    X(XSD_TYPE_ANYTYPE, "anyType")                                                                       \
    X(XSD_TYPE_ANYSIMPLETYPE, "anySimpleType")                                                           \
    X(XSD_TYPE_STRING, "string")                                                                         \
    X(XSD_TYPE_BOOLEAN, "boolean")                                                                       \
    X(XSD_TYPE_DECIMAL, "decimal")                                                                       \
    X(XSD_TYPE_FLOAT, "float")                                                                           \
    X(XSD_TYPE_DOUBLE, "double")                                                                         \
    X(XSD_TYPE_DURATION, "duration")                                                                     \
    X(XSD_TYPE_DATETIME, "dateTime")                                                                     \
    X(XSD_TYPE_TIME, "time")                                                                             \
    X(XSD_TYPE_DATE, "date")                                                                             \
    X(XSD_TYPE_GYEARMONTH, "gYearMonth")                                                                 \
    X(XSD_TYPE_GYEAR, "gYear")                                                                           \
    X(XSD_TYPE_GMONTHDAY, "gMonthDay")                                                                   \
    X(XSD_TYPE_GDAY, "gDay")                                                                             \
    X(XSD_TYPE_GMONTH, "gMonth")                                                                         \
    X(XSD_TYPE_HEX_BINARY, "hexBinary")                                                                  \
    X(XSD_TYPE_BASE64BINARY, "base64Binary")                                                             \
    X(XSD_TYPE_ANYURI, "anyURI")                                                                         \
    X(XSD_TYPE_QNAME, "QName")                                                                           \
    X(XSD_TYPE_NOTATION, "NOTATION")                                                                     \
    X(XSD_TYPE_NORMALIZEDSTRING, "normalizedString")                                                     \
    X(XSD_TYPE_INTEGER, "integer")                                                                       \
    X(XSD_TYPE_TOKEN, "token")                                                                           \
    X(XSD_TYPE_NONPOSITIVEINTEGER, "nonPositiveInteger")                                                 \
    X(XSD_TYPE_LONG, "long")                                                                             \
    X(XSD_TYPE_NONNEGATIVEINTEGER, "nonNegativeInteger")                                                 \
    X(XSD_TYPE_LANGUAGE, "language")                                                                     \
    X(XSD_TYPE_NAME, "Name")                                                                             \
    X(XSD_TYPE_NMTOKEN, "NMTOKEN")                                                                       \
    X(XSD_TYPE_NEGATIVEINTEGER, "negativeInteger")                                                       \
    X(XSD_TYPE_INT, "int")                                                                               \
    X(XSD_TYPE_UNSIGNEDLONG, "unsignedLong")                                                             \
    X(XSD_TYPE_POSITIVEINTEGER, "positiveInteger")                                                       \
    X(XSD_TYPE_NCNAME, "NCName")                                                                         \
    X(XSD_TYPE_SHORT, "short")                                                                           \
    X(XSD_TYPE_UNSIGNEDINT, "unsignedInt")                                                               \
    X(XSD_TYPE_ID, "ID")                                                                                 \
    X(XSD_TYPE_IDREF, "IDREF")                                                                           \
    X(XSD_TYPE_ENTITY, "ENTITY")                                                                         \
    X(XSD_TYPE_BYTE, "byte")                                                                             \
    X(XSD_TYPE_UNSIGNEDSHORT, "unsignedShort")                                                           \
    X(XSD_TYPE_UNSIGNEDBYTE, "unsignedByte")                                                             \
    X(XSD_TYPE_NMTOKENS, "NMTOKENS")                                                                     \
    X(XSD_TYPE_IDREFS, "IDREFS")                                                                         \
    X(XSD_TYPE_ENTITIES, "ENTITIES")

// First use of the table: it defines the constants. Static initialisers in other source files must
// not rely on them, as the order of initialisation between source files isn't fixed.
KIVO_XSD_BUILTIN_TYPES(KIVO_XSD_TYPE_NAME)

namespace {

// Pairs a list type with the type of its items. Both members must stay references to the class
// constants, because the loop below finds its row by comparing the address of name.
struct ListType
{
    const std::string& name;
    const std::string& itemName;
};

// The local name of an attribute and the constant that names its type.
struct XmlAttribute
{
    const char* name;
    const std::string& typeName;
};

} // namespace

// Builds the schema for one namespace: a simple type for each table row, then the attributes, then
// the group specialAttrs that refers to them. The order matters, since each step looks up what the
// one before it added. Attribute::fixup() casts anySimpleType to SimpleType, so that row has to be
// created as one.
Kivo::AutoPtr<Schema> TypesManager::createBuiltinSchema(const std::string& ns)
{
    // Never fixed up: every reference below is built resolved.
    Kivo::AutoPtr<Schema> pSchema =
        new Schema(ns, false, false, false, false, false, false, false, false, false, false);

// Second use of the table: each row now yields the address of its constant and a comma. The array
// therefore follows the table, with typeNames[0] pointing to XSD_TYPE_ANYTYPE, and a new row gets
// its type without further code here.
#define KIVO_XSD_TYPE_ADDRESS(CONSTANT, VALUE) &CONSTANT,
    const std::string* const typeNames[] = {KIVO_XSD_BUILTIN_TYPES(KIVO_XSD_TYPE_ADDRESS)};
#undef KIVO_XSD_TYPE_ADDRESS
    // The standard's list types; their item types come earlier in the table.
    const ListType lists[] = {
        {XSD_TYPE_NMTOKENS, XSD_TYPE_NMTOKEN}, {XSD_TYPE_IDREFS, XSD_TYPE_IDREF}, {XSD_TYPE_ENTITIES, XSD_TYPE_ENTITY}};
    for (const std::string* pName : typeNames)
    {
        Kivo::AutoPtr<SimpleType> pType = new SimpleType(*pName, *pName);
        for (const ListType& list : lists)
        {
            // Comparing addresses is enough, because list.name refers to the same constant that
            // pName points to. For XSD_TYPE_IDREFS only the second row gets past this test; for
            // XSD_TYPE_STRING none does, and no list is set as its content.
            if (&list.name != pName)
                continue;
            // Finds the item type only because an earlier pass added it: NMTOKEN stands before
            // NMTOKENS in the table. Moving a list type ahead of its item type would break the
            // lookup. The const is cast away because the list needs a pointer it can hold as a
            // SimpleType.
            Kivo::AutoPtr<Type> pItem(const_cast<Type*>(pSchema->getType(list.itemName)), true);
            Kivo::AutoPtr<List> pList = new List("");
            pList->setType(pItem.cast<SimpleType>());
            pType->setContent(pList);
        }
        // Added after the inner loop, so a list type enters the schema with its content already
        // set.
        pSchema->addType(pType);
    }

    // The types named here must be rows of the table, as they are looked up in the schema just
    // filled.
    const XmlAttribute attributes[] = {
        {"lang", XSD_TYPE_LANGUAGE}, {"space", XSD_TYPE_NCNAME}, {"base", XSD_TYPE_ANYURI}, {"id", XSD_TYPE_ID}};
    for (const XmlAttribute& attribute : attributes)
    {
        // The result must not be null: the AttributeTypeRef constructor used here asserts that it
        // has a type. In return the attribute is resolved from the start and needs no fixup().
        const SimpleType* pType = dynamic_cast<const SimpleType*>(pSchema->getType(attribute.typeName));
        // The attribute is placed in the xml namespace whatever ns is, while the name of its type
        // uses ns, where the types were added. The arguments after pType are the fixed value, the
        // default value, the qualified flag and the usage.
        pSchema->addAttribute(new AttributeTypeRef("", attribute.name, XSD_NAMESPACE1998,
                                                   QName(attribute.typeName, ns), pType, "", "", false,
                                                   AbstractAttribute::USAGE_OPTIONAL));
    }

    Kivo::AutoPtr<AttributeGroup> pGroup = new AttributeGroup("", "specialAttrs");
    // A second pass over the same table, possible only now that the attributes are in the schema.
    // Each reference gets its target at once and keeps it as a plain pointer, so the schema's
    // attributes must live as long as the group.
    for (const XmlAttribute& attribute : attributes)
        pGroup->add(new AttributeRef("", QName(attribute.name, ns), pSchema->getAttribute(attribute.name)));
    pSchema->addAttributeGroup(pGroup);
    return pSchema;
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
