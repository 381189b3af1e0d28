// Handlers of element and attribute declarations, attribute groups,
// wildcards, named model groups and the sequence, choice and all groups.

#include "attributereaders.h"
#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/xsd/parser/constants.h"
#include "kivo/xsd/parser/xsdcontenthandler.h"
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
#include "kivo/xsd/types/schema.h"
#include "kivo/xsd/types/sequence.h"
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

// The states whose element holds the attributes of a complex type.
bool ownsComplexTypeAttributes(StateMachine::State s)
{
    // In each of these states the type being built must be the top of _complexTypes, since
    // attachToAttributeOwner adds to it without looking further. A derivation state that can hold
    // attributes but is not listed here would send them to the exception in the calling end
    // handler.
    return s == StateMachine::ST_INCOMPLEXTYPE || s == StateMachine::ST_INSIMPLEEXTENSION ||
           s == StateMachine::ST_INCOMPLEXEXTENSION || s == StateMachine::ST_INSIMPLECONTENTRESTRICTION ||
           s == StateMachine::ST_INCOMPLEXRESTRICTION;
}

} // namespace

// Attributes, attribute groups and wildcards inside an attribute group or a
// complex type (also inside its derivations) belong to that owner.
bool XSDContentHandler::attachToAttributeOwner(const Kivo::AutoPtr<AttributeContent>& pContent)
{
    // The end handlers call this after they have popped the closed object. For an attribute group
    // reference inside an attribute group, the top of _attributeGroups is therefore the enclosing
    // group and not the reference itself.
    const StateMachine::State parent = getParentState();
    if (parent == StateMachine::ST_INATTRIBUTEGROUP)
        _attributeGroups.top()->add(pContent);
    else if (ownsComplexTypeAttributes(parent))
        _complexTypes.top()->addAttribute(pContent);
    else
        return false;
    // True tells the caller that the content has its owner and must not be registered again. False
    // leaves it to the caller, which either adds it to the schema or throws.
    return true;
}

// Opens a sequence or a choice by pushing one object on three stacks: _orders takes the child
// particles, _objects takes the annotations, and _orderContents keeps it as a particle.
// endModelGroup pops the same three, so a push added here needs a matching pop there.
template <class T> void XSDContentHandler::startOrder(const AttributeMap& attributes)
{
    const auto end = attributes.end();
    // Read in its own statement, so maxOccurs is parsed before minOccurs. C++ leaves the
    // evaluation order of the constructor arguments below open.
    const unsigned maxOccurs = parseMaxOccurs(end, attributes.find(Constants::XSD_MAXOCCURS));
    Kivo::AutoPtr<Order> pOrder(new T(stringAttribute(attributes, Constants::XSD_ID),
                                      parseMinOccurs(end, attributes.find(Constants::XSD_MINOCCURS)),
                                      maxOccurs));
    _orders.push(pOrder);
    _orderContents.push(pOrder);
    _objects.push(pOrder);
}

// Builds one of three kinds of element: ElementRef for a ref, ElementTypeRef for a named type, and
// ElementImpl when neither is given. Whatever the kind, it pushes one entry each on _elementsImpl,
// _elements, _orderContents and _objects, and stateElementEnd pops one from each.
void XSDContentHandler::stateElementStart(const std::string&, const std::string&, const std::string&,
                                          const AttributeMap& attributes)
{
    const auto end = attributes.end();
    const auto ref = attributes.find(Constants::XSD_REF);
    const std::string& id = stringAttribute(attributes, Constants::XSD_ID);
    const unsigned maxOccurs = parseMaxOccurs(end, attributes.find(Constants::XSD_MAXOCCURS));
    const unsigned minOccurs = parseMinOccurs(end, attributes.find(Constants::XSD_MINOCCURS));
    Kivo::AutoPtr<Element> pElement;
    // With a ref, just the id, the occurrence bounds and the referenced name are used; name, type,
    // block, final and the value attributes are not looked at.
    if (ref != end)
    {
        pElement = new ElementRef(id, minOccurs, maxOccurs, createQName(ref->second));
        // The null keeps _elementsImpl as deep as _elements. Without it the pop in stateElementEnd
        // would remove the entry of an enclosing inline element.
        _elementsImpl.push(nullptr);
    }
    else
    {
        const bool abstract = boolAttribute(end, attributes.find(Constants::XSD_ABSTRACT), false);
        // The schema-wide defaults read in stateSchemaStart are copied into locals, so that a
        // block attribute on this element does not change the default for the elements after it.
        // The final flags below are handled the same way.
        bool blockRestriction = _blockRestriction;
        bool blockExtension = _blockExtension;
        bool blockSubstitution = _blockSubstitution;
        parseBlock(end, attributes.find(Constants::XSD_BLOCK), blockRestriction, blockExtension,
                   blockSubstitution);
        const std::string& defaultValue = stringAttribute(attributes, Constants::XSD_DEFAULT);
        bool finalRestriction = _finalRestriction;
        bool finalExtension = _finalExtension;
        parseFinal(end, attributes.find(Constants::XSD_FINAL), finalRestriction, finalExtension);
        const std::string& fixed = stringAttribute(attributes, Constants::XSD_FIXED);
        const bool qualified =
            formAttribute(end, attributes.find(Constants::XSD_FORM), _qualifiedElementForm);
        const std::string& name = stringAttribute(attributes, Constants::XSD_NAME);
        const bool nillable = boolAttribute(end, attributes.find(Constants::XSD_NILLABLE), false);
        const auto substitution = attributes.find(Constants::XSD_SUBSTITUTIONGROUP);
        // An element without a substitution group carries an empty QName, not a null.
        const QName substitutionGroup = substitution == end ? QName() : createQName(substitution->second);
        const auto type = attributes.find(Constants::XSD_TYPE);
        const std::string& ns = _pSchema->targetNamespace();
        if (type != end)
        {
            pElement = new ElementTypeRef(id, minOccurs, maxOccurs, abstract, blockRestriction,
                                          blockExtension, blockSubstitution, defaultValue, finalRestriction,
                                          finalExtension, fixed, qualified, name, ns, nillable,
                                          substitutionGroup, createQName(type->second));
            _elementsImpl.push(nullptr);
        }
        else
        {
            // With neither ref nor type, the element may define its type inline. The concrete
            // pointer is kept on _elementsImpl next to the general one, so the element can be
            // reached as an ElementImpl while it is open.
            ElementImpl* pImpl =
                new ElementImpl(id, minOccurs, maxOccurs, abstract, blockRestriction, blockExtension,
                                blockSubstitution, defaultValue, finalRestriction, finalExtension, fixed,
                                qualified, name, ns, nillable, substitutionGroup);
            pElement = pImpl;
            _elementsImpl.push(pImpl);
        }
    }
    // _elements holds the plain pointer from get(), while _orderContents and _objects are given
    // the AutoPtr.
    _elements.push(pElement.get());
    _orderContents.push(pElement);
    _objects.push(pElement);
}

void XSDContentHandler::stateElementEnd(const std::string&, const std::string&, const std::string&)
{
    KIVO_ASSERT(!_elementsImpl.empty());
    KIVO_ASSERT(!_elements.empty());
    KIVO_ASSERT(!_orderContents.empty());
    // Both local pointers are taken before the stacks are popped, so the element is still held
    // when it is handed to its owner below.
    Kivo::AutoPtr<OrderContent> pContent = _orderContents.top();
    Kivo::AutoPtr<Element> pElement(_elements.top(), true);
    _orderContents.pop();
    _elements.pop();
    _elementsImpl.pop();
    // A local element becomes a particle of the innermost open model group, and a direct child of
    // the schema becomes a global element. With a sequence inside a choice, the top of _orders is
    // the sequence, so the element lands there and not in the choice.
    switch (getParentState())
    {
    case StateMachine::ST_INALL:
    // All three group kinds can share this path because stateAllStart pushes its All on _orders
    // too, just as startOrder does for the others.
    case StateMachine::ST_INCHOICE:
    case StateMachine::ST_INSEQUENCE:
        KIVO_ASSERT(!_orders.empty());
        _orders.top()->add(pContent);
        break;
    case StateMachine::ST_INSCHEMA:
        _pSchema->addElement(pElement);
        break;
    default:
        throw Kivo::IllegalStateException("Illegal schema", location());
    }
    _objects.pop();
}

// Builds an AttributeRef, an AttributeTypeRef or an inline Attribute, by the same choice as for
// elements. _attributes and _attributesInline grow together here, with a null in the latter unless
// the attribute is inline, and stateAttributeEnd pops both.
void XSDContentHandler::stateAttributeStart(const std::string&, const std::string&, const std::string&,
                                            const AttributeMap& attributes)
{
    const auto end = attributes.end();
    const std::string& id = stringAttribute(attributes, Constants::XSD_ID);
    const std::string& name = stringAttribute(attributes, Constants::XSD_NAME);
    const auto ref = attributes.find(Constants::XSD_REF);
    const auto itTypeRef = attributes.find(Constants::XSD_TYPE);
    const auto itEnd = end;
    Kivo::AutoPtr<AttributeContent> pAttribute;
    if (ref != end)
    {
        // An attribute is either a reference or a declaration with its own type, so ref and type
        // together break the assertion.
        KIVO_ASSERT(itTypeRef == itEnd);
        pAttribute = new AttributeRef(id, createQName(ref->second));
        _attributesInline.push(nullptr);
    }
    else
    {
        const std::string& fixed = stringAttribute(attributes, Constants::XSD_FIXED);
        const std::string& defaultValue = stringAttribute(attributes, Constants::XSD_DEFAULT);
        // XML Schema does not allow both on one attribute. The test looks at the text, so fixed=""
        // beside default="x" passes, as an empty value counts the same as a missing one here.
        if (!fixed.empty() && !defaultValue.empty())
            throw SchemaException("fixed and default attribute illegal", location());
        const bool qualified =
            formAttribute(end, attributes.find(Constants::XSD_FORM), _qualifiedAttributeForm);
        // An attribute that does not state its use is optional.
        const AbstractAttribute::Usage use =
            parseUse(end, attributes.find(Constants::XSD_USE), AbstractAttribute::USAGE_OPTIONAL);
        const std::string& ns = _pSchema->targetNamespace();
        if (itTypeRef != end)
        {
            pAttribute = new AttributeTypeRef(id, name, ns, createQName(itTypeRef->second), fixed,
                                              defaultValue, qualified, use);
            _attributesInline.push(nullptr);
        }
        else
        {
            Kivo::AutoPtr<Attribute> pInline(
                new Attribute(id, name, ns, fixed, defaultValue, qualified, use));
            pAttribute = pInline;
            // The same Attribute goes on both stacks, so what is set through _attributesInline
            // while it is open shows in the object that stateAttributeEnd attaches.
            _attributesInline.push(pInline);
        }
    }
    _attributes.push(pAttribute);
    _objects.push(pAttribute);
}

void XSDContentHandler::stateAttributeEnd(const std::string&, const std::string&, const std::string&)
{
    // The attribute leaves its stacks before an owner is sought. Wildcards share _attributes but
    // push nothing on _attributesInline, so the extra pop below belongs to this handler and not to
    // stateAnyAttributeEnd.
    Kivo::AutoPtr<AttributeContent> pAttribute = popWithObject(_attributes);
    _attributesInline.pop();
    // Local attributes are done at this point; what remains is either a global declaration under
    // the schema or an error.
    if (attachToAttributeOwner(pAttribute))
        return;
    if (getParentState() == StateMachine::ST_INSCHEMA)
        _pSchema->addAttribute(pAttribute.cast<AbstractAttribute>());
    else
        throw Kivo::IllegalStateException("Unsupported/illegal schema", location());
}

// Opens an attribute group reference or definition. Both kinds share the _attributeGroups stack,
// and only a definition can start a redefinition or be stored under a changed name.
void XSDContentHandler::stateAttributeGroupStart(const std::string&, const std::string&, const std::string&,
                                                 const AttributeMap& attributes)
{
    const std::string& id = stringAttribute(attributes, Constants::XSD_ID);
    const auto ref = attributes.find(Constants::XSD_REF);
    Kivo::AutoPtr<AbstractAttributeGroup> pGroup;
    if (ref != attributes.end())
        pGroup = new AttributeGroupRef(
            id, reference(Redefinable::ATTRIBUTE_GROUP, ref->second, redefinitionAbove(2)));
    else
    {
        const std::string& name = stringAttribute(attributes, Constants::XSD_NAME);
        // The redefinition must be recorded before the content is read, since references inside
        // the group are compared with the name noted here.
        startRedefinition(Redefinable::ATTRIBUTE_GROUP, name);
        pGroup = new AttributeGroup(id, componentName(Redefinable::ATTRIBUTE_GROUP, name));
    }
    _attributeGroups.push(pGroup);
    _objects.push(pGroup);
}

void XSDContentHandler::stateAttributeGroupEnd(const std::string&, const std::string&, const std::string&)
{
    Kivo::AutoPtr<AbstractAttributeGroup> pGroup = popWithObject(_attributeGroups);
    // A group nested in another attribute group or in a complex type is a use and not a
    // definition, so it returns before the redefinition is closed or anything is registered with
    // the schema.
    if (attachToAttributeOwner(pGroup))
        return;
    // Does nothing unless the parent is redefine, so calling it for a plain top-level group is
    // harmless.
    endRedefinition();
    if (getParentState() == StateMachine::ST_INSCHEMA || getParentState() == StateMachine::ST_INREDEFINE)
        _pSchema->addAttributeGroup(pGroup);
    else
        throw Kivo::IllegalStateException("Unsupported/illegal schema", location());
}

// Opens an attribute wildcard. It is kept on _attributes like an ordinary attribute, which lets
// stateAnyAttributeEnd attach it through the same owner lookup. A missing namespace attribute
// falls back to the constant given as default.
void XSDContentHandler::stateAnyAttributeStart(const std::string&, const std::string&, const std::string&,
                                               const AttributeMap& attributes)
{
    const auto end = attributes.end();
    Kivo::AutoPtr<AttributeContent> pAny(new AnyAttribute(
        stringAttribute(attributes, Constants::XSD_ID),
        optionalAttribute(end, attributes.find(Constants::XSD_NAMESPACE), Constants::XSD_DOUBLEHASH_ANY),
        parseAnyAttributeProcessContents(end, attributes.find(Constants::XSD_PROCESSCONTENTS))));
    _attributes.push(pAny);
    _objects.push(pAny);
}

void XSDContentHandler::stateAnyAttributeEnd(const std::string&, const std::string&, const std::string&)
{
    Kivo::AutoPtr<AttributeContent> pAny = popWithObject(_attributes);
    // Unlike attributes and attribute groups, a wildcard has no place directly under the schema,
    // so having no owner is always an error here.
    if (!attachToAttributeOwner(pAny))
        throw Kivo::IllegalStateException("Unsupported anyAttribute in restriction", location());
}

// Opens a named model group or a reference to one. _orderContents holds either kind as a particle,
// while _group holds the Group of a definition or null for a reference, and stateGroupEnd picks
// whichever its parent needs.
void XSDContentHandler::stateGroupStart(const std::string&, const std::string&, const std::string&,
                                        const AttributeMap& attributes)
{
    const auto end = attributes.end();
    const std::string& id = stringAttribute(attributes, Constants::XSD_ID);
    const unsigned maxOccurs = parseMaxOccurs(end, attributes.find(Constants::XSD_MAXOCCURS));
    const unsigned minOccurs = parseMinOccurs(end, attributes.find(Constants::XSD_MINOCCURS));
    const auto ref = attributes.find(Constants::XSD_REF);
    Kivo::AutoPtr<OrderContent> pContent;
    if (ref != end)
    {
        // The last argument of reference() is true without a look at the states, as a group may
        // refer to its original at any depth, for example inside a choice within its sequence. A
        // reference in a redefined type is not mistaken for one, because the kind differs.
        pContent = new GroupRef(id, reference(Redefinable::GROUP, ref->second, true), minOccurs, maxOccurs);
        _group.push(nullptr);
    }
    else
    {
        const std::string& name = stringAttribute(attributes, Constants::XSD_NAME);
        // Must come before the children are handled, so that a reference to the same name inside
        // this group is recognised and counted.
        startRedefinition(Redefinable::GROUP, name);
        Kivo::AutoPtr<Group> pGroup(
            new Group(id, componentName(Redefinable::GROUP, name), minOccurs, maxOccurs));
        pContent = pGroup;
        _group.push(pGroup);
    }
    _orderContents.push(pContent);
    _objects.push(pContent);
}

void XSDContentHandler::stateGroupEnd(const std::string&, const std::string&, const std::string&)
{
    // The group leaves its stacks first; the parent then decides between using pContent as a
    // particle and registering pGroup as a component.
    KIVO_ASSERT(!_group.empty());
    KIVO_ASSERT(!_orderContents.empty());
    Kivo::AutoPtr<Group> pGroup = _group.top();
    Kivo::AutoPtr<OrderContent> pContent = _orderContents.top();
    _group.pop();
    _orderContents.pop();
    _objects.pop();
    switch (getParentState())
    {
    case StateMachine::ST_INCHOICE:
    case StateMachine::ST_INSEQUENCE:
        KIVO_ASSERT(!_orders.empty());
        _orders.top()->add(pContent);
        break;
    case StateMachine::ST_INREDEFINE:
        // Checks and closes the redefinition before the new group is added, so a group that refers
        // to its original twice throws and is not registered.
        endRedefinition();
        _pSchema->addGroup(pGroup);
        break;
    case StateMachine::ST_INSCHEMA:
    {
        Group* ptr = pGroup.get();
        // A null pointer here means a reference stood directly under the schema, where only
        // definitions belong.
        KIVO_ASSERT_NOT_NULL(ptr);
        _pSchema->addGroup(pGroup);
        break;
    }
    case StateMachine::ST_INCOMPLEXRESTRICTION:
    case StateMachine::ST_INCOMPLEXEXTENSION:
    case StateMachine::ST_INCOMPLEXTYPE:
        KIVO_ASSERT(!_complexTypes.empty());
        // Here the group is the whole content model of the type, so it is set as the content and
        // not added to a model group.
        _complexTypes.top()->setContent(pContent);
        break;
    default:
        throw Kivo::IllegalStateException("Illegal schema", location());
    }
}

void XSDContentHandler::stateSequenceStart(const std::string&, const std::string&, const std::string&,
                                           const AttributeMap& attributes)
{
    startOrder<Sequence>(attributes);
}

void XSDContentHandler::stateChoiceStart(const std::string&, const std::string&, const std::string&,
                                         const AttributeMap& attributes)
{
    startOrder<Choice>(attributes);
}

// Opens an all group. It goes on _all besides the three stacks of the other model groups;
// stateAllEnd pops _all and leaves the rest to endModelGroup.
void XSDContentHandler::stateAllStart(const std::string&, const std::string&, const std::string&,
                                      const AttributeMap& attributes)
{
    const auto end = attributes.end();
    const std::string& id = stringAttribute(attributes, Constants::XSD_ID);
    const unsigned maxOccurs = parseMaxOccurs(end, attributes.find(Constants::XSD_MAXOCCURS));
    // An all group may not repeat, so any maxOccurs other than 1 fails the assertion and the value
    // is not passed to All.
    KIVO_ASSERT(maxOccurs == 1);
    Kivo::AutoPtr<All> pAll(new All(id, parseMinOccurs(end, attributes.find(Constants::XSD_MINOCCURS))));
    _objects.push(pAll);
    _all.push(pAll);
    _orders.push(pAll);
    _orderContents.push(pAll);
}

// Attaches the model group just closed to its owner. single marks a choice,
// of which a named group may hold only one.
void XSDContentHandler::endModelGroup(const char* illegalMessage, bool single)
{
    // The closed group comes off all three stacks before the parent is examined. For a choice
    // inside a sequence, _orders.top() is then the sequence, and the choice is added to it;
    // without the pop it would be added to itself.
    Kivo::AutoPtr<Order> pOrder = _orders.top();
    _orders.pop();
    _orderContents.pop();
    _objects.pop();
    switch (getParentState())
    {
    case StateMachine::ST_INSEQUENCE:
    case StateMachine::ST_INCHOICE:
        KIVO_ASSERT(!_orders.empty());
        _orders.top()->add(pOrder);
        break;
    case StateMachine::ST_INCOMPLEXEXTENSION:
    case StateMachine::ST_INCOMPLEXRESTRICTION:
        // A derivation also has an open entry on _complexInheritance; past that check, the group
        // becomes the content of the type just as in a plain complex type.
        KIVO_ASSERT(!_complexInheritance.empty());
        [[fallthrough]];
    case StateMachine::ST_INCOMPLEXTYPE:
        KIVO_ASSERT(!_complexTypes.empty());
        _complexTypes.top()->setContent(pOrder);
        break;
    case StateMachine::ST_INGROUP:
        KIVO_ASSERT(!_group.empty());
        if (single)
            KIVO_ASSERT(!_group.top()->getChild());
        // A named group stores its model group as its one child, in contrast to the particles
        // added to _orders.
        _group.top()->setChild(pOrder);
        break;
    default:
        throw Kivo::IllegalStateException(illegalMessage, location());
    }
}

void XSDContentHandler::stateSequenceEnd(const std::string&, const std::string&, const std::string&)
{
    KIVO_ASSERT(!_orders.empty());
    KIVO_ASSERT(!_orderContents.empty());
    endModelGroup("Illegal schema", false);
}

void XSDContentHandler::stateChoiceEnd(const std::string&, const std::string&, const std::string&)
{
    endModelGroup("Unsupported/illegal schema", true);
}

void XSDContentHandler::stateAllEnd(const std::string&, const std::string&, const std::string&)
{
    KIVO_ASSERT(!_all.empty());
    // _all is popped here because endModelGroup handles only the stacks that the three group kinds
    // have in common.
    _all.pop();
    // An all group sits only in types and named groups.
    const StateMachine::State parent = getParentState();
    // Tested before the shared code runs, since endModelGroup would accept a sequence or choice as
    // parent.
    if (parent == StateMachine::ST_INSEQUENCE || parent == StateMachine::ST_INCHOICE)
        throw Kivo::IllegalStateException("in stateAllEnd", location());
    endModelGroup("in stateAllEnd", false);
}

// Opens an element wildcard. It goes on _any and _objects but not on _orderContents or _orders, so
// stateAnyEnd adds it to the enclosing model group directly.
void XSDContentHandler::stateAnyStart(const std::string&, const std::string&, const std::string&,
                                      const AttributeMap& attributes)
{
    const auto end = attributes.end();
    const std::string& id = stringAttribute(attributes, Constants::XSD_ID);
    const unsigned maxOccurs = parseMaxOccurs(end, attributes.find(Constants::XSD_MAXOCCURS));
    const unsigned minOccurs = parseMinOccurs(end, attributes.find(Constants::XSD_MINOCCURS));
    Kivo::AutoPtr<Any> pAny(new Any(
        id, minOccurs, maxOccurs,
        optionalAttribute(end, attributes.find(Constants::XSD_NAMESPACE), Constants::XSD_DOUBLEHASH_ANY),
        parseAnyProcessContents(end, attributes.find(Constants::XSD_PROCESSCONTENTS))));
    _any.push(pAny);
    _objects.push(pAny);
}

void XSDContentHandler::stateAnyEnd(const std::string&, const std::string&, const std::string&)
{
    Kivo::AutoPtr<Any> pAny = popWithObject(_any);
    // A wildcard is accepted in a choice or a sequence but not in an all group. Since both parents
    // keep their object on _orders, the top of that stack is the group to add to.
    KIVO_ASSERT(getParentState() == StateMachine::ST_INCHOICE ||
                getParentState() == StateMachine::ST_INSEQUENCE);
    _orders.top()->add(pAny);
}

} // namespace Parser
} // namespace XSD
} // namespace Kivo
