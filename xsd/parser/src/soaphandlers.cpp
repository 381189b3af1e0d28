// Handlers of the WSDL binding element and of the SOAP 1.1 and SOAP 1.2
// binding extensions inside it. What they read is kept as string properties
// of the binding and of the port type's operations.

#include "attributereaders.h"
#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/format.h"
#include "kivo/xsd/parser/constants.h"
#include "kivo/xsd/parser/xsdcontenthandler.h"
#include "kivo/xsd/types/binding.h"
#include "kivo/xsd/types/bindingproperties.h"
#include "kivo/xsd/types/definitions.h"
#include "kivo/xsd/types/operation.h"
#include "kivo/xsd/types/porttype.h"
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

// The first index at which pattern, formatted with it, is not yet a key.
int freeIndex(const BindingProperties& properties, const std::string& pattern)
{
    // Numbers are handed out from 0 upwards: with keys for "soap.header[0].message" and
    // "soap.header[1].message" present, the loop passes 0 and 1 and returns 2. The pattern must
    // contain the %d, because without it each round would test the same key and an existing one
    // would keep the loop running.
    int n = 0;
    while (properties.has(Kivo::format(pattern, n)))
        ++n;
    return n;
}

} // namespace

// Each operation has separate property sets for input, output and fault, so a key such as
// "soap.body.use" can be stored once per direction without clashing. The state passed in has to be
// that of the enclosing WSDL message element, not of the SOAP element itself; any other state ends
// in the bugcheck.
BindingProperties& XSDContentHandler::messageProperties(Operation& operation, StateMachine::State s)
{
    switch (s)
    {
    case StateMachine::ST_ININPUT:
        return operation.inputBindingProperties();
    case StateMachine::ST_INOUTPUT:
        return operation.outputBindingProperties();
    case StateMachine::ST_INFAULT:
        return operation.faultBindingProperties();
    default:
        KIVO_BUGCHECK();
    }
}

// The port type is looked up at once, so its definitions must be registered with TypesManager, and
// the port type added to them, before the binding is read. Nothing is pushed until each lookup has
// succeeded, so a failure here leaves _objects as it was.
void XSDContentHandler::stateBindingStart(const std::string&, const std::string&, const std::string&,
                                          const AttributeMap& attributes)
{
    const std::string& name =
        nonEmptyAttribute(attributes, Constants::XSD_NAME, "No name attribute in binding element");
    const std::string& type =
        nonEmptyAttribute(attributes, Constants::XSD_TYPE, "No type attribute in binding element");
    Kivo::AutoPtr<Binding> pBinding(new Binding(name));
    std::string namespaceURI;
    std::string localName;
    _namespaces.processName(type, namespaceURI, localName, false);
    TypesManager& manager = TypesManager::instance();
    // An unknown namespace is tested apart from the port type, so that the message can tell
    // missing definitions from definitions that lack this port type.
    if (!manager.hasDefinitions(namespaceURI))
        throw XSDException("Port type " + type + " referenced by binding " + name +
                               " is not defined: no WSDL definitions of namespace \"" + namespaceURI + "\"",
                           location());
    Definitions& definitions = manager.getDefinitions(namespaceURI);
    auto it = definitions.portTypes().find(localName);
    if (it == definitions.portTypes().end())
        throw XSDException("Port type: " + localName + " in namespace: " + namespaceURI +
                               " referenced by binding " + name + " is not defined",
                           location());
    pBinding->setPortType(it->second);
    // The binding is reachable in two ways while its element is open: stateBindingEnd() takes it
    // from the top of _objects, while stateSoapBindingStart() uses _pBinding and so does not
    // depend on what is on top.
    _objects.push(pBinding);
    _pBinding = pBinding;
}

// Expects the binding to be on top of _objects again, so handlers of nested elements must have
// popped whatever they pushed. The binding joins the definitions only here, after its children
// have been read.
void XSDContentHandler::stateBindingEnd(const std::string&, const std::string&, const std::string&)
{
    Kivo::AutoPtr<Binding> pBinding = topObject<Binding>();
    if (!pBinding)
        Kivo::Bugcheck::nullPointer("pBinding", __FILE__, __LINE__);
    (*_pDefinitions).addBinding(pBinding);
    _objects.pop();
    // Clearing the pointer makes a SOAP binding element outside a WSDL binding fail the null check
    // instead of changing the previous binding.
    _pBinding = nullptr;
}

void XSDContentHandler::stateSoapBindingStart(const std::string& namespaceURI, const std::string&,
                                              const std::string&, const AttributeMap& attributes)
{
    // A SOAP binding element has no object of its own; its attributes go straight into the
    // enclosing binding, which is why nothing is pushed and the end handler is empty.
    if (!_pBinding)
        Kivo::Bugcheck::nullPointer("_pBinding", __FILE__, __LINE__);
    const auto end = attributes.end();
    // The default is passed on and held by reference, so it is a static rather than a temporary.
    // "document" is the style WSDL 1.1 prescribes when the attribute is absent.
    static const std::string DOCUMENT("document");
    const std::string& style = optionalAttribute(end, attributes.find(Constants::SOAP_STYLE), DOCUMENT);
    const std::string& transport = nonEmptyAttribute(attributes, Constants::SOAP_TRANSPORT,
                                                     "No transport attribute in SOAP binding element");
    BindingProperties& properties = _pBinding->bindingProperties();
    properties.set("soap.style", style);
    properties.set("soap.transport", transport);
    // The same handler serves the SOAP 1.1 and the SOAP 1.2 element, and the element's namespace
    // is what tells the two apart later.
    properties.set("soap.version", namespaceURI);
}

void XSDContentHandler::stateSoapBindingEnd(const std::string&, const std::string&, const std::string&) {}

// Relies on the operation being on top of _objects. The style is stored as read from this element,
// with no fallback here to the binding's "soap.style".
void XSDContentHandler::stateSoapOperationStart(const std::string&, const std::string&, const std::string&,
                                                const AttributeMap& attributes)
{
    Kivo::AutoPtr<Operation> pOperation = topObject<Operation>();
    if (!pOperation)
        Kivo::Bugcheck::nullPointer("pOperation", __FILE__, __LINE__);
    pOperation->bindingProperties().set("soap.soapAction",
                                        stringAttribute(attributes, Constants::SOAP_ACTION));
    pOperation->bindingProperties().set("soap.style", stringAttribute(attributes, Constants::SOAP_STYLE));
}

void XSDContentHandler::stateSoapOperationEnd(const std::string&, const std::string&, const std::string&) {}

// Shared by body and fault, whose keys differ only in keyPrefix: "soap.body." gives
// "soap.body.use", "soap.fault." gives "soap.fault.use". The prefix has to end with the dot.
void XSDContentHandler::startSoapBodyOrFault(const AttributeMap& attributes, const std::string& keyPrefix)
{
    Kivo::AutoPtr<Operation> pOperation = topObject<Operation>();
    if (!pOperation)
        Kivo::Bugcheck::nullPointer("pOperation", __FILE__, __LINE__);
    KIVO_ASSERT(_states.size() > 2);
    // The current state is the body or fault element, so its parent state names the input, output
    // or fault whose properties are to be filled.
    BindingProperties& properties = messageProperties(*pOperation, getParentState());
    properties.set(keyPrefix + "parts", stringAttribute(attributes, Constants::SOAP_PARTS));
    properties.set(keyPrefix + "use", stringAttribute(attributes, Constants::SOAP_USE));
    properties.set(keyPrefix + "encodingStyle", stringAttribute(attributes, Constants::SOAP_ENCODINGSTYLE));
    properties.set(keyPrefix + "namespace", stringAttribute(attributes, Constants::SOAP_NAMESPACE));
}

void XSDContentHandler::stateSoapBodyStart(const std::string&, const std::string&, const std::string&,
                                           const AttributeMap& attributes)
{
    startSoapBodyOrFault(attributes, "soap.body.");
}

void XSDContentHandler::stateSoapBodyEnd(const std::string&, const std::string&, const std::string&) {}

void XSDContentHandler::stateSoapFaultStart(const std::string&, const std::string&, const std::string&,
                                            const AttributeMap& attributes)
{
    startSoapBodyOrFault(attributes, "soap.fault.");
}

void XSDContentHandler::stateSoapFaultEnd(const std::string&, const std::string&, const std::string&) {}

// Stores one header or header fault under the first free index of its
// pattern "soap.header[%d]" or "soap.header[%d].headerfault".
void XSDContentHandler::storeSoapHeader(const std::string& namespaceURI, const AttributeMap& attributes,
                                        BindingProperties& properties, const std::string& prefix)
{
    const std::string& message = stringAttribute(attributes, Constants::SOAP_MESSAGE);
    const Kivo::XML::Name name = createName(message);
    // The index is found through the ".message" key, and the next line sets that very key.
    // Dropping or renaming it on one side would give each header the same index, and later headers
    // would overwrite earlier ones.
    const std::string base = Kivo::format(prefix, freeIndex(properties, prefix + ".message"));
    properties.set(base + ".message", message);
    properties.set(base + ".message.localName", name.localName());
    properties.set(base + ".message.namespaceURI", name.namespaceURI());
    properties.set(base + ".part", stringAttribute(attributes, Constants::SOAP_PART));
    properties.set(base + ".use", stringAttribute(attributes, Constants::SOAP_USE));
    properties.set(base + ".encodingStyle", stringAttribute(attributes, Constants::SOAP_ENCODINGSTYLE));
    properties.set(base + ".namespace", stringAttribute(attributes, Constants::SOAP_NAMESPACE));
    properties.set(base + ".soapVersion", namespaceURI);
}

void XSDContentHandler::stateSoapHeaderStart(const std::string& namespaceURI, const std::string&,
                                             const std::string&, const AttributeMap& attributes)
{
    Kivo::AutoPtr<Operation> pOperation = topObject<Operation>();
    if (!pOperation)
        Kivo::Bugcheck::nullPointer("pOperation", __FILE__, __LINE__);
    KIVO_ASSERT(_states.size() > 2);
    storeSoapHeader(namespaceURI, attributes, messageProperties(*pOperation, getParentState()),
                    "soap.header[%d]");
}

void XSDContentHandler::stateSoapHeaderEnd(const std::string&, const std::string&, const std::string&) {}

void XSDContentHandler::stateSoapHeaderFaultStart(const std::string& namespaceURI, const std::string&,
                                                  const std::string&, const AttributeMap& attributes)
{
    Kivo::AutoPtr<Operation> pOperation = topObject<Operation>();
    if (!pOperation)
        Kivo::Bugcheck::nullPointer("pOperation", __FILE__, __LINE__);
    KIVO_ASSERT(_states.size() > 2);
    StateMachine::State owner = getParentState();
    // A header fault normally sits two levels below the message element. With the states ending in
    // ST_ININPUT, ST_INSOAPHEADER, ST_INSOAPHEADERFAULT, the parent is the header and the third
    // entry from the end is ST_ININPUT. Input and output admit any element, so the fault can also
    // stand directly in them, and then the parent is already the right owner.
    if ((owner == StateMachine::ST_INSOAPHEADER || owner == StateMachine::ST_INSOAP12HEADER) &&
        _states.size() > 3)
        owner = _states[_states.size() - 3];
    storeSoapHeader(namespaceURI, attributes, messageProperties(*pOperation, owner),
                    "soap.header[%d].headerfault");
}

void XSDContentHandler::stateSoapHeaderFaultEnd(const std::string&, const std::string&, const std::string&) {}

} // namespace Parser
} // namespace XSD
} // namespace Kivo
