/*
 * Assembles small WSDL documents from string pieces, builds a model from each and checks the
 * resulting interface class, warnings or error. The helpers link their pieces by name only: wsdl()
 * supplies the schema and common messages, binding() refers to port type P, and servicePorts()
 * refers to bindings, so a renamed piece has to be changed in its partners too. Documents go in
 * when a BuiltModel is constructed, but results and errors appear only with build(), which has to
 * run before a class or warning is looked up. The tests run from refused bindings through skipped
 * ones to a full interface, then to operation errors and headers of simple types.
 */
#include "builderfixture.h"
#include "kivo/exception.h"
#include "kivo/testsupport/expectthrows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Kivo::Test::BuiltModel;
using namespace Kivo::XSD::CodeGen;

namespace
{

// The standard URI for SOAP over HTTP. A binding needs this transport as well as document style to
// give an interface; MAIL_TRANSPORT below is the counterexample.
const std::string HTTP_TRANSPORT("http://schemas.xmlsoap.org/soap/http");

// A WSDL document in {ns} whose schema declares the elements Req (value:
// string), Resp (value: int), Hdr (token: string), Derived (a Base with
// extra) and, in {ns2}, Ext; the messages, port type, bindings and
// services are given by the caller.
std::string wsdl(const std::string& rest)
{
    // The placeholders {ns} and {ns2} stand for namespaces that the model exposes as ns and ns2.
    // The caller's text comes last but still directly inside the definitions, so it can add
    // messages of its own as well as port types, bindings and services. Plain has a built-in type
    // and therefore no generated class, which later tests rely on.
    return "<definitions xmlns='http://schemas.xmlsoap.org/wsdl/' "
           "xmlns:soap='http://schemas.xmlsoap.org/wsdl/soap/' "
           "xmlns:soap12='http://schemas.xmlsoap.org/wsdl/soap12/' "
           "xmlns:http='http://schemas.xmlsoap.org/wsdl/http/' "
           "xmlns:xs='http://www.w3.org/2001/XMLSchema' xmlns:tns='{ns}' xmlns:o='{ns2}' "
           "targetNamespace='{ns}'>"
           "<types><xs:schema targetNamespace='{ns}' elementFormDefault='qualified'>"
           "<xs:import namespace='{ns2}' schemaLocation='other.xsd'/>"
           "<xs:element name='Req'><xs:complexType><xs:sequence><xs:element name='value' type='xs:string'/>"
           "</xs:sequence></xs:complexType></xs:element>"
           "<xs:element name='Resp'><xs:complexType><xs:sequence><xs:element name='value' type='xs:int'/>"
           "</xs:sequence></xs:complexType></xs:element>"
           "<xs:element name='Hdr'><xs:complexType><xs:sequence><xs:element name='token' type='xs:string'/>"
           "</xs:sequence></xs:complexType></xs:element>"
           "<xs:element name='Plain' type='xs:string'/>"
           "<xs:complexType name='Base'><xs:sequence><xs:element name='inherited' "
           "type='xs:string'/></xs:sequence>"
           "</xs:complexType>"
           "<xs:element name='Derived'><xs:complexType><xs:complexContent><xs:extension base='tns:Base'>"
           "<xs:sequence><xs:element name='extra' "
           "type='xs:int'/></xs:sequence></xs:extension></xs:complexContent>"
           "</xs:complexType></xs:element>"
           "</xs:schema></types>"
           "<message name='ReqMsg'><part name='body' element='tns:Req'/></message>"
           "<message name='RespMsg'><part name='body' element='tns:Resp'/></message>"
           "<message name='HdrMsg'><part name='h' element='tns:Hdr'/></message>"
           "<message name='ExtMsg'><part name='body' element='o:Ext'/></message>"
           "<message name='DerivedMsg'><part name='body' element='tns:Derived'/></message>" +
           rest + "</definitions>";
}

// The first string must equal the schemaLocation in wsdl(), and every model built from that text
// has to be given this document too. It puts Ext into a second namespace, so a test can tell an
// element's namespace from that of the service.
const std::pair<std::string, std::string> OTHER_SCHEMA(
    "other.xsd",
    "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema' targetNamespace='{ns2}' "
    "elementFormDefault='qualified'><xs:element name='Ext'><xs:complexType><xs:sequence>"
    "<xs:element name='code' type='xs:int'/></xs:sequence></xs:complexType></xs:element></xs:schema>");

std::string binding(const std::string& name, const std::string& style, const std::string& transport,
                    const std::string& operations, const std::string& soap = "soap")
{
    // The port type is fixed to P, so a SOAP binding of another port type has to be written out by
    // hand, as one case for Q does. The soap argument is the prefix of the binding element and
    // must be one that wsdl() declares.
    return "<binding name='" + name + "' type='tns:P'><" + soap + ":binding style='" + style +
           "' transport='" + transport + "'/>" + operations + "</binding>";
}

// A service with a port of each binding.
std::string servicePorts(const std::string& name, const std::vector<std::string>& bindingNames)
{
    std::string ports;
    // The number in a port name is the length of the text built so far, not a count. For two ports
    // of which the first uses Doc, the names are p0 and p86. They stay distinct because the text
    // grows with each port.
    for (const std::string& bindingName : bindingNames)
        ports += "<port name='p" + std::to_string(ports.size()) + "' binding='tns:" + bindingName +
                 "'><soap:address location='http://127.0.0.1/x'/></port>";
    return "<service name='" + name + "'>" + ports + "</service>";
}

std::string service(const std::string& name, const std::string& bindingName)
{
    return servicePorts(name, {bindingName});
}

// A binding that is not a SOAP binding.
std::string httpBinding(const std::string& name, const std::string& portType)
{
    // Contains no soap:binding element, which is what makes it a non-SOAP binding. The port type
    // is an argument so that the binding can compete with a SOAP binding of P or be the only one
    // of Q.
    return "<binding name='" + name + "' type='tns:" + portType + "'><http:binding verb='GET'/></binding>";
}

// Any URI other than the HTTP one would do, as it is only compared and quoted. The expected
// messages below spell it out, so both have to change together.
const std::string MAIL_TRANSPORT("http://example.invalid/smtp");

std::vector<std::string> parameterNames(const MethodInfo& method)
{
    // The parameters are keyed by position, counting from 0, so this gives the names in the order
    // of the signature.
    std::vector<std::string> names;
    for (const auto& entry : method.parameters())
        names.push_back(entry.second.name());
    return names;
}

} // namespace

TEST(ServiceBuilder, BindingsThatGiveNoInterfaceAreRefusedByName)
{
    const std::string portType = "<portType name='P'><operation name='Lookup'><input message='tns:ReqMsg'/>"
                                 "<output message='tns:RespMsg'/></operation></portType>";
    const std::string operations = "<operation name='Lookup'><input><soap:body use='literal'/></input>"
                                   "<output><soap:body use='literal'/></output></operation>";
    // A usable binding of P. Beside it, an unusable binding is refused only if a service depends
    // on it alone.
    const std::string doc = binding("Doc", "document", HTTP_TRANSPORT, operations);
    // An operation of a document-style binding that says it is rpc-style.
    const std::string rpcOperation = "<operation name='Lookup'><soap:operation style='rpc'/>"
                                     "<input><soap:body use='literal'/></input>"
                                     "<output><soap:body use='literal'/></output></operation>";
    // The wording tells the two situations apart. When P has no usable binding at all, the message
    // names just the binding, or the operation whose own rpc style overrides the document style of
    // its binding. When P already has an interface through Doc, the message also names the service
    // that is left without one.
    const struct
    {
        std::string rest;
        std::string refusal;
    } cases[] = {
        // The only binding of its port type, with or without a service.
        {portType + binding("Rpc", "rpc", HTTP_TRANSPORT, operations),
         "Not implemented: rpc-style SOAP binding Rpc is not supported"},
        {portType + binding("Rpc", "rpc", HTTP_TRANSPORT, operations) + service("RpcSvc", "Rpc"),
         "Not implemented: rpc-style SOAP binding Rpc is not supported"},
        {portType + binding("Doc", "document", HTTP_TRANSPORT, rpcOperation),
         "Not implemented: rpc-style SOAP operation Lookup of binding Doc is not supported"},
        {portType + binding("Doc", "document", HTTP_TRANSPORT, rpcOperation) + service("Svc", "Doc"),
         "Not implemented: rpc-style SOAP operation Lookup of binding Doc is not supported"},
        {portType + httpBinding("Get", "P"), "Not implemented: non-SOAP binding Get is not supported"},
        {portType + httpBinding("Get", "P") + service("GetSvc", "Get"),
         "Not implemented: non-SOAP binding Get is not supported"},
        {portType + binding("Mail", "document", MAIL_TRANSPORT, operations) + service("MailSvc", "Mail"),
         "Not implemented: SOAP binding Mail over transport http://example.invalid/smtp is not supported"},
        // A service that only such a binding serves, beside one that gives
        // the port type's interface.
        {portType + doc + binding("Rpc", "rpc", HTTP_TRANSPORT, "") + service("RpcSvc", "Rpc"),
         "Not implemented: rpc-style SOAP binding Rpc of service RpcSvc is not supported"},
        {portType + doc + httpBinding("Get", "P") + service("Svc", "Doc") + service("GetSvc", "Get"),
         "Not implemented: non-SOAP binding Get of service GetSvc is not supported"},
        {portType + doc + binding("Mail", "document", MAIL_TRANSPORT, "") + service("MailSvc", "Mail"),
         "Not implemented: SOAP binding Mail of service MailSvc over transport http://example.invalid/smtp "
         "is "
         "not supported"},
        // A service whose ports name no binding of the document.
        {portType + doc + service("Ghost", "Missing"), "Not found: binding Missing of service Ghost"},
    };
    for (const auto& c : cases)
    {
        // Each case gets a fresh model, so nothing built or warned about in one row can reach the
        // next.
        BuiltModel model({{"s.wsdl", wsdl(c.rest)}, OTHER_SCHEMA});
        try
        {
            model.build();
            // Reached only if build() returns normally; without it a case that raises nothing
            // would pass unnoticed.
            ADD_FAILURE() << "no exception, expected: " << c.refusal;
        }
        catch (const Kivo::Exception& exc)
        {
            // displayText() puts the kind of exception before the message, so this also tells Not
            // implemented from Not found although the handler catches the common base class.
            EXPECT_EQ(c.refusal, exc.displayText());
        }
    }
}

TEST(ServiceBuilder, PortsBesideAServedOneAreSkippedWithAWarning)
{
    // P and Q offer the same operation, but only P gets a usable binding. A binding of Q is thus
    // no alternative for P and matters only through the service that lists it.
    const std::string portTypes = "<portType name='P'><operation name='Lookup'><input message='tns:ReqMsg'/>"
                                  "</operation></portType><portType name='Q'><operation name='Lookup'>"
                                  "<input message='tns:ReqMsg'/></operation></portType>";
    const std::string doc =
        binding("Doc", "document", HTTP_TRANSPORT,
                "<operation name='Lookup'><input><soap:body use='literal'/></input></operation>");
    // The unusable port stands second in two cases and first in the other two, so the outcome must
    // not depend on the order of the ports.
    const struct
    {
        std::string rest;
        std::string warning;
    } cases[] = {
        // Bindings of a port type of their own, which only the service ties
        // to the interface.
        {httpBinding("Get", "Q") + servicePorts("Svc", {"Doc", "Get"}),
         "non-SOAP binding Get is not supported; skipped"},
        {"<binding name='Rpc' type='tns:Q'><soap:binding style='rpc' transport='" + HTTP_TRANSPORT +
             "'/></binding>" + servicePorts("Svc", {"Rpc", "Doc"}),
         "rpc-style SOAP binding Rpc is not supported; skipped"},
        {binding("Mail", "document", MAIL_TRANSPORT, "") + servicePorts("Svc", {"Doc", "Mail"}),
         "SOAP binding Mail over transport http://example.invalid/smtp is not supported; skipped"},
        {servicePorts("Svc", {"Missing", "Doc"}), "binding Missing of service Svc is not defined; skipped"},
    };
    for (const auto& c : cases)
    {
        BuiltModel model({{"s.wsdl", wsdl(portTypes + doc + c.rest)}, OTHER_SCHEMA});
        model.build();
        // One usable port is enough for the service to get its class.
        EXPECT_TRUE(model.has("Svc")) << c.warning;
        // Compares the complete list, so the skipped port must be reported exactly once. The Mail
        // binding belongs to P and is also a port of Svc, yet it may not be warned about twice.
        EXPECT_EQ(std::vector<std::string>{c.warning}, model.warnings());
    }
}

TEST(ServiceBuilder, DocumentLiteralServiceGivesAnInterfaceClass)
{
    // Lookup offers three headers, of which one may become a parameter: the second is encoded and
    // the third belongs to SOAP 1.2, while the binding is SOAP 1.1. The other operations have no
    // soap:operation element and so no action. Their names must match those in the port type
    // below.
    const std::string operations =
        "<operation name='Lookup'><soap:operation soapAction='urn:lookup'/>"
        "<input><soap:header message='tns:HdrMsg' part='h' use='literal'/>"
        "<soap:header message='tns:HdrMsg' part='h' use='encoded'/>"
        "<soap12:header message='tns:HdrMsg' part='h' use='literal'/><soap:body use='literal'/></input>"
        "<output><soap:body use='literal'/></output></operation>"
        "<operation name='Fire'><input><soap:body use='literal'/></input></operation>"
        "<operation name='Ext'><input><soap:body use='literal'/></input><output><soap:body "
        "use='literal'/></output>"
        "</operation>"
        "<operation name='Derived'><input><soap:body use='literal'/></input></operation>";
    BuiltModel model(
        {{"s.wsdl",
          wsdl(
              "<portType name='P'>"
              "<operation name='Lookup'><input message='tns:ReqMsg'/><output "
              "message='tns:RespMsg'/></operation>"
              "<operation name='Fire'><input message='tns:ReqMsg'/></operation>"
              "<operation name='Ext'><input message='tns:ExtMsg'/><output message='tns:RespMsg'/></operation>"
              "<operation name='Derived'><input message='tns:DerivedMsg'/></operation></portType>" +
              binding("Doc", "document", HTTP_TRANSPORT, operations) +
              // The model keeps binding details with the port type's
              // operations, so the other bindings describe none.
              binding("Rpc", "rpc", HTTP_TRANSPORT, "") + binding("Mail", "document", MAIL_TRANSPORT, "") +
              service("Svc", "Doc"))},
         OTHER_SCHEMA});
    model.build();
    // The other bindings of a port type with a document-style one are
    // alternatives the interface does not need; they are left out aloud.
    EXPECT_FALSE(model.has("Rpc"));
    // The order counts in this comparison: Mail comes before Rpc although the document defines Rpc
    // first.
    EXPECT_EQ((std::vector<std::string>{
                  "SOAP binding Mail over transport http://example.invalid/smtp is not supported; skipped",
                  "rpc-style SOAP binding Rpc is not supported; skipped"}),
              model.warnings());

    // The class takes the name of the service, not that of the binding or port type.
    const ClassInfo& svc = model.cls("Svc");
    EXPECT_EQ("", svc.getProperty("remote"));
    EXPECT_EQ("Svc", svc.getProperty("name"));
    EXPECT_TRUE(svc.constructors().empty());
    // Implementations derive from this interface, and deleting one through a pointer to it is
    // defined only with a virtual destructor.
    EXPECT_TRUE(svc.destructor().isVirtual());

    // at(0) throws if the class has no such method, which ends the test instead of reading past
    // the end.
    const MethodInfo& lookup = *BuiltModel::methods(svc, "lookup").at(0);
    EXPECT_TRUE(lookup.isPureVirtual());
    EXPECT_EQ("urn:lookup", lookup.getProperty("action"));
    // These are the names of the request and reply elements, not the operation name Lookup, which
    // survives only in the method name.
    EXPECT_EQ("Req", lookup.getProperty("name"));
    EXPECT_EQ("Resp", lookup.getProperty("replyName"));
    EXPECT_FALSE(lookup.hasProperty("oneway"));
    // The literal header of the binding's SOAP version only, then the
    // request members, then the reply members under unique names.
    EXPECT_EQ((std::vector<std::string>{"hdr", "value", "value2"}), parameterNames(lookup));
    // A header is passed as one object of its class, named hdr after Hdr, whereas the body is
    // unwrapped into its members; token therefore does not show up as a parameter.
    const Parameter& header = lookup.parameters().at(0);
    EXPECT_EQ("true", header.getProperty("header"));
    EXPECT_EQ("in", header.getProperty("direction"));
    EXPECT_EQ("Hdr", header.getProperty("name"));
    EXPECT_EQ(3, header.flags());
    EXPECT_EQ(3, lookup.parameters().at(1).flags());
    EXPECT_EQ("out", lookup.parameters().at(2).getProperty("direction"));
    // The C++ parameter is called value2 to avoid the request's value, but the XML name stays
    // value, so the renaming does not reach the message itself.
    EXPECT_EQ("value", lookup.parameters().at(2).getProperty("name"));
    EXPECT_EQ(1, lookup.parameters().at(2).flags());

    const MethodInfo& fire = *BuiltModel::methods(svc, "fire").at(0);
    // The value is two quote characters, not an empty string: without a soapAction the action is
    // still given, as a quoted empty text.
    EXPECT_EQ("\"\"", fire.getProperty("action"));
    // Fire has no output in the port type, which makes it one-way and leaves it without a reply
    // name. Lookup above has an output and lacks the oneway property altogether.
    EXPECT_EQ("true", fire.getProperty("oneway"));
    EXPECT_FALSE(fire.hasProperty("replyName"));

    // The namespace is that of the request element, which other.xsd declares, and not the target
    // namespace of the service.
    EXPECT_EQ(model.ns2, BuiltModel::methods(svc, "ext").at(0)->getProperty("namespace"));
    // Only the request class's own members, not those of its base.
    EXPECT_EQ(std::vector<std::string>{"extra"}, parameterNames(*BuiltModel::methods(svc, "derived").at(0)));
}

namespace
{

// One operation described twice, as WSDL does: portType holds what goes inside port type P, and
// operations what goes inside binding Doc. The message may contain a placeholder for the
// namespace.
struct ServiceError
{
    const char* what;
    std::string portType;
    std::string operations;
    std::string message;
};

} // namespace

TEST(ServiceBuilder, UnsupportedOperationsStopWithTheirErrors)
{
    const std::string body = "<soap:body use='literal'/>";
    // A body is unwrapped into the members of its element's class. That is why an element of a
    // built-in type cannot be a body, although the last test accepts the same element as a header,
    // and why a message may have only one part. A notification has an output but no input, so
    // there is no request to make a method from.
    const ServiceError cases[] = {
        {"encoded input", "<operation name='Op'><input message='tns:ReqMsg'/></operation>",
         "<operation name='Op'><input><soap:body use='encoded'/></input></operation>",
         "SOAP input body use encoded is not supported."},
        {"encoded output",
         "<operation name='Op'><input message='tns:ReqMsg'/><output message='tns:RespMsg'/></operation>",
         "<operation name='Op'><input>" + body +
             "</input><output><soap:body use='encoded'/></output></operation>",
         "SOAP output body use encoded is not supported."},
        {"notification", "<operation name='Op'><output message='tns:RespMsg'/></operation>",
         "<operation name='Op'><output>" + body + "</output></operation>", "SOAP events are not supported."},
        {"two parts", "<operation name='Op'><input message='tns:Two'/></operation>",
         "<operation name='Op'><input>" + body + "</input></operation>",
         "Cannot generate method for message with multiple parts: Two"},
        {"element of a built-in type", "<operation name='Op'><input message='tns:PlainMsg'/></operation>",
         "<operation name='Op'><input>" + body + "</input></operation>",
         "No C++ class for type of parameter element: Plain"},
        {"undeclared element", "<operation name='Op'><input message='tns:Nothing'/></operation>",
         "<operation name='Op'><input>" + body + "</input></operation>",
         "No element declared for message part: {{ns}}Nope"},
    };
    for (const ServiceError& c : cases)
    {
        // Adds the label to every failure in this round of the loop, since the messages alone may
        // not show which case failed.
        SCOPED_TRACE(c.what);
        // Every case contains the three extra messages, used or not. The undeclared element in
        // Nothing thus must not hide the error that another case expects.
        BuiltModel model(
            {{"s.wsdl",
              wsdl("<message name='Two'><part name='a' element='tns:Req'/>"
                   "<part name='b' element='tns:Resp'/></message>"
                   "<message name='Nothing'><part name='a' element='tns:Nope'/></message>"
                   "<message name='PlainMsg'><part name='a' element='tns:Plain'/></message>"
                   "<portType name='P'>" +
                   c.portType + "</portType>" + binding("Doc", "document", HTTP_TRANSPORT, c.operations) +
                   service("Svc", "Doc"))},
             OTHER_SCHEMA});
        // The namespace is known only once the model exists, so it cannot be written into the
        // table. The six characters of the placeholder are replaced by the namespace in single
        // braces; with the namespace urn:a the text would end in {urn:a}Nope. Messages without the
        // placeholder stay as they are.
        std::string expected = c.message;
        const std::string::size_type pos = expected.find("{{ns}}");
        if (pos != std::string::npos)
            expected.replace(pos, 6, "{" + model.ns + "}");
        try
        {
            model.build();
            ADD_FAILURE() << "no exception, expected: " << expected;
        }
        catch (const Kivo::Exception& exc)
        {
            // message() leaves out the kind of exception that displayText() puts in front, so the
            // table holds the bare text.
            EXPECT_EQ(expected, exc.message());
        }
    }
}

TEST(ServiceBuilder, HeadersOfSimpleTypesAndExtensionsOfTheDefinitionsAreAccepted)
{
    // An extensibility element directly inside the definitions that is not
    // required is ignored; a header part whose element has a simple type is
    // a value of that type's C++ type.
    const std::string operations = "<operation name='Fire'><input>"
                                   "<soap:header message='tns:PlainMsg' part='p' use='literal'/>"
                                   "<soap:body use='literal'/></input></operation>";
    BuiltModel model(
        {{"s.wsdl", wsdl("<xs:annotation><xs:documentation>tiles</xs:documentation></xs:annotation>"
                         "<message name='PlainMsg'><part name='p' element='tns:Plain'/></message>"
                         "<portType name='P'><operation name='Fire'><input message='tns:ReqMsg'/>"
                         "</operation></portType>" +
                         binding("Doc", "document", HTTP_TRANSPORT, operations) + service("Svc", "Doc"))},
         OTHER_SCHEMA});
    model.build();
    const MethodInfo& fire = *BuiltModel::methods(model.cls("Svc"), "fire").at(0);
    // The header comes first and is named after its element with a lower-case first letter; the
    // request's own member follows.
    EXPECT_EQ((std::vector<std::string>{"plain", "value"}), parameterNames(fire));
    const Parameter& header = fire.parameters().at(0);
    EXPECT_EQ("true", header.getProperty("header"));
    EXPECT_EQ("Plain", header.getProperty("name"));
    // A header of a built-in type gets the mapped C++ type directly, here std::string, so no class
    // for Plain is needed.
    EXPECT_EQ("string", header.type().name());
    EXPECT_EQ("std", header.type().cppNamespace());
}
