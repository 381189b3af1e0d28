#include "kivo/xsd/codegen/cppgen.h"

#include "kivo/bugcheck.h"
#include "kivo/codegeneration/identifiers.h"
#include "kivo/drovik/schemastring.h"
#include "kivo/exception.h"
#include "kivo/numberformatter.h"
#include "kivo/xsd/codegen/builtintypemap.h"
#include "kivo/xsd/codegen/utility.h"
#include "kivo/xsd/types/all.h"
#include "kivo/xsd/types/any.h"
#include "kivo/xsd/types/anyattribute.h"
#include "kivo/xsd/types/attribute.h"
#include "kivo/xsd/types/attributegroup.h"
#include "kivo/xsd/types/attributegroupref.h"
#include "kivo/xsd/types/attributeref.h"
#include "kivo/xsd/types/attributetyperef.h"
#include "kivo/xsd/types/choice.h"
#include "kivo/xsd/types/complextype.h"
#include "kivo/xsd/types/elementimpl.h"
#include "kivo/xsd/types/elementref.h"
#include "kivo/xsd/types/elementtyperef.h"
#include "kivo/xsd/types/group.h"
#include "kivo/xsd/types/groupref.h"
#include "kivo/xsd/types/inheritanceinfo.h"
#include "kivo/xsd/types/sequence.h"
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

namespace
{

// The framework's types of what a wildcard allows.
const std::string ANY_CONTENT_HEADER = "kivo/drovik/anycontent.h";

bool hasBuiltinSchema(const Type* pType)
{
    return pType->getSchema() && Utility::isBuiltinNamespace(pType->getSchema()->targetNamespace());
}

const Type* firstParent(const Type& type)
{
    return type.parents().empty() ? nullptr : type.parents().front();
}

bool isListType(const Type* pType)
{
    const SimpleType* pSimple = dynamic_cast<const SimpleType*>(pType);
    return pSimple && pSimple->getContent() && pSimple->getContent()->isList();
}

// The ur-type of XML Schema: deriving from it is deriving from nothing.
bool isAnyType(const Type* pType)
{
    return pType && hasBuiltinSchema(pType) && pType->name() == "anyType";
}

TypeInfo vectorOf(const TypeInfo& item, const std::string& ns)
{
    const std::string name =
        "XSDVector<" + (item.cppNamespace().empty() ? "" : item.cppNamespace() + "::") + item.name() + ">";
    return TypeInfo(name, "Kivo::XSD::Types", ns, BuiltinTypeMap::VECTOR_HEADER + "," + item.header(), false,
                    false, false);
}

ClassInfo aliasOf(const TypeInfo& t, const std::string& ns)
{
    return ClassInfo(t.name(), t.cppNamespace(), ns, t.header(), "");
}

// Pushes a name for the duration of a scope.
class NameScope
{
public:
    NameScope(std::stack<std::string>& names, const std::string& name) : _names(names) { _names.push(name); }
    ~NameScope() { _names.pop(); }
    NameScope(const NameScope&) = delete;
    NameScope& operator=(const NameScope&) = delete;

private:
    std::stack<std::string>& _names;
};

// Pops the class under construction at the end of a scope.
class ClassScope
{
public:
    explicit ClassScope(std::stack<ClassInfo>& classes) : _classes(classes) {}
    ~ClassScope() { _classes.pop(); }
    ClassScope(const ClassScope&) = delete;
    ClassScope& operator=(const ClassScope&) = delete;

private:
    std::stack<ClassInfo>& _classes;
};

// Sets a variable for the duration of a scope.
template <typename T> class ScopedValue
{
public:
    ScopedValue(T& variable, T value) : _variable(variable), _saved(variable) { _variable = value; }
    ~ScopedValue() { _variable = _saved; }
    ScopedValue(const ScopedValue&) = delete;
    ScopedValue& operator=(const ScopedValue&) = delete;

private:
    T& _variable;
    T _saved;
};

// How often a particle occurs within a group that occurs so often, at least
// or at most: the product, with "unbounded" absorbing every count but 0.
unsigned repeatedOccurs(unsigned group, unsigned particle)
{
    if (group == 0 || particle == 0)
        return 0;
    if (group == OrderContent::UNBOUNDED || particle == OrderContent::UNBOUNDED)
        return OrderContent::UNBOUNDED;
    const unsigned long long product = static_cast<unsigned long long>(group) * particle;
    return product >= OrderContent::UNBOUNDED ? OrderContent::UNBOUNDED : static_cast<unsigned>(product);
}

// Marks a type as being resolved; meeting it again means its chain of base
// types loops.
class ResolveGuard
{
public:
    ResolveGuard(std::set<const Type*>& resolving, const Type& type) : _resolving(resolving), _pType(&type)
    {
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

TypeInfo CppGen::typeInfo(const Type* pType)
{
    KIVO_ASSERT(pType);
    if (!pType->getSchema())
    {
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
    NameScope scope(_elements, elementName);
    return typeInfo(pType);
}

std::string CppGen::className(const std::string& name) const
{
    return name.empty() ? anonymousClassName() : Utility::className(name);
}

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
                                         const auto it = owners.find(taken);
                                         return it != owners.end() && it->second != pOwner;
                                     });
    owners[candidate] = pOwner;
    return candidate;
}

std::string CppGen::anonymousClassName() const
{
    KIVO_ASSERT(!_classes.empty());
    KIVO_ASSERT(!_elements.empty());
    return _classes.top().name() + "_" + Utility::className(_elements.top());
}

void CppGen::insertClass(const std::string& ns, const std::string& name, const ClassInfo& cls)
{
    classes(ns).insert(ClassMap::value_type(name, cls));
}

void CppGen::prepareSchema(const Schema& schema)
{
    const std::string& ns = schema.targetNamespace();
    if (_schemas.count(ns))
        return;
    _logger.debug("preparing schema " + ns);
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

void CppGen::prepareComplexType(const ComplexType& val)
{
    KIVO_ASSERT(!val.name().empty());
    KIVO_ASSERT(val.getSchema());
    const std::string& ns = val.getSchema()->targetNamespace();
    const SchemaInfo& settings = schemaInfo(ns);
    const std::string cls = classNameOf(val);
    _typeClassNames[&val] = cls;
    _typeNamespaces[&val] = ns;
    ClassInfo info(cls, settings.cppNamespace(), ns, settings.headerFor(cls), settings.exportMacro());
    info.addConstructor(Constructor(info, Variable::ACC_PUBLIC));
    info.setProperty("serialize", "");
    info.setProperty("namespace", ns);
    info.setProperty("name", val.name());
    bool isList = false;
    bool noParent = true;
    BaseType base;
    const bool simpleParent = resolveBaseType(val, isList, noParent, base);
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
    resolveBaseType(val, isList, noParent, base);
}

void CppGen::ensureComplexClass(const Type* pVal)
{
    KIVO_ASSERT(pVal->getSchema());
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
    for (const ComplexType* p = &val;
         p && p->getSchema() && !hasBuiltinSchema(p) && !p->name().empty() && !isPrepared(*p);
         p = dynamic_cast<const ComplexType*>(firstParent(*p)))
    {
        if (!seen.insert(p).second)
            throw XSDException("The chain of base types of " + val.name() + " loops");
        chain.push_back(p);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        if (!isPrepared(**it))
            prepareComplexType(**it);
    }
    if (!isPrepared(val))
        prepareComplexType(val);
}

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

bool CppGen::resolveBaseType(const Type& val, bool& isList, bool& noParent, BaseType& base)
{
    ResolveGuard guard(_resolving, val);
    const Type* pFirst = firstParent(val);
    if (!pFirst || isAnyType(pFirst))
    {
        noParent = true;
        isList = false;
        return false;
    }
    if (!dynamic_cast<const SimpleType*>(pFirst))
    {
        ensureComplexClass(pFirst);
        isList = false;
        noParent = false;
        base.reset(new TypeInfo(typeInfo(pFirst)));
        return false;
    }

    bool listSeen = isListType(pFirst);
    const Type* pParent = pFirst;
    std::set<const Type*> walked;
    while (!hasBuiltinSchema(pParent))
    {
        if (!walked.insert(pParent).second)
            throw XSDException("The chain of base types of " + val.name() + " loops");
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
            if (isSimple)
                insertClass(ns, classNameOf(val), aliasOf(*base, ns));
        }
    }
    else if (isSimple)
    {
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
    _schemas.insert(Schemas::value_type(ns, ClassMap()));
    _pLastSchema = &schemaInfo(ns);
    _targetNamespace = ns;
    for (const auto& entry : schema.types())
        entry.second->accept(*this);
}

void CppGen::visit(const ComplexType& val)
{
    _logger.debug("visiting complex type " + val.name());
    // A type met again while it is being built (through a model group that
    // reaches it again through an element's anonymous type) gets its
    // members from the visit further up; the element ends the recursion.
    if (!_visitingTypes.insert(&val).second)
        return;
    struct Visited
    {
        std::set<const ComplexType*>& types;
        const ComplexType* pType;
        ~Visited() { types.erase(pType); }
    } visited{_visitingTypes, &val};
    // Each class expands the groups of its own content afresh.
    ScopedValue<std::set<const void*>> groups(_expandingGroups, std::set<const void*>());
    const std::string cls = classNameOf(val);
    std::string ns;
    if (val.getSchema())
    {
        ns = val.getSchema()->targetNamespace();
        const ClassInfo& ci = findClass(ns, cls);
        KIVO_ASSERT(ci.name() == cls);
        _classes.push(ci);
    }
    else
    {
        KIVO_ASSERT_NOT_NULL(_pLastSchema);
        ns = _targetNamespace;
        ClassInfo ci(cls, _pLastSchema->cppNamespace(), ns, _pLastSchema->headerFor(cls),
                     _pLastSchema->exportMacro());
        ci.addConstructor(Constructor(ci, Variable::ACC_PUBLIC));
        ci.setProperty("serialize", "");
        _classes.push(ci);
    }
    const ClassScope scope(_classes);
    // The content of a type inside a repeated or optional group or a choice
    // repeats, and is optional, only as its own particles say.
    ScopedValue<unsigned> notRepeated(_groupRepeat, 1);
    ScopedValue<unsigned> notOptional(_groupMinimum, 1);
    ScopedValue<bool> notInChoice(_inChoice, false);
    ScopedValue<bool> notInItem(_inItem, false);
    ScopedValue<const Schema*> document(_pDocument, val.getSchema() ? val.getSchema() : _pDocument);

    const bool firstVisit = _classes.top().variables().empty();
    bool isList = false;
    bool noParent = true;
    BaseType base;
    const bool simpleParent = resolveBaseType(val, isList, noParent, base);
    if (firstVisit && !isList && !noParent && simpleParent)
        addMember(_classes.top(), "_value", "value", ns, *base, true, false, "elem", false, false, "", true,
                  lostSchemaType(&val));
    // A restriction of the ur-type is a type of its own content.
    const Kivo::AutoPtr<InheritanceInfo> pDerivation = val.getParent();
    const bool restriction = pDerivation && pDerivation->getRestriction() && !isAnyType(pDerivation->type());
    // The text of mixed content is kept in order with the elements: the
    // content becomes ordered content whose items are runs of text too. A
    // derived type's text would fall between elements of its base's class.
    const bool derived = pDerivation && !isAnyType(pDerivation->type());
    if (firstVisit && val.mixed() && derived)
        unheld(val, "mixed content");
    if (firstVisit && !restriction)
    {
        for (const auto& pAttribute : val.attributeContent())
            pAttribute->accept(*this);
        const auto visitContent = [&]
        {
            if (val.getContent())
                val.getContent()->accept(*this);
        };
        if (val.mixed() && !derived)
            addOrderedContent(val, visitContent, true);
        else
            visitContent();
    }
    KIVO_ASSERT(_classes.top().name() == cls);
    if (val.getSchema())
    {
        ClassMap& theSchema = classes(ns);
        ClassMap::iterator itClass = theSchema.find(cls);
        KIVO_ASSERT(itClass != theSchema.end());
        itClass->second = _classes.top();
    }
    else
    {
        ClassMap& theSchema = classes(_targetNamespace);
        theSchema.erase(cls);
        theSchema.insert(ClassMap::value_type(cls, _classes.top()));
    }
}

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

template <typename Visit>
void CppGen::visitRepeated(const Visitable& particle, const std::string&, unsigned minOccurs,
                           unsigned maxOccurs, Visit visitParticles)
{
    // Inside an item every element is one occurrence; repeated groups
    // inside a repeated group are the outer one's.
    if (_inItem)
    {
        visitParticles();
        return;
    }
    if (_groupRepeat <= 1 && maxOccurs > 1 && addOrderedContent(particle, visitParticles))
        return;
    ScopedValue<unsigned> repeat(_groupRepeat, repeatedOccurs(_groupRepeat, maxOccurs));
    ScopedValue<unsigned> minimum(_groupMinimum, repeatedOccurs(_groupMinimum, minOccurs));
    visitParticles();
}

template <typename Visit>
bool CppGen::addOrderedContent(const Visitable& particle, Visit visitParticles, bool mixed)
{
    const TypeInfo owner = _classes.top().type();
    const SchemaInfo& settings = schemaInfo(owner.xmlNamespace());
    _itemKeys.push_back(0);
    const std::string name =
        reserveClassName(owner.xmlNamespace(), owner.name() + "_Item", &_itemKeys.back());
    ClassInfo item(name, owner.cppNamespace(), owner.xmlNamespace(), settings.headerFor(name),
                   settings.exportMacro());
    item.addConstructor(Constructor(item, Variable::ACC_PUBLIC));
    item.setProperty("serialize", "");
    item.setProperty("namespace", owner.xmlNamespace());
    item.setProperty("choice", "");
    _classes.push(item);
    {
        const ClassScope scope(_classes);
        ScopedValue<bool> inItem(_inItem, true);
        ScopedValue<bool> choice(_inChoice, true);
        visitParticles();
        if (mixed)
        {
            ClassInfo& top = _classes.top();
            const unsigned textOrder = static_cast<unsigned>(top.variables().size());
            TypeInfo text = builtinTypeMap().get("string");
            text.setOptional(true);
            addMember(top, Utility::memberName("text"), "", owner.xmlNamespace(), text, true, false, "elem",
                      false, false, "", true);
            top.setVariableProperty(textOrder, "content", "text");
        }
        item = _classes.top();
    }
    if (item.variables().size() <= 1 && !mixed)
        return false;
    _logger.debug("ordered content " + name + " in " + where(particle));
    insertClass(owner.xmlNamespace(), name, item);
    TypeInfo content = item.type();
    content.setVector(true);
    ClassInfo& cls = _classes.top();
    const unsigned order = static_cast<unsigned>(cls.variables().size());
    addMember(cls, Utility::memberName("content"), "", owner.xmlNamespace(), content, true, false, "elem",
              false, false, "", true);
    cls.setVariableProperty(order, "content", "ordered");
    return true;
}

void CppGen::addWarning(const std::string& warning)
{
    if (std::find(_warnings.begin(), _warnings.end(), warning) == _warnings.end())
        _warnings.push_back(warning);
}

std::string CppGen::where() const
{
    const std::string location =
        _pDocument ? TypesManager::instance().locationOf(*_pDocument) : std::string();
    return _classes.top().name() + (location.empty() ? std::string() : " (" + location + ")");
}

std::string CppGen::where(const Visitable& object) const
{
    const std::string location = object.sourceLocation();
    return location.empty() ? where() : _classes.top().name() + " (" + location + ")";
}

void CppGen::visitParticles(const std::vector<Kivo::AutoPtr<OrderContent>>& particles, bool inChoice)
{
    for (const auto& pParticle : particles)
    {
        _inChoice = inChoice;
        pParticle->accept(*this);
        _inChoice = false;
    }
}

void CppGen::visit(const Sequence& val)
{
    visitRepeated(val, "repeated sequence", val.getMinOccurs(), val.getMaxOccurs(),
                  [&] { visitParticles(val.getContent(), false); });
}

void CppGen::visit(const All& val)
{
    // An optional xs:all makes each of its elements optional.
    ScopedValue<unsigned> minimum(_groupMinimum, repeatedOccurs(_groupMinimum, val.getMinOccurs()));
    for (const auto& entry : val.getContent())
    {
        _inChoice = false;
        entry.second->accept(*this);
    }
}

void CppGen::visit(const Choice& val)
{
    visitRepeated(val, "repeated choice", val.getMinOccurs(), val.getMaxOccurs(),
                  [&] { visitParticles(val.getContent(), true); });
}

void CppGen::visit(const Group& val)
{
    if (val.getChild())
        val.getChild()->accept(*this);
}

void CppGen::visit(const GroupRef& val)
{
    const Kivo::AutoPtr<Order> pChild = val.getChild();
    if (!pChild)
        return;
    // A group whose content refers to it again, through an element's
    // anonymous type, would be expanded without end: its members would
    // need a class of their own to stop at.
    if (!_expandingGroups.insert(pChild.get()).second)
        throw Kivo::NotImplementedException("model group " + val.name() +
                                            " that contains itself is not supported");
    struct Expanded
    {
        std::set<const void*>& groups;
        const void* pGroup;
        ~Expanded() { groups.erase(pGroup); }
    } expanded{_expandingGroups, pChild.get()};
    visitRepeated(val, "repeated model group " + val.name(), val.getMinOccurs(), val.getMaxOccurs(),
                  [&] { pChild->accept(*this); });
}

void CppGen::visit(const InheritanceInfo& val)
{
    if (val.type())
        val.type()->accept(*this);
}

void CppGen::visit(const Any& val)
{
    // The model gives a type of attributes only a wildcard of its own as
    // content, read from no document: in an instance such a type has no
    // content.
    if (val.sourceLocation().empty())
        return;
    // The elements a wildcard allows are kept as XML, where they occur
    // among the others.
    TypeInfo t("AnyElement", "Kivo::Drovik", "", ANY_CONTENT_HEADER, false, false, false);
    const bool optional = setOccurrence(val, t);
    addOpenContent("any", t, optional, "any");
}

void CppGen::visit(const AnyAttribute&)
{
    // One map holds the attributes of every wildcard of the type (its own
    // and those of its attribute groups).
    for (const auto& entry : _classes.top().variables())
    {
        if (entry.second.hasProperty("content") && entry.second.getProperty("content") == "anyAttributes")
            return;
    }
    addOpenContent("anyAttributes",
                   TypeInfo("AnyAttributes", "Kivo::Drovik", "", ANY_CONTENT_HEADER, false, false, false),
                   true, "anyAttributes");
}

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

void CppGen::visit(const ElementImpl& val)
{
    _logger.debug("visiting element " + val.name());
    const Type& inlineType = val.type();
    {
        NameScope scope(_elements, val.name());
        inlineType.accept(*this);
    }
    const std::string ns =
        inlineType.getSchema() ? inlineType.getSchema()->targetNamespace() : _targetNamespace;
    TypeInfo t;
    if (ns == Utility::XSD_NAMESPACE)
        t = typeInfoNamed(&inlineType, val.name());
    else
    {
        NameScope scope(_elements, val.name());
        t = findClass(ns, classNameOf(inlineType)).type();
    }
    addElement(val, val, localNamespace(val.getQualified(), val.nameSpace()), t, &inlineType);
}

void CppGen::visit(const ElementRef& val)
{
    _logger.debug("visiting element ref " + val.name());
    KIVO_ASSERT_NOT_NULL(val.target());
    const std::vector<const Element*> substitutes = substitutesOf(*val.target());
    if (substitutes.empty() && !val.getAbstract())
    {
        addGlobalElement(val, *val.target());
        return;
    }
    // A reference to the head of a substitution group stands for a choice
    // of the head, unless it is abstract, and of every substitute: each
    // takes a member of its own, as the elements of a choice do.
    std::vector<const Element*> alternatives;
    if (!val.getAbstract())
        alternatives.push_back(val.target());
    alternatives.insert(alternatives.end(), substitutes.begin(), substitutes.end());
    if (alternatives.empty())
    {
        addWarning("abstract element " + val.name() + " in " + where() +
                   " has no substitute in the documents read; left out");
        return;
    }
    // The reference's own minimum applies to each alternative where it is
    // added, so the group adds none.
    visitRepeated(val, "repeated substitution group " + val.name(), 1, val.getMaxOccurs(),
                  [&]
                  {
                      ScopedValue<bool> choice(_inChoice, _inChoice || alternatives.size() > 1);
                      for (const Element* pAlternative : alternatives)
                          addGlobalElement(val, *pAlternative);
                  });
}

void CppGen::addGlobalElement(const ElementRef& reference, const Element& global)
{
    const Type& type = global.type();
    if (!type.getSchema())
    {
        NameScope scope(_elements, global.name());
        type.accept(*this);
    }
    // A global element is always qualified; a reference travels in the
    // namespace it names.
    const std::string ns = &global == reference.target() ? reference.nameSpace() : global.nameSpace();
    addElement(reference, global, ns, typeInfoNamed(&type, global.name()), &type);
}

std::vector<const Element*> CppGen::substitutesOf(const Element& head)
{
    if (!_substitutesIndexed)
    {
        // One pass over the registry finds each head's direct members, so a
        // reference costs the size of its group, not of the registry.
        const TypesManager& manager = TypesManager::instance();
        for (const auto& schema : manager.getSchemas())
        {
            for (const auto& entry : schema.second->elements())
            {
                const Element* pElement = entry.second.get();
                if (!pElement->hasSubstitutionGroup())
                    continue;
                if (const Element* pHead = manager.getElement(pElement->getSubstitutionGroup()))
                    _directSubstitutes[pHead].push_back(pElement);
            }
        }
        _substitutesIndexed = true;
    }
    std::vector<const Element*> substitutes;
    if (head.getBlockSubstitution())
        return substitutes;
    // Breadth first; a group that loops (an invalid schema) ends at an
    // element already met.
    std::set<const Element*> met{&head};
    std::deque<const Element*> heads{&head};
    for (; !heads.empty(); heads.pop_front())
    {
        const auto it = _directSubstitutes.find(heads.front());
        if (it == _directSubstitutes.end())
            continue;
        for (const Element* pMember : it->second)
        {
            if (!met.insert(pMember).second)
                continue;
            heads.push_back(pMember);
            if (!pMember->getAbstract())
                substitutes.push_back(pMember);
        }
    }
    return substitutes;
}

void CppGen::visit(const ElementTypeRef& val)
{
    _logger.debug("visiting element type ref " + val.name());
    addElement(val, val, localNamespace(val.getQualified(), val.nameSpace()),
               typeInfoNamed(&val.type(), val.name()), &val.type());
}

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

std::string CppGen::lostSchemaType(const Type* pType)
{
    std::set<const Type*> walked;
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

void CppGen::addElement(const Element& particle, const Element& element, const std::string& ns, TypeInfo t,
                        const Type* pType)
{
    KIVO_ASSERT(!_classes.empty());
    const bool optional = setOccurrence(particle, t);
    const std::string value = element.hasFixed() ? element.getFixed() : element.getDefault();
    addMember(_classes.top(), Utility::memberName(element.name()), element.name(), ns, t, optional,
              element.getNillable(), "elem", element.hasFixed(), element.hasDefault(), value, false,
              lostSchemaType(pType));
}

bool CppGen::setOccurrence(const OrderContent& particle, TypeInfo& t) const
{
    const unsigned minOccurs = _inItem ? 0 : repeatedOccurs(_groupMinimum, particle.getMinOccurs());
    const unsigned maxOccurs = _inItem ? 1 : repeatedOccurs(_groupRepeat, particle.getMaxOccurs());
    t.setVector(maxOccurs > 1);
    t.setOptional(_inChoice || (minOccurs == 0 && maxOccurs == 1));
    return _inChoice || minOccurs == 0;
}

void CppGen::addOpenContent(const std::string& memberName, TypeInfo t, bool optional,
                            const std::string& content)
{
    KIVO_ASSERT(!_classes.empty());
    ClassInfo& cls = _classes.top();
    const unsigned order = static_cast<unsigned>(cls.variables().size());
    addMember(cls, Utility::memberName(memberName), "", cls.type().xmlNamespace(), t, optional, false, "elem",
              false, false, "", true);
    cls.setVariableProperty(order, "content", content);
}

void CppGen::visit(const Attribute& val)
{
    _logger.debug("visiting attribute " + val.name());
    // An inline simple type is named after its attribute.
    NameScope scope(_elements, val.name());
    addAttributeMember(val);
}

void CppGen::visit(const AttributeRef& val)
{
    _logger.debug("visiting attribute ref " + val.name());
    addAttributeMember(val);
}

void CppGen::visit(const AttributeTypeRef& val)
{
    _logger.debug("visiting attribute type ref " + val.name());
    addAttributeMember(val);
}

void CppGen::addAttributeMember(const AbstractAttribute& val)
{
    KIVO_ASSERT(!_classes.empty());
    // A prohibited attribute must not occur: it is no member at all.
    if (val.usage() == AbstractAttribute::USAGE_PROHIBITED)
        return;
    const SimpleType* pType = val.type();
    BaseType base;
    if (!pType)
        base.reset(new TypeInfo(builtinTypeMap().get("anySimpleType")));
    else
    {
        bool isList = false;
        bool noParent = true;
        const bool simpleParent = resolveBaseType(*pType, isList, noParent, base);
        if (!noParent)
            KIVO_ASSERT_NOT_NULL(base.get());
        if (noParent || !simpleParent)
            base.reset(new TypeInfo(typeInfo(pType)));
    }
    addAttribute(val, *base);
}

void CppGen::addAttribute(const AbstractAttribute& val, const TypeInfo& base)
{
    const bool fixed = !val.fixedValue().empty();
    // A reference names a global attribute, which is always qualified.
    const std::string ns = dynamic_cast<const AttributeRef*>(&val)
                               ? val.nameSpace()
                               : localNamespace(val.qualifiedForm(), val.nameSpace());
    addMember(_classes.top(), Utility::memberName(val.name()), val.name(), ns, base,
              val.usage() == AbstractAttribute::USAGE_OPTIONAL, false, "attr", fixed,
              !val.defaultValue().empty(), fixed ? val.fixedValue() : val.defaultValue(), false,
              lostSchemaType(val.type()));
}

void CppGen::visit(const AttributeGroup& val)
{
    _logger.debug("visiting attribute group " + val.name());
    visitAttributeGroup(val);
}

void CppGen::visit(const AttributeGroupRef& val)
{
    _logger.debug("visiting attribute group ref " + val.name());
    visitAttributeGroup(val);
}

void CppGen::visitAttributeGroup(const AbstractAttributeGroup& group)
{
    for (const auto& entry : group.getAttributes())
        entry.second->accept(*this);
}

void CppGen::addMember(ClassInfo& cls, const std::string& memberName, const std::string& xmlName,
                       const std::string& ns, const TypeInfo& type, bool optional, bool nillable,
                       const std::string& kind, bool fixed, bool hasDefault, const std::string& value,
                       bool isInline, const std::string& schemaType)
{
    const bool selfRef = type.name() == cls.name() && type.cppNamespace() == cls.cppNamespace();
    const bool repeated = type.isVector();
    const int memberFlags = (repeated ? Variable::VF_VECTOR : 0) | (selfRef ? Variable::VF_SHAREDPTR : 0);
    const unsigned order = static_cast<unsigned>(cls.variables().size());

    // An element and an attribute of one name would give two members of one
    // name: later ones are numbered.
    const std::string name = CodeGeneration::numberedName(
        memberName, memberName, "", [&cls](const std::string& taken) { return cls.hasVariableNamed(taken); });

    Variable var(name, type, Variable::ACC_PRIVATE, order, memberFlags, optional, nillable);
    var.setProperty("order", Kivo::NumberFormatter::format(order));
    var.setProperty("name", xmlName);
    if (kind != "elem")
        var.setProperty("type", kind);
    if (optional)
        var.setProperty("mandatory", "false");
    if (nillable)
        var.setProperty("nillable", "true");
    if (ns != cls.type().xmlNamespace())
        var.setProperty("namespace", ns);
    if (isInline)
        var.setProperty("inline", "true");
    // A structure with such content is not the built-in type: its own
    // members say so.
    if (!schemaType.empty() && type.name() == builtinTypeMap().get(schemaType).name())
        var.setProperty("schemaType", schemaType);
    cls.addVariable(var);

    int flags = type.valueType() ? 0 : Variable::VF_REFERENCE | Variable::VF_CONST;
    if (repeated)
        flags = Variable::VF_VECTOR | Variable::VF_REFERENCE | Variable::VF_CONST;
    if (selfRef)
        flags |= Variable::VF_SHAREDPTR;
    const auto returnValue = [&](int returnFlags) {
        return AbstractMethod::ParameterPtr(
            new Parameter("", type, 0, returnFlags, optional, false, nillable));
    };
    MethodInfo getter(Utility::getterName(name), Variable::ACC_PUBLIC, true);
    getter.setReturnParameter(returnValue(flags));
    getter.addCode("return " + name + ";");
    MethodInfo setter(Utility::setterName(name), Variable::ACC_PUBLIC);
    setter.addParameter(Parameter("val", type, 0, flags, optional, false, nillable));
    if (!fixed)
        setter.addCode(name + " = val;");
    cls.addMethod(getter);
    cls.addMethod(setter);
    const auto addModifiableGetter = [&](int returnFlags)
    {
        MethodInfo modifiable(Utility::getterName(name), Variable::ACC_PUBLIC);
        modifiable.setReturnParameter(returnValue(returnFlags | (selfRef ? Variable::VF_SHAREDPTR : 0)));
        modifiable.addCode("return " + name + ";");
        cls.addMethod(modifiable);
    };
    // A repeated list member gets one modifiable getter, not two that
    // differ only in their result.
    if (type.name().compare(0, 9, "XSDVector") == 0 && !repeated)
        addModifiableGetter(Variable::VF_REFERENCE);
    if (repeated)
        addModifiableGetter(Variable::VF_VECTOR | Variable::VF_REFERENCE);

    if (!hasDefault && !fixed)
        return;
    // A default applies to one value of a built-in type; a collection or a
    // class has no literal to take it.
    if (repeated || !builtinTypeMap().isBuiltin(type))
    {
        _logger.debug("default value of " + cls.name() + "::" + name + " not representable, left out");
        return;
    }
    const Variable& member = cls.variables().at(order);
    for (Constructor& constr : cls.constructors())
        constr.addInitializer(name + "(" + builtinTypeMap().defaultValue(cls, constr, member, value) + ")");
}

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo
