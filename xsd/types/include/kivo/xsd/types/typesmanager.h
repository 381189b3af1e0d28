#ifndef KIVO_XSD_TYPES_TYPESMANAGER_H
#define KIVO_XSD_TYPES_TYPESMANAGER_H

#include "kivo/mutex.h"
#include "kivo/singletonholder.h"
#include "kivo/uri.h"
#include "kivo/xsd/types/definitions.h"
#include "kivo/xsd/types/schema.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Kivo {
namespace XSD {
namespace Types {

// The process-wide registry of loaded schemas (by target namespace and by
// location) and WSDL definitions (by target namespace). It resolves
// qualified names across all schemas and starts their fixup. It starts with
// the built-in schemas of the XML Schema and the XML namespaces.
class TypesManager
{
public:
    using Schemas = std::map<std::string, Kivo::AutoPtr<Schema>>;
    using DefinitionsMap = std::map<std::string, Kivo::AutoPtr<Definitions>>;

    TypesManager(const TypesManager&) = delete;
    TypesManager& operator=(const TypesManager&) = delete;

    static TypesManager& instance();

    // Registers a schema at its location. A schema of a namespace that has
    // one already is merged into it, unless their block or final defaults
    // differ (SchemaException). Schemas of the two built-in namespaces are
    // ignored.
    void addSchema(Kivo::AutoPtr<Schema> pSchema, const Kivo::URI& location);
    // Holds the schema of a document that an including schema merges
    // (included without a target namespace of its own, or redefined): it
    // names that location but is found neither by it nor by namespace.
    void addIncludedSchema(Kivo::AutoPtr<Schema> pSchema, const Kivo::URI& location);
    // Replaces definitions of the same namespace.
    void addDefinitions(Kivo::AutoPtr<Definitions> pDefinitions);
    // Removes the namespace entry only; the location entry stays.
    bool eraseSchema(const std::string& ns);

    Kivo::AutoPtr<Schema> findSchema(const std::string& ns);
    Kivo::AutoPtr<Schema> findSchema(const Kivo::URI& location);
    bool hasSchemaLocation(const Kivo::URI& location) const;
    // The location the schema was registered at, for messages that name a
    // document; empty for a schema not registered. A document merged into
    // an earlier one of its namespace, or included by one, has its
    // components in that earlier schema, which names them.
    std::string locationOf(const Schema& schema) const;
    bool hasSchema(const std::string& ns) const;
    bool hasDefinitions(const std::string& ns) const;
    // Both throw Kivo::NotFoundException for an unknown namespace.
    Schema& getSchema(const std::string& ns);
    Definitions& getDefinitions(const std::string& ns);
    const Schemas& getSchemas() const { return _schemas; }
    const DefinitionsMap& getDefinitions() const { return _definitions; }

    // Resolution of qualified names; null when absent.
    const Type* getType(const QName& name) const;
    const Element* getElement(const QName& name) const;
    const AbstractAttribute* getAttribute(const QName& name) const;
    const AbstractAttributeGroup* getAttributeGroup(const QName& name) const;
    const Group* getGroup(const QName& name) const;

    // Fixes up every schema, in namespace order.
    void fixupSchemas();

    static const std::string XSD_NAMESPACE;
    static const std::string XSD_NAMESPACE1998;
    static const std::string XSD_TYPE_ANYTYPE;
    static const std::string XSD_TYPE_ANYSIMPLETYPE;
    static const std::string XSD_TYPE_STRING;
    static const std::string XSD_TYPE_BOOLEAN;
    static const std::string XSD_TYPE_DECIMAL;
    static const std::string XSD_TYPE_FLOAT;
    static const std::string XSD_TYPE_DOUBLE;
    static const std::string XSD_TYPE_DURATION;
    static const std::string XSD_TYPE_DATETIME;
    static const std::string XSD_TYPE_TIME;
    static const std::string XSD_TYPE_DATE;
    static const std::string XSD_TYPE_GYEARMONTH;
    static const std::string XSD_TYPE_GYEAR;
    static const std::string XSD_TYPE_GMONTHDAY;
    static const std::string XSD_TYPE_GDAY;
    static const std::string XSD_TYPE_GMONTH;
    static const std::string XSD_TYPE_HEX_BINARY;
    static const std::string XSD_TYPE_BASE64BINARY;
    static const std::string XSD_TYPE_ANYURI;
    static const std::string XSD_TYPE_QNAME;
    static const std::string XSD_TYPE_NOTATION;
    static const std::string XSD_TYPE_NORMALIZEDSTRING;
    static const std::string XSD_TYPE_INTEGER;
    static const std::string XSD_TYPE_TOKEN;
    static const std::string XSD_TYPE_NONPOSITIVEINTEGER;
    static const std::string XSD_TYPE_LONG;
    static const std::string XSD_TYPE_NONNEGATIVEINTEGER;
    static const std::string XSD_TYPE_LANGUAGE;
    static const std::string XSD_TYPE_NAME;
    static const std::string XSD_TYPE_NMTOKEN;
    static const std::string XSD_TYPE_NEGATIVEINTEGER;
    static const std::string XSD_TYPE_INT;
    static const std::string XSD_TYPE_UNSIGNEDLONG;
    static const std::string XSD_TYPE_POSITIVEINTEGER;
    static const std::string XSD_TYPE_NCNAME;
    static const std::string XSD_TYPE_SHORT;
    static const std::string XSD_TYPE_UNSIGNEDINT;
    static const std::string XSD_TYPE_ID;
    static const std::string XSD_TYPE_IDREF;
    static const std::string XSD_TYPE_ENTITY;
    static const std::string XSD_TYPE_BYTE;
    static const std::string XSD_TYPE_UNSIGNEDSHORT;
    static const std::string XSD_TYPE_UNSIGNEDBYTE;
    static const std::string XSD_TYPE_NMTOKENS;
    static const std::string XSD_TYPE_IDREFS;
    static const std::string XSD_TYPE_ENTITIES;

private:
    TypesManager();
    ~TypesManager();

    void setSchemaInternal(Kivo::AutoPtr<Schema> pSchema, const Kivo::URI& location);
    // Builds one of the two built-in schemas for namespace ns.
    static Kivo::AutoPtr<Schema> createBuiltinSchema(const std::string& ns);

    Schemas _schemas;
    Schemas _locations;
    std::vector<std::pair<std::string, Kivo::AutoPtr<Schema>>> _included;
    DefinitionsMap _definitions;
    mutable Kivo::Mutex _mutex;

    friend class Kivo::SingletonHolder<TypesManager>;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
