// Builds one interface class per document/literal SOAP service over HTTP:
// one method per operation, with the parts and SOAP headers of its messages
// as parameters.

#include "kivo/exception.h"
#include "kivo/format.h"
#include "kivo/numberformatter.h"
#include "kivo/xsd/codegen/cppgen.h"

#include "kivo/codegeneration/identifiers.h"
#include "kivo/codegeneration/names.h"
#include "kivo/xsd/codegen/utility.h"
#include "kivo/xsd/types/binding.h"
#include "kivo/xsd/types/definitions.h"
#include "kivo/xsd/types/message.h"
#include "kivo/xsd/types/operation.h"
#include "kivo/xsd/types/porttype.h"
#include "kivo/xsd/types/qname.h"
#include "kivo/xsd/types/service.h"
#include "kivo/xsd/types/simpletype.h"
#include "kivo/xsd/types/typesmanager.h"

using namespace Kivo::XSD::Types;

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

namespace
{

// unsupportedBinding compares this with the binding's soap.transport property as a whole string,
// so a differing scheme, case or trailing slash counts as another transport.
const std::string SOAP_HTTP_TRANSPORT("http://schemas.xmlsoap.org/soap/http");

// Gives the property key of one SOAP header: headerKey(0, ".part") is "soap.header[0].part". Index
// and suffix must match the keys under which the binding properties were stored, or the header
// counts as absent.
std::string headerKey(int index, const char* suffix)
{
    return Kivo::format("soap.header[%d]", index) + suffix;
}

// Searches by local name alone; the namespace of the message's name plays no part. A miss throws,
// so callers use the result without a test. The reference points into defs and lives no longer
// than its message.
const Kivo::XSD::Types::Message& findMessage(const Definitions& defs, const std::string& localName)
{
    Definitions::Messages::const_iterator it = defs.messages().find(localName);
    if (it == defs.messages().end())
        throw Kivo::NotFoundException("message", localName);
    return *it->second;
}

// The binding described as what the generated classes cannot speak, for a
// refusal or a warning ("... is not supported"); empty for a document-style
// SOAP binding over HTTP, the one kind they speak. of follows the binding's
// name (" of service S" where a port uses it).
std::string unsupportedBinding(const Binding& binding, const std::string& of = std::string())
{
    // Both properties default to an empty string, and a missing style is what marks a binding as
    // non-SOAP. Each later check builds on the earlier ones: a binding B of style "rpc" yields
    // "rpc-style SOAP binding B" whatever its transport is.
    const std::string style = binding.bindingProperties().get("soap.style", "");
    const std::string transport = binding.bindingProperties().get("soap.transport", "");
    if (style.empty())
        return "non-SOAP binding " + binding.name() + of;
    if (style != "document")
        return style + "-style SOAP binding " + binding.name() + of;
    if (transport != SOAP_HTTP_TRANSPORT)
        return "SOAP binding " + binding.name() + of + " over transport " + transport;
    // This must come before the loop, which dereferences the port type. The visit of a service
    // does so too without a test of its own, relying on isDocumentBinding having ruled out null
    // here.
    if (!binding.getPortType())
        return "SOAP binding " + binding.name() + of + " without a port type";
    // An operation may override the binding's style; an rpc-style one wraps
    // its parameters as an rpc-style binding does.
    for (const auto& entry : binding.getPortType()->operations())
    {
        const Operation& operation = *entry.second;
        const std::string operationStyle = operation.bindingProperties().get("soap.style", "");
        // An operation without a style of its own takes the binding's, known to be "document" by
        // now. One operation of another style is enough to make the whole binding unsupported.
        if (!operationStyle.empty() && operationStyle != "document")
            return operationStyle + "-style SOAP operation " + operation.name() + " of binding " +
                   binding.name() + of;
    }
    return std::string();
}

// The empty text is the test itself, so a kind of binding newly described in unsupportedBinding is
// turned down here too, with no change to this function.
bool isDocumentBinding(const Binding& binding)
{
    return unsupportedBinding(binding).empty();
}

// The binding a port names, or null when the definitions have none of
// that name.
const Binding* portBinding(const Definitions& defs, const Service::Port& port)
{
    // Only the local name of the port's binding is looked up, not its namespace. The definitions
    // keep ownership of the binding returned.
    Definitions::Bindings::const_iterator it = defs.bindings().find(port.binding.localName());
    return it == defs.bindings().end() ? nullptr : it->second.get();
}

// One suitable port is enough. Ports with a missing or unsupported binding are passed over, and a
// service without ports yields false.
bool servedByDocumentBinding(const Definitions& defs, const Service& service)
{
    for (const Service::Port& port : service.ports())
    {
        const Binding* pBinding = portBinding(defs, port);
        if (pBinding && isDocumentBinding(*pBinding))
            return true;
    }
    return false;
}

// Whether a service that gets an interface from another port also has a
// port of this binding.
bool besideDocumentBinding(const Definitions& defs, const Binding& binding)
{
    for (const auto& entry : defs.services())
    {
        const Service& service = *entry.second;
        for (const Service::Port& port : service.ports())
        {
            // Bindings are compared by address, which works because portBinding returns pointers
            // into the same definitions; binding must come from defs as well. The caller passes an
            // unsupported binding, so a true result means that a different binding serves the
            // service.
            if (portBinding(defs, port) == &binding && servedByDocumentBinding(defs, service))
                return true;
        }
    }
    return false;
}

} // namespace

// All bindings are checked before any class is built, so a refusal leaves the class table as it
// was, though warnings for earlier bindings may already be recorded. The target namespace must be
// set before the visits that follow, as those of the services use it to find definitions, messages
// and classes.
void CppGen::visit(const Definitions& val)
{
    // Only document-style SOAP bindings over HTTP describe messages the
    // generated classes speak (an rpc-style one wraps parameters in elements
    // named after the operation and its parts). Another binding is left out,
    // with a warning, where a document-style binding of its port type or
    // another port of its service gives the interface; otherwise it is
    // refused.
    for (const auto& entry : val.bindings())
    {
        const Binding& binding = *entry.second;
        const std::string unsupported = unsupportedBinding(binding);
        if (unsupported.empty())
            continue;
        bool alternative = besideDocumentBinding(val, binding);
        // A binding without a port type finds no match here: isDocumentBinding holds only for
        // bindings that have one, so two null port types are never taken for equal.
        for (const auto& other : val.bindings())
            alternative = alternative || (isDocumentBinding(*other.second) &&
                                          other.second->getPortType() == binding.getPortType());
        if (!alternative)
            throw Kivo::NotImplementedException(unsupported + " is not supported");
        _warnings.push_back(unsupported + " is not supported; skipped");
    }
    _targetNamespace = val.targetNamespace();
    // Inserting leaves an existing entry alone, so classes already generated for this namespace
    // from its schema types are kept.
    _schemas.insert(Schemas::value_type(_targetNamespace, ClassMap()));
    for (const auto& entry : val.messages())
        entry.second->accept(*this);
    for (const auto& entry : val.portTypes())
        entry.second->accept(*this);
    for (const auto& entry : val.bindings())
        entry.second->accept(*this);
    for (const auto& entry : val.services())
        entry.second->accept(*this);
}

void CppGen::visit(const PortType& val)
{
    for (const auto& entry : val.operations())
        entry.second->accept(*this);
}

// These three visits do nothing because an operation makes sense only together with its binding:
// the visit of a service walks the operations through the binding's port type and looks up
// messages by name.
void CppGen::visit(const Binding&) {}
void CppGen::visit(const Operation&) {}
void CppGen::visit(const Kivo::XSD::Types::Message&) {}

// Adds one interface class for each port whose binding passes isDocumentBinding. With port A
// naming a missing binding and port B a document-style one, A gives a warning and B a class; were
// B's binding rpc-style, served would be false and A would throw.
void CppGen::visit(const Service& val)
{
    const Definitions& defs = TypesManager::instance().getDefinitions(_targetNamespace);
    // A service that no port of a document-style binding serves would get
    // no interface at all: it is refused by its first port.
    const bool served = servedByDocumentBinding(defs, val);
    for (const Service::Port& port : val.ports())
    {
        const Binding* pBinding = portBinding(defs, port);
        if (!pBinding)
        {
            // The message names both binding and service, as it serves either as the exception's
            // text or as the start of the warning.
            const std::string missing = "binding " + port.binding.localName() + " of service " + val.name();
            if (!served)
                throw Kivo::NotFoundException(missing);
            _warnings.push_back(missing + " is not defined; skipped");
            continue;
        }
        const Binding& binding = *pBinding;
        if (!isDocumentBinding(binding))
        {
            // Where another port serves the service, the visit of the
            // definitions has already warned of the binding.
            if (!served)
                throw Kivo::NotImplementedException(unsupportedBinding(binding, " of service " + val.name()) +
                                                    " is not supported");
            continue;
        }

        const SchemaInfo& settings = schemaInfo(_targetNamespace);
        // The interface class of a service shares its namespace's class
        // names with the types; a clash numbers it like a type.
        const std::string cls = reserveClassName(_targetNamespace, className(val.name()), &val);
        ClassInfo service(cls, settings.cppNamespace(), _targetNamespace, settings.headerFor(cls),
                          settings.exportMacro());
        service.setDestructor(Variable::ACC_PUBLIC, true);
        service.setProperty(CodeGeneration::Names::REMOTE, "");
        service.setProperty(CodeGeneration::Names::NAMESPACE, _targetNamespace);
        service.setProperty(CodeGeneration::Names::NAME, val.name());
        for (const auto& entry : binding.getPortType()->operations())
        {
            // The operations come from the binding's port type, yet carry the SOAP properties read
            // below, such as the action, the body use and the headers.
            const Operation& operation = *entry.second;
            MethodInfo method(Utility::varName(operation.name()), Variable::ACC_PUBLIC, false, false, true,
                              true);
            // A missing or empty action is stored as a text of two quote characters, so the
            // property is never an empty string.
            std::string action = operation.bindingProperties().get("soap.soapAction", "");
            if (action.empty())
                action = "\"\"";
            method.setProperty(CodeGeneration::Names::ACTION, action);
            const std::pair<const char*, const BindingProperties*> actions[] = {
                {"request", &operation.inputBindingProperties()},
                {"reply", &operation.outputBindingProperties()},
                {"fault", &operation.faultBindingProperties()}};
            // The first half of each pair becomes the property's name on the method. An action
            // that is not given leaves no property, rather than an empty one.
            for (const auto& a : actions)
            {
                const std::string wsaAction = a.second->get("wsa.action", "");
                if (!wsaAction.empty())
                    method.setProperty(a.first, wsaAction);
            }
            // A body without a stated use counts as literal. That also lets a one-way operation,
            // which has no output body, pass the output check below.
            const std::string inputUse = operation.inputBindingProperties().get("soap.body.use", "literal");
            if (inputUse != "literal")
                throw Kivo::NotImplementedException("SOAP input body use " + inputUse + " is not supported.");
            const std::string outputUse = operation.outputBindingProperties().get("soap.body.use", "literal");
            if (outputUse != "literal")
                throw Kivo::NotImplementedException("SOAP output body use " + outputUse +
                                                    " is not supported.");
            const std::string soapVersion = binding.bindingProperties().get("soap.version");
            // The order of calls fixes the order of parameters: input headers, output headers,
            // input body, output body. With one header each way, two input members and one output
            // member, the headers get places 0 and 1, the input 2 and 3, the output 4.
            addSoapHeaders(method, operation.inputBindingProperties(), soapVersion, false);
            addSoapHeaders(method, operation.outputBindingProperties(), soapVersion, true);
            // An operation without an input message is one the service starts itself. The test
            // must precede createMethod, where the empty name would end in a misleading "message
            // not found".
            if (operation.getInputMessage().localName().empty())
                throw Kivo::NotImplementedException("SOAP events are not supported.");
            // createMethod does two things: it appends the message's members to the method's
            // parameters and returns the local name of the element that wraps them, which is
            // stored as the request's name.
            method.setProperty(CodeGeneration::Names::NAME,
                               createMethod(method, operation.getInputMessage(), false));
            // Without an output message the method is marked one-way and gets no reply name.
            // Otherwise the reply's members follow as output parameters; the method's return value
            // is not used for them.
            if (operation.getOutputMessage().localName().empty())
                method.setProperty(CodeGeneration::Names::ONEWAY, "true");
            else
                method.setProperty(CodeGeneration::Names::REPLY_NAME,
                                   createMethod(method, operation.getOutputMessage(), true));
            service.addMethod(method);
        }
        // The class is inserted only when all its operations are done, so an exception from one of
        // them leaves no half-built interface in the table.
        insertClass(_targetNamespace, cls, service);
    }
}

void CppGen::addSoapHeaders(MethodInfo& method, const BindingProperties& properties,
                            const std::string& soapVersion, bool output)
{
    // Headers are numbered from 0 without gaps, and the first index without a message ends the
    // loop. A header that is passed over below does not end it.
    for (int i = 0; properties.has(headerKey(i, ".message")); ++i)
    {
        const std::string message = properties.get(headerKey(i, ".message"), "");
        const std::string namespaceURI = properties.get(headerKey(i, ".message.namespaceURI"), "");
        const std::string localName = properties.get(headerKey(i, ".message.localName"), "");
        const std::string part = properties.get(headerKey(i, ".part"), "");
        const std::string use = properties.get(headerKey(i, ".use"), "literal");
        const std::string version = properties.get(headerKey(i, ".soapVersion"));
        // A header takes part only if its use is literal and its SOAP version equals the
        // binding's; another one is left out of the signature without a warning.
        if (use == "literal" && version == soapVersion)
            addHeaderParameter(method, Kivo::XML::Name(message, namespaceURI, localName), part, output);
    }
}

// Goes from element to type, from type to class name and from there to the class, and throws if a
// step fails. The classes of the schema types must therefore exist before services are visited.
// localName is an output, set once the element is found.
const ClassInfo& CppGen::partClass(const Kivo::XML::Name& elementName, std::string& localName)
{
    const Element* pElement =
        TypesManager::instance().getElement(QName(elementName.localName(), elementName.namespaceURI()));
    if (!pElement)
        throw Kivo::NotFoundException("No element declared for message part",
                                      "{" + elementName.namespaceURI() + "}" + elementName.localName());
    localName = pElement->name();
    const Type* pType = &pElement->type();
    // The table is keyed by the type object's address, so this finds the very type that the class
    // was generated from, not one that merely has the same name.
    std::map<const Type*, std::string>::const_iterator itName = _typeClassNames.find(pType);
    if (itName == _typeClassNames.end())
        throw Kivo::NotFoundException("No C++ class for type of parameter element", pElement->name());
    // The class is sought in its type's namespace, which may differ from that of the service;
    // createMethod checks for this.
    const ClassMap& map = classes(_typeNamespaces[pType]);
    ClassMap::const_iterator itClass = map.find(itName->second);
    if (itClass == map.end())
        throw Kivo::NotFoundException("class: ", itName->second);
    return itClass->second;
}

// Adds a parameter for the part named partName and skips the message's other parts. If no part has
// that name, the method stays as it is.
void CppGen::addHeaderParameter(MethodInfo& method, const Kivo::XML::Name& message,
                                const std::string& partName, bool output)
{
    const Definitions& defs = TypesManager::instance().getDefinitions(_targetNamespace);
    const Kivo::XSD::Types::Message& msg = findMessage(defs, message.localName());
    for (const Kivo::XSD::Types::Message::Part& part : msg.parts())
    {
        if (part.name != partName)
            continue;
        std::string elementName;
        // A header of a simple type is a value of its built-in C++ type.
        const Element* pElement =
            TypesManager::instance().getElement(QName(part.element.localName(), part.element.namespaceURI()));
        // An undeclared element gives false here and so goes on to partClass, which throws with
        // the element's full name.
        const bool simple = pElement && dynamic_cast<const SimpleType*>(&pElement->type());
        TypeInfo type;
        if (simple)
        {
            elementName = pElement->name();
            type = simpleTypeInfo(pElement->type());
        }
        else
            type = partClass(part.element, elementName).type();
        // Only the C++ name is adapted and, on a clash, numbered. The element's own name is kept
        // in the NAME property, so the XML is not affected.
        std::string name = Utility::varName(elementName);
        uniqueParameterName(method, name);
        // The current count is the next free place, which puts the header behind the parameters
        // already there. An output is a plain reference the method can fill; an input is a const
        // one.
        Parameter param(name, type, static_cast<unsigned>(method.parameters().size()),
                        output ? Variable::VF_REFERENCE : Variable::VF_REFERENCE | Variable::VF_CONST, false,
                        true, !simple && type.optional());
        param.setDirection(output ? Parameter::DIR_OUT : Parameter::DIR_IN);
        param.setProperty(CodeGeneration::Names::DIRECTION, output ? "out" : "in");
        param.setProperty(CodeGeneration::Names::NAME, elementName);
        param.setProperty(CodeGeneration::Names::HEADER, "true");
        method.addParameter(param);
    }
}

// Unwraps a message: each member of the class of its single part's element becomes a parameter of
// its own. An element with members a and b thus gives two parameters, not one structure.
std::string CppGen::createMethod(MethodInfo& method, const Kivo::XML::Name& message, bool output)
{
    const Definitions& defs = TypesManager::instance().getDefinitions(_targetNamespace);
    const Kivo::XSD::Types::Message& msg = findMessage(defs, message.localName());
    if (msg.parts().size() != 1)
        throw Kivo::NotImplementedException("Cannot generate method for message with multiple parts: " +
                                            msg.name());
    std::string result;
    const ClassInfo& cls = partClass(msg.parts().front().element, result);
    result = msg.parts().front().element.localName();
    // The property is set only for a class from another namespace; without it, the wrapper
    // element's class belongs to the service's own.
    if (cls.type().xmlNamespace() != _targetNamespace)
        method.setProperty(CodeGeneration::Names::NAMESPACE, cls.type().xmlNamespace());
    // Taken once before the loop, as the count grows with each parameter added. With two
    // parameters present, members of order 0 and 1 get places 2 and 3.
    const unsigned base = static_cast<unsigned>(method.parameters().size());
    for (const auto& entry : cls.variables())
    {
        const Variable& member = entry.second;
        std::string name = Utility::paramName(member.name());
        uniqueParameterName(method, name);
        int flags = member.flags();
        // The member's own flags, such as those for a vector or a shared pointer, are kept. An
        // input of a value type gets nothing more, any other input becomes a const reference, and
        // an output is always a non-const reference, even for a value type.
        if (!member.type().valueType() || output)
            flags |= output ? Variable::VF_REFERENCE : Variable::VF_REFERENCE | Variable::VF_CONST;
        Parameter param(name, member.type(), member.order() + base, flags, member.optional(), false,
                        member.nillable());
        param.setDirection(output ? Parameter::DIR_OUT : Parameter::DIR_IN);
        param.setProperty(CodeGeneration::Names::DIRECTION, output ? "out" : "in");
        param.setProperty(CodeGeneration::Names::NAME, member.getProperty(CodeGeneration::Names::NAME));
        // Copied only where the member has them, so that a missing property keeps its meaning on
        // the parameter: for the namespace, that it is the one of the class.
        for (const char* key : {"namespace", "schemaType"})
        {
            if (member.properties().count(key))
                param.setProperty(key, member.getProperty(key));
        }
        method.addParameter(param);
    }
    return result;
}

// Changes name in place until no parameter of the method has it. Request and reply often share
// member names: if both have an "id", the second one gets numbered. Call it before adding the
// parameter, which would otherwise clash with itself.
void CppGen::uniqueParameterName(const AbstractMethod& method, std::string& name)
{
    name = CodeGeneration::numberedName(name, name, "",
                                        [&method](const std::string& candidate)
                                        {
                                            for (const auto& entry : method.parameters())
                                            {
                                                if (entry.second.name() == candidate)
                                                    return true;
                                            }
                                            return false;
                                        });
}

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo
