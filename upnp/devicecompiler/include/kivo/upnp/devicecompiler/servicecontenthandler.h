#ifndef KIVO_UPNP_DEVICECOMPILER_SERVICECONTENTHANDLER_H
#define KIVO_UPNP_DEVICECOMPILER_SERVICECONTENTHANDLER_H

#include "kivo/upnp/devicecompiler/service.h"
#include "kivo/xml/contenthandler.h"
#include "kivo/xml/locator.h"

#include <map>
#include <stack>
#include <string>
#include <vector>

namespace Kivo
{
namespace UPnP
{
namespace DeviceCompiler
{

class ServiceContentHandler;

// Which element may appear where in a service description, and what its
// start and end do: one entry per state, each with its allowed children.
class ServiceStateMachine
{
public:
    enum State
    {
        ST_UNINITIALIZED,
        ST_DOCUMENT,
        ST_SCPD,
        ST_SPECVERSION,
        ST_MAJOR,
        ST_MINOR,
        ST_ACTIONLIST,
        ST_ACTION,
        ST_ACTION_NAME,
        ST_ACTION_OPTIONAL,
        ST_ARGUMENTLIST,
        ST_ARGUMENT,
        ST_ARGUMENT_NAME,
        ST_DIRECTION,
        ST_RETVAL,
        ST_RELATEDSTATEVARIABLE,
        ST_SERVICESTATETABLE,
        ST_STATEVARIABLE,
        ST_STATEVARIABLE_NAME,
        ST_DATATYPE,
        ST_DEFAULTVALUE,
        ST_ALLOWEDVALUE,
        ST_ALLOWEDVALUELIST,
        ST_ALLOWEDVALUERANGE,
        ST_MINIMUM,
        ST_MAXIMUM,
        ST_STEP,
        ST_STATEVARIABLE_OPTIONAL,
        ST_SENDEVENTSATTRIBUTE,
        ST_COUNT
    };

    using StartHandler = void (ServiceContentHandler::*)(const std::string&, const std::string&,
                                                         const std::string&, const XML::Attributes&);
    using EndHandler = void (ServiceContentHandler::*)(const std::string&, const std::string&,
                                                       const std::string&);

    struct StateInfo
    {
        StateInfo();

        // ST_UNINITIALIZED when the element is not allowed here.
        State nextState(const std::string& localName) const;

        State state;
        StartHandler start;
        EndHandler end;
        std::map<std::string, State> transitions;
    };

    static const std::string SCPD;
    static const std::string SPEC_VERSION;
    static const std::string MAJOR;
    static const std::string MINOR;
    static const std::string ACTION_LIST;
    static const std::string ACTION;
    static const std::string ACTION_NAME;
    static const std::string ARGUMENT_LIST;
    static const std::string ARGUMENT;
    static const std::string ARGUMENT_NAME;
    static const std::string DIRECTION;
    static const std::string RETVAL;
    // The spelling of the device architecture's own documents.
    static const std::string RETVAL_STANDARD;
    static const std::string RELATED_STATE_VARIABLE;
    static const std::string SERVICE_STATE_TABLE;
    static const std::string STATE_VARIABLE;
    static const std::string STATE_VARIABLE_NAME;
    static const std::string DATA_TYPE;
    static const std::string DEFAULT_VALUE;
    static const std::string SEND_EVENTS;
    static const std::string SEND_EVENTS_ATTRIBUTE;
    static const std::string ALLOWED_VALUE_LIST;
    static const std::string ALLOWED_VALUE;
    static const std::string ALLOWED_VALUE_RANGE;
    static const std::string MINIMUM;
    static const std::string MAXIMUM;
    static const std::string STEP;
    static const std::string ACTION_OPTIONAL;
    static const std::string STATE_VARIABLE_OPTIONAL;

    virtual ~ServiceStateMachine();

    static const ServiceStateMachine& instance();
    const StateInfo& stateInfo(State state) const;

private:
    ServiceStateMachine();

    std::vector<StateInfo> _states;
};

// Reads one service description into a Service. Structure is strict (an
// element the state machine does not allow at its place ends the parse with
// IllegalStateException); order and repetition of children are free, the
// last value wins.
class ServiceContentHandler : public XML::ContentHandler
{
public:
    // Descriptions larger than this are refused before parsing.
    static constexpr std::size_t MAX_DOCUMENT_SIZE = 1024 * 1024;

    ServiceContentHandler();
    ~ServiceContentHandler() override;

    const Service& service() const { return _service; }

    // Reads the file (at most MAX_DOCUMENT_SIZE bytes) and parses it with
    // namespace processing on and external entities off.
    static Service parseFile(const std::string& path);
    // documentName, when given, names the document in error messages.
    static Service parseString(const std::string& xml, const std::string& documentName = "");

    void setDocumentLocator(const XML::Locator* loc) override;
    void startDocument() override;
    void endDocument() override;
    void startElement(const XML::XMLString& uri, const XML::XMLString& localName, const XML::XMLString& qname,
                      const XML::Attributes& attributes) override;
    void endElement(const XML::XMLString& uri, const XML::XMLString& localName,
                    const XML::XMLString& qname) override;
    void characters(const XML::XMLChar ch[], int start, int length) override;
    void ignorableWhitespace(const XML::XMLChar ch[], int start, int length) override;
    void processingInstruction(const XML::XMLString& target, const XML::XMLString& data) override;
    void startPrefixMapping(const XML::XMLString& prefix, const XML::XMLString& uri) override;
    void endPrefixMapping(const XML::XMLString& prefix) override;
    void skippedEntity(const XML::XMLString& name) override;

private:
    friend class ServiceStateMachine;

    using Attrs = XML::Attributes;

    void startIllegal(const std::string&, const std::string&, const std::string&, const Attrs&);
    void endIllegal(const std::string&, const std::string&, const std::string&);
    void startNothing(const std::string&, const std::string&, const std::string&, const Attrs&);
    void endNothing(const std::string&, const std::string&, const std::string&);
    void startScpd(const std::string&, const std::string&, const std::string&, const Attrs&);
    void endMajor(const std::string&, const std::string&, const std::string&);
    void endMinor(const std::string&, const std::string&, const std::string&);
    void startAction(const std::string&, const std::string&, const std::string&, const Attrs&);
    void endActionName(const std::string&, const std::string&, const std::string&);
    void endActionOptional(const std::string&, const std::string&, const std::string&);
    void startArgument(const std::string&, const std::string&, const std::string&, const Attrs&);
    void endArgument(const std::string&, const std::string&, const std::string&);
    void endArgumentName(const std::string&, const std::string&, const std::string&);
    void endDirection(const std::string&, const std::string&, const std::string&);
    void endRetVal(const std::string&, const std::string&, const std::string&);
    void endRelatedStateVariable(const std::string&, const std::string&, const std::string&);
    void startStateVariable(const std::string&, const std::string&, const std::string&, const Attrs&);
    void endStateVariableName(const std::string&, const std::string&, const std::string&);
    void endDataType(const std::string&, const std::string&, const std::string&);
    void endDefaultValue(const std::string&, const std::string&, const std::string&);
    void endStateVariableOptional(const std::string&, const std::string&, const std::string&);
    void endSendEventsAttribute(const std::string&, const std::string&, const std::string&);
    void startAllowedValueList(const std::string&, const std::string&, const std::string&, const Attrs&);
    void endAllowedValueList(const std::string&, const std::string&, const std::string&);
    void endAllowedValue(const std::string&, const std::string&, const std::string&);
    void startAllowedValueRange(const std::string&, const std::string&, const std::string&, const Attrs&);
    void endAllowedValueRange(const std::string&, const std::string&, const std::string&);
    void endMinimum(const std::string&, const std::string&, const std::string&);
    void endMaximum(const std::string&, const std::string&, const std::string&);
    void endStep(const std::string&, const std::string&, const std::string&);

    // "<document>:<line>:<column>: " (or "line N, column C: " without a
    // document name): where the parser stands, for error messages.
    std::string where() const;
    void checkUnique(const std::string& kind, const std::string& name, bool duplicate) const;

    Action& lastAction();
    StateVariable& lastStateVariable();
    int parsedChars() const;
    // A limit or step of an allowed value range: 64 bits, so that a ui4
    // range up to 4294967295 is read.
    Kivo::Int64 parsedRangeLimit() const;

    std::stack<ServiceStateMachine::State> _states;
    std::vector<std::string> _elements;
    const XML::Locator* _pLocator = nullptr;
    std::string _documentName;
    std::string _chars;
    Service _service;
    Argument _arg;
    Kivo::AutoPtr<ListRestriction> _pListRestriction;
    Kivo::AutoPtr<RangeRestriction> _pRangeRestriction;
};

} // namespace DeviceCompiler
} // namespace UPnP
} // namespace Kivo

#endif
