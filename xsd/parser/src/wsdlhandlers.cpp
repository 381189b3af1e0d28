// Handlers of the WSDL 1.1 elements: definitions, messages and parts, port
// types and their operations, services and ports, and documentation.

#include "attributereaders.h"
#include "kivo/bugcheck.h"
#include "kivo/xsd/parser/constants.h"
#include "kivo/xsd/parser/xsdcontenthandler.h"
#include "kivo/xsd/types/annotation.h"
#include "kivo/xsd/types/binding.h"
#include "kivo/xsd/types/definitions.h"
#include "kivo/xsd/types/documentation.h"
#include "kivo/xsd/types/message.h"
#include "kivo/xsd/types/operation.h"
#include "kivo/xsd/types/porttype.h"
#include "kivo/xsd/types/service.h"
#include "kivo/xsd/types/typesmanager.h"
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

// The port type an operation belongs to: the enclosing port type, or the
// one the enclosing binding is for.
Kivo::AutoPtr<PortType> operationOwner(Kivo::AutoPtr<PortType> pPortType,
                                       const Kivo::AutoPtr<Binding>& pBinding)
{
    // The enclosing port type wins, and the binding is then not looked at, so pBinding may be null
    // in that case. Only without a port type must there be a binding; with neither, the bug check
    // fires.
    if (!pPortType)
    {
        if (!pBinding)
            Kivo::Bugcheck::nullPointer("pBinding", __FILE__, __LINE__);
        pPortType = pBinding->getPortType();
    }
    return pPortType;
}

} // namespace

// Pushes the new T on _objects, where the handlers of its child elements reach it through
// topObject. An empty name is refused with the caller's message before anything is pushed, so a
// refused element leaves the stack as it was. Each call needs a matching endNamed for the same T.
template <class T> void XSDContentHandler::startNamed(const AttributeMap& attributes, const char* message)
{
    const std::string& name = stringAttribute(attributes, Constants::XSD_NAME);
    if (name.empty())
        throw SchemaException(message, location());
    _objects.push(new T(name));
}

// The add argument points to the Definitions method that takes a T, so one body serves messages,
// port types and services. If the top object is not a T, the start and end calls are out of step,
// and the bug check reports the variable name passed in expression.
template <class T>
void XSDContentHandler::endNamed(const char* expression, void (Definitions::*add)(Kivo::AutoPtr<T>))
{
    Kivo::AutoPtr<T> pObject = topObject<T>();
    if (!pObject)
        Kivo::Bugcheck::nullPointer(expression, __FILE__, __LINE__);
    ((*_pDefinitions).*add)(pObject);
    _objects.pop();
}

void XSDContentHandler::stateDefinitionsStart(const std::string&, const std::string&, const std::string&,
                                              const AttributeMap& attributes)
{
    const std::string& targetNamespace = nonEmptyAttribute(
        attributes, Constants::XSD_TARGETNAMESPACE, "No targetNamespace attribute in definitions element");
    _pDefinitions = new Definitions(targetNamespace);
    // Registered while still empty: endNamed fills the definitions through _pDefinitions as the
    // parse goes on. The namespace is checked before this, so a document without one registers
    // nothing.
    TypesManager::instance().addDefinitions(_pDefinitions);
}

void XSDContentHandler::stateDefinitionsEnd(const std::string&, const std::string&, const std::string&)
{
    // Drops only the handler's own pointer. Every endNamed call has to come before this, since it
    // adds to *_pDefinitions.
    _pDefinitions = nullptr;
}

void XSDContentHandler::stateMessageStart(const std::string&, const std::string&, const std::string&,
                                          const AttributeMap& attributes)
{
    startNamed<Message>(attributes, "No name attribute in message element");
}

void XSDContentHandler::stateMessageEnd(const std::string&, const std::string&, const std::string&)
{
    // Adding waits for the end tag because statePartStart fills in the parts while the message is
    // still on the stack.
    endNamed<Message>("pMessage", &Definitions::addMessage);
}

void XSDContentHandler::statePartStart(const std::string&, const std::string&, const std::string&,
                                       const AttributeMap& attributes)
{
    Kivo::AutoPtr<Message> pMessage = topObject<Message>();
    if (!pMessage)
        return;
    // The prefix in the element attribute is resolved here, while the namespace declarations in
    // scope at this element are still known.
    pMessage->addPart(stringAttribute(attributes, Constants::XSD_NAME),
                      createName(stringAttribute(attributes, Constants::XSD_ELEMENT)));
}

// Nothing to pop: statePartStart changes the message on the stack and pushes no object of its own.
void XSDContentHandler::statePartEnd(const std::string&, const std::string&, const std::string&) {}

void XSDContentHandler::statePortTypeStart(const std::string&, const std::string&, const std::string&,
                                           const AttributeMap& attributes)
{
    startNamed<PortType>(attributes, "No name attribute in portType element");
}

void XSDContentHandler::statePortTypeEnd(const std::string&, const std::string&, const std::string&)
{
    // By now stateOperationEnd has run for each nested operation, so the port type is handed over
    // with its operations in place.
    endNamed<PortType>("pPortType", &Definitions::addPortType);
}

// Serves operation elements of port types and of bindings. In a port type it creates an Operation;
// in a binding it fetches the one the port type already has. For example, an operation "GetQuote"
// in a binding pushes the same object that the port type holds under "GetQuote", and a name the
// port type does not know is an error.
void XSDContentHandler::stateOperationStart(const std::string&, const std::string&, const std::string&,
                                            const AttributeMap& attributes)
{
    const std::string& name =
        nonEmptyAttribute(attributes, Constants::XSD_NAME, "No name attribute in operation element");
    // The owner has to be read before the operation is pushed, as topObject sees only the top of
    // the stack.
    Kivo::AutoPtr<Binding> pBinding = topObject<Binding>();
    Kivo::AutoPtr<PortType> pPortType = operationOwner(topObject<PortType>(), pBinding);
    Kivo::AutoPtr<Operation> pOperation;
    if (pBinding)
    {
        pOperation = pPortType->findOperation(name);
        if (!pOperation)
            throw SchemaException(
                "Operation in binding references non-existing operation in PortType: " + name, location());
    }
    else
        pOperation = new Operation(name);
    // One object is pushed in both cases, so stateOperationEnd can pop without asking where the
    // operation came from.
    _objects.push(pOperation);
}

void XSDContentHandler::stateOperationEnd(const std::string&, const std::string&, const std::string&)
{
    Kivo::AutoPtr<Operation> pOperation = topObject<Operation>();
    if (!pOperation)
        Kivo::Bugcheck::nullPointer("pOperation", __FILE__, __LINE__);
    // The operation must come off first; only then is the enclosing port type or binding on top
    // for the two topObject calls below. pOperation still holds the object.
    _objects.pop();
    Kivo::AutoPtr<Binding> pBinding = topObject<Binding>();
    Kivo::AutoPtr<PortType> pPortType = operationOwner(topObject<PortType>(), pBinding);
    if (!pPortType)
        Kivo::Bugcheck::nullPointer("pPortType", __FILE__, __LINE__);
    // An operation inside a binding was found in the port type, so adding it here would hand the
    // port type something it already has.
    if (!pBinding)
        pPortType->addOperation(pOperation);
}

void XSDContentHandler::stateMessageReferenceStart(const std::string&, const std::string&, const std::string&,
                                                   const AttributeMap& attributes)
{
    Kivo::AutoPtr<Operation> pOperation = topObject<Operation>();
    if (!pOperation)
        Kivo::Bugcheck::nullPointer("pOperation", __FILE__, __LINE__);
    const std::string& name = stringAttribute(attributes, Constants::XSD_NAME);
    const std::string& message = stringAttribute(attributes, Constants::WSDL_MESSAGE);
    const std::string& action = stringAttribute(attributes, Constants::WSA_ACTION);
    // input, output and fault share this handler; their state picks the slot.
    const StateMachine::State slot = _states.back();
    // Input is the default for any state other than the two tested below; an output element, for
    // example, switches both pointers to the output setters. The slot is this element's own state,
    // because startElement pushes the state before it calls the handler.
    void (Operation::*setName)(const std::string&) = &Operation::setInputName;
    void (Operation::*setMessage)(const Kivo::XML::Name&) = &Operation::setInputMessage;
    if (slot == StateMachine::ST_INOUTPUT)
    {
        setName = &Operation::setOutputName;
        setMessage = &Operation::setOutputMessage;
    }
    else if (slot == StateMachine::ST_INFAULT)
    {
        setName = &Operation::setFaultName;
        setMessage = &Operation::setFaultMessage;
    }
    ((*pOperation).*setName)(name);
    // Without a message attribute the setter is skipped. That matters when the operation is shared
    // with a binding: the message name read in the port type stays in place.
    if (!message.empty())
        ((*pOperation).*setMessage)(createName(message));
    messageProperties(*pOperation, slot).set("wsa.action", action);
}

// The operation stays on the stack for the next input, output or fault; stateOperationEnd pops it.
void XSDContentHandler::stateMessageReferenceEnd(const std::string&, const std::string&, const std::string&)
{
}

void XSDContentHandler::stateServiceStart(const std::string&, const std::string&, const std::string&,
                                          const AttributeMap& attributes)
{
    startNamed<Service>(attributes, "No name attribute in service element");
}

void XSDContentHandler::stateServiceEnd(const std::string&, const std::string&, const std::string&)
{
    endNamed<Service>("pService", &Definitions::addService);
}

void XSDContentHandler::statePortStart(const std::string&, const std::string&, const std::string&,
                                       const AttributeMap& attributes)
{
    const std::string& name =
        nonEmptyAttribute(attributes, Constants::XSD_NAME, "No name attribute in port element");
    const std::string& binding =
        nonEmptyAttribute(attributes, Constants::WSDL_BINDING, "No binding attribute in port element");
    // Only the prefix is resolved here. The binding itself is not looked up, so at this step it
    // does not matter whether it comes before or after the service in the document.
    const Kivo::XML::Name bindingName = createName(binding);
    Kivo::AutoPtr<Service> pService = topObject<Service>();
    if (!pService)
        Kivo::Bugcheck::nullPointer("pService", __FILE__, __LINE__);
    pService->addPort(name, bindingName);
}

void XSDContentHandler::statePortEnd(const std::string&, const std::string&, const std::string&) {}

void XSDContentHandler::stateWSDLDocumentationStart(const std::string&, const std::string&,
                                                    const std::string&, const AttributeMap& attributes)
{
    // WSDL has no annotation element around its documentation, so the wrapper is made here. The
    // two stacks are pushed together and must be popped together in stateWSDLDocumentationEnd.
    _annot.push(new Annotation(Constants::XSD_EMPTY_STRING));
    _annotContent.push(new Documentation(stringAttribute(attributes, Constants::XSD_SOURCE),
                                         stringAttribute(attributes, Constants::XSD_LANG)));
}

void XSDContentHandler::stateWSDLDocumentationEnd(const std::string&, const std::string&, const std::string&)
{
    KIVO_ASSERT(!_annotContent.empty());
    KIVO_ASSERT(!_annot.empty());
    // The text is still there because endElement clears _text only after the end handler has
    // returned.
    _annotContent.top()->setData(_text);
    _annot.top()->annotationContent().push_back(_annotContent.top());
    _annotContent.pop();
    KIVO_ASSERT(!_annot.empty());
    // The innermost open object receives the annotation, such as the message whose element
    // encloses the documentation. Directly inside definitions the stack can be empty, since
    // stateDefinitionsStart pushes no object, and the annotation is then discarded by the pop
    // below.
    if (!_objects.empty())
        _objects.top()->addAnnotation(*_annot.top());
    _annot.pop();
}

} // namespace Parser
} // namespace XSD
} // namespace Kivo
