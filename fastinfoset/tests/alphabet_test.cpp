/*
 * Tests the tables that map indexes to restricted alphabets and to encoding and decoding
 * algorithms. The alphabet tests pin down bit widths, terminators and the independence of copied
 * tables; the algorithm test checks which encoding wins for a text and how unusable indexes are
 * refused. Data is written after one leading bit, so a reader skips one bit before it decodes.
 */
#include "encodingtesthelpers.h"
#include "kivo/exception.h"
#include "kivo/fastinfoset/decodingalgorithm.h"
#include "kivo/fastinfoset/documentrestrictedalphabet.h"
#include "kivo/fastinfoset/encodingalgorithm.h"
#include "kivo/fastinfoset/fisexception.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace Kivo::FastInfoset;
using namespace Kivo::FastInfoset::Test;

namespace
{

TEST(RestrictedAlphabetTest, TablesAndTheirCopiesChangeApart)
{
    // Tables share their alphabets until one changes: a change shows only
    // in the table changed, never in a copy, the original or a new table.
    DocumentRestrictedAlphabet first;
    DocumentRestrictedAlphabet second;
    // add returns a position counted from 0, while alphabet() counts from 1: the alphabet reported
    // as 15 is fetched as 16.
    EXPECT_EQ(first.add("abc"), 15u);
    DocumentRestrictedAlphabet copy(first);
    EXPECT_EQ(copy.add("xyz"), 16u);
    ASSERT_EQ(first.alphabets().size(), 16u);
    EXPECT_EQ(first.alphabet(16).characters(), "abc");
    ASSERT_EQ(copy.alphabets().size(), 17u);
    EXPECT_EQ(copy.alphabet(16).characters(), "abc");
    EXPECT_EQ(copy.alphabet(17).characters(), "xyz");
    // This table was made before the change, the one below after it; neither may see "abc".
    EXPECT_EQ(second.alphabets().size(), 15u);
    EXPECT_EQ(DocumentRestrictedAlphabet().alphabets().size(), 15u);
    EXPECT_EQ(second.alphabet(1).characters(), DocumentRestrictedAlphabet::NUMERIC_CHARACTERS);
    // An alphabet is read only: through a writable reference a caller could
    // change an alphabet that copies of its table share.
    EXPECT_TRUE(std::is_const_v<std::remove_reference_t<decltype(copy.alphabet(16))>>);
}

TEST(RestrictedAlphabetTest, BuiltInAndUserAlphabets)
{
    DocumentRestrictedAlphabet table;
    // The numeric alphabet has 15 characters, so with the terminator it fills 4 bits exactly and
    // index 15 is both the terminator and the all-ones value.
    const RestrictedAlphabet& numeric = table.alphabet(1);
    EXPECT_EQ(numeric.bitSize(), 4);
    struct Lookup
    {
        int codePoint;
        int index;
    } lookups[] = {{'0', 0}, {'.', 12}, {'E', 13}, {' ', 14}, {0, 15}, {'x', -1}, {'e', -1}};
    // Code point 0 finds the terminator, which is stored as 0 behind the characters. The match is
    // exact, so 'E' is found and 'e' is not.
    for (const auto& l : lookups)
        EXPECT_EQ(numeric.charToIndex(l.codePoint), l.index) << l.codePoint;
    EXPECT_EQ(numeric.indexToChar(13), 'E');
    EXPECT_TRUE(numeric.isEndOfString(15));
    EXPECT_FALSE(numeric.isEndOfString(14));
    EXPECT_EQ(table.indexToChar(2, 11), ':');
    EXPECT_EQ(table.indexToChar(2, 12), 'T');
    EXPECT_EQ(table.indexToChar(2, 13), 'Z');
    // Index 3 is built in but has no characters: it holds its place in the table, and user
    // alphabets still start at 16.
    EXPECT_EQ(table.alphabet(3).bitSize(), 0);
    EXPECT_EQ(table.alphabet(3).characters(), "");

    RestrictedAlphabet abc("abc");
    EXPECT_EQ(abc.bitSize(), 2);
    EXPECT_TRUE(abc.isEndOfString(3));
    RestrictedAlphabet abcd("abcd");
    EXPECT_EQ(abcd.bitSize(), 3);
    // Index 4 is the terminator and 7 has all bits set; index 3 is still the letter 'd'.
    EXPECT_TRUE(abcd.isEndOfString(4));
    EXPECT_TRUE(abcd.isEndOfString(7));
    EXPECT_FALSE(abcd.isEndOfString(3));
    RestrictedAlphabet wide("\xC3\xA9\xE2\x82\xAC"); // two characters of several octets
    // Indexes count characters, not octets: the second character starts at octet 2 but has index
    // 1.
    EXPECT_EQ(wide.charToIndex(0x20AC), 1);
    EXPECT_THROW(RestrictedAlphabet(""), Kivo::AssertionViolationException);

    DocumentRestrictedAlphabet copy(table);
    EXPECT_EQ(table.add("abc"), 15u);
    EXPECT_EQ(table.alphabet(16).characters(), "abc");
    EXPECT_THROW(table.alphabet(0), Kivo::AssertionViolationException);
    EXPECT_THROW(table.alphabet(17), Kivo::AssertionViolationException);
    // The difference holds just what table gained since it was copied. The other way round there
    // is nothing to subtract from, and the assertion fires.
    DocumentRestrictedAlphabet added = table - copy;
    ASSERT_EQ(added.alphabets().size(), 1u);
    EXPECT_EQ(added.alphabets()[0].characters(), "abc");
    EXPECT_THROW(copy - table, Kivo::AssertionViolationException);
}

TEST(AlgorithmTableTest, FindsTheMostCompactAlgorithm)
{
    EncodingAlgorithm table;
    struct Case
    {
        std::string text;
        unsigned index;
    } cases[] = {
        {"ABCD", 1},       // hex (2 octets) beats base64 (3) and cdata (4)
        {"true false", 6}, // boolean: 1 octet
        {"1 2 3", 10},     // hex sees an odd digit count, short needs 6, cdata 5
        {"", 0},
    };
    // The index of the shortest encoding is expected; empty text has none and gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(table.findEncoding(c.text), c.index) << c.text;
    // For an index without an algorithm canEncode answers 0, whereas encode throws.
    EXPECT_EQ(table.canEncode(31, "x"), 0);
    EXPECT_EQ(table.canEncode(1000, "x"), 0);
    EXPECT_THROW(written(1, [&](BitStreamWriter& w) { table.encode(31, w, "x"); }), FISException);
    EXPECT_THROW(written(1, [&](BitStreamWriter& w) { table.encode(99, w, "x"); }), FISException);

    table.add(&NullEncoding::encode, &NullEncoding::check);
    // The result is the encoded size in octets, here from NullEncoding::check.
    EXPECT_EQ(table.canEncode(EncodingAlgorithm::USER_DEFINED, "abc"), 3);

    DecodingAlgorithm decodings;
    // Index 4 is the standard's int algorithm, so the text must come back through the matching
    // decoder.
    std::string data = written(1, [&](BitStreamWriter& w) { table.encode(4, w, "7 -1"); });
    BitStreamReader reader(data.data(), static_cast<unsigned>(data.size()));
    reader.skip(1);
    Encoding::Ptr e = decodings.read(4, reader);
    EXPECT_EQ(e->content(), "7 -1");
    // 0 and -1 lie below the table, 11 is just past cdata at 10, and the others have no decoder
    // either.
    for (int bad : {0, 11, 31, 32, -1, 100000})
    {
        BitStreamReader r(data.data(), static_cast<unsigned>(data.size()));
        EXPECT_THROW(decodings.read(bad, r), FISException) << bad;
    }
}

} // namespace
