#ifndef KIVO_XSD_TYPES_SCHEMA_H
#define KIVO_XSD_TYPES_SCHEMA_H

#include "kivo/xsd/types/abstractattribute.h"
#include "kivo/xsd/types/abstractattributegroup.h"
#include "kivo/xsd/types/annotatedobject.h"
#include "kivo/xsd/types/element.h"
#include "kivo/xsd/types/group.h"
#include "kivo/xsd/types/notation.h"
#include "kivo/xsd/types/type.h"

#include <map>
#include <vector>

namespace Kivo {
namespace XSD {
namespace Types {

// The top-level components of one target namespace, each kind in a map by
// local name, with the schema's form, block and final defaults and its
// imports. fixup() lets every component resolve its references through the
// registry, once.
class Schema : public AnnotatedObject
{
public:
    using Types = std::map<std::string, Kivo::AutoPtr<Type>>;
    using Elements = std::map<std::string, Kivo::AutoPtr<Element>>;
    using Attributes = std::map<std::string, Kivo::AutoPtr<AbstractAttribute>>;
    using AttributeGroups = std::map<std::string, Kivo::AutoPtr<AbstractAttributeGroup>>;
    using Groups = std::map<std::string, Kivo::AutoPtr<Group>>;
    using Notations = std::map<std::string, Kivo::AutoPtr<Notation>>;

    // A schema built with needsFixup false counts as fixed up already.
    Schema(const std::string& targetNamespace, bool qualifiedAttributeForm, bool qualifiedElementForm,
           bool blockExtension, bool blockRestriction, bool blockSubstitution, bool finalExtension,
           bool finalRestriction, bool finalList, bool finalUnion, bool needsFixup);

    const std::string& targetNamespace() const { return _targetNamespace; }
    bool qualifiedAttributeForm() const { return _qualifiedAttributeForm; }
    bool qualifiedElementForm() const { return _qualifiedElementForm; }
    bool blockExtension() const { return _blockExtension; }
    bool blockRestriction() const { return _blockRestriction; }
    bool blockSubstitution() const { return _blockSubstitution; }
    bool finalExtension() const { return _finalExtension; }
    bool finalRestriction() const { return _finalRestriction; }
    bool finalList() const { return _finalList; }
    bool finalUnion() const { return _finalUnion; }

    // Each rejects a null component, an empty name and a name already
    // present, and leaves the map unchanged then.
    void addType(Kivo::AutoPtr<Type> pType);
    void addElement(Kivo::AutoPtr<Element> pElement);
    void addAttribute(Kivo::AutoPtr<AbstractAttribute> pAttribute);
    void addAttributeGroup(Kivo::AutoPtr<AbstractAttributeGroup> pGroup);
    void addGroup(Kivo::AutoPtr<Group> pGroup);
    void addNotation(Kivo::AutoPtr<Notation> pNotation);
    void addImportedSchema(Kivo::AutoPtr<Schema> pSchema);
    // Merges an included document: its imports, and every component whose
    // name is not taken yet.
    void includeSchema(Kivo::AutoPtr<Schema> pIncluded);

    // Lookups in this schema only; null when absent.
    const Type* getType(const std::string& name) const;
    const Element* getElement(const std::string& name) const;
    const AbstractAttribute* getAttribute(const std::string& name) const;
    const AbstractAttributeGroup* getAttributeGroup(const std::string& name) const;
    const Group* getGroup(const std::string& name) const;
    const Notation* getNotation(const std::string& name) const;

    const Types& types() const { return _types; }
    const Elements& elements() const { return _elements; }
    const Attributes& attributes() const { return _attributes; }
    const AttributeGroups& attributeGroups() const { return _attributeGroups; }
    const Groups& groups() const { return _groups; }
    const Notations& notations() const { return _notations; }

    // Imports first (depth first), then types, elements, attributes,
    // attribute groups and groups. Runs once, even when it throws; a cycle
    // of imports ends at a schema already started.
    void fixup();

    void accept(Visitor& visitor) const override;

protected:
    ~Schema() override;

private:
    // Drops the imports. Schemas that import each other hold each other
    // alive; the registry breaks such cycles when it goes away.
    void releaseImports() { _importedSchemas.clear(); }

    std::string _targetNamespace;
    Types _types;
    Elements _elements;
    Attributes _attributes;
    AttributeGroups _attributeGroups;
    Groups _groups;
    Notations _notations;
    bool _qualifiedAttributeForm;
    bool _qualifiedElementForm;
    bool _blockExtension;
    bool _blockRestriction;
    bool _blockSubstitution;
    bool _finalExtension;
    bool _finalRestriction;
    bool _finalList;
    bool _finalUnion;
    std::vector<Kivo::AutoPtr<Schema>> _importedSchemas;
    bool _fixedUp;

    friend class TypesManager;
};

// Whether two schemas of one namespace differ in their block or final
// defaults; schemas of different namespaces never conflict.
bool conflicts(const Schema& a, const Schema& b);

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
