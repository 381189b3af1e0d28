/*
 * Checks the texts, the class family and the copying of the Drovik exceptions. A table of
 * default-built exceptions goes through one set of checks by way of the base class pointer, so
 * that names, rethrowing and cloning are resolved by the virtual functions. The other tests build
 * exceptions with messages, arguments and a nested exception, and look at the texts and at who
 * owns the copies.
 */
#include "kivo/drovik/drovikexception.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Kivo;
using namespace Kivo::Drovik;

TEST(DrovikException, NamesAndPlaceInTheFamily)
{
    const struct
    {
        // Held by base pointer, so the checks below see the dynamic class only through virtual
        // calls and dynamic_cast.
        std::unique_ptr<Kivo::Exception> pExc;
        const char* name;
        // True for DeserializerException itself and for the classes that must be caught by a
        // handler for it.
        bool isDeserializer;
    } rows[] = {
        {std::make_unique<DrovikException>(), "Drovik Exception", false},
        {std::make_unique<TransportException>(), "Transport error", false},
        {std::make_unique<Drovik::ProtocolException>(), "Protocol error", false},
        {std::make_unique<RemoteException>(), "Remote Exception", false},
        {std::make_unique<SerializerException>(), "Failed to serialize data", false},
        {std::make_unique<DeserializerException>(), "Failed to deserialize data", true},
        {std::make_unique<UnknownTransportException>(), "Unknown transport identifier", false},
        {std::make_unique<UnknownTypeException>(), "Unknown type identifier", false},
        {std::make_unique<UnknownObjectException>(), "Unknown object identifier", false},
        {std::make_unique<ORBDisabledException>(), "ORB is disabled", false},
        {std::make_unique<MissingParamException>(), "Failed to deserialize data: missing mandatory parameter",
         true},
        {std::make_unique<WrongReplyException>(),
         "Failed to deserialize data: reply name doesn't match request name", true},
        {std::make_unique<UnexpectedMessageException>(), "Unexpected message found", true},
        {std::make_unique<MethodNotFoundException>(), "Method not found", true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_STREQ(row.name, row.pExc->name());
        // Without a message the display text is the bare name, with no colon after it.
        EXPECT_EQ(row.name, row.pExc->displayText());
        EXPECT_EQ(0, row.pExc->code());
        // rethrow() must throw the dynamic class; a handler for either base then catches it.
        EXPECT_THROW(row.pExc->rethrow(), DrovikException);
        EXPECT_THROW(row.pExc->rethrow(), Kivo::LogicException);
        EXPECT_EQ(row.isDeserializer, dynamic_cast<const DeserializerException*>(row.pExc.get()) != nullptr);

        std::unique_ptr<Kivo::Exception> pCopy(row.pExc->clone());
        EXPECT_STREQ(row.pExc->className(), pCopy->className());
    }
}

TEST(DrovikException, DisplayTextAndMessageForms)
{
    EXPECT_EQ("Drovik Exception: x", DrovikException("x").displayText());
    EXPECT_EQ("Failed to deserialize data: no valid message end tag found",
              DeserializerException("no valid message end tag found").displayText());
    EXPECT_EQ("Failed to deserialize data: missing mandatory parameter: count",
              MissingParamException("count").displayText());
    // Message and argument are joined with ": "; an empty argument drops the separator too, giving
    // "a" and not "a: ".
    EXPECT_EQ("a: b", DrovikException("a", "b").message());
    EXPECT_EQ("a", DrovikException("a", std::string()).message());
    EXPECT_STREQ("Kivo::Drovik::MethodNotFoundException", MethodNotFoundException().className());
}

TEST(DrovikException, CloneAndRethrowKeepTheClass)
{
    std::unique_ptr<Kivo::Exception> pExc(new MethodNotFoundException("add"));
    std::unique_ptr<Kivo::Exception> pClone(pExc->clone());
    EXPECT_NE(nullptr, dynamic_cast<MethodNotFoundException*>(pClone.get()));
    EXPECT_EQ("add", pClone->message());
    EXPECT_THROW(pClone->rethrow(), MethodNotFoundException);
}

TEST(DrovikException, NestedExceptionIsOwnedCopy)
{
    std::unique_ptr<DrovikException> pOuter;
    {
        // The inner exception dies with this block, so reading nested() afterwards works only if
        // the outer one keeps a copy.
        Kivo::NotFoundException inner("gone");
        pOuter = std::make_unique<DrovikException>("outer", inner, 3);
    }
    ASSERT_NE(nullptr, pOuter->nested());
    EXPECT_EQ("gone", pOuter->nested()->message());
    EXPECT_STREQ("Not found", pOuter->nested()->name());
    EXPECT_EQ(3, pOuter->code());
    // Copying must clone the nested exception as well: once the original is gone, a shared pointer
    // to it would dangle.
    DrovikException copy(*pOuter);
    pOuter.reset();
    ASSERT_NE(nullptr, copy.nested());
    EXPECT_EQ("gone", copy.nested()->message());
}
