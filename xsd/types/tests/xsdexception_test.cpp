/*
 * Checks the XSD exception family and the facet placeholder types through their public behaviour.
 * A template helper builds one exception of a given class and compares its name, display text and
 * clone, while the other tests cover rethrowing, catching by group, message building and nested
 * exceptions. The tests share no state, so they can run in any order.
 */
#include "kivo/xsd/types/facets.h"
#include "kivo/xsd/types/xsdexception.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

using namespace Kivo::XSD::Types;

namespace {

// The cast yields null if clone() hands back only a base class object, as when a derived class
// inherits it without overriding. For SchemaException the display text must be "Schema exception:
// message".
template <class E> void expectName(const char* name)
{
    E exc("message");
    EXPECT_STREQ(name, exc.name());
    EXPECT_EQ(std::string(name) + ": message", exc.displayText());
    std::unique_ptr<Kivo::Exception> pClone(exc.clone());
    EXPECT_NE(nullptr, dynamic_cast<E*>(pClone.get()));
}

} // namespace

TEST(XSDException, DisplayNamesOfTheFamily)
{
    expectName<XSDException>("XSD exception");
    expectName<TypeException>("Type exception");
    expectName<NullTypeException>("NULL Type exception");
    expectName<InvalidTypeException>("Invalid Type");
    expectName<TypeAlreadyDefinedException>("Type already defined");
    expectName<ElementException>("Element exception");
    expectName<NullElementException>("NULL Element exception");
    expectName<InvalidElementException>("Invalid Element");
    expectName<ElementAlreadyDefinedException>("Element already defined");
    expectName<SchemaException>("Schema exception");
    expectName<IllegalOrderException>("illegal order exception");
}

TEST(XSDException, RethrowKeepsTheClassAndBasesSelectGroups)
{
    InvalidTypeException original("bad");
    const XSDException& base = original;
    // The static type here is XSDException, so a plain throw of base would slice the object;
    // rethrow() has to throw the dynamic type.
    EXPECT_THROW(base.rethrow(), InvalidTypeException);

    EXPECT_THROW(throw IllegalOrderException("x"), SchemaException);
    try
    {
        throw NullElementException("x");
    }
    catch (const TypeException&)
    {
        ADD_FAILURE() << "an element error is not a type error";
    }
    catch (const ElementException&)
    {
    }
    // The family is rooted directly in Kivo::Exception.
    EXPECT_FALSE((std::is_base_of<Kivo::LogicException, XSDException>::value));
    EXPECT_FALSE((std::is_base_of<Kivo::RuntimeException, XSDException>::value));
}

TEST(XSDException, MessageArgumentAndNestedCopy)
{
    // An empty argument adds no ": " separator to the message.
    EXPECT_EQ("msg", SchemaException("msg", std::string()).message());
    EXPECT_EQ("msg: arg", SchemaException("msg", "arg").message());

    SchemaException outer("outer", NullTypeException("inner"));
    std::unique_ptr<Kivo::Exception> pClone(outer.clone());
    ASSERT_NE(nullptr, pClone->nested());
    // Different addresses show that the clone holds its own copy of the nested exception.
    EXPECT_NE(outer.nested(), pClone->nested());
    EXPECT_EQ("inner", pClone->nested()->message());
}

TEST(Facets, PlaceholdersAreEmptyValues)
{
    Pattern pattern;
    Pattern copy(pattern);
    copy = pattern;
    EXPECT_TRUE(std::is_polymorphic<Pattern>::value);
    EXPECT_TRUE((std::is_copy_assignable<Unique>::value));
    std::unique_ptr<Whitespace> pWhitespace(new Whitespace);
    EXPECT_NE(nullptr, pWhitespace);
}
