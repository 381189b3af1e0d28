/*
 * Tests a holder for one value of arbitrary type. The pointer form of AnyCast answers a mismatch
 * with null, while the reference forms throw BadCastException. Copies get their own value, and
 * swapping exchanges what two objects hold without moving the values.
 */
#include "kivo/any.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kivo;

TEST(Any, EmptyHoldsNothing)
{
    Any empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.type(), typeid(void));
    EXPECT_EQ(AnyCast<int>(&empty), nullptr);
    // The cast selects the pointer form, which passes a null Any on as a null result.
    EXPECT_EQ(AnyCast<int>(static_cast<Any*>(nullptr)), nullptr);
    try
    {
        AnyCast<int>(empty);
        FAIL();
    }
    catch (const BadCastException& exc)
    {
        EXPECT_EQ(exc.message(), "Failed to convert between const Any types");
        EXPECT_EQ(exc.code(), 0);
    }
}

TEST(Any, ReadsBackOnlyUnderTheExactType)
{
    const Any value(42);
    EXPECT_EQ(value.type(), typeid(int));
    EXPECT_EQ(AnyCast<int>(value), 42);
    EXPECT_EQ(RefAnyCast<int>(value), 42);
    // No conversion is tried: 42 would fit a long, but only the stored type int matches.
    EXPECT_THROW(AnyCast<long>(value), BadCastException);
    EXPECT_THROW(AnyCast<unsigned int>(value), BadCastException);
    EXPECT_THROW(AnyCast<Int64>(value), BadCastException);
    EXPECT_THROW(AnyCast<double>(value), BadCastException);
    EXPECT_EQ(AnyCast<short>(&value), nullptr);

    // In C++ char, signed char and unsigned char are three distinct types, whichever sign char
    // has.
    const Any c('A');
    EXPECT_EQ(AnyCast<char>(c), 'A');
    EXPECT_THROW(AnyCast<signed char>(c), BadCastException);
    EXPECT_THROW(AnyCast<unsigned char>(c), BadCastException);
    const Any d(1.0);
    EXPECT_EQ(AnyCast<long double>(&d), nullptr);

    try
    {
        RefAnyCast<std::string>(value);
        FAIL();
    }
    catch (const BadCastException& exc)
    {
        EXPECT_EQ(exc.message(), "RefAnyCast: Failed to convert between const Any types");
    }
}

TEST(Any, CopiesAreDeepAndSwapExchangesHolders)
{
    Any original(std::string("abc"));
    Any copy(original);
    *AnyCast<std::string>(&copy) = "changed";
    EXPECT_EQ(RefAnyCast<std::string>(original), "abc");
    EXPECT_EQ(RefAnyCast<std::string>(copy), "changed");

    // Swapping moves the holders themselves: a reference into one stays
    // valid and now belongs to the other.
    Any number(7);
    const std::string& held = RefAnyCast<std::string>(original);
    EXPECT_EQ(&original.swap(number), &original);
    EXPECT_EQ(AnyCast<int>(original), 7);
    EXPECT_EQ(&RefAnyCast<std::string>(number), &held);

    // Assigning an object to itself through an alias must keep its value.
    Any& self = number;
    number = self;
    EXPECT_EQ(RefAnyCast<std::string>(number), "abc");

    number = original;
    EXPECT_EQ(AnyCast<int>(number), 7);
    number = Any();
    EXPECT_TRUE(number.empty());
}
