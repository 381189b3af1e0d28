// Handlers of the type definitions: complexType with its complex and simple
// content derivations, simpleType with restriction, list and union.

#include "attributereaders.h"
#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/stringtokenizer.h"
#include "kivo/xsd/parser/constants.h"
#include "kivo/xsd/parser/xsdcontenthandler.h"
#include "kivo/xsd/types/attribute.h"
#include "kivo/xsd/types/complextype.h"
#include "kivo/xsd/types/element.h"
#include "kivo/xsd/types/elementimpl.h"
#include "kivo/xsd/types/inheritanceinfo.h"
#include "kivo/xsd/types/list.h"
#include "kivo/xsd/types/listtyperef.h"
#include "kivo/xsd/types/schema.h"
#include "kivo/xsd/types/simplerestriction.h"
#include "kivo/xsd/types/simplerestrictioninlinetype.h"
#include "kivo/xsd/types/simpletype.h"
#include "kivo/xsd/types/union.h"
#include "kivo/xsd/types/xsdexception.h"

namespace Kivo
{
namespace XSD
{
namespace Parser
{

using namespace Kivo::XSD::Types;
using namespace Detail;

namespace
{

// An inline type inside an element declaration that names its type or
// refers to another element has nowhere to go.
ElementImpl& inlineTypeReceiver(ElementImpl* pImpl)
{
    // stateComplexTypeEnd() and stateSimpleTypeEnd() both go through this check, because the top
    // of _elementsImpl may be null while the stack itself is not empty.
    if (!pImpl)
        throw SchemaException("Inline type in an element declaration that has a type or ref attribute");
    return *pImpl;
}

} // namespace

// An anonymous complex type is named after its element: "#" and the
// element's name. Local elements of one name may each have one, so later
// ones get "#2", "#3" and so on appended, and each keeps its own type.
std::string XSDContentHandler::anonymousTypeName(const std::string& elementName)
{
    // "#" cannot occur in an XML name, so a generated name never collides with a type the schema
    // names itself.
    const std::string base = "#" + elementName;
    std::string name = base;
    // The first "price" gets "#price", the second "#price#2", the third "#price#3". The schema
    // alone is not enough to ask: an anonymous type is added to it only when its element ends, so
    // a "price" nested inside the type of another "price" finds the outer name only in
    // _anonymousTypeNames.
    for (int n = 2; _anonymousTypeNames.count(name) > 0 || _pSchema->getType(name); ++n)
        name = base + "#" + std::to_string(n);
    _anonymousTypeNames.insert(name);
    return name;
}

void XSDContentHandler::stateComplexTypeStart(const std::string&, const std::string&, const std::string&,
                                              const AttributeMap& attributes)
{
    const auto end = attributes.end();
    const std::string& id = stringAttribute(attributes, Constants::XSD_ID);
    const bool mixed = boolAttribute(end, attributes.find(Constants::XSD_MIXED), false);
    const bool abstract = boolAttribute(end, attributes.find(Constants::XSD_ABSTRACT), false);
    std::string name =
        optionalAttribute(end, attributes.find(Constants::XSD_NAME), Constants::XSD_EMPTY_STRING);
    // Only a type without a name is given one, and only while an element declaration is open;
    // otherwise the name stays empty.
    if (name.empty() && !_elements.empty())
        name = anonymousTypeName(_elements.top()->name());
    // startRedefinition() needs the name as it was before componentName() replaces it, so these
    // two lines must keep their order. A redefinition is closed in the end handler, when the
    // parent is xs:redefine.
    startRedefinition(Redefinable::TYPE, name);
    name = componentName(Redefinable::TYPE, name);
    // The defaults are copied into locals, which parseBlock() and parseFinal() may then change for
    // this type. Passing the members themselves would carry one type's block or final attribute
    // over to the types after it.
    bool blockRestriction = _blockRestriction;
    bool blockExtension = _blockExtension;
    bool blockSubstitution = _blockSubstitution;
    parseBlock(end, attributes.find(Constants::XSD_BLOCK), blockRestriction, blockExtension,
               blockSubstitution);
    bool finalRestriction = _finalRestriction;
    bool finalExtension = _finalExtension;
    parseFinal(end, attributes.find(Constants::XSD_FINAL), finalRestriction, finalExtension);
    // Here the extension flags come before the restriction flags, the reverse of the parse calls
    // above. All of them are bool, so the compiler would not notice a swap.
    Kivo::AutoPtr<ComplexType> pType(new ComplexType(id, name, abstract, blockExtension, blockRestriction,
                                                     finalExtension, finalRestriction, mixed));
    // The type lies on its own typed stack and on the general _objects stack. Both must be popped
    // together, which popWithObject() does in the end handler.
    _complexTypes.push(pType);
    _objects.push(pType);
}

void XSDContentHandler::stateComplexTypeEnd(const std::string&, const std::string&, const std::string&)
{
    KIVO_ASSERT(!_complexTypes.empty());
    Kivo::AutoPtr<ComplexType> pType = popWithObject(_complexTypes);
    // The type is complete at this point, and the parent state decides who receives it. The
    // complexType itself is still the current state, so the parent is the element around it.
    switch (getParentState())
    {
    case StateMachine::ST_INELEMENT:
        KIVO_ASSERT(!_elementsImpl.empty());
        inlineTypeReceiver(_elementsImpl.top()).setType(pType);
        // An inline type goes to its element and into the schema as well, under the generated "#"
        // name, which is why that name has to be unique.
        _pSchema->addType(pType);
        break;
    case StateMachine::ST_INREDEFINE:
        endRedefinition();
        _pSchema->addType(pType);
        break;
    case StateMachine::ST_INSCHEMA:
        _pSchema->addType(pType);
        break;
    default:
        throw Kivo::IllegalStateException("Unsupported/illegal schema", location());
    }
}

void XSDContentHandler::stateComplexContentStart(const std::string&, const std::string&, const std::string&,
                                                 const AttributeMap&)
{
    // The derivation is filled in steps: it is created here, the extension or restriction inside
    // sets its kind and base type, and the end handler gives it to the complex type.
    Kivo::AutoPtr<InheritanceInfo> pInfo(new InheritanceInfo);
    pInfo->setSimpleContent(false);
    _complexInheritance.push(pInfo);
    _objects.push(pInfo);
}

void XSDContentHandler::stateComplexContentEnd(const std::string&, const std::string&, const std::string&)
{
    KIVO_ASSERT(!_complexInheritance.empty());
    Kivo::AutoPtr<InheritanceInfo> pInfo = popWithObject(_complexInheritance);
    KIVO_ASSERT(getParentState() == StateMachine::ST_INCOMPLEXTYPE);
    KIVO_ASSERT(!_complexTypes.empty());
    // The complex type is still open and on top of its stack, because its own end handler runs
    // after this one.
    _complexTypes.top()->setParent(pInfo);
}

void XSDContentHandler::stateSimpleContentStart(const std::string&, const std::string&, const std::string&,
                                                const AttributeMap&)
{
    Kivo::AutoPtr<InheritanceInfo> pInfo(new InheritanceInfo);
    pInfo->setSimpleContent(true);
    _complexInheritance.push(pInfo);
    _objects.push(pInfo);
}

void XSDContentHandler::stateSimpleContentEnd(const std::string&, const std::string&, const std::string&)
{
    KIVO_ASSERT(!_complexTypes.empty());
    KIVO_ASSERT(!_complexInheritance.empty());
    KIVO_ASSERT(getParentState() == StateMachine::ST_INCOMPLEXTYPE);
    // The information is handed over before the two pops, since it is read from the top of the
    // stack. The pops do by hand what popWithObject() does for complexContent, and they must stay
    // paired.
    _complexTypes.top()->setParent(_complexInheritance.top());
    _complexInheritance.pop();
    _objects.pop();
}

// No object is created for the extension: it only completes the InheritanceInfo on top, so there
// is nothing to pop and the end handler is empty. The other three derivations inside
// complexContent and simpleContent work the same way.
void XSDContentHandler::stateComplexExtensionStart(const std::string&, const std::string&, const std::string&,
                                                   const AttributeMap& attributes)
{
    const std::string& base = requiredAttribute(attributes.end(), attributes.find(Constants::XSD_BASE));
    KIVO_ASSERT(_complexInheritance.top()->getSimpleContent() == false);
    _complexInheritance.top()->setRestriction(false);
    // The 3 counts the levels up to where an xs:redefine would stand: complexContent or
    // simpleContent is one, complexType two, redefine three. It matters because a type inside a
    // redefine names itself as its base.
    _complexInheritance.top()->setType(reference(Redefinable::TYPE, base, redefinitionAbove(3)));
}

void XSDContentHandler::stateComplexExtensionEnd(const std::string&, const std::string&, const std::string&)
{
}

void XSDContentHandler::stateComplexRestrictionStart(const std::string&, const std::string&,
                                                     const std::string&, const AttributeMap& attributes)
{
    const std::string& base = requiredAttribute(attributes.end(), attributes.find(Constants::XSD_BASE));
    KIVO_ASSERT(_complexInheritance.top()->getSimpleContent() == false);
    // This flag is what sets the restriction apart from the extension; the base type is resolved
    // in the same way for both.
    _complexInheritance.top()->setRestriction(true);
    _complexInheritance.top()->setType(reference(Redefinable::TYPE, base, redefinitionAbove(3)));
}

void XSDContentHandler::stateComplexRestrictionEnd(const std::string&, const std::string&, const std::string&)
{
}

void XSDContentHandler::stateSimpleExtensionStart(const std::string&, const std::string&, const std::string&,
                                                  const AttributeMap& attributes)
{
    const std::string& base = requiredAttribute(attributes.end(), attributes.find(Constants::XSD_BASE));
    // The flag was set by stateSimpleContentStart(). The assertion catches a simple extension that
    // the state machine picked for a derivation inside complexContent.
    KIVO_ASSERT(_complexInheritance.top()->getSimpleContent());
    _complexInheritance.top()->setRestriction(false);
    _complexInheritance.top()->setType(reference(Redefinable::TYPE, base, redefinitionAbove(3)));
}

void XSDContentHandler::stateSimpleExtensionEnd(const std::string&, const std::string&, const std::string&) {}

void XSDContentHandler::stateSimpleContentRestrictionStart(const std::string&, const std::string&,
                                                           const std::string&, const AttributeMap& attributes)
{
    const std::string& base = requiredAttribute(attributes.end(), attributes.find(Constants::XSD_BASE));
    KIVO_ASSERT(_complexInheritance.top()->getSimpleContent());
    // An xs:simpleType nested in this restriction adds to the same InheritanceInfo later, through
    // setRestrictionType() in stateSimpleTypeEnd().
    _complexInheritance.top()->setRestriction(true);
    _complexInheritance.top()->setType(reference(Redefinable::TYPE, base, redefinitionAbove(3)));
}

void XSDContentHandler::stateSimpleContentRestrictionEnd(const std::string&, const std::string&,
                                                         const std::string&)
{
}

void XSDContentHandler::stateSimpleTypeStart(const std::string&, const std::string&, const std::string&,
                                             const AttributeMap& attributes)
{
    // Unlike an anonymous complex type, an anonymous simple type gets no generated name.
    const std::string& name = optionalAttribute(attributes.end(), attributes.find(Constants::XSD_NAME),
                                                Constants::XSD_EMPTY_STRING);
    startRedefinition(Redefinable::TYPE, name);
    Kivo::AutoPtr<SimpleType> pType(new SimpleType(stringAttribute(attributes, Constants::XSD_ID),
                                                   componentName(Redefinable::TYPE, name)));
    _simpleTypes.push(pType);
    _objects.push(pType);
}

// Hands the finished type to whatever encloses it. Each case relies on the parent's start handler
// having put its object on top of the matching stack. Only types directly inside a schema or a
// redefine are added to the schema; an inline type is reachable only through its owner.
void XSDContentHandler::stateSimpleTypeEnd(const std::string&, const std::string&, const std::string&)
{
    KIVO_ASSERT(!_simpleTypes.empty());
    Kivo::AutoPtr<SimpleType> pType = popWithObject(_simpleTypes);
    switch (getParentState())
    {
    case StateMachine::ST_INUNION:
        KIVO_ASSERT(!_union.empty());
        _union.top()->inlineTypes().push_back(pType);
        break;
    case StateMachine::ST_INATTRIBUTE:
        KIVO_ASSERT(!_attributesInline.empty());
        _attributesInline.top()->setType(pType);
        break;
    case StateMachine::ST_INELEMENT:
        KIVO_ASSERT(!_elementsImpl.empty());
        inlineTypeReceiver(_elementsImpl.top()).setType(pType);
        break;
    case StateMachine::ST_INLIST:
        KIVO_ASSERT(!_list.empty());
        _list.top()->setType(pType);
        break;
    case StateMachine::ST_INSIMPLECONTENTRESTRICTION:
        KIVO_ASSERT(!_complexInheritance.empty());
        _complexInheritance.top()->setRestrictionType(pType);
        break;
    case StateMachine::ST_INSIMPLETYPERESTRICTION:
        KIVO_ASSERT(!_simpleInheritance.empty());
        // The stack holds the common base class, so the cast is needed to reach setType().
        // stateSimpleTypeRestrictionStart() creates this class when the restriction has no base
        // attribute.
        _simpleInheritance.top().cast<SimpleRestrictionInlineType>()->setType(pType);
        break;
    case StateMachine::ST_INREDEFINE:
        // Closes the redefinition begun in stateSimpleTypeStart() before the new type enters the
        // schema, in the same order as for complex types.
        endRedefinition();
        _pSchema->addType(pType);
        break;
    case StateMachine::ST_INSCHEMA:
        _pSchema->addType(pType);
        break;
    default:
        throw Kivo::IllegalStateException("Illegal schema", location());
    }
}

void XSDContentHandler::stateSimpleTypeRestrictionStart(const std::string&, const std::string&,
                                                        const std::string&, const AttributeMap& attributes)
{
    const std::string& id = stringAttribute(attributes, Constants::XSD_ID);
    const std::string& base = optionalAttribute(attributes.end(), attributes.find(Constants::XSD_BASE),
                                                Constants::XSD_EMPTY_STRING);
    Kivo::AutoPtr<SimpleTypeInheritance> pContent;
    // Without a base attribute, the restricted type is expected as a nested xs:simpleType, which
    // does not exist yet; stateSimpleTypeEnd() supplies it later. With one, the base is resolved
    // right away, and the 2 counts simpleType and then redefine, as there is no content element in
    // between.
    if (base.empty())
        pContent = new SimpleRestrictionInlineType(id);
    else
        pContent = new SimpleRestriction(id, reference(Redefinable::TYPE, base, redefinitionAbove(2)));
    _simpleInheritance.push(pContent);
    _objects.push(pContent);
}

void XSDContentHandler::stateSimpleTypeRestrictionEnd(const std::string&, const std::string&,
                                                      const std::string&)
{
    KIVO_ASSERT(getParentState() == StateMachine::ST_INSIMPLETYPE);
    KIVO_ASSERT(!_simpleTypes.empty());
    KIVO_ASSERT(!_simpleInheritance.empty());
    // The restriction leaves both stacks before it is attached; pContent keeps it alive in the
    // meantime.
    Kivo::AutoPtr<SimpleTypeInheritance> pContent = popWithObject(_simpleInheritance);
    _simpleTypes.top()->setContent(pContent);
}

void XSDContentHandler::stateListStart(const std::string&, const std::string&, const std::string&,
                                       const AttributeMap& attributes)
{
    const std::string& id = stringAttribute(attributes, Constants::XSD_ID);
    auto itemType = attributes.find(Constants::XSD_ITEMTYPE);
    Kivo::AutoPtr<SimpleTypeInheritance> ptr;
    // The itemType attribute decides between the two forms: with it the list refers to a type by
    // name, without it the item type comes from a nested xs:simpleType.
    if (itemType != attributes.end())
    {
        Kivo::AutoPtr<ListTypeRef> pRef(new ListTypeRef(id, createQName(itemType->second)));
        _listRef.push(pRef);
        // The null entry keeps _list as deep as _listRef, so that stateListEnd() can pop both
        // without knowing which form was read. The other branch does the same the other way round.
        _list.push(nullptr);
        ptr = pRef;
    }
    else
    {
        Kivo::AutoPtr<List> pL(new List(id));
        _listRef.push(nullptr);
        _list.push(pL);
        ptr = pL;
    }
    if (!ptr)
        Kivo::Bugcheck::nullPointer("ptr", __FILE__, __LINE__);
    // From here on both forms are handled through their common base class, so the end handler has
    // only one kind of content to attach.
    _simpleInheritance.push(ptr);
    _objects.push(ptr);
}

void XSDContentHandler::stateListEnd(const std::string&, const std::string&, const std::string&)
{
    KIVO_ASSERT(!_listRef.empty());
    KIVO_ASSERT(!_list.empty());
    KIVO_ASSERT(!_simpleInheritance.empty());
    KIVO_ASSERT(!_simpleTypes.empty());
    KIVO_ASSERT(getParentState() == StateMachine::ST_INSIMPLETYPE);
    // The content is taken before the pops, which drop the references held by the stacks. All four
    // stacks were pushed in stateListStart(), so each has to lose exactly one entry here.
    Kivo::AutoPtr<SimpleTypeInheritance> pContent = _simpleInheritance.top();
    _simpleInheritance.pop();
    _listRef.pop();
    _list.pop();
    _objects.pop();
    _simpleTypes.top()->setContent(pContent);
}

void XSDContentHandler::stateUnionStart(const std::string&, const std::string&, const std::string&,
                                        const AttributeMap& attributes)
{
    const std::string& memberTypes = optionalAttribute(
        attributes.end(), attributes.find(Constants::XSD_MEMBERTYPES), Constants::XSD_EMPTY_STRING);
    // The attribute is a list of names separated by blanks: "xs:int  xs:string" gives two names,
    // as the empty piece between the two blanks is ignored. An absent attribute gives no names,
    // and the members then come from nested simple types.
    Kivo::StringTokenizer tok(memberTypes, " ",
                              Kivo::StringTokenizer::IGNORE_EMPTY | Kivo::StringTokenizer::TRIM);
    std::vector<QName> names;
    for (const std::string& token : tok)
        names.push_back(createQName(token));
    Kivo::AutoPtr<Union> pUnion(new Union(stringAttribute(attributes, Constants::XSD_ID), names));
    // The union is on three stacks: _union lets stateSimpleTypeEnd() add inline member types,
    // while the other two treat it like any other content of a simple type.
    _union.push(pUnion);
    _simpleInheritance.push(pUnion);
    _objects.push(pUnion);
}

void XSDContentHandler::stateUnionEnd(const std::string&, const std::string&, const std::string&)
{
    KIVO_ASSERT(getParentState() == StateMachine::ST_INSIMPLETYPE);
    KIVO_ASSERT(!_union.empty());
    // Held in a local so that the union outlives the three pops and can still be attached to the
    // simple type afterwards.
    Kivo::AutoPtr<Union> pUnion = _union.top();
    _union.pop();
    _simpleInheritance.pop();
    _objects.pop();
    _simpleTypes.top()->setContent(pUnion);
}

} // namespace Parser
} // namespace XSD
} // namespace Kivo
