/*
 * Builds schemas, elements and names for the tests, filling in the long constructor argument lists
 * so that a test states just the values it is about. Schemas go into the registry shared by the
 * whole process, so callers should pass a namespace not used before.
 */
#ifndef KIVO_XSD_TYPES_TESTS_MODELFIXTURE_H
#define KIVO_XSD_TYPES_TESTS_MODELFIXTURE_H

#include "kivo/xsd/types/elementimpl.h"
#include "kivo/xsd/types/elementtyperef.h"
#include "kivo/xsd/types/schema.h"
#include "kivo/xsd/types/typesmanager.h"

#include "uniquenamespace.h"

#include <string>

namespace Kivo {
namespace Test {

// A parsed-looking schema (needs fixup) registered with the registry.
inline Kivo::AutoPtr<XSD::Types::Schema> registeredSchema(const std::string& ns)
{
    using namespace XSD::Types;
    // The last argument marks the schema as needing fixup; without it, fixup() would resolve
    // nothing.
    Kivo::AutoPtr<Schema> pSchema = new Schema(ns, false, false, false, false, false, false, false, false, false, true);
    // The location is derived from the namespace, so different namespaces get different locations:
    // "urn:x" becomes "urn:x:location".
    TypesManager::instance().addSchema(pSchema, Kivo::URI(ns + ":location"));
    return pSchema;
}

inline XSD::Types::QName xsdName(const std::string& local)
{
    return XSD::Types::QName(local, XSD::Types::TypesManager::XSD_NAMESPACE);
}

// An element with an inline (or no) type and the given occurrence range.
inline Kivo::AutoPtr<XSD::Types::ElementImpl> element(const std::string& name, unsigned minOccurs = 1,
                                                      unsigned maxOccurs = 1)
{
    // The element starts without a type; a test sets one before fixup() or lets fixup() supply
    // anyType.
    return new XSD::Types::ElementImpl("", minOccurs, maxOccurs, false, false, false, false, "", false, false, "",
                                       false, name, "", false, XSD::Types::QName::INVALID);
}

// An element whose type is named.
inline Kivo::AutoPtr<XSD::Types::ElementTypeRef> typedElement(const std::string& name,
                                                              const XSD::Types::QName& type,
                                                              unsigned minOccurs = 1, unsigned maxOccurs = 1)
{
    // The type is passed as a name and looked up in fixup(), so it may be added to its schema
    // later, or be missing on purpose.
    return new XSD::Types::ElementTypeRef("", minOccurs, maxOccurs, false, false, false, false, "", false, false,
                                          "", false, name, "", false, XSD::Types::QName::INVALID, type);
}

} // namespace Test
} // namespace Kivo

#endif
