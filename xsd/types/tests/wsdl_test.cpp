/*
 * Checks the WSDL side of the model, the Definitions container and the objects it holds, purely in
 * memory and without the registry. The containers treat a repeated name in different ways:
 * Definitions rejects it, a port type replaces the earlier operation, and messages and services
 * keep their parts and ports in insertion order. Names passed in are stored as given here, and
 * nothing is resolved by a fixup step. The last tests cover the binding properties, which behave
 * as a plain value type, and the port type link of a binding.
 */
#include "kivo/xsd/types/xsdexception.h"
#include "kivo/xsd/types/definitions.h"

#include "kivo/testsupport/expectthrows.h"

#include <gtest/gtest.h>

using namespace Kivo::XSD::Types;
using Kivo::AutoPtr;
using Kivo::XML::Name;

// Port types, messages, bindings and services each refuse a second object of the same name. The
// exception text puts the kind before the name, as in "portType: Port", so the same name used by
// two kinds can be told apart.
TEST(Definitions, DuplicateNamesKeepTheFirstAndNameTheKind)
{
    AutoPtr<Definitions> pDefinitions = new Definitions("urn:wsdl");
    Definitions& definitions = *pDefinitions;
    AutoPtr<PortType> pFirst = new PortType("Port");
    definitions.addPortType(pFirst);
    Kivo::Test::expectThrows<ElementAlreadyDefinedException>(
        [&] { definitions.addPortType(new PortType("Port")); }, "portType: Port");
    // Compared by address, as the rejected object has the same name and only identity shows which
    // one was kept.
    EXPECT_EQ(pFirst.get(), definitions.portTypes().at("Port").get());

    definitions.addMessage(new Message("m"));
    definitions.addBinding(new Binding("b"));
    definitions.addService(new Service("s"));
    Kivo::Test::expectThrows<ElementAlreadyDefinedException>([&] { definitions.addMessage(new Message("m")); },
                                                             "message: m");
    Kivo::Test::expectThrows<ElementAlreadyDefinedException>([&] { definitions.addBinding(new Binding("b")); },
                                                             "binding: b");
    Kivo::Test::expectThrows<ElementAlreadyDefinedException>([&] { definitions.addService(new Service("s")); },
                                                             "service: s");
    EXPECT_EQ("urn:wsdl", definitions.targetNamespace());
}

// A message without a name violates an assertion, as the name is its key in the container, and
// null pointers are refused too. The checks at the end show that a rejected add leaves the
// container empty.
TEST(Definitions, EmptyNamesAndNullPointers)
{
    AutoPtr<Definitions> pDefinitions = new Definitions("urn:wsdl");
    Definitions& definitions = *pDefinitions;
    EXPECT_THROW(definitions.addMessage(new Message), Kivo::AssertionViolationException);
    EXPECT_THROW(definitions.addService(AutoPtr<Service>()), Kivo::NullPointerException);
    AutoPtr<PortType> pPortTypeHolder = new PortType("p");
    PortType& portType = *pPortTypeHolder;
    EXPECT_THROW(portType.addOperation(AutoPtr<Operation>()), Kivo::NullPointerException);
    EXPECT_TRUE(definitions.messages().empty());
    EXPECT_TRUE(definitions.services().empty());
}

// Unlike Definitions, a port type accepts a repeated operation name and keeps the later object.
// Three adds of op, op and a therefore leave two entries.
TEST(PortType, SecondOperationOfANameReplacesTheFirst)
{
    AutoPtr<PortType> pPortType = new PortType("p");
    pPortType->addOperation(new Operation("op"));
    AutoPtr<Operation> pSecond = new Operation("op");
    pPortType->addOperation(pSecond);
    pPortType->addOperation(new Operation("a"));
    EXPECT_EQ(pSecond, pPortType->findOperation("op"));
    EXPECT_TRUE(pPortType->findOperation("none").isNull());
    ASSERT_EQ(2u, pPortType->operations().size());
    // The operations are sorted by name, so a comes first although it was added last.
    EXPECT_EQ("a", pPortType->operations().begin()->first);
}

// Parts are a sequence and not a map: adding b, a, b gives three entries in that order, so code
// that looks up a part by name has to expect duplicates. Ports keep their order as well, with p2
// ahead of p1.
TEST(WSDLModel, PartsAndPortsKeepInsertionOrderWithDuplicates)
{
    AutoPtr<Message> pMessage = new Message("m");
    Message& message = *pMessage;
    message.addPart("b", Name("t:x", "urn:t", "x"));
    message.addPart("a", Name());
    message.addPart("b", Name());
    ASSERT_EQ(3u, message.parts().size());
    EXPECT_EQ("b", message.parts()[0].name);
    EXPECT_EQ("x", message.parts()[0].element.localName());
    EXPECT_EQ("a", message.parts()[1].name);

    AutoPtr<Service> pService = new Service("s");
    Service& service = *pService;
    service.addPort("p2", Name("b2"));
    service.addPort("p1", Name("b1"));
    ASSERT_EQ(2u, service.ports().size());
    EXPECT_EQ("p2", service.ports()[0].name);
}

// Setting the input name leaves the output name empty, so each direction has fields of its own.
// There is one fault name, and a second call overwrites it.
TEST(Operation, InputOutputAndFaultAreSeparateAndFaultIsOverwritten)
{
    AutoPtr<Operation> pOperation = new Operation("op");
    Operation& operation = *pOperation;
    operation.setInputName("in");
    operation.setOutputMessage(Name("tns:out", "urn:t", "out"));
    operation.setFaultName("f1");
    operation.setFaultName("f2");
    // Input, output and the operation itself have separate property sets. A key set for the input
    // is not found through the other two, so callers must ask the right one.
    operation.inputBindingProperties().set("soap.body.use", "literal");
    EXPECT_EQ("in", operation.getInputName());
    EXPECT_EQ("", operation.getOutputName());
    EXPECT_EQ("out", operation.getOutputMessage().localName());
    EXPECT_EQ("f2", operation.getFaultName());
    EXPECT_TRUE(operation.inputBindingProperties().has("soap.body.use"));
    EXPECT_FALSE(operation.outputBindingProperties().has("soap.body.use"));
    EXPECT_FALSE(operation.bindingProperties().has("soap.body.use"));
}

// Setting a key again replaces its value. Reading an absent key throws with the key as message,
// unless the caller passes a fallback.
TEST(BindingProperties, SetGetDefaultAndCopies)
{
    BindingProperties properties;
    properties.set("soap.style", "rpc");
    properties.set("soap.style", "document");
    EXPECT_EQ("document", properties.get("soap.style"));
    Kivo::Test::expectThrows<Kivo::NotFoundException>([&] { properties.get("wsa.action"); }, "wsa.action");

    const std::string fallback("none");
    // The fallback comes back by reference, not as a copy, so it must outlive the result; that is
    // why a named string is used here and not a temporary. Asking with a fallback does not store
    // the key either.
    EXPECT_EQ(&fallback, &properties.get("wsa.action", fallback));
    EXPECT_FALSE(properties.has("wsa.action"));

    // Copies are independent: changing the copy to "rpc" must leave "document" in the original.
    BindingProperties copy(properties);
    copy.set("soap.style", "rpc");
    EXPECT_EQ("document", properties.get("soap.style"));
}

// A binding can exist before its port type is known, so callers must be ready for null until
// setPortType() has been called.
TEST(Binding, PortTypeStartsNull)
{
    AutoPtr<Binding> pBinding = new Binding;
    EXPECT_TRUE(pBinding->getPortType().isNull());
    AutoPtr<PortType> pPortType = new PortType("p");
    pBinding->setPortType(pPortType);
    EXPECT_EQ(pPortType, pBinding->getPortType());
}
