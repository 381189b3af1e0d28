/*
 * Turns the XML text of a UPnP service description into a Service object while a SAX parser walks
 * through it. A shared, constant table maps each state and child element name to the next state,
 * along with the handlers to run when that element opens and closes. The content handler keeps a
 * stack of those states, collects character data, and dispatches through the table. Opening
 * handlers create the object being described, and closing handlers of leaf elements write the
 * collected text into it. An element the table does not list under its parent ends the parse with
 * an exception, so handlers can rely on their enclosing object existing.
 */
#include "kivo/upnp/devicecompiler/servicecontenthandler.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/numberparser.h"
#include "kivo/stringfunctions.h"
#include "kivo/xml/attributes.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/saxparser.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

namespace Kivo
{
namespace UPnP
{
namespace DeviceCompiler
{

// These names are compared exactly, including case. Several constants share one spelling, such as
// "name" for actions, arguments and state variables. That causes no clash, because a name is
// looked up only among the children of the current state.
const std::string ServiceStateMachine::SCPD("scpd");
const std::string ServiceStateMachine::SPEC_VERSION("specVersion");
const std::string ServiceStateMachine::MAJOR("major");
const std::string ServiceStateMachine::MINOR("minor");
const std::string ServiceStateMachine::ACTION_LIST("actionList");
const std::string ServiceStateMachine::ACTION("action");
const std::string ServiceStateMachine::ACTION_NAME("name");
const std::string ServiceStateMachine::ARGUMENT_LIST("argumentList");
const std::string ServiceStateMachine::ARGUMENT("argument");
const std::string ServiceStateMachine::ARGUMENT_NAME("name");
const std::string ServiceStateMachine::DIRECTION("direction");
// Two spellings of the same element, "retVal" and "retval". The table sends both to ST_RETVAL, so
// they are handled alike.
const std::string ServiceStateMachine::RETVAL("retVal");
const std::string ServiceStateMachine::RETVAL_STANDARD("retval");
const std::string ServiceStateMachine::RELATED_STATE_VARIABLE("relatedStateVariable");
const std::string ServiceStateMachine::SERVICE_STATE_TABLE("serviceStateTable");
const std::string ServiceStateMachine::STATE_VARIABLE("stateVariable");
const std::string ServiceStateMachine::STATE_VARIABLE_NAME("name");
const std::string ServiceStateMachine::DATA_TYPE("dataType");
const std::string ServiceStateMachine::DEFAULT_VALUE("defaultValue");
// An attribute of stateVariable, so it has no entry in the transition table. The constant that
// follows names a child element carrying the same setting.
const std::string ServiceStateMachine::SEND_EVENTS("sendEvents");
const std::string ServiceStateMachine::SEND_EVENTS_ATTRIBUTE("sendEventsAttribute");
const std::string ServiceStateMachine::ALLOWED_VALUE_LIST("allowedValueList");
const std::string ServiceStateMachine::ALLOWED_VALUE("allowedValue");
const std::string ServiceStateMachine::ALLOWED_VALUE_RANGE("allowedValueRange");
const std::string ServiceStateMachine::MINIMUM("minimum");
const std::string ServiceStateMachine::MAXIMUM("maximum");
const std::string ServiceStateMachine::STEP("step");
const std::string ServiceStateMachine::ACTION_OPTIONAL("Optional");
const std::string ServiceStateMachine::STATE_VARIABLE_OPTIONAL("Optional");

// A fresh entry refuses everything: it has no transitions and its handlers throw. A state without
// a row in the table below keeps these values, as ST_UNINITIALIZED does.
ServiceStateMachine::StateInfo::StateInfo()
    : state(ST_UNINITIALIZED), start(&ServiceContentHandler::startIllegal),
      end(&ServiceContentHandler::endIllegal)
{
}

// ST_UNINITIALIZED doubles as the "no such child" answer. This works because no row lists it as
// the target of a transition; startElement turns it into an error.
ServiceStateMachine::State ServiceStateMachine::StateInfo::nextState(const std::string& localName) const
{
    auto it = transitions.find(localName);
    return it == transitions.end() ? ST_UNINITIALIZED : it->second;
}

ServiceStateMachine::ServiceStateMachine() : _states(ST_COUNT)
{
    using H = ServiceContentHandler;
    // One row per state: its handlers, then the elements allowed directly inside it. A new element
    // needs a State value below ST_COUNT, a row of its own and an entry in its parent's children.
    // With only the parent entry, the element would be accepted and then reach startIllegal. An
    // empty child list marks a leaf, inside which any nested element is refused.
    const struct
    {
        State state;
        StartHandler start;
        EndHandler end;
        // Points at the name constants, which are copied into the map when the machine is built.
        // They must therefore be constructed before the first call to instance(), which rules out
        // calling it from another source file's static initialisers.
        std::vector<std::pair<const std::string*, State>> children;
    } table[] = {
        {ST_DOCUMENT, &H::startIllegal, &H::endIllegal, {{&SCPD, ST_SCPD}}},
        {ST_SCPD,
         &H::startScpd,
         &H::endNothing,
         {{&SPEC_VERSION, ST_SPECVERSION},
          {&ACTION_LIST, ST_ACTIONLIST},
          {&SERVICE_STATE_TABLE, ST_SERVICESTATETABLE}}},
        {ST_SPECVERSION, &H::startNothing, &H::endNothing, {{&MAJOR, ST_MAJOR}, {&MINOR, ST_MINOR}}},
        {ST_MAJOR, &H::startNothing, &H::endMajor, {}},
        {ST_MINOR, &H::startNothing, &H::endMinor, {}},
        {ST_ACTIONLIST, &H::startNothing, &H::endNothing, {{&ACTION, ST_ACTION}}},
        {ST_ACTION,
         &H::startAction,
         &H::endNothing,
         {{&ACTION_NAME, ST_ACTION_NAME},
          {&ACTION_OPTIONAL, ST_ACTION_OPTIONAL},
          {&ARGUMENT_LIST, ST_ARGUMENTLIST}}},
        {ST_ACTION_NAME, &H::startNothing, &H::endActionName, {}},
        {ST_ACTION_OPTIONAL, &H::startNothing, &H::endActionOptional, {}},
        {ST_ARGUMENTLIST, &H::startNothing, &H::endNothing, {{&ARGUMENT, ST_ARGUMENT}}},
        {ST_ARGUMENT,
         &H::startArgument,
         &H::endArgument,
         {{&ARGUMENT_NAME, ST_ARGUMENT_NAME},
          {&DIRECTION, ST_DIRECTION},
          {&RETVAL, ST_RETVAL},
          {&RETVAL_STANDARD, ST_RETVAL},
          {&RELATED_STATE_VARIABLE, ST_RELATEDSTATEVARIABLE}}},
        {ST_ARGUMENT_NAME, &H::startNothing, &H::endArgumentName, {}},
        {ST_DIRECTION, &H::startNothing, &H::endDirection, {}},
        {ST_RETVAL, &H::startNothing, &H::endRetVal, {}},
        {ST_RELATEDSTATEVARIABLE, &H::startNothing, &H::endRelatedStateVariable, {}},
        {ST_SERVICESTATETABLE, &H::startNothing, &H::endNothing, {{&STATE_VARIABLE, ST_STATEVARIABLE}}},
        {ST_STATEVARIABLE,
         &H::startStateVariable,
         &H::endNothing,
         {{&STATE_VARIABLE_NAME, ST_STATEVARIABLE_NAME},
          {&DATA_TYPE, ST_DATATYPE},
          {&STATE_VARIABLE_OPTIONAL, ST_STATEVARIABLE_OPTIONAL},
          {&DEFAULT_VALUE, ST_DEFAULTVALUE},
          {&ALLOWED_VALUE_LIST, ST_ALLOWEDVALUELIST},
          {&ALLOWED_VALUE_RANGE, ST_ALLOWEDVALUERANGE},
          {&SEND_EVENTS_ATTRIBUTE, ST_SENDEVENTSATTRIBUTE}}},
        {ST_STATEVARIABLE_NAME, &H::startNothing, &H::endStateVariableName, {}},
        {ST_DATATYPE, &H::startNothing, &H::endDataType, {}},
        {ST_DEFAULTVALUE, &H::startNothing, &H::endDefaultValue, {}},
        {ST_ALLOWEDVALUE, &H::startNothing, &H::endAllowedValue, {}},
        {ST_ALLOWEDVALUELIST,
         &H::startAllowedValueList,
         &H::endAllowedValueList,
         {{&ALLOWED_VALUE, ST_ALLOWEDVALUE}}},
        {ST_ALLOWEDVALUERANGE,
         &H::startAllowedValueRange,
         &H::endAllowedValueRange,
         {{&MINIMUM, ST_MINIMUM}, {&MAXIMUM, ST_MAXIMUM}, {&STEP, ST_STEP}}},
        {ST_MINIMUM, &H::startNothing, &H::endMinimum, {}},
        {ST_MAXIMUM, &H::startNothing, &H::endMaximum, {}},
        {ST_STEP, &H::startNothing, &H::endStep, {}},
        {ST_STATEVARIABLE_OPTIONAL, &H::startNothing, &H::endStateVariableOptional, {}},
        {ST_SENDEVENTSATTRIBUTE, &H::startNothing, &H::endSendEventsAttribute, {}},
    };
    for (const auto& row : table)
    {
        // Rows are placed by their state value, not by their position, so their order in the table
        // is free; ST_ALLOWEDVALUE, for example, stands before its parent list.
        StateInfo& info = _states[row.state];
        info.state = row.state;
        info.start = row.start;
        info.end = row.end;
        for (const auto& child : row.children)
            info.transitions[*child.first] = child.second;
    }
}

ServiceStateMachine::~ServiceStateMachine() = default;

const ServiceStateMachine& ServiceStateMachine::instance()
{
    // Built on first use, and the language guarantees that concurrent first calls build it once.
    // It is const afterwards, so handlers share it without locking.
    static const ServiceStateMachine machine;
    return machine;
}

const ServiceStateMachine::StateInfo& ServiceStateMachine::stateInfo(State state) const
{
    return _states.at(state);
}

ServiceContentHandler::ServiceContentHandler()
{
    // Bottom marker of the stack. During a document the stack holds this entry, ST_DOCUMENT and
    // then one state per open element, so it is two deeper than _elements.
    _states.push(ServiceStateMachine::ST_UNINITIALIZED);
}

ServiceContentHandler::~ServiceContentHandler() = default;

Service ServiceContentHandler::parseFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw OpenFileException(path);
    std::string xml;
    char buffer[8192];
    // The final read usually comes up short and sets the fail bit although it delivered data,
    // hence the gcount() test. A file of 10000 bytes gives 8192, then 1808 with a failed read,
    // then 0, which ends the loop.
    while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0)
    {
        xml.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so an oversized file is abandoned at most one buffer past the
        // limit instead of being loaded whole.
        if (xml.size() > MAX_DOCUMENT_SIZE)
            throw DataFormatException("Service description too large", path);
    }
    return parseString(xml, path);
}

Service ServiceContentHandler::parseString(const std::string& xml, const std::string& documentName)
{
    // Repeated here for callers that pass text directly and never go through parseFile.
    if (xml.size() > MAX_DOCUMENT_SIZE)
        throw DataFormatException("Service description too large", documentName);
    // A new handler for each parse, so a document that fails halfway leaves no states, text or
    // partial service behind for the next one.
    ServiceContentHandler handler;
    handler._documentName = documentName;
    XML::SAXParser parser;
    // Namespace processing supplies the local names that the transition table is keyed on. An
    // element written with a prefix, such as x:action, is thus looked up as "action".
    parser.setFeature(XML::XMLReader::FEATURE_NAMESPACES, true);
    // Keeps qualified names available; startStateVariable finds its attribute by qualified name.
    parser.setFeature(XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    // External entities, general and parameter alike, are not to be fetched, so parsing a
    // description does not make the parser open other files or addresses.
    parser.setFeature(XML::XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, false);
    parser.setFeature(XML::XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES, false);
    parser.setContentHandler(&handler);
    // The document's name goes with the text, so that the parser's own
    // errors name it too.
    std::istringstream istr(xml);
    XML::InputSource source(istr);
    source.setSystemId(documentName);
    parser.parse(&source);
    return handler.service();
}

void ServiceContentHandler::setDocumentLocator(const XML::Locator* loc)
{
    // The parser owns the locator and passes it before the document starts. It is only meaningful
    // while parsing runs, which is when where() reads it.
    _pLocator = loc;
}

std::string ServiceContentHandler::where() const
{
    std::string text = _documentName.empty() ? "" : _documentName + ":";
    if (_pLocator)
    {
        const std::string line = std::to_string(_pLocator->getLineNumber());
        const std::string column = std::to_string(_pLocator->getColumnNumber());
        text += _documentName.empty() ? "line " + line + ", column " + column : line + ":" + column;
    }
    return text.empty() ? text : text + ": ";
}

// Two actions, two state variables or two arguments of one action on the
// same side of the call with one name cannot be told apart on the wire.
void ServiceContentHandler::checkUnique(const std::string& kind, const std::string& name,
                                        bool duplicate) const
{
    if (duplicate)
        throw DataFormatException(where() + kind + " \"" + name + "\" appears twice");
}

void ServiceContentHandler::startDocument()
{
    KIVO_ASSERT(_states.top() == ServiceStateMachine::ST_UNINITIALIZED);
    _states.push(ServiceStateMachine::ST_DOCUMENT);
}

void ServiceContentHandler::endDocument()
{
    _states.pop();
}

void ServiceContentHandler::startElement(const XML::XMLString& uri, const XML::XMLString& localName,
                                         const XML::XMLString& qname, const XML::Attributes& attributes)
{
    // Drops whatever was collected before this tag, such as the indentation between an action and
    // its name. A leaf's closing handler therefore sees only that leaf's own text. After a child
    // closes, its text is still in the buffer, so closing handlers of elements with children must
    // not read _chars.
    _chars.clear();
    const ServiceStateMachine& machine = ServiceStateMachine::instance();
    ServiceStateMachine::State next = machine.stateInfo(_states.top()).nextState(localName);
    if (next == ServiceStateMachine::ST_UNINITIALIZED)
    {
        // No open element means this is the root, which deserves a message saying that the whole
        // document is of the wrong kind.
        if (_elements.empty())
            throw IllegalStateException(where() + "document element \"" + localName + "\" is not \"" +
                                        ServiceStateMachine::SCPD + "\": not a service description");
        // The new element has not been pushed yet, so the back of _elements is still its parent.
        throw IllegalStateException(where() + "element \"" + localName + "\" is not allowed in \"" +
                                    _elements.back() + "\"");
    }
    // Both stacks grow together, and before the handler runs, so an opening handler already finds
    // its own state on top. endElement shrinks them in step.
    _states.push(next);
    _elements.push_back(localName);
    (this->*machine.stateInfo(next).start)(uri, localName, qname, attributes);
}

void ServiceContentHandler::endElement(const XML::XMLString& uri, const XML::XMLString& localName,
                                       const XML::XMLString& qname)
{
    (this->*ServiceStateMachine::instance().stateInfo(_states.top()).end)(uri, localName, qname);
    // Popped only after the closing handler has run, since the top state is what selects that
    // handler. Well-formed XML guarantees that the element being closed is the one opened last.
    _states.pop();
    _elements.pop_back();
}

void ServiceContentHandler::characters(const XML::XMLChar ch[], int start, int length)
{
    // Appends rather than assigns, because a SAX parser may deliver one run of text in several
    // pieces, for instance around an entity reference.
    _chars.append(ch + start, static_cast<std::size_t>(length));
}

void ServiceContentHandler::ignorableWhitespace(const XML::XMLChar[], int, int) {}

void ServiceContentHandler::processingInstruction(const XML::XMLString&, const XML::XMLString&) {}

void ServiceContentHandler::startPrefixMapping(const XML::XMLString&, const XML::XMLString&) {}

void ServiceContentHandler::endPrefixMapping(const XML::XMLString&) {}

void ServiceContentHandler::skippedEntity(const XML::XMLString&) {}

void ServiceContentHandler::startIllegal(const std::string&, const std::string&, const std::string&,
                                         const Attrs&)
{
    throw IllegalStateException();
}

void ServiceContentHandler::endIllegal(const std::string&, const std::string&, const std::string&)
{
    throw IllegalStateException();
}

// Does nothing on purpose. Dispatch calls the stored handler pointers without a null test, so a
// state with no work to do still needs a real method.
void ServiceContentHandler::startNothing(const std::string&, const std::string&, const std::string&,
                                         const Attrs&)
{
}

void ServiceContentHandler::endNothing(const std::string&, const std::string&, const std::string&) {}

// The action currently being read is the last one in the list. The list must not be empty; the
// table ensures this, because states inside an action can be entered only after startAction has
// appended one.
Action& ServiceContentHandler::lastAction()
{
    return _service.actions().back();
}

// Same rule as lastAction: valid once startStateVariable has appended an entry, which precedes
// every handler for the children of a state variable.
StateVariable& ServiceContentHandler::lastStateVariable()
{
    return _service.stateVariables().back();
}

// Trimming lets a number be surrounded by blanks or line breaks, so "<major> 1 </major>" reads as
// 1.
int ServiceContentHandler::parsedChars() const
{
    return NumberParser::parse(trim(_chars));
}

void ServiceContentHandler::startScpd(const std::string&, const std::string&, const std::string&,
                                      const Attrs&)
{
    _service = Service();
}

void ServiceContentHandler::endMajor(const std::string&, const std::string&, const std::string&)
{
    _service.setMajor(parsedChars());
}

void ServiceContentHandler::endMinor(const std::string&, const std::string&, const std::string&)
{
    _service.setMinor(parsedChars());
}

void ServiceContentHandler::startAction(const std::string&, const std::string&, const std::string&,
                                        const Attrs&)
{
    // Appended empty, then filled in by the closing handlers of its children, whatever order they
    // come in.
    _service.actions().push_back(Action());
}

void ServiceContentHandler::endActionName(const std::string&, const std::string&, const std::string&)
{
    const std::string name = trim(_chars);
    const auto& actions = _service.actions();
    // The last entry is the action now being named, so the search stops one short of it. With a
    // single action the range is empty and nothing can clash.
    checkUnique(
        "action", name,
        std::any_of(actions.begin(), actions.end() - 1, [&](const Action& a) { return a.name() == name; }));
    lastAction().setName(name);
}

void ServiceContentHandler::endActionOptional(const std::string&, const std::string&, const std::string&)
{
    lastAction().setOptional(true);
}

void ServiceContentHandler::startArgument(const std::string&, const std::string&, const std::string&,
                                          const Attrs&)
{
    // Arguments are built in a scratch object, unlike actions, because where they are stored
    // depends on the direction, which is settled only at the closing tag. Resetting it keeps
    // values from the previous argument out.
    _arg = Argument();
}

void ServiceContentHandler::endArgument(const std::string&, const std::string&, const std::string&)
{
    // Splits arguments into two sides: in, and everything else, so out arguments and the return
    // value count as one side. An action may have "X" as in and "X" as out, but not "X" twice as
    // out. The return value is stored apart from the argument list, hence its separate test.
    const bool in = _arg.direction() == Argument::DIR_IN;
    const Action& action = lastAction();
    checkUnique("argument", _arg.name(),
                std::any_of(action.arguments().begin(), action.arguments().end(),
                            [&](const Argument& a) {
                                return a.name() == _arg.name() && (a.direction() == Argument::DIR_IN) == in;
                            }) ||
                    (!in && action.hasReturnValue() && action.returnValue().name() == _arg.name() &&
                     _arg.direction() != Argument::DIR_RETURN));
    if (_arg.direction() == Argument::DIR_RETURN)
        lastAction().setReturnValue(_arg);
    else
        lastAction().arguments().push_back(_arg);
}

void ServiceContentHandler::endArgumentName(const std::string&, const std::string&, const std::string&)
{
    _arg.setName(trim(_chars));
}

void ServiceContentHandler::endDirection(const std::string&, const std::string&, const std::string&)
{
    const std::string direction = trim(_chars);
    if (direction == "in")
    {
        KIVO_ASSERT(_arg.direction() != Argument::DIR_RETURN);
        _arg.setDirection(Argument::DIR_IN);
    }
    else if (direction == "out")
    {
        // Keeps the return marker whichever element comes first. With retval then "out", this test
        // leaves DIR_RETURN alone; with "out" then retval, endRetVal overwrites DIR_OUT.
        if (_arg.direction() != Argument::DIR_RETURN)
            _arg.setDirection(Argument::DIR_OUT);
    }
    else
    {
        throw RangeException("value must be 'in' or 'out'");
    }
}

void ServiceContentHandler::endRetVal(const std::string&, const std::string&, const std::string&)
{
    _arg.setDirection(Argument::DIR_RETURN);
}

void ServiceContentHandler::endRelatedStateVariable(const std::string&, const std::string&,
                                                    const std::string&)
{
    _arg.setRelatedStateVariable(trim(_chars));
}

void ServiceContentHandler::startStateVariable(const std::string&, const std::string&, const std::string&,
                                               const Attrs& attributes)
{
    // Variables send events unless the attribute says exactly "no"; a missing attribute leaves
    // this at true.
    bool sendEvents = true;
    for (int i = 0; i < attributes.getLength(); ++i)
    {
        if (attributes.getQName(i) == ServiceStateMachine::SEND_EVENTS && attributes.getValue(i) == "no")
            sendEvents = false;
    }
    _service.stateVariables().push_back(StateVariable(sendEvents));
}

void ServiceContentHandler::endStateVariableName(const std::string&, const std::string&, const std::string&)
{
    const std::string name = trim(_chars);
    const auto& variables = _service.stateVariables();
    // As with actions, the last entry is the variable being named and is left out of the
    // comparison.
    checkUnique("state variable", name,
                std::any_of(variables.begin(), variables.end() - 1,
                            [&](const StateVariable& v) { return v.name() == name; }));
    lastStateVariable().setName(name);
}

void ServiceContentHandler::endDataType(const std::string&, const std::string&, const std::string&)
{
    lastStateVariable().setType(mapDataType(trim(_chars)));
}

void ServiceContentHandler::endDefaultValue(const std::string&, const std::string&, const std::string&)
{
    // Stored as written, without the trimming that names get, so blanks at either end remain part
    // of the value. endAllowedValue treats its text the same way.
    lastStateVariable().setDefaultValue(_chars);
}

void ServiceContentHandler::endStateVariableOptional(const std::string&, const std::string&,
                                                     const std::string&)
{
    lastStateVariable().setOptional(true);
}

void ServiceContentHandler::endSendEventsAttribute(const std::string&, const std::string&, const std::string&)
{
    // Arrives after the opening tag, so this element overrides what the sendEvents attribute had
    // set.
    lastStateVariable().setSendEvents(_chars != "no");
}

void ServiceContentHandler::startAllowedValueList(const std::string&, const std::string&, const std::string&,
                                                  const Attrs&)
{
    // Kept in a member of the concrete type so that endAllowedValue can add values to it. The
    // variable receives it as a plain Restriction only when the list closes.
    _pListRestriction = new ListRestriction;
}

void ServiceContentHandler::endAllowedValueList(const std::string&, const std::string&, const std::string&)
{
    lastStateVariable().setRestriction(Restriction::Ptr(_pListRestriction.get(), true));
}

void ServiceContentHandler::endAllowedValue(const std::string&, const std::string&, const std::string&)
{
    _pListRestriction->values().insert(_chars);
}

void ServiceContentHandler::startAllowedValueRange(const std::string&, const std::string&, const std::string&,
                                                   const Attrs&)
{
    // A new object for each range, filled by the minimum, maximum and step handlers before
    // endAllowedValueRange attaches it to the variable.
    _pRangeRestriction = new RangeRestriction;
}

void ServiceContentHandler::endAllowedValueRange(const std::string&, const std::string&, const std::string&)
{
    lastStateVariable().setRestriction(Restriction::Ptr(_pRangeRestriction.get(), true));
}

void ServiceContentHandler::endMinimum(const std::string&, const std::string&, const std::string&)
{
    _pRangeRestriction->setMinimum(parsedRangeLimit());
}

void ServiceContentHandler::endMaximum(const std::string&, const std::string&, const std::string&)
{
    _pRangeRestriction->setMaximum(parsedRangeLimit());
}

void ServiceContentHandler::endStep(const std::string&, const std::string&, const std::string&)
{
    const Kivo::Int64 step = parsedRangeLimit();
    // A step below 1 describes no value at all: refused here, where the
    // document says it, rather than failing a check later.
    if (step < 1)
        throw DataFormatException(where() + "step " + trim(_chars) + " of an allowed value range is below 1");
    _pRangeRestriction->setStep(step);
}

// Limits are read as 64-bit because a range may exceed int: the largest ui4 value, 4294967295,
// does not fit in a 32-bit signed integer.
Kivo::Int64 ServiceContentHandler::parsedRangeLimit() const
{
    return NumberParser::parse64(trim(_chars));
}

} // namespace DeviceCompiler
} // namespace UPnP
} // namespace Kivo
