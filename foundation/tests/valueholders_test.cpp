#include "kivo/expirationdecorator.h"
#include "kivo/nullable.h"
#include "kivo/optional.h"
#include "kivo/uniqueexpirecache.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kivo;

TEST(ValueHolders, NullAndUnspecifiedValuesCannotBeRead)
{
    Nullable<std::string> nullable;
    Optional<std::string> optional;
    EXPECT_TRUE(nullable.isNull());
    EXPECT_FALSE(optional.isSpecified());
    EXPECT_THROW(nullable.value(), NullValueException);
    EXPECT_THROW(optional.value(), NullValueException);
    EXPECT_EQ("d", nullable.value("d"));

    nullable = "x";
    optional = "";
    EXPECT_EQ("x", nullable.value());
    EXPECT_TRUE(optional.isSpecified());
    EXPECT_EQ("", optional.value());

    nullable.clear();
    optional.clear();
    EXPECT_THROW(nullable.value(), NullValueException);
    EXPECT_THROW(optional.value(), NullValueException);
    EXPECT_EQ(Nullable<std::string>(), nullable);
}

TEST(UniqueExpireCache, EntriesCountOnlyUntilTheirExpiry)
{
    using Entry = ExpirationDecorator<int>;
    UniqueExpireCache<std::string, Entry> cache;
    const Timestamp now;
    cache.add("past", Entry(1, now - 1));
    cache.add("future", Entry(2, now + Timestamp::resolution() * 3600));
    cache.add("replaced", Entry(3, now + Timestamp::resolution() * 3600));
    cache.add("replaced", Entry(4, now - 1));
    cache.add("from milliseconds", Entry(5, 3600 * 1000L));

    EXPECT_FALSE(cache.has("past"));
    EXPECT_TRUE(cache.has("future"));
    EXPECT_FALSE(cache.has("replaced"));
    EXPECT_TRUE(cache.has("from milliseconds"));
    EXPECT_FALSE(cache.has("unknown"));
    EXPECT_EQ(2, cache.get("future")->value());
    EXPECT_FALSE(cache.get("past"));
    EXPECT_EQ(2u, cache.size());
}
