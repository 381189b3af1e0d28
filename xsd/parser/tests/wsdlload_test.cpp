/*
 * Loads WSDL documents and checks either the object model they leave behind or the error they
 * raise. Results are filed in the TypesManager singleton under the target namespace, where the
 * tests pick up messages, port types, bindings and services. A binding writes SOAP settings into
 * the operation of the port type it refers to as well as into its own property set, so the order
 * of elements in a document affects the outcome.
 */
#include "kivo/exception.h"
#include "kivo/xsd/parser/constants.h"
#include "kivo/xsd/parser/xsdcontenthandler.h"
#include "kivo/xsd/types/binding.h"
#include "kivo/xsd/types/definitions.h"
#include "kivo/xsd/types/message.h"
#include "kivo/xsd/types/operation.h"
#include "kivo/xsd/types/porttype.h"
#include "kivo/xsd/types/schema.h"
#include "kivo/xsd/types/service.h"
#include "kivo/xsd/types/typesmanager.h"
#include "kivo/xsd/types/xsdexception.h"
#include "parserfixture.h"

#include <gtest/gtest.h>

using namespace Kivo::XSD::Types;
using Kivo::Test::fixtureURI;
using Kivo::XSD::Parser::Constants;
using Kivo::XSD::Parser::XSDContentHandler;

namespace
{

TEST(WSDLLoadTest, FixtureFillsDefinitionsAndBindingProperties)
{
    const std::map<std::string, std::string> locations;
    // The catch puts the exception's full text into the test report. FAIL() also returns from the
    // test, so the lookups below do not run against definitions that were never loaded.
    try
    {
        XSDContentHandler::loadXSD(fixtureURI("service.wsdl"), locations);
    }
    catch (const Kivo::Exception& exc)
    {
        FAIL() << exc.displayText();
    }
    Definitions& definitions = TypesManager::instance().getDefinitions("urn:kivo:parser:svc");
    EXPECT_TRUE(TypesManager::instance().hasSchema("urn:kivo:parser:svc"));
    EXPECT_TRUE(definitions.getAnnotations().empty());

    const Message& request = *definitions.messages().at("PingRequest");
    ASSERT_EQ(1u, request.parts().size());
    // ASSERT rather than EXPECT: the next line indexes element 0 and must not run on an empty
    // list.
    ASSERT_EQ(1u, request.getAnnotations().size());
    EXPECT_EQ("request", request.getAnnotations()[0].annotationContent()[0]->getData());
    EXPECT_TRUE(definitions.messages().at("Empty")->parts().empty());

    // This is the port type's operation, the one object that both bindings modify. The property
    // checks down to the fault's use read what is left after the second binding.
    const Operation& op = *definitions.portTypes().at("PingPort")->operations().at("Ping");
    EXPECT_EQ("PingRequest", op.getInputMessage().localName());
    EXPECT_EQ("urn:kivo:parser:svc", op.getInputMessage().namespaceURI());
    // The reference is kept as written and also resolved: "tns:PingRequest" yields the local name
    // PingRequest and, through the prefix tns, the namespace urn:kivo:parser:svc.
    EXPECT_EQ("tns:PingRequest", op.getInputMessage().qname());
    // The bindings' input elements carry no name and no action: they clear
    // what the port type set.
    EXPECT_EQ("", op.getInputName());
    EXPECT_EQ("", op.inputBindingProperties().get("wsa.action"));
    EXPECT_EQ("", op.outputBindingProperties().get("wsa.action"));
    EXPECT_EQ("oops", op.getFaultName());

    // The second binding replaced the operation and body values and appended
    // its header after the first binding's two.
    EXPECT_EQ("urn:ping12", op.bindingProperties().get("soap.soapAction"));
    EXPECT_EQ("rpc", op.bindingProperties().get("soap.style"));
    // Input, output and fault have separate property sets, which is why use can be "encoded" here
    // and "literal" for the output below.
    const BindingProperties& in = op.inputBindingProperties();
    EXPECT_EQ("encoded", in.get("soap.body.use"));
    EXPECT_EQ("h1", in.get("soap.header[0].part"));
    EXPECT_EQ("h2", in.get("soap.header[1].part"));
    // Header indexes run on across bindings: the first binding filled 0 and 1, so the only header
    // of the second becomes 2. The soapVersion stored with a header tells which binding it came
    // from.
    EXPECT_EQ("h3", in.get("soap.header[2].part"));
    EXPECT_EQ(Constants::SOAP_NAMESPACE_URI, in.get("soap.header[0].soapVersion"));
    EXPECT_EQ(Constants::SOAP12_NAMESPACE_URI, in.get("soap.header[2].soapVersion"));
    EXPECT_EQ("Empty", in.get("soap.header[0].message.localName"));
    EXPECT_EQ("", in.get("soap.header[2].message.namespaceURI"));
    EXPECT_EQ("hf", in.get("soap.header[0].headerfault.part"));
    // A headerfault is stored under the index of its own header, so the one of header 0 must not
    // appear under header 1.
    EXPECT_FALSE(in.has("soap.header[1].headerfault.part"));
    EXPECT_EQ("literal", op.outputBindingProperties().get("soap.body.use"));
    EXPECT_EQ("literal", op.faultBindingProperties().get("soap.fault.use"));

    // Each binding keeps its own values. PingSoap still says "document" although the shared
    // operation now says "rpc" from PingSoap12.
    const BindingProperties& soap11 = definitions.bindings().at("PingSoap")->bindingProperties();
    EXPECT_EQ("document", soap11.get("soap.style"));
    EXPECT_EQ(Constants::SOAP_NAMESPACE_URI, soap11.get("soap.version"));
    const BindingProperties& soap12 = definitions.bindings().at("PingSoap12")->bindingProperties();
    EXPECT_EQ("rpc", soap12.get("soap.style"));
    EXPECT_EQ(Constants::SOAP12_NAMESPACE_URI, soap12.get("soap.version"));

    const Service& service = *definitions.services().at("PingService");
    ASSERT_EQ(1u, service.ports().size());
}

TEST(WSDLLoadTest, RejectedDocuments)
{
    struct Case
    {
        std::string body;
        std::string message;
    };
    // Leaves the definitions element open, so a row adds its content and then tail. @NS@ is filled
    // in by the loader; using it for both xmlns:tns and targetNamespace makes tns: names point
    // into the document itself.
    const std::string head =
        "<?xml version=\"1.0\"?>\n<wsdl:definitions xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" "
        "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" xmlns:tns=\"@NS@\" "
        "targetNamespace=\"@NS@\">";
    // Position matters: the row that puts this after the binding fails with "Port type: P in
    // namespace: ", since the port type is not yet known when the binding is read. Rows about
    // operations and transport put it first to get past that check.
    const std::string portType = "<wsdl:portType name=\"P\"><wsdl:operation name=\"op\"/></wsdl:portType>";
    const std::string tail = "</wsdl:definitions>";
    // An empty value counts as a missing one: targetNamespace="" and transport="" are both
    // reported as "No ... attribute". A binding reference fails differently when the namespace has
    // no definitions at all and when only the port type is absent from it.
    const Case cases[] = {
        {"<wsdl:definitions xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" targetNamespace=\"\"/>",
         "No targetNamespace attribute in definitions element"},
        {head + "<wsdl:message/>" + tail, "No name attribute in message element"},
        {head + "<wsdl:portType/>" + tail, "No name attribute in portType element"},
        {head + "<wsdl:portType name=\"P\"><wsdl:operation/></wsdl:portType>" + tail,
         "No name attribute in operation element"},
        {head + "<wsdl:service/>" + tail, "No name attribute in service element"},
        {head + "<wsdl:service name=\"S\"><wsdl:port name=\"p\"/></wsdl:service>" + tail,
         "No binding attribute in port element"},
        {head + "<wsdl:import/>" + tail, "wsdl:import not supported: <file://"},
        {head + "<x:ext xmlns:x=\"urn:kivo:parser:ext\" wsdl:required=\"true\"/>" + tail,
         "Required extension element not supported: x:ext: <file://"},
        {head + "<wsdl:binding type=\"tns:P\"/>" + tail, "No name attribute in binding element"},
        {head + "<wsdl:binding name=\"B\"/>" + tail, "No type attribute in binding element"},
        {head + "<wsdl:binding name=\"B\" type=\"tns:P\"/>" + portType + tail, "Port type: P in namespace: "},
        // An unknown namespace, or none (an unprefixed type without a
        // default namespace), is named with the document and line.
        {head + "<wsdl:binding name=\"B\" type=\"x:P\" xmlns:x=\"urn:kivo:parser:unknown\"/>" + tail,
         "Port type x:P referenced by binding B is not defined: no WSDL definitions of namespace "
         "\"urn:kivo:parser:unknown\": <file://"},
        {head + "<wsdl:binding name=\"B\" type=\"P\"/>" + tail,
         "Port type P referenced by binding B is not defined: no WSDL definitions of namespace \"\": "
         "<file://"},
        {head + portType +
             "<wsdl:binding name=\"B\" type=\"tns:P\"><wsdl:operation name=\"other\"/></wsdl:binding>" + tail,
         "Operation in binding references non-existing operation in PortType: other"},
        {head + portType +
             "<wsdl:binding name=\"B\" type=\"tns:P\"><soap:binding transport=\"\"/></wsdl:binding>" + tail,
         "No transport attribute in SOAP binding element"},
    };
    // One loader serves all rows, so a failed load must leave it fit for the next document.
    Kivo::Test::SnippetLoader loader;
    for (const Case& c : cases)
        Kivo::Test::expectLoadFails(loader, c.body, c.message);
    // A SOAP body directly in a binding's operation has no message to go to.
    EXPECT_THROW(
        loader.load(head + portType +
                    "<wsdl:binding name=\"B\" type=\"tns:P\"><wsdl:operation name=\"op\"><soap:body/>"
                    "</wsdl:operation></wsdl:binding>" +
                    tail),
        Kivo::BugcheckException);
}

TEST(WSDLLoadTest, SchemaDocumentationBelowDefinitionsIsDropped)
{
    // The documentation has no annotation to join; it must not stay open and
    // upset the schema that follows.
    Kivo::Test::SnippetLoader loader;
    // Receives the namespace the loader put in place of @NS@, needed below to find the
    // definitions.
    std::string ns;
    Kivo::AutoPtr<Schema> pSchema = loader.load(
        "<wsdl:definitions xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" "
        "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" targetNamespace=\"@NS@\">"
        "<xs:documentation>text</xs:documentation>"
        "<wsdl:types><xs:schema targetNamespace=\"@NS@\"><xs:element name=\"e\" type=\"xs:int\"/></xs:schema>"
        "</wsdl:types></wsdl:definitions>",
        &ns);
    ASSERT_TRUE(pSchema);
    // Finding e shows that the schema after the dropped documentation was still read to the end.
    EXPECT_NE(nullptr, pSchema->getElement("e"));
    EXPECT_TRUE(TypesManager::instance().getDefinitions(ns).getAnnotations().empty());
}

} // namespace
