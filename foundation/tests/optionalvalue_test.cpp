#include "kivo/nullable.h"
#include "kivo/optional.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Kivo;

// Optional and Nullable share one shape: empty by default, a value once
// assigned, empty again after clear, and no value handed out while empty.
bool isEmpty(const Optional<std::string>& o)
{
    return !o.isSpecified();
}
bool isEmpty(const Nullable<std::string>& n)
{
    return n.isNull();
}

template <class W> class OptionalValueTest : public ::testing::Test
{
};
using Wrappers = ::testing::Types<Optional<std::string>, Nullable<std::string>>;
TYPED_TEST_SUITE(OptionalValueTest, Wrappers);

TYPED_TEST(OptionalValueTest, EmptyUntilAssignedAndAfterClear)
{
    TypeParam w;
    EXPECT_TRUE(isEmpty(w));
    EXPECT_THROW(w.value(), NullValueException);
    EXPECT_THROW(static_cast<const TypeParam&>(w).value(), NullValueException);
    EXPECT_EQ("fallback", w.value("fallback"));

    w = std::string("abc");
    EXPECT_FALSE(isEmpty(w));
    EXPECT_EQ("abc", w.value());
    EXPECT_EQ("abc", w.value("fallback"));
    w.value() += "d";
    EXPECT_EQ("abcd", w.value());

    w.clear();
    EXPECT_TRUE(isEmpty(w));
    EXPECT_THROW(w.value(), NullValueException);
    // A later value is not mixed with the one cleared.
    w = std::string("x");
    EXPECT_EQ("x", w.value());
}

TYPED_TEST(OptionalValueTest, EqualityLooksAtValueOnlyWhenPresent)
{
    const TypeParam empty1, empty2;
    const TypeParam a(std::string("a")), a2(std::string("a")), b(std::string("b"));
    // An empty wrapper never equals one holding the type's default value.
    const TypeParam blank(std::string(""));
    EXPECT_TRUE(empty1 == empty2);
    EXPECT_TRUE(a == a2);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(empty1 != blank);
    EXPECT_TRUE(blank != empty1);
}

TYPED_TEST(OptionalValueTest, CopySwapAndDirectInitialisation)
{
    // Generated constructors initialise members straight from a literal.
    TypeParam fromLiteral("lit");
    EXPECT_EQ("lit", fromLiteral.value());
    TypeParam copy(fromLiteral);
    copy.value() = "changed";
    EXPECT_EQ("lit", fromLiteral.value());

    TypeParam empty;
    swap(fromLiteral, empty);
    EXPECT_EQ("lit", empty.value());
    EXPECT_THROW(fromLiteral.value(), NullValueException);

    std::vector<TypeParam> values(2);
    values[1] = std::string("second");
    EXPECT_THROW(values[0].value(), NullValueException);
    EXPECT_EQ("second", values[1].value());
}
