/*
 * Holds the grammar of the XML Schema, WSDL and SOAP binding elements as one table of states.
 * Constructing a StateMachine runs initialize(), which turns the table into two lookups: _states
 * leads from namespace and local name to a state, and _stateInfo, indexed by state, holds the
 * handlers and the admitted children. state() finds the state of an element, and isAllowed() on an
 * entry tells whether an element may stand inside that state. The two are independent: state()
 * rejects nothing by itself. It takes the parent state because xs:restriction and xs:extension
 * lead to different states depending on where they stand.
 */
#include "kivo/xsd/parser/statemachine.h"

#include "kivo/bugcheck.h"
#include "kivo/stringfunctions.h"
#include "kivo/xsd/parser/constants.h"
#include "kivo/xsd/parser/xsdcontenthandler.h"

#include <initializer_list>

namespace Kivo
{
namespace XSD
{
namespace Parser
{

namespace
{

using C = Constants;
using H = XSDContentHandler;
using SM = StateMachine;

// A namespace constant and a local-name constant, joined into a key.
struct Key
{
    // Both members point at the constants and copy nothing; the strings are first read when text()
    // runs.
    const std::string* pNamespace;
    const std::string* pLocal;

    // This is the form of the keys in _states and in the children sets. state(), isAllowed() and
    // the StateInfo constructor build theirs with the same call, namespace first, so a change of
    // the form has to be made in all of them. Both pointers must be non-null.
    std::string text() const { return Kivo::cat(*pNamespace, *pLocal); }
};

// One row of the table; rows without a key stand for no element.
struct Row
{
    SM::State state;
    // A null pNamespace marks a row that is left out of _states, so that no element name leads to
    // its state. initialize() tests it before calling text().
    Key key;
    // Several rows may share one pair of handlers: the facets all use the Placeholder pair, and
    // each SOAP 1.2 row uses the pair of its SOAP 1.1 counterpart.
    SM::StartHandler start;
    SM::EndHandler end;
    // Children are listed under the names they have in the document. The row of complexContent
    // therefore lists RESTRICTION, although the state that element leads to is filed under
    // COMPLEXRESTRICTION.
    std::initializer_list<Key> children;
};

// Taking the address of a constant does not read it, so these pointers are right in whatever order
// the static objects of different source files are constructed. The strings themselves must exist
// by the time a StateMachine is constructed.
const std::string* const XS = &C::XSD_NAMESPACE_URI;
const std::string* const WSDL = &C::WSDL_NAMESPACE_URI;
const std::string* const SOAP = &C::SOAP_NAMESPACE_URI;
const std::string* const SOAP12 = &C::SOAP12_NAMESPACE_URI;
const Key NO_KEY{nullptr, nullptr};

// Pastes the name onto the constant's prefix and pairs it with the namespace: KIVO_XS(ALL) becomes
// Key{XS, &C::XSD_ALL}. A name without a matching constant fails to compile.
#define KIVO_XS(name)                                                                                        \
    Key                                                                                                      \
    {                                                                                                        \
        XS, &C::XSD_##name                                                                                   \
    }
#define KIVO_WSDL(name)                                                                                      \
    Key                                                                                                      \
    {                                                                                                        \
        WSDL, &C::WSDL_##name                                                                                \
    }
#define KIVO_SOAP(name)                                                                                      \
    Key                                                                                                      \
    {                                                                                                        \
        SOAP, &C::SOAP_##name                                                                                \
    }
// Uses the local-name constants of SOAP 1.1, as both versions call their elements alike; only the
// namespace differs, and it alone keeps the keys of the two versions apart.
#define KIVO_SOAP12(name)                                                                                    \
    Key                                                                                                      \
    {                                                                                                        \
        SOAP12, &C::SOAP_##name                                                                              \
    }
// Fills two columns of a row at once: KIVO_HANDLERS(All) becomes &H::stateAllStart,
// &H::stateAllEnd. A new row thus needs both members in the content handler, even if one has
// nothing to do.
#define KIVO_HANDLERS(X) &H::state##X##Start, &H::state##X##End

// The facets are shared by the restriction of a simpleType and the restriction inside
// simpleContent. A facet added here also needs a row of its own, or state() will not find a state
// for it.
#define KIVO_FACETS                                                                                          \
    KIVO_XS(MINEXCLUSIVE), KIVO_XS(MININCLUSIVE), KIVO_XS(MAXEXCLUSIVE), KIVO_XS(MAXINCLUSIVE),              \
        KIVO_XS(TOTALDIGITS), KIVO_XS(FRACTIONDIGITS), KIVO_XS(LENGTH), KIVO_XS(MINLENGTH),                  \
        KIVO_XS(MAXLENGTH), KIVO_XS(ENUMERATION), KIVO_XS(WHITESPACE), KIVO_XS(PATTERN)
#define KIVO_ATTRIBUTES KIVO_XS(ATTRIBUTE), KIVO_XS(ATTRIBUTEGROUP), KIVO_XS(ANYATTRIBUTE)
// These are the model groups that may stand directly in a complexType or in a derivation inside
// complexContent. The row of xs:group spells out its own list instead, because a group definition
// does not directly hold another group.
#define KIVO_MODELS KIVO_XS(GROUP), KIVO_XS(ALL), KIVO_XS(CHOICE), KIVO_XS(SEQUENCE)
// This is the content of xs:choice and xs:sequence. ALL is left out on purpose, since XML Schema
// does not let xs:all nest inside another model group.
#define KIVO_PARTICLES                                                                                       \
    KIVO_XS(ANNOTATION), KIVO_XS(ELEMENT), KIVO_XS(GROUP), KIVO_XS(CHOICE), KIVO_XS(SEQUENCE), KIVO_XS(ANY)
#define KIVO_METAANY KIVO_XS(METAANY)

// The size of _stateInfo, which is indexed directly by state. It has to stay greater than the
// largest State value, since initialize() writes to the slots without a range check.
const std::size_t SLOTS = 128;

} // namespace

// Fills the slots that no row of the table claims. Such a slot admits no child and leads to the
// Uninitialized handlers, so its handler pointers can still be called.
StateMachine::StateInfo::StateInfo()
    : state(ST_INUNINITIALIZED), startHandler(&XSDContentHandler::stateUninitializedStart),
      endHandler(&XSDContentHandler::stateUninitializedEnd), anyAllowed(false)
{
}

// ST_INMETAANY is open by its state alone: its row has an empty list of children, yet it has to
// admit whatever foreign markup is nested inside it.
StateMachine::StateInfo::StateInfo(State s, StartHandler start, EndHandler end,
                                   const std::set<std::string>& children)
    : state(s), startHandler(start), endHandler(end), anyAllowed(s == ST_INMETAANY), allowedChildren(children)
{
    // For the other states, openness follows from the list. The row of xs:appinfo, for example,
    // lists only METAANY, so the set contains that key and anyAllowed becomes true. Working it out
    // once here spares isAllowed() the second lookup.
    if (!anyAllowed)
        anyAllowed =
            allowedChildren.count(Kivo::cat(Constants::XSD_NAMESPACE_URI, Constants::XSD_METAANY)) > 0;
}

// Expects the element's name as it appears in the document, not one of the derived names that
// state() uses for restriction and extension. An open state accepts a name even if _states does
// not know it.
bool StateMachine::StateInfo::isAllowed(const std::string& namespaceURI, const std::string& localName) const
{
    return anyAllowed || allowedChildren.count(Kivo::cat(namespaceURI, localName)) > 0;
}

// The slots are created before initialize() runs, because it assigns to them by index and never
// enlarges the container.
StateMachine::StateMachine() : _stateInfo(SLOTS)
{
    initialize();
}

StateMachine::~StateMachine() = default;

// Adding an element takes a State value below SLOTS, a row here and a mention in the children of
// each state that may contain it. Without the row, state() reports ST_INUNINITIALIZED; without the
// mention, isAllowed() refuses the element unless the parent is open. The order of the rows has no
// effect, because both lookups go by key or by state.
void StateMachine::initialize()
{
    // Every state the parser knows. A row's handlers are the members bound to
    // the element; the children are the elements admitted inside it, where
    // xs:##any admits every element.
    const std::initializer_list<Row> table = {
        {SM::ST_INALL, KIVO_XS(ALL), KIVO_HANDLERS(All), {KIVO_XS(ANNOTATION), KIVO_XS(ELEMENT)}},
        {SM::ST_INANNOTATION,
         KIVO_XS(ANNOTATION),
         KIVO_HANDLERS(Annotation),
         {KIVO_XS(APPINFO), KIVO_XS(DOCUMENTATION)}},
        {SM::ST_INANY, KIVO_XS(ANY), KIVO_HANDLERS(Any), {KIVO_XS(ANNOTATION)}},
        {SM::ST_INANYATTRIBUTE, KIVO_XS(ANYATTRIBUTE), KIVO_HANDLERS(AnyAttribute), {KIVO_XS(ANNOTATION)}},
        {SM::ST_INAPPINFO, KIVO_XS(APPINFO), KIVO_HANDLERS(AppInfo), {KIVO_METAANY}},
        {SM::ST_INATTRIBUTE,
         KIVO_XS(ATTRIBUTE),
         KIVO_HANDLERS(Attribute),
         {KIVO_XS(ANNOTATION), KIVO_XS(SIMPLETYPE)}},
        {SM::ST_INATTRIBUTEGROUP,
         KIVO_XS(ATTRIBUTEGROUP),
         KIVO_HANDLERS(AttributeGroup),
         {KIVO_XS(ANNOTATION), KIVO_ATTRIBUTES}},
        {SM::ST_INCHOICE, KIVO_XS(CHOICE), KIVO_HANDLERS(Choice), {KIVO_PARTICLES}},
        {SM::ST_INCOMPLEXTYPE,
         KIVO_XS(COMPLEXTYPE),
         KIVO_HANDLERS(ComplexType),
         {KIVO_XS(ANNOTATION), KIVO_XS(SIMPLECONTENT), KIVO_XS(COMPLEXCONTENT), KIVO_MODELS,
          KIVO_ATTRIBUTES}},
        {SM::ST_INDOCUMENT, NO_KEY, KIVO_HANDLERS(Uninitialized), {KIVO_XS(SCHEMA), KIVO_WSDL(DEFINITIONS)}},
        {SM::ST_INDOCUMENTATION, KIVO_XS(DOCUMENTATION), KIVO_HANDLERS(Documentation), {KIVO_METAANY}},
        {SM::ST_INELEMENT,
         KIVO_XS(ELEMENT),
         KIVO_HANDLERS(Element),
         {KIVO_XS(ANNOTATION), KIVO_XS(SIMPLETYPE), KIVO_XS(COMPLEXTYPE), KIVO_XS(UNIQUE), KIVO_XS(KEY),
          KIVO_XS(KEYREF)}},
        {SM::ST_INSIMPLEEXTENSION,
         KIVO_XS(SIMPLEEXTENSION),
         KIVO_HANDLERS(SimpleExtension),
         {KIVO_XS(ANNOTATION), KIVO_ATTRIBUTES}},
        {SM::ST_INCOMPLEXEXTENSION,
         KIVO_XS(COMPLEXEXTENSION),
         KIVO_HANDLERS(ComplexExtension),
         {KIVO_XS(ANNOTATION), KIVO_MODELS, KIVO_ATTRIBUTES}},
        {SM::ST_INFIELD, KIVO_XS(FIELD), KIVO_HANDLERS(Placeholder), {KIVO_XS(ANNOTATION)}},
        {SM::ST_INGROUP,
         KIVO_XS(GROUP),
         KIVO_HANDLERS(Group),
         {KIVO_XS(ANNOTATION), KIVO_XS(ALL), KIVO_XS(CHOICE), KIVO_XS(SEQUENCE)}},
        {SM::ST_INIMPORT, KIVO_XS(IMPORT), KIVO_HANDLERS(Import), {KIVO_XS(ANNOTATION)}},
        {SM::ST_ININCLUDE, KIVO_XS(INCLUDE), KIVO_HANDLERS(Include), {KIVO_XS(ANNOTATION)}},
        {SM::ST_INKEY,
         KIVO_XS(KEY),
         KIVO_HANDLERS(Placeholder),
         {KIVO_XS(ANNOTATION), KIVO_XS(SELECTOR), KIVO_XS(FIELD)}},
        {SM::ST_INKEYREF,
         KIVO_XS(KEYREF),
         KIVO_HANDLERS(Placeholder),
         {KIVO_XS(ANNOTATION), KIVO_XS(SELECTOR), KIVO_XS(FIELD)}},
        {SM::ST_INLIST, KIVO_XS(LIST), KIVO_HANDLERS(List), {KIVO_XS(ANNOTATION), KIVO_XS(SIMPLETYPE)}},
        {SM::ST_INNOTATION, KIVO_XS(NOTATION), KIVO_HANDLERS(Notation), {KIVO_XS(ANNOTATION)}},
        {SM::ST_INREDEFINE,
         KIVO_XS(REDEFINE),
         KIVO_HANDLERS(Redefine),
         {KIVO_XS(ANNOTATION), KIVO_XS(SIMPLETYPE), KIVO_XS(COMPLEXTYPE), KIVO_XS(GROUP),
          KIVO_XS(ATTRIBUTEGROUP)}},
        {SM::ST_INSIMPLETYPERESTRICTION,
         KIVO_XS(SIMPLETYPERESTRICTION),
         KIVO_HANDLERS(SimpleTypeRestriction),
         {KIVO_XS(ANNOTATION), KIVO_XS(SIMPLETYPE), KIVO_FACETS}},
        {SM::ST_INSIMPLECONTENTRESTRICTION,
         KIVO_XS(SIMPLECONTENTRESTRICTION),
         KIVO_HANDLERS(SimpleContentRestriction),
         {KIVO_XS(ANNOTATION), KIVO_XS(SIMPLETYPE), KIVO_FACETS, KIVO_ATTRIBUTES}},
        {SM::ST_INCOMPLEXRESTRICTION,
         KIVO_XS(COMPLEXRESTRICTION),
         KIVO_HANDLERS(ComplexRestriction),
         {KIVO_XS(ANNOTATION), KIVO_MODELS, KIVO_ATTRIBUTES}},
        {SM::ST_INSCHEMA,
         KIVO_XS(SCHEMA),
         KIVO_HANDLERS(Schema),
         {KIVO_XS(INCLUDE), KIVO_XS(IMPORT), KIVO_XS(REDEFINE), KIVO_XS(ANNOTATION), KIVO_XS(SIMPLETYPE),
          KIVO_XS(COMPLEXTYPE), KIVO_XS(GROUP), KIVO_XS(ATTRIBUTEGROUP), KIVO_XS(ELEMENT), KIVO_XS(ATTRIBUTE),
          KIVO_XS(NOTATION)}},
        {SM::ST_INSELECTOR, KIVO_XS(SELECTOR), KIVO_HANDLERS(Placeholder), {KIVO_XS(ANNOTATION)}},
        {SM::ST_INSEQUENCE, KIVO_XS(SEQUENCE), KIVO_HANDLERS(Sequence), {KIVO_PARTICLES}},
        {SM::ST_INUNION, KIVO_XS(UNION), KIVO_HANDLERS(Union), {KIVO_XS(ANNOTATION), KIVO_XS(SIMPLETYPE)}},
        {SM::ST_INUNIQUE,
         KIVO_XS(UNIQUE),
         KIVO_HANDLERS(Placeholder),
         {KIVO_XS(ANNOTATION), KIVO_XS(SELECTOR), KIVO_XS(FIELD)}},
        {SM::ST_INENUMERATION, KIVO_XS(ENUMERATION), KIVO_HANDLERS(Placeholder), {KIVO_XS(ANNOTATION)}},
        {SM::ST_INFRACTIONDIGITS, KIVO_XS(FRACTIONDIGITS), KIVO_HANDLERS(Placeholder), {KIVO_XS(ANNOTATION)}},
        {SM::ST_INLENGTH, KIVO_XS(LENGTH), KIVO_HANDLERS(Placeholder), {KIVO_XS(ANNOTATION)}},
        {SM::ST_INMAXEXCLUSIVE, KIVO_XS(MAXEXCLUSIVE), KIVO_HANDLERS(Placeholder), {KIVO_XS(ANNOTATION)}},
        {SM::ST_INMAXINCLUSIVE, KIVO_XS(MAXINCLUSIVE), KIVO_HANDLERS(Placeholder), {KIVO_XS(ANNOTATION)}},
        {SM::ST_INMAXLENGTH, KIVO_XS(MAXLENGTH), KIVO_HANDLERS(Placeholder), {KIVO_XS(ANNOTATION)}},
        {SM::ST_INMINEXCLUSIVE, KIVO_XS(MINEXCLUSIVE), KIVO_HANDLERS(Placeholder), {KIVO_XS(ANNOTATION)}},
        {SM::ST_INMININCLUSIVE, KIVO_XS(MININCLUSIVE), KIVO_HANDLERS(Placeholder), {KIVO_XS(ANNOTATION)}},
        {SM::ST_INMINLENGTH, KIVO_XS(MINLENGTH), KIVO_HANDLERS(Placeholder), {KIVO_XS(ANNOTATION)}},
        {SM::ST_INPATTERN, KIVO_XS(PATTERN), KIVO_HANDLERS(Placeholder), {KIVO_XS(ANNOTATION)}},
        {SM::ST_INTOTALDIGITS, KIVO_XS(TOTALDIGITS), KIVO_HANDLERS(Placeholder), {KIVO_XS(ANNOTATION)}},
        {SM::ST_INUNINITIALIZED, NO_KEY, KIVO_HANDLERS(Uninitialized), {}},
        {SM::ST_INWHITESPACE, KIVO_XS(WHITESPACE), KIVO_HANDLERS(Placeholder), {KIVO_XS(ANNOTATION)}},
        {SM::ST_INMETAANY, KIVO_XS(METAANY), KIVO_HANDLERS(MetaAny), {}},
        {SM::ST_INDEFINITIONS,
         KIVO_WSDL(DEFINITIONS),
         KIVO_HANDLERS(Definitions),
         {KIVO_WSDL(TYPES), KIVO_WSDL(MESSAGE), KIVO_WSDL(PORTTYPE), KIVO_WSDL(BINDING), KIVO_WSDL(SERVICE),
          KIVO_WSDL(DOCUMENTATION), KIVO_XS(DOCUMENTATION)}},
        {SM::ST_INTYPES,
         KIVO_WSDL(TYPES),
         KIVO_HANDLERS(Ignore),
         {KIVO_XS(SCHEMA), KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INMESSAGE,
         KIVO_WSDL(MESSAGE),
         KIVO_HANDLERS(Message),
         {KIVO_WSDL(PART), KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INPART, KIVO_WSDL(PART), KIVO_HANDLERS(Part), {KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INPORTTYPE,
         KIVO_WSDL(PORTTYPE),
         KIVO_HANDLERS(PortType),
         {KIVO_WSDL(OPERATION), KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INOPERATION,
         KIVO_WSDL(OPERATION),
         KIVO_HANDLERS(Operation),
         {KIVO_WSDL(DOCUMENTATION), KIVO_WSDL(INPUT), KIVO_WSDL(OUTPUT), KIVO_WSDL(FAULT),
          KIVO_SOAP(OPERATION), KIVO_METAANY}},
        {SM::ST_INWSDLDOCUMENTATION,
         KIVO_WSDL(DOCUMENTATION),
         KIVO_HANDLERS(WSDLDocumentation),
         {KIVO_METAANY}},
        {SM::ST_ININPUT,
         KIVO_WSDL(INPUT),
         KIVO_HANDLERS(MessageReference),
         {KIVO_SOAP(HEADER), KIVO_SOAP(BODY), KIVO_METAANY, KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INOUTPUT,
         KIVO_WSDL(OUTPUT),
         KIVO_HANDLERS(MessageReference),
         {KIVO_SOAP(HEADER), KIVO_SOAP(BODY), KIVO_METAANY, KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INFAULT,
         KIVO_WSDL(FAULT),
         KIVO_HANDLERS(MessageReference),
         {KIVO_SOAP(FAULT), KIVO_METAANY, KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INBINDING,
         KIVO_WSDL(BINDING),
         KIVO_HANDLERS(Binding),
         {KIVO_WSDL(OPERATION), KIVO_WSDL(DOCUMENTATION), KIVO_METAANY}},
        {SM::ST_INSOAPBINDING, KIVO_SOAP(BINDING), KIVO_HANDLERS(SoapBinding), {KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INSOAPOPERATION,
         KIVO_SOAP(OPERATION),
         KIVO_HANDLERS(SoapOperation),
         {KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INSOAPHEADER,
         KIVO_SOAP(HEADER),
         KIVO_HANDLERS(SoapHeader),
         {KIVO_SOAP(HEADERFAULT), KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INSOAPHEADERFAULT,
         KIVO_SOAP(HEADERFAULT),
         KIVO_HANDLERS(SoapHeaderFault),
         {KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INSOAPBODY, KIVO_SOAP(BODY), KIVO_HANDLERS(SoapBody), {KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INSOAPFAULT, KIVO_SOAP(FAULT), KIVO_HANDLERS(SoapFault), {KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INSOAP12BINDING,
         KIVO_SOAP12(BINDING),
         KIVO_HANDLERS(SoapBinding),
         {KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INSOAP12OPERATION,
         KIVO_SOAP12(OPERATION),
         KIVO_HANDLERS(SoapOperation),
         {KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INSOAP12HEADER,
         KIVO_SOAP12(HEADER),
         KIVO_HANDLERS(SoapHeader),
         {KIVO_SOAP12(HEADERFAULT), KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INSOAP12HEADERFAULT,
         KIVO_SOAP12(HEADERFAULT),
         KIVO_HANDLERS(SoapHeaderFault),
         {KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INSOAP12BODY, KIVO_SOAP12(BODY), KIVO_HANDLERS(SoapBody), {KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INSOAP12FAULT, KIVO_SOAP12(FAULT), KIVO_HANDLERS(SoapFault), {KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INSERVICE,
         KIVO_WSDL(SERVICE),
         KIVO_HANDLERS(Service),
         {KIVO_WSDL(PORT), KIVO_WSDL(DOCUMENTATION), KIVO_METAANY}},
        {SM::ST_INPORT,
         KIVO_WSDL(PORT),
         KIVO_HANDLERS(Port),
         {KIVO_SOAP(ADDRESS), KIVO_WSDL(DOCUMENTATION), KIVO_METAANY}},
        {SM::ST_INSOAPADDRESS, KIVO_SOAP(ADDRESS), KIVO_HANDLERS(Ignore), {KIVO_WSDL(DOCUMENTATION)}},
        {SM::ST_INCOMPLEXCONTENT,
         KIVO_XS(COMPLEXCONTENT),
         KIVO_HANDLERS(ComplexContent),
         {KIVO_XS(ANNOTATION), KIVO_XS(RESTRICTION), KIVO_XS(EXTENSION)}},
        {SM::ST_INSIMPLECONTENT,
         KIVO_XS(SIMPLECONTENT),
         KIVO_HANDLERS(SimpleContent),
         {KIVO_XS(ANNOTATION), KIVO_XS(RESTRICTION), KIVO_XS(EXTENSION)}},
        {SM::ST_INSIMPLETYPE,
         KIVO_XS(SIMPLETYPE),
         KIVO_HANDLERS(SimpleType),
         {KIVO_XS(ANNOTATION), KIVO_XS(RESTRICTION), KIVO_XS(LIST), KIVO_XS(UNION)}},
    };
    for (const Row& row : table)
    {
        // ST_INDOCUMENT and ST_INUNINITIALIZED have no key. They still get their slot below, so
        // their handlers and children can be looked up by state.
        if (row.key.pNamespace)
        {
            const std::string key = row.key.text();
            // Two rows with one key would silently send an element to the later state. Equal local
            // names are fine as long as the namespaces differ, as with xs:documentation and the
            // WSDL documentation element.
            KIVO_ASSERT(_states.find(key) == _states.end());
            _states[key] = row.state;
        }
        std::set<std::string> children;
        // The keys become strings of their own here, because the table lives only until this
        // function returns while the StateInfo entries stay.
        for (const Key& child : row.children)
            children.insert(child.text());
        _stateInfo[row.state] = StateInfo(row.state, row.start, row.end, children);
    }
}

// The parent state matters only for xs:restriction and xs:extension; any other element is found by
// its name alone. An unknown name is no error here but gives ST_INUNINITIALIZED.
StateMachine::State StateMachine::state(const std::string& namespaceURI, const std::string& elementName,
                                        State parentState) const
{
    // The comparison depends on the order of the State enumeration: ST_INCOMPLEXCONTENT,
    // ST_INSIMPLECONTENT and ST_INSIMPLETYPE have to be declared after ST_INSOAPADDRESS. If one of
    // them moved before it, a restriction inside that state would no longer get a state of its
    // own.
    if (parentState > ST_INSOAPADDRESS && namespaceURI == Constants::XSD_NAMESPACE_URI)
    {
        const std::string* pCode = nullptr;
        if (elementName == Constants::XSD_RESTRICTION)
        {
            // For example, xs:restriction below ST_INSIMPLECONTENT picks SIMPLECONTENTRESTRICTION,
            // whose row leads to ST_INSIMPLECONTENTRESTRICTION. A parent that is neither of the
            // two content states is taken to be a simpleType.
            pCode = parentState == ST_INCOMPLEXCONTENT  ? &Constants::XSD_COMPLEXRESTRICTION
                    : parentState == ST_INSIMPLECONTENT ? &Constants::XSD_SIMPLECONTENTRESTRICTION
                                                        : &Constants::XSD_SIMPLETYPERESTRICTION;
        }
        else if (elementName == Constants::XSD_EXTENSION)
        {
            // Inside this range, any parent other than complexContent gives the simple extension.
            // The row of xs:simpleType does not list EXTENSION, so it is isAllowed() that rules
            // out an extension there.
            pCode = parentState == ST_INCOMPLEXCONTENT ? &Constants::XSD_COMPLEXEXTENSION
                                                       : &Constants::XSD_SIMPLEEXTENSION;
        }
        // The result of find() is used without a test, so each of the five derived names that can
        // be chosen above needs its row in the table.
        if (pCode)
            return _states.find(Kivo::cat(Constants::XSD_NAMESPACE_URI, *pCode))->second;
    }
    // restriction and extension have no state of their own anywhere else,
    // and elements of other namespaces may carry any name.
    if (namespaceURI == Constants::XSD_NAMESPACE_URI &&
        (elementName == Constants::XSD_RESTRICTION || elementName == Constants::XSD_EXTENSION))
        return ST_INUNINITIALIZED;
    auto it = _states.find(Kivo::cat(namespaceURI, elementName));
    return it == _states.end() ? ST_INUNINITIALIZED : it->second;
}

} // namespace Parser
} // namespace XSD
} // namespace Kivo
