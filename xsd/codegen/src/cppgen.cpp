// Builds the code model's class table from the schema model: the class and
// alias entries of every type, prepared before the visits, their names, the
// base type of each, the simple types and the C++ types they map to.

#include "kivo/xsd/codegen/cppgen.h"

#include "cppgenshared.h"

#include "kivo/bugcheck.h"
#include "kivo/codegeneration/identifiers.h"
#include "kivo/codegeneration/names.h"
#include "kivo/drovik/schemastring.h"
#include "kivo/exception.h"
#include "kivo/numberformatter.h"
#include "kivo/xsd/codegen/builtintypemap.h"
#include "kivo/xsd/codegen/utility.h"
#include "kivo/xsd/types/complextype.h"
#include "kivo/xsd/types/simpletype.h"
#include "kivo/xsd/types/simpletypeinheritance.h"
#include "kivo/xsd/types/typesmanager.h"
#include "kivo/xsd/types/xsdexception.h"

#include <algorithm>
#include <deque>

using namespace Kivo::XSD::Types;

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

using namespace CppGenShared;

namespace
{

// Only the first parent counts as the base; null means the type has none.
const Type* firstParent(const Type& type)
{
    return type.parents().empty() ? nullptr : type.parents().front();
}

// Null is accepted and gives false, because the cast of a null pointer is null. Loops that step
// past the last parent rely on this.
bool isListType(const Type* pType)
{
    const SimpleType* pSimple = dynamic_cast<const SimpleType*>(pType);
    return pSimple && pSimple->getContent() && pSimple->getContent()->isList();
}

// Wraps the item's qualified name: "string" in namespace "std" gives "XSDVector<std::string>", and
// an item without a namespace is wrapped by its bare name. The header field carries two headers
// separated by a comma, the vector's and the item's. The isVector flag stays false, since the list
// is one value and not a repeated member.
TypeInfo vectorOf(const TypeInfo& item, const std::string& ns)
{
    const std::string name =
        "XSDVector<" + (item.cppNamespace().empty() ? "" : item.cppNamespace() + "::") + item.name() + ">";
    return TypeInfo(name, "Kivo::XSD::Types", ns, BuiltinTypeMap::VECTOR_HEADER + "," + item.header(), false,
                    false, false);
}

// An alias is a class entry that bears the name of its target but is stored under the name of the
// schema type. Looking up the schema type and asking for its type() therefore yields the target's
// C++ type.
ClassInfo aliasOf(const TypeInfo& t, const std::string& ns)
{
    return ClassInfo(t.name(), t.cppNamespace(), ns, t.header(), "");
}

// Marks a type as being resolved; meeting it again means its chain of base
// types loops.
class ResolveGuard
{
public:
    ResolveGuard(std::set<const Type*>& resolving, const Type& type) : _resolving(resolving), _pType(&type)
    {
        // When this throws, the destructor does not run, so the entry made by the outer guard for
        // the same type stays until that guard ends.
        if (!_resolving.insert(_pType).second)
            throw XSDException("The chain of base types of " + type.name() + " loops");
    }
    ~ResolveGuard() { _resolving.erase(_pType); }
    ResolveGuard(const ResolveGuard&) = delete;
    ResolveGuard& operator=(const ResolveGuard&) = delete;

private:
    std::set<const Type*>& _resolving;
    const Type* _pType;
};

} // namespace

// The group repeat and minimum start at 1, the neutral factor, since the occurrence counts of
// nested groups are multiplied into them.
CppGen::CppGen(const std::map<std::string, SchemaInfo>& schemaInfos)
    : _schemaInfos(schemaInfos), _pLastSchema(nullptr), _logger(Kivo::Logger::get("CppGen")),
      _inChoice(false), _groupRepeat(1), _groupMinimum(1), _pDocument(nullptr), _substitutesIndexed(false)
{
}

CppGen::~CppGen() = default;

const SchemaInfo& CppGen::schemaInfo(const std::string& ns) const
{
    std::map<std::string, SchemaInfo>::const_iterator it = _schemaInfos.find(ns);
    if (it == _schemaInfos.end())
        throw Kivo::NotFoundException("No C++ mapping for schema target namespace \"" + ns +
                                      "\" defined. Add a <schema targetNamespace=\"" + ns +
                                      "\"> element to the code generator configuration containing at least a "
                                      "<namespace> element to fix this error.");
    return it->second;
}

// Prepares the schema on first use, so a lookup can add classes for a whole namespace. The const
// overload cannot do this and throws for a namespace not yet prepared.
CppGen::ClassMap& CppGen::classes(const std::string& ns)
{
    Schemas::iterator it = _schemas.find(ns);
    if (it != _schemas.end())
        return it->second;
    TypesManager& manager = TypesManager::instance();
    if (!manager.hasSchema(ns))
        throw Kivo::NotFoundException("Schema", ns);
    prepareSchema(manager.getSchema(ns));
    it = _schemas.find(ns);
    KIVO_ASSERT(it != _schemas.end());
    return it->second;
}

const CppGen::ClassMap& CppGen::classes(const std::string& ns) const
{
    Schemas::const_iterator it = _schemas.find(ns);
    if (it == _schemas.end())
        throw Kivo::NotFoundException("Schema", ns);
    return it->second;
}

ClassInfo& CppGen::findClass(const std::string& ns, const std::string& name)
{
    ClassMap& map = classes(ns);
    ClassMap::iterator it = map.find(name);
    if (it == map.end())
        throw Kivo::NotFoundException("Class", ns + "::" + name);
    return it->second;
}

const ClassInfo& CppGen::findClass(const std::string& ns, const std::string& name) const
{
    const ClassMap& map = classes(ns);
    ClassMap::const_iterator it = map.find(name);
    if (it == map.end())
        throw Kivo::NotFoundException("Class", ns + "::" + name);
    return it->second;
}

// Finds the C++ type for a schema type in one of three ways. A type without a schema is looked up
// in the schema being visited, a built-in one in the built-in type map, and any other among the
// classes of its namespace. For an alias the result is the type it stands for.
TypeInfo CppGen::typeInfo(const Type* pType)
{
    KIVO_ASSERT(pType);
    if (!pType->getSchema())
    {
        // Set by the visit of a schema, which must have begun before a type without a schema is
        // looked up.
        KIVO_ASSERT_NOT_NULL(_pLastSchema);
        return findClass(_pLastSchema->targetNamespace(), className(pType->name())).type();
    }
    const std::string& ns = pType->getSchema()->targetNamespace();
    if (Utility::isBuiltinNamespace(ns))
        return builtinTypeMap().get(pType->name());
    return findClass(ns, classNameOf(*pType)).type();
}

TypeInfo CppGen::typeInfoNamed(const Type* pType, const std::string& elementName)
{
    // An anonymous type is named after the element it belongs to, so the element name must be on
    // _elements while the lookup runs.
    NameScope scope(_elements, elementName);
    return typeInfo(pType);
}

std::string CppGen::className(const std::string& name) const
{
    return name.empty() ? anonymousClassName() : Utility::className(name);
}

// The first call for a named type reserves its class name and remembers it; later calls return the
// same name. Where two types compete for one name, the order of first calls decides which gets it
// unnumbered. Types without a name or a schema are not remembered, as their name depends on the
// class and element at hand.
std::string CppGen::classNameOf(const Type& type)
{
    if (type.name().empty() || !type.getSchema())
        return className(type.name());
    const auto it = _assignedNames.find(&type);
    if (it != _assignedNames.end())
        return it->second;
    const std::string name =
        reserveClassName(type.getSchema()->targetNamespace(), Utility::className(type.name()), &type);
    _assignedNames[&type] = name;
    return name;
}

// The owner pointer serves only as an identity and is never dereferenced. It must differ between
// things that need separate classes and stay the same for one that asks again.
std::string CppGen::reserveClassName(const std::string& ns, const std::string& name, const void* pOwner)
{
    // Schema names that differ in case, in a "Type" ending or in their kind
    // (an element's anonymous type beside a type of the element's name)
    // come to one class name; the classes differ only in C++, so the later
    // one is numbered. The XML name stays in its "name" annotation.
    std::map<std::string, const void*>& owners = _classOwners[ns];
    const std::string candidate =
        CodeGeneration::numberedName(name, name, "_",
                                     [&owners, pOwner](const std::string& taken)
                                     {
                                         // A name counts as taken only if somebody else owns it,
                                         // so an owner asking again for the same name is not
                                         // pushed on to a further number by its own entry.
                                         const auto it = owners.find(taken);
                                         return it != owners.end() && it->second != pOwner;
                                     });
    owners[candidate] = pOwner;
    return candidate;
}

std::string CppGen::anonymousClassName() const
{
    // The name joins the class under construction and the innermost element, so both stacks must
    // be filled. Inside class "Order", an element's anonymous type is named "Order_" followed by
    // the class name made from the element's name.
    KIVO_ASSERT(!_classes.empty());
    KIVO_ASSERT(!_elements.empty());
    return _classes.top().name() + "_" + Utility::className(_elements.top());
}

void CppGen::insertClass(const std::string& ns, const std::string& name, const ClassInfo& cls)
{
    // An entry already stored under the name stays. Resolving base types repeatedly offers the
    // same alias and depends on this.
    classes(ns).insert(ClassMap::value_type(name, cls));
}

void CppGen::prepareSchema(const Schema& schema)
{
    const std::string& ns = schema.targetNamespace();
    if (_schemas.count(ns))
        return;
    _logger.debug("preparing schema " + ns);
    // The empty map goes in before any type is prepared. Base types can lead into another schema
    // and back to this one, and the lookup must then find the map instead of starting the
    // preparation again. Until the loop ends the map may lack classes, which is why the ensure
    // functions check for the single class.
    _schemas.insert(Schemas::value_type(ns, ClassMap()));
    for (const auto& entry : schema.types())
    {
        const Type* pType = entry.second.get();
        if (const ComplexType* pComplex = dynamic_cast<const ComplexType*>(pType))
            prepareBaseFirst(*pComplex);
        else
        {
            const SimpleType* pSimple = dynamic_cast<const SimpleType*>(pType);
            KIVO_ASSERT_NOT_NULL(pSimple);
            prepareSimpleType(*pSimple);
        }
    }
}

// Creates the class entry with its name, properties and parent but without members; those come
// with the visit. The type needs a name and a schema. Its complex bases should be prepared
// already, which prepareBaseFirst sees to.
void CppGen::prepareComplexType(const ComplexType& val)
{
    KIVO_ASSERT(!val.name().empty());
    KIVO_ASSERT(val.getSchema());
    const std::string& ns = val.getSchema()->targetNamespace();
    const SchemaInfo& settings = schemaInfo(ns);
    const std::string cls = classNameOf(val);
    // From here on isPrepared is true for the type, although its class is inserted only at the
    // end, once the base is resolved.
    _typeClassNames[&val] = cls;
    _typeNamespaces[&val] = ns;
    ClassInfo info(cls, settings.cppNamespace(), ns, settings.headerFor(cls), settings.exportMacro());
    info.addConstructor(Constructor(info, Variable::ACC_PUBLIC));
    info.setProperty(CodeGeneration::Names::SERIALIZE, "");
    info.setProperty(CodeGeneration::Names::NAMESPACE, ns);
    info.setProperty(CodeGeneration::Names::NAME, val.name());
    bool isList = false;
    bool noParent = true;
    BaseType base;
    const bool simpleParent = resolveBaseType(val, isList, noParent, base);
    // A complex base or a list becomes the C++ parent. A single simple value does not: for a type
    // extending a built-in string, simpleParent is true and isList false, so no parent is set and
    // the visit adds a "_value" member instead.
    if (!noParent && (isList || !simpleParent))
        info.setParent(*base);
    insertClass(ns, cls, info);
}

void CppGen::prepareSimpleType(const SimpleType& val)
{
    KIVO_ASSERT(!val.name().empty());
    bool isList = false;
    bool noParent = true;
    BaseType base;
    // The results are not used; the call is made for the alias that resolveBaseType inserts for a
    // simple type.
    resolveBaseType(val, isList, noParent, base);
}

void CppGen::ensureComplexClass(const Type* pVal)
{
    KIVO_ASSERT(pVal->getSchema());
    // Fetching the map may itself prepare the whole schema, the wanted class included, so the
    // check comes after it.
    const ClassMap& map = classes(pVal->getSchema()->targetNamespace());
    if (!map.count(classNameOf(*pVal)))
        prepareBaseFirst(dynamic_cast<const ComplexType&>(*pVal));
}

bool CppGen::isPrepared(const ComplexType& val) const
{
    return _typeClassNames.count(&val) != 0;
}

void CppGen::prepareBaseFirst(const ComplexType& val)
{
    // Preparing a class needs its base class prepared. Walking the chain of
    // complex bases first and preparing it from the root down keeps the
    // call depth flat however long the chain is.
    std::vector<const ComplexType*> chain;
    std::set<const Type*> seen;
    // The walk ends at a base that needs no preparing here: one that is built in, unnamed, without
    // a schema, simple or already prepared.
    for (const ComplexType* p = &val;
         p && p->getSchema() && !hasBuiltinSchema(p) && !p->name().empty() && !isPrepared(*p);
         p = dynamic_cast<const ComplexType*>(firstParent(*p)))
    {
        // The set catches a loop among bases that are all still unprepared, which would otherwise
        // keep the walk going forever.
        if (!seen.insert(p).second)
            throw XSDException("The chain of base types of " + val.name() + " loops");
        chain.push_back(p);
    }
    // The chain runs from the type to its root, so it is worked off backwards. With C derived from
    // B and B from A it holds C, B, A, and A is prepared first.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        // Preparing one class can prepare others on the way, for instance by opening another
        // schema, so each is checked again.
        if (!isPrepared(**it))
            prepareComplexType(**it);
    }
    // Still unprepared only if the walk stopped at the type itself; prepareComplexType then
    // asserts that it has a name and a schema.
    if (!isPrepared(val))
        prepareComplexType(val);
}

// Does nothing for null, for a type without a schema and for a built-in one, as these have no
// alias of their own. Callers can pass any simple ancestor.
void CppGen::ensureSimpleClass(const Type* pVal)
{
    if (!pVal || !pVal->getSchema() || hasBuiltinSchema(pVal))
        return;
    const ClassMap& map = classes(pVal->getSchema()->targetNamespace());
    if (!map.count(classNameOf(*pVal)))
    {
        const SimpleType* pSimple = dynamic_cast<const SimpleType*>(pVal);
        KIVO_ASSERT_NOT_NULL(pSimple);
        prepareSimpleType(*pSimple);
    }
}

// Finds what a type is based on and, on the way, creates the missing classes and aliases of its
// ancestors. With noParent set, base is left untouched. A complex base returns false and gives its
// class. A simple base returns true and gives the C++ type of the built-in type at the end of the
// chain, wrapped in a vector if a list was met. Since a list also returns true, callers have to
// look at isList as well.
bool CppGen::resolveBaseType(const Type& val, bool& isList, bool& noParent, BaseType& base)
{
    ResolveGuard guard(_resolving, val);
    const Type* pFirst = firstParent(val);
    // A type derived from the ur-type is treated like one without a base.
    if (!pFirst || isAnyType(pFirst))
    {
        noParent = true;
        isList = false;
        return false;
    }
    if (!dynamic_cast<const SimpleType*>(pFirst))
    {
        // The base's class must exist before typeInfo looks it up, or the lookup throws.
        ensureComplexClass(pFirst);
        isList = false;
        noParent = false;
        base.reset(new TypeInfo(typeInfo(pFirst)));
        return false;
    }

    bool listSeen = isListType(pFirst);
    const Type* pParent = pFirst;
    std::set<const Type*> walked;
    // Climbs to the built-in ancestor, noting whether any type on the way is a list. A restriction
    // of a list is a list too, so the flag is never reset.
    while (!hasBuiltinSchema(pParent))
    {
        if (!walked.insert(pParent).second)
            throw XSDException("The chain of base types of " + val.name() + " loops");
        // An anonymous ancestor has no schema to hold an alias and is only stepped over.
        if (pParent->getSchema())
            ensureSimpleClass(pParent);
        KIVO_ASSERT(!pParent->parents().empty());
        pParent = pParent->parents().front();
        KIVO_ASSERT_NOT_NULL(pParent);
        if (isListType(pParent))
            listSeen = true;
    }
    ensureSimpleClass(pParent);
    noParent = false;
    isList = listSeen;
    const TypeInfo s = typeInfo(pParent);
    // An anonymous type has no namespace of its own and takes that of its built-in ancestor.
    const std::string ns = val.getSchema() ? val.getSchema()->targetNamespace() : s.xmlNamespace();
    const bool isSimple = dynamic_cast<const SimpleType*>(&val) != nullptr;
    if (listSeen)
    {
        base.reset(new TypeInfo(vectorOf(s, ns)));
        if (!Utility::isBuiltinNamespace(ns))
        {
            // The list type's own alias, when it is a type of this namespace:
            // an alias named after a type of another namespace would take the
            // name of a class of this one.
            if (!pFirst->name().empty() && pFirst->getSchema() &&
                pFirst->getSchema()->targetNamespace() == ns)
                insertClass(ns, classNameOf(*pFirst), aliasOf(*base, ns));
            // Only a simple type becomes an alias of the vector. A complex type gets a class of
            // its own, with the vector as its parent.
            if (isSimple)
                insertClass(ns, classNameOf(val), aliasOf(*base, ns));
        }
    }
    else if (isSimple)
    {
        // Reached when no ancestor is a list. The type may still be one itself, and then its base
        // is a vector of the built-in type rather than the built-in type.
        base.reset(new TypeInfo(isListType(&val) ? vectorOf(s, ns) : s));
        if (!Utility::isBuiltinNamespace(ns))
            insertClass(ns, classNameOf(val), aliasOf(*base, ns));
    }
    else
        base.reset(new TypeInfo(s));
    return true;
}

void CppGen::visit(const Schema& schema)
{
    const std::string& ns = schema.targetNamespace();
    _logger.debug("visiting schema " + ns);
    // A map already filled by prepareSchema is left as it is.
    _schemas.insert(Schemas::value_type(ns, ClassMap()));
    // Set before the types are visited, since anonymous types have no schema and take their
    // namespace and settings from these two members.
    _pLastSchema = &schemaInfo(ns);
    _targetNamespace = ns;
    for (const auto& entry : schema.types())
        entry.second->accept(*this);
}

// Records the type's class name and namespace and makes sure that it has an alias of its built-in
// ancestor. An alias from the preparation, such as a list's vector, is kept because insertClass
// does not replace it, so the preparation has to come first.
void CppGen::visit(const SimpleType& val)
{
    _logger.debug("visiting simple type " + val.name());
    const std::string ns = val.getSchema() ? val.getSchema()->targetNamespace() : _targetNamespace;
    if (ns == Utility::XSD_NAMESPACE)
        return;
    const std::string cls = classNameOf(val);
    _typeClassNames[&val] = cls;
    _typeNamespaces[&val] = ns;
    KIVO_ASSERT(!val.parents().empty());
    const Type* pParent = val.parents().front();
    KIVO_ASSERT_NOT_NULL(pParent);
    std::set<const Type*> walked;
    while (!hasBuiltinSchema(pParent))
    {
        if (!walked.insert(pParent).second)
            throw XSDException("The chain of base types of " + val.name() + " loops");
        KIVO_ASSERT(!pParent->parents().empty());
        pParent = pParent->parents().front();
        KIVO_ASSERT_NOT_NULL(pParent);
    }
    const TypeInfo t = typeInfo(pParent);
    insertClass(ns, cls, ClassInfo(t.name(), t.cppNamespace(), t.xmlNamespace(), t.header(), ""));
}

void CppGen::addWarning(const std::string& warning)
{
    // Each text is kept once, in the order of first appearance, because the same construct can be
    // met on several visits.
    if (std::find(_warnings.begin(), _warnings.end(), warning) == _warnings.end())
        _warnings.push_back(warning);
}

// Names the class under construction, so it may be called only while one is on the stack. The
// document's location follows in brackets if it is known.
std::string CppGen::where() const
{
    const std::string location =
        _pDocument ? TypesManager::instance().locationOf(*_pDocument) : std::string();
    return _classes.top().name() + (location.empty() ? std::string() : " (" + location + ")");
}

// The object's own location is more exact than the document's and is preferred; without it the
// result is that of where().
std::string CppGen::where(const Visitable& object) const
{
    const std::string location = object.sourceLocation();
    return location.empty() ? where() : _classes.top().name() + " (" + location + ")";
}

// Reports a construct that the class cannot represent. Depending on _refuseUnheld this ends the
// generation with an exception or leaves a warning and goes on.
void CppGen::unheld(const Visitable& val, const std::string& construct)
{
    const std::string text = construct + " in " + where(val) + " is not held by the class";
    if (_refuseUnheld)
        throw Kivo::NotImplementedException(text + " (refused with --refuse-unheld)");
    addWarning(text + ": what it allows is dropped when an instance is read");
}
void CppGen::visit(const Annotation&) {}
void CppGen::visit(const AppInfo&) {}
void CppGen::visit(const Documentation&) {}
void CppGen::visit(const Notation&) {}

// Simple types are resolved through their parents and isList, and their visit does not descend
// into their content. Arriving in one of these overloads is therefore an error and throws instead
// of silently dropping the construct.
void CppGen::visit(const List&)
{
    throw Kivo::NotImplementedException("list not reachable");
}

void CppGen::visit(const ListTypeRef&)
{
    throw Kivo::NotImplementedException("listtyperef not reachable");
}

void CppGen::visit(const SimpleRestriction&)
{
    throw Kivo::NotImplementedException("SimpleRestriction not reachable");
}

void CppGen::visit(const SimpleRestrictionInlineType&)
{
    throw Kivo::NotImplementedException("SimpleRestrictionInlineType not reachable");
}

void CppGen::visit(const Union&)
{
    throw Kivo::NotImplementedException("union not supported");
}

// Follows the same chain as resolveBaseType but creates no alias, and the type itself may already
// be the built-in one. A chain that ends before a built-in type throws.
TypeInfo CppGen::simpleTypeInfo(const Type& type)
{
    const Type* pType = &type;
    bool listSeen = isListType(pType);
    std::set<const Type*> walked;
    while (pType && !hasBuiltinSchema(pType))
    {
        if (!walked.insert(pType).second)
            throw XSDException("The chain of base types of " + type.name() + " loops");
        pType = firstParent(*pType);
        // The parent may be null here, which isListType takes as no list; the loop then ends and
        // the check below throws.
        listSeen = listSeen || isListType(pType);
    }
    if (!pType)
        throw XSDException("The simple type " + type.name() + " derives from no built-in type");
    const TypeInfo builtin = typeInfo(pType);
    return listSeen ? vectorOf(builtin, builtin.xmlNamespace()) : builtin;
}

std::string CppGen::localNamespace(bool qualified, const std::string& ns)
{
    // A local declaration the schema leaves unqualified travels in no
    // namespace at all, whatever its schema's target namespace.
    return qualified ? ns : std::string();
}

// Returns the name of the built-in ancestor if the C++ type alone does not tell it, otherwise an
// empty string. A type that restricts xs:decimal gives "decimal".
std::string CppGen::lostSchemaType(const Type* pType)
{
    std::set<const Type*> walked;
    // A loop in the chain does not throw here: the failed insertion ends the walk at a type that
    // is not built in, and the result is empty.
    while (pType && !hasBuiltinSchema(pType) && walked.insert(pType).second)
        pType = firstParent(*pType);
    if (!pType || !hasBuiltinSchema(pType) || isListType(pType))
        return std::string();
    const std::string& name = pType->name();
    // xs:decimal shares double with xs:double, but has no exponent and no
    // special values; xs:anyURI, xs:duration, xs:token and the other types
    // held as text share std::string with xs:string, but replace or collapse
    // their white space and some have a lexical space of their own: their
    // members say so to their serializers.
    return name == "decimal" || Kivo::Drovik::SchemaString::holds(name) ? name : std::string();
}

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo
