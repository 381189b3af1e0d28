/*
 * Keeps the process-wide registry of schemas and definitions and resolves qualified names against
 * it. Schemas are held by target namespace for name lookup and by location for finding a document
 * again; included ones are kept in a separate list. The first schema of a namespace stays its
 * entry, and later documents of that namespace are merged into it. Register the schemas that refer
 * to one another before calling fixupSchemas, because references are resolved through this
 * registry.
 */
#include "kivo/xsd/types/typesmanager.h"

#include "kivo/exception.h"
#include "kivo/scopedlock.h"
#include "kivo/xsd/types/xsdexception.h"

namespace Kivo {
namespace XSD {
namespace Types {

namespace {

// Looks a qualified name up in the schema of its namespace. A name without a
// namespace (a reference that was never set) finds nothing.
template <class R>
const R* lookup(const TypesManager::Schemas& schemas, const QName& name,
                const R* (Schema::*get)(const std::string&) const)
{
    // Tested before getNamespace, so that only a name with a namespace is asked for it.
    if (name.getIterator() == NamespaceManager::instance().end())
        return nullptr;
    auto it = schemas.find(name.getNamespace());
    // The member pointer selects the kind of component, so types, elements, attributes and groups
    // share this one search.
    return it == schemas.end() ? nullptr : (it->second.get()->*get)(name.name());
}

} // namespace

TypesManager::TypesManager()
{
    // Goes straight to setSchemaInternal, since addSchema ignores these two namespaces.
    setSchemaInternal(createBuiltinSchema(XSD_NAMESPACE), Kivo::URI("http://www.w3.org/2001/xml.xsd"));
    setSchemaInternal(createBuiltinSchema(XSD_NAMESPACE1998), Kivo::URI("http://www.w3.org/XML/1998/xml.xsd"));
}

TypesManager::~TypesManager()
{
    // Imports may run in circles (two documents importing each other); cut
    // them so that every schema is released with the registry.
    for (auto& entry : _schemas)
        entry.second->releaseImports();
    // A schema merged into an earlier one of its namespace isn't in _schemas, so its imports are
    // reached only through its location. A schema held in both maps gets the call twice.
    for (auto& entry : _locations)
        entry.second->releaseImports();
    for (auto& entry : _included)
        entry.second->releaseImports();
}

TypesManager& TypesManager::instance()
{
    // Deletes the registry, with every schema and definitions document, at
    // process exit.
    static Kivo::SingletonHolder<TypesManager> holder;
    return *holder.get();
}

void TypesManager::addSchema(Kivo::AutoPtr<Schema> pSchema, const Kivo::URI& location)
{
    Kivo::ScopedLock<Kivo::Mutex> lock(_mutex);
    const std::string& ns = pSchema->targetNamespace();
    // The built-in schemas can be neither replaced nor merged into.
    if (ns == XSD_NAMESPACE || ns == XSD_NAMESPACE1998)
        return;
    setSchemaInternal(pSchema, location);
}

// Included schemas are neither merged nor entered by namespace, so findSchema doesn't return them;
// locationOf does search them. The list takes repeated locations.
void TypesManager::addIncludedSchema(Kivo::AutoPtr<Schema> pSchema, const Kivo::URI& location)
{
    Kivo::ScopedLock<Kivo::Mutex> lock(_mutex);
    _included.emplace_back(location.toString(), pSchema);
}

// Works without locking: addSchema already holds _mutex when it calls this, and the constructor
// runs before the registry is available to others.
void TypesManager::setSchemaInternal(Kivo::AutoPtr<Schema> pSchema, const Kivo::URI& location)
{
    _locations[location.toString()] = pSchema;
    // insert leaves an existing entry alone, so inserted.first then points to the first schema of
    // the namespace, the target of the merge below.
    auto inserted = _schemas.insert(std::make_pair(pSchema->targetNamespace(), pSchema));
    if (inserted.second)
        return;
    Schema& existing = *inserted.first->second;
    // Checked before any component is copied over, so a conflict leaves the first schema's
    // contents as they were.
    if (conflicts(existing, *pSchema))
        throw SchemaException("A different schema for that targetNamespace exists: " + pSchema->targetNamespace());
    // Another document of the same namespace: its components join the first
    // schema where their names are free. The objects are shared, not copied.
    for (const auto& entry : pSchema->types())
        if (!existing.getType(entry.first))
            existing.addType(entry.second);
    for (const auto& entry : pSchema->elements())
        if (!existing.getElement(entry.first))
            existing.addElement(entry.second);
    for (const auto& entry : pSchema->attributes())
        if (!existing.getAttribute(entry.first))
            existing.addAttribute(entry.second);
    for (const auto& entry : pSchema->attributeGroups())
        if (!existing.getAttributeGroup(entry.first))
            existing.addAttributeGroup(entry.second);
    for (const auto& entry : pSchema->groups())
        if (!existing.getGroup(entry.first))
            existing.addGroup(entry.second);
    for (const auto& entry : pSchema->notations())
        if (!existing.getNotation(entry.first))
            existing.addNotation(entry.second);
}

void TypesManager::addDefinitions(Kivo::AutoPtr<Definitions> pDefinitions)
{
    Kivo::ScopedLock<Kivo::Mutex> lock(_mutex);
    // Unlike schemas, definitions aren't merged: a later document for the same target namespace
    // replaces the earlier one.
    _definitions[pDefinitions->targetNamespace()] = pDefinitions;
}

// Removes only the entry by namespace and tells whether there was one. The document can still be
// found by its location.
bool TypesManager::eraseSchema(const std::string& ns)
{
    Kivo::ScopedLock<Kivo::Mutex> lock(_mutex);
    return _schemas.erase(ns) > 0;
}

Kivo::AutoPtr<Schema> TypesManager::findSchema(const std::string& ns)
{
    Kivo::ScopedLock<Kivo::Mutex> lock(_mutex);
    auto it = _schemas.find(ns);
    // The returned pointer shares ownership, so the caller's schema outlives a later eraseSchema.
    // An unknown namespace gives an empty pointer.
    return it == _schemas.end() ? Kivo::AutoPtr<Schema>() : it->second;
}

Kivo::AutoPtr<Schema> TypesManager::findSchema(const Kivo::URI& location)
{
    Kivo::ScopedLock<Kivo::Mutex> lock(_mutex);
    auto it = _locations.find(location.toString());
    return it == _locations.end() ? Kivo::AutoPtr<Schema>() : it->second;
}

bool TypesManager::hasSchemaLocation(const Kivo::URI& location) const
{
    return _locations.find(location.toString()) != _locations.end();
}

// Searches by object identity, not by namespace, because several documents can share one. A schema
// in neither collection gives an empty string.
std::string TypesManager::locationOf(const Schema& schema) const
{
    Kivo::ScopedLock<Kivo::Mutex> lock(_mutex);
    for (const auto& entry : _locations)
    {
        if (entry.second.get() == &schema)
            return entry.first;
    }
    for (const auto& entry : _included)
    {
        if (entry.second.get() == &schema)
            return entry.first;
    }
    return std::string();
}

bool TypesManager::hasSchema(const std::string& ns) const
{
    Kivo::ScopedLock<Kivo::Mutex> lock(_mutex);
    return _schemas.find(ns) != _schemas.end();
}

bool TypesManager::hasDefinitions(const std::string& ns) const
{
    Kivo::ScopedLock<Kivo::Mutex> lock(_mutex);
    return _definitions.find(ns) != _definitions.end();
}

// Throws for an unknown namespace where findSchema returns an empty pointer. The reference doesn't
// keep the schema alive.
Schema& TypesManager::getSchema(const std::string& ns)
{
    Kivo::ScopedLock<Kivo::Mutex> lock(_mutex);
    auto it = _schemas.find(ns);
    if (it == _schemas.end())
        throw Kivo::NotFoundException("schema", ns);
    return *it->second;
}

Definitions& TypesManager::getDefinitions(const std::string& ns)
{
    Kivo::ScopedLock<Kivo::Mutex> lock(_mutex);
    auto it = _definitions.find(ns);
    if (it == _definitions.end())
        throw Kivo::NotFoundException("definitions", ns);
    return *it->second;
}

// Returns null for a name that isn't set or whose namespace isn't registered, leaving the error to
// the caller; resolveTypeOnce turns it into a NullTypeException. The other component lookups below
// work the same way.
const Type* TypesManager::getType(const QName& name) const
{
    Kivo::ScopedLock<Kivo::Mutex> lock(_mutex);
    return lookup(_schemas, name, &Schema::getType);
}

const Element* TypesManager::getElement(const QName& name) const
{
    Kivo::ScopedLock<Kivo::Mutex> lock(_mutex);
    return lookup(_schemas, name, &Schema::getElement);
}

const AbstractAttribute* TypesManager::getAttribute(const QName& name) const
{
    Kivo::ScopedLock<Kivo::Mutex> lock(_mutex);
    return lookup(_schemas, name, &Schema::getAttribute);
}

const AbstractAttributeGroup* TypesManager::getAttributeGroup(const QName& name) const
{
    Kivo::ScopedLock<Kivo::Mutex> lock(_mutex);
    return lookup(_schemas, name, &Schema::getAttributeGroup);
}

const Group* TypesManager::getGroup(const QName& name) const
{
    Kivo::ScopedLock<Kivo::Mutex> lock(_mutex);
    return lookup(_schemas, name, &Schema::getGroup);
}

void TypesManager::fixupSchemas()
{
    // Merged documents need no call of their own for components that joined the first schema, as
    // that schema holds the same objects. Included schemas aren't visited here.
    for (auto& entry : _schemas)
        entry.second->fixup();
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
