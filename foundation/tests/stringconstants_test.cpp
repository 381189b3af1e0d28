/*
 * Pins the exact text of the URI character sets and of the predefined UUIDs, and shows the sets at
 * work by building a URI part by part and comparing its escaped form.
 */
#include "kivo/uri.h"
#include "kivo/uuid.h"

#include <gtest/gtest.h>

using namespace Kivo;

TEST(StringConstants, URICharacterSets)
{
    EXPECT_EQ(URI::PATH_RESERVED, "?#");
    EXPECT_EQ(URI::QUERY_RESERVED, "#");
    EXPECT_EQ(URI::FRAGMENT_RESERVED, "");
    EXPECT_EQ(URI::UNSAFE_CHARACTERS, std::string({37, 60, 62, 123, 125, 124, 92, 34, 94, 96}));

    // A '?' is escaped in a path, not in a fragment; a blank and a brace
    // everywhere.
    URI uri;
    uri.setScheme("http");
    uri.setHost("h");
    uri.setPath("/a?{ }");
    uri.setFragment("b?{ }");
    EXPECT_EQ(uri.toString(), "http://h/a%3F%7B%20%7D#b?%7B%20%7D");
}

TEST(StringConstants, NameSpaceUUIDs)
{
    // The four name space ids differ only in the last digit of the first group, 0, 1, 2 and 4, so
    // that digit tells a mix-up.
    EXPECT_EQ(UUID::dns().toString(), "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
    EXPECT_EQ(UUID::uri().toString(), "6ba7b811-9dad-11d1-80b4-00c04fd430c8");
    EXPECT_EQ(UUID::oid().toString(), "6ba7b812-9dad-11d1-80b4-00c04fd430c8");
    EXPECT_EQ(UUID::x500().toString(), "6ba7b814-9dad-11d1-80b4-00c04fd430c8");
    EXPECT_EQ(UUID::null().toString(), "00000000-0000-0000-0000-000000000000");
}
