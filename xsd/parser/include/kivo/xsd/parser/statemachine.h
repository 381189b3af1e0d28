#ifndef KIVO_XSD_PARSER_STATEMACHINE_H
#define KIVO_XSD_PARSER_STATEMACHINE_H

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Kivo
{
namespace XSD
{
namespace Parser
{

class XSDContentHandler;

// The element state table of the schema and WSDL parser: for every element
// kind the parser understands, the key (namespace URI followed by the local
// name), the handler members called at its start and end tags and the child
// elements it admits. One instance is built on first use and then only read.
class StateMachine
{
public:
    enum State
    {
        ST_INALL = 0,
        ST_INANNOTATION,
        ST_INANY,
        ST_INANYATTRIBUTE,
        ST_INAPPINFO,
        ST_INATTRIBUTE,
        ST_INATTRIBUTEGROUP,
        ST_INCHOICE,
        ST_INCOMPLEXTYPE,
        ST_INDOCUMENT,
        ST_INDOCUMENTATION,
        ST_INELEMENT,
        ST_INSIMPLEEXTENSION,
        ST_INCOMPLEXEXTENSION,
        ST_INFIELD,
        ST_INGROUP,
        ST_INIMPORT,
        ST_ININCLUDE,
        ST_INKEY,
        ST_INKEYREF,
        ST_INLIST,
        ST_INNOTATION,
        ST_INREDEFINE,
        ST_INSIMPLETYPERESTRICTION,
        ST_INSIMPLECONTENTRESTRICTION,
        ST_INCOMPLEXRESTRICTION,
        ST_INSCHEMA,
        ST_INSELECTOR,
        ST_INSEQUENCE,
        ST_INUNION,
        ST_INUNIQUE,
        ST_INENUMERATION,
        ST_INFRACTIONDIGITS,
        ST_INLENGTH,
        ST_INMAXEXCLUSIVE,
        ST_INMAXINCLUSIVE,
        ST_INMAXLENGTH,
        ST_INMINEXCLUSIVE,
        ST_INMININCLUSIVE,
        ST_INMINLENGTH,
        ST_INPATTERN,
        ST_INTOTALDIGITS,
        ST_INUNINITIALIZED,
        ST_INWHITESPACE,
        ST_INMETAANY,
        ST_INDEFINITIONS,
        ST_INTYPES,
        ST_INMESSAGE,
        ST_INPART,
        ST_INPORTTYPE,
        ST_INOPERATION,
        ST_INWSDLDOCUMENTATION,
        ST_ININPUT,
        ST_INOUTPUT,
        ST_INFAULT,
        ST_INBINDING,
        ST_INSOAPBINDING,
        ST_INSOAPOPERATION,
        ST_INSOAPHEADER,
        ST_INSOAPHEADERFAULT,
        ST_INSOAPBODY,
        ST_INSOAPFAULT,
        ST_INSOAP12BINDING,
        ST_INSOAP12OPERATION,
        ST_INSOAP12HEADER,
        ST_INSOAP12HEADERFAULT,
        ST_INSOAP12BODY,
        ST_INSOAP12FAULT,
        ST_INSERVICE,
        ST_INPORT,
        ST_INSOAPADDRESS,
        ST_INCOMPLEXCONTENT,
        ST_INSIMPLECONTENT,
        ST_INSIMPLETYPE
    };

    using AttributeMap = std::map<std::string, const std::string>;
    using StartHandler = void (XSDContentHandler::*)(const std::string&, const std::string&,
                                                     const std::string&, const AttributeMap&);
    using EndHandler = void (XSDContentHandler::*)(const std::string&, const std::string&,
                                                   const std::string&);

    // The record of one state.
    struct StateInfo
    {
        StateInfo();
        StateInfo(State s, StartHandler start, EndHandler end, const std::set<std::string>& children);

        // True when any child is admitted or the child's key is listed.
        bool isAllowed(const std::string& namespaceURI, const std::string& localName) const;
        bool allowsAny() const { return anyAllowed; }

        State state;
        StartHandler startHandler;
        EndHandler endHandler;
        bool anyAllowed;
        std::set<std::string> allowedChildren;
    };

    StateMachine();
    StateMachine(const StateMachine&) = default;
    StateMachine& operator=(const StateMachine&) = default;
    virtual ~StateMachine();

    // The state of an element below parentState. restriction and extension
    // of the XML Schema namespace below complexContent, simpleContent or
    // simpleType map to their own states. Unknown elements, those two
    // anywhere else among them, give ST_INUNINITIALIZED.
    State state(const std::string& namespaceURI, const std::string& elementName, State parentState) const;
    const StateInfo& stateInfo(State s) const { return _stateInfo[s]; }

private:
    void initialize();

    std::vector<StateInfo> _stateInfo;
    std::map<std::string, State> _states;
};

} // namespace Parser
} // namespace XSD
} // namespace Kivo

#endif
