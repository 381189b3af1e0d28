// Builds the members of a complex type's content: its model groups
// (sequences, choices, all, group references) with how often they occur,
// the ordered content of repeated groups, elements, substitution groups and
// wildcards.

#include "kivo/xsd/codegen/cppgen.h"

#include "cppgenshared.h"

#include "kivo/bugcheck.h"
#include "kivo/codegeneration/names.h"
#include "kivo/exception.h"
#include "kivo/xsd/codegen/builtintypemap.h"
#include "kivo/xsd/codegen/utility.h"
#include "kivo/xsd/types/all.h"
#include "kivo/xsd/types/any.h"
#include "kivo/xsd/types/anyattribute.h"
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

using namespace CppGenShared;

namespace
{

// The framework's types of what a wildcard allows.
const std::string ANY_CONTENT_HEADER = "kivo/drovik/anycontent.h";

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

} // namespace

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
        ci.setProperty(CodeGeneration::Names::SERIALIZE, "");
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
        addMember(_classes.top(), "_value", "value", ns, *base, true, false, CodeGeneration::Names::ELEM,
                  false, false, "", true, lostSchemaType(&val));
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
    item.setProperty(CodeGeneration::Names::SERIALIZE, "");
    item.setProperty(CodeGeneration::Names::NAMESPACE, owner.xmlNamespace());
    item.setProperty(CodeGeneration::Names::CHOICE, "");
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
            addMember(top, Utility::memberName("text"), "", owner.xmlNamespace(), text, true, false,
                      CodeGeneration::Names::ELEM, false, false, "", true);
            top.setVariableProperty(textOrder, CodeGeneration::Names::CONTENT, "text");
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
    addMember(cls, Utility::memberName("content"), "", owner.xmlNamespace(), content, true, false,
              CodeGeneration::Names::ELEM, false, false, "", true);
    cls.setVariableProperty(order, CodeGeneration::Names::CONTENT, "ordered");
    return true;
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
        if (entry.second.hasProperty(CodeGeneration::Names::CONTENT) &&
            entry.second.getProperty(CodeGeneration::Names::CONTENT) == "anyAttributes")
            return;
    }
    addOpenContent("anyAttributes",
                   TypeInfo("AnyAttributes", "Kivo::Drovik", "", ANY_CONTENT_HEADER, false, false, false),
                   true, "anyAttributes");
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

void CppGen::addElement(const Element& particle, const Element& element, const std::string& ns, TypeInfo t,
                        const Type* pType)
{
    KIVO_ASSERT(!_classes.empty());
    const bool optional = setOccurrence(particle, t);
    const std::string value = element.hasFixed() ? element.getFixed() : element.getDefault();
    addMember(_classes.top(), Utility::memberName(element.name()), element.name(), ns, t, optional,
              element.getNillable(), CodeGeneration::Names::ELEM, element.hasFixed(), element.hasDefault(),
              value, false, lostSchemaType(pType));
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
    addMember(cls, Utility::memberName(memberName), "", cls.type().xmlNamespace(), t, optional, false,
              CodeGeneration::Names::ELEM, false, false, "", true);
    cls.setVariableProperty(order, CodeGeneration::Names::CONTENT, content);
}

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo
