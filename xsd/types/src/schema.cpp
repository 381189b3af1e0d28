/*
 * Collects the components of a schema in maps by name, one for each kind, and gets their
 * references resolved. The add methods for components refuse null pointers, empty names and
 * duplicates. includeSchema merges another schema's maps into these, while an imported schema is
 * only listed. Once everything is added, fixup goes through the imports and then the schema's own
 * components. The get methods search this schema's maps alone, not those of its imports.
 */
#include "kivo/xsd/types/schema.h"

#include "kivo/bugcheck.h"
#include "kivo/xsd/types/visitor.h"
#include "kivo/xsd/types/xsdexception.h"

namespace Kivo {
namespace XSD {
namespace Types {

namespace {

// Files a component under its name; each kind of component names its
// failures with its own exception classes and texts.
template <class EmptyExc, class DupExc, class M, class P>
void addNamed(M& map, const P& p, const std::string& name, const char* emptyText)
{
    if (name.empty())
        throw EmptyExc(emptyText);
    // Inserting alone would silently keep the first component; the search turns a duplicate into
    // an exception carrying the name. Both checks come before the insert, so a refused component
    // leaves the map as it was.
    if (map.find(name) != map.end())
        throw DupExc(name);
    map.insert(std::make_pair(name, p));
}

// The return type is taken from the map's smart pointer, so one function serves every kind of
// component. The result is a plain pointer that the map goes on owning, or null for an unknown
// name.
template <class M> auto findNamed(const M& map, const std::string& name) -> decltype(map.begin()->second.get())
{
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}

} // namespace

// _fixedUp starts as the opposite of needsFixup: a schema built with false counts as finished, and
// its fixup returns at once.
Schema::Schema(const std::string& targetNamespace, bool qualifiedAttributeForm, bool qualifiedElementForm,
               bool blockExtension, bool blockRestriction, bool blockSubstitution, bool finalExtension,
               bool finalRestriction, bool finalList, bool finalUnion, bool needsFixup)
    : _targetNamespace(targetNamespace), _qualifiedAttributeForm(qualifiedAttributeForm),
      _qualifiedElementForm(qualifiedElementForm), _blockExtension(blockExtension),
      _blockRestriction(blockRestriction), _blockSubstitution(blockSubstitution), _finalExtension(finalExtension),
      _finalRestriction(finalRestriction), _finalList(finalList), _finalUnion(finalUnion), _fixedUp(!needsFixup)
{
}

Schema::~Schema() {}

void Schema::addType(Kivo::AutoPtr<Type> pType)
{
    if (!pType)
        throw NullTypeException("Cannot add a null type to schema");
    // Tested here as well as in addNamed, so that a nameless type is refused before it is tied to
    // this schema.
    if (pType->name().empty())
        throw InvalidTypeException("Name is empty");
    pType->setSchema(this);
    addNamed<InvalidTypeException, TypeAlreadyDefinedException>(_types, pType, pType->name(), "Name is empty");
}

void Schema::addElement(Kivo::AutoPtr<Element> pElement)
{
    if (!pElement)
        throw NullElementException("Cannot add a null element to schema");
    // An ElementRef forwards name() to its target and throws while unresolved, so a schema's own
    // elements need a name of their own.
    addNamed<InvalidElementException, ElementAlreadyDefinedException>(
        _elements, pElement, pElement->name(), "Name is empty");
}

void Schema::addAttribute(Kivo::AutoPtr<AbstractAttribute> pAttribute)
{
    if (!pAttribute)
        throw NullTypeException("Cannot add a null attribute to schema");
    // Attributes, groups and notations reuse the exception classes for types, so it is the text
    // that tells the kinds apart.
    addNamed<InvalidTypeException, TypeAlreadyDefinedException>(
        _attributes, pAttribute, pAttribute->name(), "Attribute Name is empty");
}

void Schema::addAttributeGroup(Kivo::AutoPtr<AbstractAttributeGroup> pGroup)
{
    if (!pGroup)
        throw NullTypeException("Cannot add a null attribute group to schema");
    addNamed<InvalidTypeException, TypeAlreadyDefinedException>(
        _attributeGroups, pGroup, pGroup->name(), "Attribute Group Name is empty");
}

void Schema::addGroup(Kivo::AutoPtr<Group> pGroup)
{
    if (!pGroup)
        throw NullTypeException("Cannot add a null group to schema");
    addNamed<InvalidTypeException, TypeAlreadyDefinedException>(_groups, pGroup, pGroup->name(), "Group Name is empty");
}

void Schema::addNotation(Kivo::AutoPtr<Notation> pNotation)
{
    if (!pNotation)
        throw NullTypeException("Cannot add a null Notation to schema");
    addNamed<InvalidTypeException, TypeAlreadyDefinedException>(
        _notations, pNotation, pNotation->name(), "Notation Name is empty");
}

void Schema::addImportedSchema(Kivo::AutoPtr<Schema> pSchema)
{
    _importedSchemas.push_back(pSchema);
}

void Schema::includeSchema(Kivo::AutoPtr<Schema> pIncluded)
{
    // Merging shares the components with the included schema and doesn't call setSchema on its
    // types again.
    KIVO_ASSERT_NOT_NULL(pIncluded);
    // Imports are appended without a comparison, so a schema may be listed twice; _fixedUp keeps
    // fixup from processing it twice.
    _importedSchemas.insert(_importedSchemas.end(), pIncluded->_importedSchemas.begin(),
                            pIncluded->_importedSchemas.end());
    // Names already present keep their component; map::insert does exactly that.
    _types.insert(pIncluded->_types.begin(), pIncluded->_types.end());
    _elements.insert(pIncluded->_elements.begin(), pIncluded->_elements.end());
    _attributes.insert(pIncluded->_attributes.begin(), pIncluded->_attributes.end());
    _attributeGroups.insert(pIncluded->_attributeGroups.begin(), pIncluded->_attributeGroups.end());
    _groups.insert(pIncluded->_groups.begin(), pIncluded->_groups.end());
    _notations.insert(pIncluded->_notations.begin(), pIncluded->_notations.end());
}

const Type* Schema::getType(const std::string& name) const
{
    return findNamed(_types, name);
}

const Element* Schema::getElement(const std::string& name) const
{
    return findNamed(_elements, name);
}

const AbstractAttribute* Schema::getAttribute(const std::string& name) const
{
    return findNamed(_attributes, name);
}

const AbstractAttributeGroup* Schema::getAttributeGroup(const std::string& name) const
{
    return findNamed(_attributeGroups, name);
}

const Group* Schema::getGroup(const std::string& name) const
{
    return findNamed(_groups, name);
}

const Notation* Schema::getNotation(const std::string& name) const
{
    return findNamed(_notations, name);
}

void Schema::fixup()
{
    if (_fixedUp)
        return;
    // Set first: a schema reached again through a cycle of imports returns at
    // once, and a failed fixup is not retried.
    _fixedUp = true;
    for (auto& pImported : _importedSchemas)
    {
        KIVO_ASSERT_NOT_NULL(pImported);
        if (!pImported->_fixedUp)
            pImported->fixup();
    }
    // References are looked up through TypesManager, not in these maps, so the schemas they point
    // to must be registered there beforehand. A name that can't be resolved throws and leaves the
    // components after it without fixup.
    for (auto& entry : _types)
        entry.second->fixup();
    for (auto& entry : _elements)
        entry.second->fixup();
    for (auto& entry : _attributes)
        entry.second->fixup();
    for (auto& entry : _attributeGroups)
        entry.second->fixup();
    // Notations are left out, as they hold no references to resolve.
    for (auto& entry : _groups)
        entry.second->fixup();
}

void Schema::accept(Visitor& visitor) const
{
    visitor.visit(*this);
}

// Tells whether two schemas for the same target namespace disagree in their block or final
// defaults. If one has finalList set and the other doesn't, the result is true; a difference in
// attribute or element form alone gives false.
bool conflicts(const Schema& a, const Schema& b)
{
    // Schemas for different namespaces may have different defaults, so their flags aren't
    // compared.
    if (a.targetNamespace() != b.targetNamespace())
        return false;
    return a.blockExtension() != b.blockExtension() || a.blockRestriction() != b.blockRestriction() ||
           a.blockSubstitution() != b.blockSubstitution() || a.finalExtension() != b.finalExtension() ||
           a.finalList() != b.finalList() || a.finalRestriction() != b.finalRestriction() ||
           a.finalUnion() != b.finalUnion();
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
