/*
 * Checks a name/value collection that sorts and looks up names without regard to case, and the
 * message header built on it. Expected results come from literal tables or from a plain vector of
 * pairs sorted stably with icompare. A collection is turned into pairs in iteration order, so one
 * comparison covers order, spelling and values together. Header tests pass text through string
 * streams, looking at the parsed fields, the unread input and the exception text. The later tests
 * cover the static helpers that split and quote field values; what quote writes is read back
 * through splitParameters.
 */
#include "kivo/net/messageheader.h"
#include "kivo/net/netexception.h"

#include "kivo/ascii.h"
#include "kivo/exception.h"
#include "kivo/stringfunctions.h"

#include "fieldpairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;
using Kivo::Test::pairsOf;
using Pairs = Kivo::Test::FieldPairs;

namespace
{

// Reads text as a header; returns the rest of the stream in rest.
MessageHeader readHeader(const std::string& text, std::string* pRest = nullptr, int limit = 100)
{
    // The limit has to be set before read, which enforces it while the fields come in.
    std::istringstream istr(text);
    MessageHeader header;
    header.setFieldLimit(limit);
    header.read(istr);
    // The iterator works on the stream's buffer directly, so it skips no whitespace and still
    // works once the stream has reached its end. A leftover "\r\n" is therefore seen exactly as it
    // stands.
    if (pRest)
        *pRest = std::string(std::istreambuf_iterator<char>(istr), {});
    return header;
}

// Gives the exception's message, or a fixed text if the read succeeds, so that one table column
// can describe both outcomes. Only MessageException is caught; another type escapes and fails the
// test.
std::string readFailure(const std::string& text, int limit = 100)
{
    try
    {
        readHeader(text, nullptr, limit);
    }
    catch (const MessageException& exc)
    {
        return exc.message();
    }
    return "no exception";
}

} // namespace

TEST(NameValueCollection, OrdersByNameIgnoringCaseAndKeepsAdditionOrder)
{
    NameValueCollection nvc;
    nvc.add("b", "1");
    nvc.add("A", "2");
    nvc.add("a", "3");
    // "A" was added before "a", and as equal names they keep that order, while "b" moves behind
    // both although it came first.
    EXPECT_EQ(pairsOf(nvc), (Pairs{{"A", "2"}, {"a", "3"}, {"b", "1"}}));
    EXPECT_EQ(nvc.get("a"), "2");
    EXPECT_EQ(nvc["B"], "1");
    EXPECT_EQ(nvc.find("A")->second, "2");
    // Setting an existing name replaces the value of its first entry only. The stored spelling "A"
    // stays, and the second entry keeps "3".
    nvc.set("a", "x");
    EXPECT_EQ(pairsOf(nvc), (Pairs{{"A", "x"}, {"a", "3"}, {"b", "1"}}));
    nvc.set("c", "4");
    EXPECT_EQ(nvc.size(), 4u);

    // Erasing takes out all entries whose names are equal ignoring case: of the four, "A" and "a"
    // go and two remain.
    nvc.erase("A");
    EXPECT_EQ(pairsOf(nvc), (Pairs{{"b", "1"}, {"c", "4"}}));
    EXPECT_FALSE(nvc.has("a"));
    EXPECT_TRUE(nvc.find("a") == nvc.end());
    EXPECT_THROW(nvc.get("a"), NotFoundException);
    const std::string fallback = "d";
    // The addresses are compared because this overload returns a reference to the caller's own
    // fallback, not a copy. A fallback must therefore outlive the use of the result.
    EXPECT_EQ(&nvc.get("a", fallback), &fallback);

    NameValueCollection other;
    other.add("z", "9");
    other.swap(nvc);
    EXPECT_EQ(pairsOf(nvc), (Pairs{{"z", "9"}}));
    EXPECT_EQ(other.size(), 2u);
    other.clear();
    EXPECT_TRUE(other.empty());
}

TEST(NameValueCollection, OrderAndLookUpFollowTheCaseInsensitiveComparison)
{
    // Names sharing prefixes, differing in case only, with characters
    // between the upper- and lower-case letters and bytes beyond ASCII.
    const std::vector<std::string> names = {
        "Content-Type",      "content-length", "CONTENT", "Content-Lengthy", "X_a", "x-A", "_", "[", "Zeta",
        "\xC3\xA9t\xC3\xA9", "\x7F",           "",        "a\xFF",           "A"};
    NameValueCollection nvc;
    // Each name is also stored as its value, so a later lookup shows by the value which entry it
    // found.
    for (const auto& name : names)
        nvc.add(name, name);
    std::vector<std::string> expected = names;
    std::stable_sort(expected.begin(), expected.end(),
                     [](const std::string& a, const std::string& b) { return icompare(a, b) < 0; });
    std::vector<std::string> order;
    for (const auto& field : nvc)
        order.push_back(field.first);
    EXPECT_EQ(order, expected);
    // No two names in the list are equal ignoring case, so looking up a name with its case swapped
    // has exactly one right answer. "X_a", for example, is looked up as "x_A".
    for (const auto& name : names)
    {
        std::string swapped = name;
        for (char& c : swapped)
            c = static_cast<char>(Ascii::isUpper(c) ? Ascii::toLower(c) : Ascii::toUpper(c));
        // This must stop the test on failure, since the next line would otherwise dereference
        // end().
        ASSERT_TRUE(nvc.has(swapped)) << name;
        EXPECT_EQ(nvc.find(swapped)->second, name);
    }
    // Neither a prefix nor a near miss may match: the first name lacks the last letter of
    // "content-length", the second differs from "Content-Lengthy" only in its last letter.
    EXPECT_FALSE(nvc.has("Content-Lengt"));
    EXPECT_FALSE(nvc.has("Content-Lengthz"));
}

TEST(NameValueCollection, NamesOrderAsTheyCompareIgnoringCase)
{
    // Shared prefixes, differing lengths, case (also within the first eight
    // octets, past the first) and bytes above ASCII: the map's order is the
    // case-insensitive comparison's.
    const std::vector<std::string> names = {"Content-Type",
                                            "content-length",
                                            "Content",
                                            "CONTENT-TYPE",
                                            "",
                                            "Date",
                                            "x-\xe9",
                                            "X-\xc9",
                                            "x-a",
                                            "X-",
                                            "content-Type",
                                            "content-typE",
                                            "content-types",
                                            "Content-Length-Extra",
                                            "content-length-extrA",
                                            "Accept-Charset",
                                            "accept-CHARSET",
                                            "Accept-Language",
                                            "Keep-Alive",
                                            "Keep-alive",
                                            "Keep-Alivf"};
    // The last bytes of "x-\xe9" and "X-\xc9" differ by 32, just as the two cases of an ASCII
    // letter do. A comparison that ignored that bit for every byte would disagree with one that
    // folds ASCII letters only.
    const NameValueCollection::ILess less;
    // All 21 x 21 ordered pairs are tried, so each name also meets itself and each pair is
    // compared in both directions.
    for (const std::string& a : names)
    {
        for (const std::string& b : names)
        {
            SCOPED_TRACE(a + " / " + b);
            EXPECT_EQ(less(a, b), icompare(a, b) < 0);
            EXPECT_EQ(NameValueCollection::ILess::equal(a, b), icompare(a, b) == 0);
            // Only the sign of a comparison has a meaning, so results such as 5 and 1 are both
            // reduced to 1 before they are compared.
            const auto sign = [](int n) { return (n > 0) - (n < 0); };
            EXPECT_EQ(sign(NameValueCollection::ILess::compare(a, b)), sign(icompare(a, b)));
        }
    }
}

TEST(NameValueCollection, EntriesAddedAfterOthersWereDroppedHoldOnlyTheirOwnText)
{
    // Entries removed (by clear, by the end of a collection) may lend their
    // storage to entries added later on the same thread: long text before,
    // shorter text after, equal names, and set() on both sides of others.
    const std::string longValue(300, 'v');
    // From the second round on, the entries are created after those of the previous round were
    // released as well.
    for (int round = 0; round < 3; ++round)
    {
        {
            // The inner scope destroys these 80 entries before the next collection is filled,
            // which makes their storage available for reuse at that point.
            NameValueCollection dropped;
            for (int i = 0; i < 80; ++i)
                dropped.add("Long-Field-Name-" + std::to_string(i), longValue);
        }
        NameValueCollection nvc;
        nvc.add("b", "1");
        nvc.set("D", "2");
        nvc.add("B", "3");
        nvc.set("a", "4");
        // This finds "D", so only the value changes: the result is "D" with "5", not a new entry
        // "d". Setting "c" to an empty value, in contrast, creates an entry and does not remove
        // one.
        nvc.set("d", "5");
        nvc.set("c", "");
        EXPECT_EQ(pairsOf(nvc), (Pairs{{"a", "4"}, {"b", "1"}, {"B", "3"}, {"c", ""}, {"D", "5"}}));
        nvc.clear();
        EXPECT_TRUE(nvc.empty());
        nvc.add("e", "6");
        nvc.add("E", "7");
        EXPECT_EQ(pairsOf(nvc), (Pairs{{"e", "6"}, {"E", "7"}}));
        EXPECT_EQ(nvc.get("E"), "6");
    }
}

TEST(NameValueCollection, LargeDroppedEntriesLendNoStorage)
{
    // A large value (a form field, a cookie) is freed with its entry rather
    // than kept for the thread's next entries.
    const std::string largeValue(100000, 'v');
    {
        NameValueCollection dropped;
        dropped.add("Upload", largeValue);
    }
    NameValueCollection nvc;
    nvc.add("Next", "1");
    // Capacity reveals reused storage where the text would not: a string that had held the large
    // value would still report at least 100000.
    EXPECT_LT(nvc.begin()->second.capacity(), largeValue.size());
}

TEST(NameValueCollection, AClearGivesBackTheStorageOfLargeText)
{
    // However an entry took a large value (added, set over a short one,
    // copied from another collection, among many entries), the collection
    // cleared keeps no storage for it: the entry added next holds only its own.
    const std::string largeValue(100000, 'v');
    NameValueCollection large;
    large.add("Upload", largeValue);
    // The lambdas capture by reference, so the large value and the source collection must live as
    // long as this vector. They do, being declared before it.
    const std::vector<std::function<void(NameValueCollection&)>> fills = {
        [&](NameValueCollection& nvc) { nvc.add("Upload", largeValue); },
        [&](NameValueCollection& nvc) { nvc.set("Upload", largeValue); },
        [&](NameValueCollection& nvc)
        {
            nvc.set("Upload", "1");
            // The name differs in case only, so the short value of the existing entry grows in
            // place instead of a second entry being made.
            nvc.set("upload", largeValue);
        },
        [&](NameValueCollection& nvc)
        {
            for (int i = 0; i < 20; ++i)
                nvc.set("Field-" + std::to_string(i), "1");
            nvc.set("Field-3", largeValue);
        },
        [&](NameValueCollection& nvc) { nvc = large; },
    };
    for (std::size_t i = 0; i < fills.size(); ++i)
    {
        SCOPED_TRACE(i);
        NameValueCollection nvc;
        // One entry is added and cleared first, so the fill runs on a collection that has already
        // been used and emptied.
        nvc.add("Short", "1");
        nvc.clear();
        fills[i](nvc);
        nvc.clear();
        // The biggest fill makes 20 entries. Adding 25 asks for more than that, so storage kept
        // for any of them has a chance to turn up here.
        for (int j = 0; j < 25; ++j)
            nvc.add("Next", "1");
        for (const auto& entry : nvc)
            EXPECT_LT(entry.second.capacity(), largeValue.size());
    }
}

TEST(NameValueCollection, EveryChangeKeepsTheOrderAndTheFirstOfEqualNames)
{
    // Random adds, sets and erases of names that differ in case only, with
    // clears, copies, assignments and swaps between them, against a plain
    // model: the entries in the order added, sorted stably by icompare. The
    // collection is small at times and large at others, where it looks up
    // names another way.
    const std::vector<std::string> names = {
        "Date", "date", "DATE", "Connection", "connection", "Content-Length", "Content-Type", "content-type",
        "X",    "x",    ""};
    // The fixed seed makes a failure repeatable. The picks use a plain remainder because the
    // generator's output is set by the standard, while that of the standard distributions may vary
    // between libraries.
    std::mt19937 random(68);
    const auto pick = [&random](std::size_t count) { return std::size_t(random() % count); };
    // The model is taken by value: sorting must work on a copy, since the original has to stay in
    // the order of addition for later steps.
    const auto modelPairs = [](Pairs model)
    {
        std::stable_sort(model.begin(), model.end(),
                         [](const auto& a, const auto& b) { return icompare(a.first, b.first) < 0; });
        return model;
    };
    // The model is searched in the order of addition. Since the sort is stable, the first match
    // here is also the first of the equal names in the sorted collection.
    const auto modelFind = [](Pairs& model, const std::string& name)
    {
        return std::find_if(model.begin(), model.end(),
                            [&name](const auto& entry) { return icompare(entry.first, name) == 0; });
    };
    Pairs model;
    NameValueCollection nvc;
    Pairs otherModel;
    NameValueCollection other;
    std::size_t smallest = 1000;
    std::size_t largest = 0;
    for (int step = 0; step < 3000; ++step)
    {
        const std::string& name = names[pick(names.size())];
        // The step number tells values of different steps apart, and 0, 20 or 40 extra characters
        // mix short strings with longer ones.
        const std::string value = std::to_string(step) + std::string(pick(3) * 20, 'v');
        // Out of 100 picks, 40 add, 25 set, 10 erase, 1 clears, 8 assign, 8 swap, 4 copy and 4 add
        // an entry of the collection to itself. Clears are rare so that the collection has time to
        // grow.
        const std::size_t op = pick(100);
        if (op < 40)
        {
            nvc.add(name, value);
            model.emplace_back(name, value);
        }
        else if (op < 65)
        {
            nvc.set(name, value);
            const auto it = modelFind(model, name);
            if (it == model.end())
                model.emplace_back(name, value);
            else
                it->second = value;
        }
        else if (op < 75)
        {
            nvc.erase(name);
            model.erase(std::remove_if(model.begin(), model.end(),
                                       [&name](const auto& entry)
                                       { return icompare(entry.first, name) == 0; }),
                        model.end());
        }
        else if (op < 76)
        {
            nvc.clear();
            model.clear();
        }
        else if (op < 84)
        {
            // The second collection and its model change together here and in the swap. If only
            // one side did, a later swap would bring in a false mismatch.
            other = nvc;
            otherModel = model;
        }
        else if (op < 92)
        {
            nvc.swap(other);
            model.swap(otherModel);
        }
        else if (op < 96)
        {
            const NameValueCollection copy(nvc);
            ASSERT_EQ(pairsOf(copy), modelPairs(model)) << "step " << step;
        }
        else
        {
            // The collection's own name and value, given back to it.
            if (!nvc.empty())
            {
                // The arguments refer into the collection being changed, so add must take the text
                // before it moves entries. The reference may be stale afterwards and is not used
                // again.
                const auto& entry = *nvc.begin();
                nvc.add(entry.first, entry.second);
                // The model has not been changed yet, so its sorted front is the entry that was
                // first in the collection. Appending it puts the duplicate behind all entries of
                // equal name.
                const Pairs sorted = modelPairs(model);
                model.push_back(sorted.front());
            }
        }
        ASSERT_EQ(pairsOf(nvc), modelPairs(model)) << "step " << step;
        ASSERT_EQ(nvc.size(), model.size());
        smallest = std::min(smallest, nvc.size());
        largest = std::max(largest, nvc.size());
        // Whatever the step did, its name is looked up, so absent names are tested as well as
        // present ones.
        const auto it = modelFind(model, name);
        ASSERT_EQ(nvc.has(name), it != model.end()) << "step " << step;
        if (it != model.end())
        {
            ASSERT_EQ(nvc.get(name), it->second) << "step " << step;
            ASSERT_EQ(nvc.find(name)->second, it->second) << "step " << step;
        }
        else
        {
            ASSERT_TRUE(nvc.find(name) == nvc.end());
        }
    }
    // These check the run itself: the random steps must have reached both an empty collection and
    // one of more than 40 entries, or the comparisons above would have covered too little.
    EXPECT_EQ(smallest, 0u);
    EXPECT_GT(largest, 40u);
}

TEST(NameValueCollection, NamesAndValuesOfItsOwnAreTakenBeforeTheEntriesMove)
{
    // set(a, get(b)) and the like, while the collection grows past its
    // storage and while equal names are added in front of the source.
    NameValueCollection nvc;
    nvc.add("m", "middle");
    for (int i = 0; i < 40; ++i)
    {
        // The "a" names sort in front of "m", so each add moves the very entry its value comes
        // from. The "z" names go behind it and only make the collection grow.
        nvc.add("a" + std::to_string(i), nvc.get("m"));
        nvc.set("z" + std::to_string(i), nvc.get("m"));
    }
    // The name comes from the entry that the new one will be equal to, and the value from another
    // entry of the same collection.
    nvc.add(nvc.find("m")->first, nvc.get("a0"));
    // Only the name still points into the collection here; adding "!" makes the value a separate
    // string. The entry "a7" becomes "middle!".
    nvc.set(nvc.find("a7")->first, nvc.get("z3") + "!");
    // One "m" at first, 40 "a" names, 40 "z" names and the second "m" make 82.
    EXPECT_EQ(nvc.size(), 82u);
    for (int i = 0; i < 40; ++i)
    {
        EXPECT_EQ(nvc.get("a" + std::to_string(i)), i == 7 ? "middle!" : "middle");
        EXPECT_EQ(nvc.get("z" + std::to_string(i)), "middle");
    }
    // The lookup lands on the first of the two "m" entries. The postfix increment yields that
    // position and moves on to the second, which must be its direct neighbour.
    NameValueCollection::ConstIterator it = nvc.find("M");
    ASSERT_TRUE(it != nvc.end());
    EXPECT_EQ((it++)->second, "middle");
    EXPECT_EQ(it->first, "m");
    EXPECT_EQ(it->second, "middle");
    // The name passed in belongs to an entry that this call removes, so it must stay usable until
    // both "m" entries are gone. That leaves 80.
    nvc.erase(nvc.find("m")->first);
    EXPECT_FALSE(nvc.has("m"));
    EXPECT_EQ(nvc.size(), 80u);
}

TEST(NameValueCollection, NotFoundCarriesTheName)
{
    NameValueCollection nvc;
    try
    {
        // Looking up an absent name with the index operator throws; it does not insert an empty
        // entry as std::map would.
        nvc["Content-Type"];
        FAIL();
    }
    catch (const NotFoundException& exc)
    {
        EXPECT_EQ(exc.message(), "Content-Type");
    }
}

TEST(MessageHeader, ReadsFieldsAndLeavesTheEmptyLine)
{
    // A line starting with a space or tab continues the value: the line break is dropped and the
    // white space kept, giving "a b\tc". Values are trimmed at both ends, but a space before the
    // colon stays in the name. Lines without a colon are skipped, an empty name is accepted, and a
    // last line cut off by the end of input still counts.
    const struct
    {
        const char* text;
        Pairs fields;
        const char* rest;
    } rows[] = {
        {"Host: x\r\n\r\n", {{"Host", "x"}}, "\r\n"},
        {"X: a\r\n b\r\n\tc\r\n\r\nbody", {{"X", "a b\tc"}}, "\r\nbody"},
        {"Name :   v  \n\n", {{"Name ", "v"}}, "\n"},
        {"no colon\r\nA: 1\r\n\r\n", {{"A", "1"}}, "\r\n"},
        {": empty name\r\n", {{"", "empty name"}}, ""},
        {"A: 1\r\nB: unfinished", {{"A", "1"}, {"B", "unfinished"}}, ""},
        {"A: 1\r\nA: 2\r\n", {{"A", "1"}, {"A", "2"}}, ""},
        {"", {}, ""},
    };
    for (const auto& row : rows)
    {
        std::string rest;
        EXPECT_EQ(pairsOf(readHeader(row.text, &rest)), row.fields) << row.text;
        // Reading stops in front of the empty line, so whoever reads the body has to consume that
        // line first.
        EXPECT_EQ(rest, row.rest) << row.text;
    }
}

TEST(MessageHeader, ReadingIsBounded)
{
    std::string many;
    for (int i = 0; i < 101; ++i)
        many += "F" + std::to_string(i) + ": v\r\n";
    // Lines without a colon count towards the limit too. Each is 10 characters long, so cutting
    // off 20 leaves 99 lines, and the one real field makes exactly the 100 allowed.
    std::string junk;
    for (int i = 0; i < 101; ++i)
        junk += "no colon\r\n";
    const std::string name256(256, 'n');
    const std::string value8192(8192, 'v');
    // A limit of 0 means no limit. Names of 256 and values of 8192 bytes pass, one byte more
    // fails. The value limit covers continuation lines: 8191 bytes plus " xx" is too long although
    // each line alone would fit. A name that meets the end of input before a colon or line end is
    // an error, unlike a complete line without a colon.
    const struct
    {
        std::string text;
        int limit;
        const char* error;
    } rows[] = {
        {many, 100, "Too many header fields"},
        {many, 0, "no exception"},
        {junk, 100, "Too many header fields"},
        {junk.substr(20) + "A: 1\r\n", 100, "no exception"},
        {junk + "A: 1\r\n", 0, "no exception"},
        {name256 + ": v\r\n", 100, "no exception"},
        {name256 + "n: v\r\n", 100, "Field name longer than 256 bytes"},
        {"unterminated name", 100, "Field name too long/no colon found"},
        {"A: " + value8192 + "\r\n", 100, "no exception"},
        {"A: " + value8192 + "v\r\n", 100, "Field value longer than 8192 bytes"},
        {"A: x\rB: y\r\n", 100, "Field value too long/no CRLF found"},
        {"A: " + value8192.substr(1) + "\r\n xx\r\n", 100, "Field value longer than 8192 bytes"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(readFailure(row.text, row.limit), row.error) << row.text.substr(0, 40);
}

TEST(MessageHeader, FailedReadKeepsEarlierFields)
{
    std::istringstream istr("A: 1\r\nB: 2\r\nC: 3\r\n\r\n");
    MessageHeader header;
    // With a limit of 2 the third field makes read throw, yet the two fields already stored remain
    // in the header.
    header.setFieldLimit(2);
    EXPECT_THROW(header.read(istr), MessageException);
    EXPECT_EQ(pairsOf(header), (Pairs{{"A", "1"}, {"B", "2"}}));
}

TEST(MessageHeader, WritesInNameOrderAndRefusesLineBreaks)
{
    MessageHeader header;
    header.add("b", "2");
    header.add("A", "1");
    std::ostringstream ostr;
    // The fields come out in name order, not in the order added, and no empty line follows them;
    // ending the header is left to the caller.
    header.write(ostr);
    EXPECT_EQ(ostr.str(), "A: 1\r\nb: 2\r\n");

    // A line break is refused in the name as well as in the value, and a lone "\r" or "\n" is
    // enough. The value is accepted by set and rejected only on writing.
    for (const auto& field : Pairs{{"X", "a\r\nInjected: yes"}, {"X\nY", "v"}, {"X", "a\rb"}})
    {
        MessageHeader bad;
        bad.set(field.first, field.second);
        std::ostringstream out;
        EXPECT_THROW(bad.write(out), MessageException);
        // The check has to come before the first output, or the stream would be left with half a
        // field.
        EXPECT_EQ(out.str(), "");
    }
}

TEST(MessageHeader, FieldLimitOnCopyAndAssignment)
{
    MessageHeader header;
    header.setFieldLimit(10);
    header.set("A", "1");
    MessageHeader copy(header);
    // The limit belongs to the object and not to its fields: a copy starts with 100 rather than
    // the source's 10, and an assigned header keeps its own 7.
    EXPECT_EQ(copy.getFieldLimit(), 100);
    EXPECT_EQ(copy.get("a"), "1");
    MessageHeader target;
    target.setFieldLimit(7);
    target = header;
    EXPECT_EQ(target.getFieldLimit(), 7);
    EXPECT_THROW(header.setFieldLimit(-1), AssertionViolationException);
}

TEST(MessageHeader, HasTokenLooksAtTheFirstFieldOnly)
{
    const struct
    {
        const char* value;
        bool expected;
    } rows[] = {{"Keep-Alive, Close", true}, {"closed", false}, {"gzip;q=1, close ", true}, {"", false}};
    for (const auto& row : rows)
    {
        MessageHeader header;
        header.set("Connection", row.value);
        // This second field would make every row true if it were consulted, so the rows expecting
        // false prove that it is not.
        header.add("Connection", "close");
        EXPECT_EQ(header.hasToken("connection", "close"), row.expected) << row.value;
    }
}

TEST(MessageHeader, SplitElements)
{
    // Commas inside quotes do not split, and the quotes stay in the element. A backslash is
    // dropped and the character after it taken literally. An empty element counts only if empties
    // are not ignored, and even then a trailing comma adds none: "a," gives one element while ",a"
    // gives two.
    const struct
    {
        const char* text;
        bool ignoreEmpty;
        std::vector<std::string> elements;
    } rows[] = {
        {"a, \"b, c\", , d", true, {"a", "\"b, c\"", "d"}},
        {"a, \"b, c\", , d", false, {"a", "\"b, c\"", "", "d"}},
        {"a,", false, {"a"}},
        {",a", false, {"", "a"}},
        {"x\\,y, \"q\\\"r\"", true, {"x,y", "\"q\"r\""}},
    };
    for (const auto& row : rows)
    {
        // The old content must be gone afterwards, which shows that the output vector is cleared
        // first.
        std::vector<std::string> elements{"stale"};
        MessageHeader::splitElements(row.text, elements, row.ignoreEmpty);
        EXPECT_EQ(elements, row.elements) << row.text;
    }
}

TEST(MessageHeader, SplitParameters)
{
    // Unlike splitElements, this removes the quotes. A name without "=" gets an empty value, while
    // "=y" has no name and is dropped. Text straight after a closing quote joins the value, so the
    // third row yields q;"ztail. Trimming also reaches quoted text, which leaves nothing of two
    // quoted spaces.
    const struct
    {
        const char* text;
        const char* value;
        Pairs parameters;
    } rows[] = {
        {"text/html; charset=\"utf-8\"; level=1", "text/html", {{"charset", "utf-8"}, {"level", "1"}}},
        {"x; secure; =y", "x", {{"secure", ""}}},
        {"  v ;a=\"q;\\\"z\"tail ;a = 2 ", "v", {{"a", "q;\"ztail"}, {"a", "2"}}},
        {"v;b=\"  \"", "v", {{"b", ""}}},
    };
    for (const auto& row : rows)
    {
        std::string value = "stale";
        NameValueCollection parameters;
        parameters.add("stale", "1");
        MessageHeader::splitParameters(row.text, value, parameters);
        EXPECT_EQ(value, row.value) << row.text;
        EXPECT_EQ(pairsOf(parameters), row.parameters) << row.text;
    }
}

TEST(MessageHeader, Quote)
{
    const struct
    {
        const char* value;
        bool allowSpace;
        const char* result;
    } rows[] = {
        {"abc-1.2_x", false, "<abc-1.2_x"},
        {"a b", false, "<\"a b\""},
        {"a b", true, "<a b"},
        {"", false, "<"},
        // A quote or backslash inside is escaped, so the value cannot end
        // early and let the rest be read as parameters of their own.
        {"a\"b", false, "<\"a\\\"b\""},
        {"a\\b; c=d", false, "<\"a\\\\b; c=d\""},
    };
    for (const auto& row : rows)
    {
        // The result starts with "<" to show that quote appends to the string and leaves what is
        // already there. An empty value appends nothing, not even quotes.
        std::string result = "<";
        MessageHeader::quote(row.value, result, row.allowSpace);
        EXPECT_EQ(result, row.result);
        // Read back as a parameter's value, it is the value again.
        const std::string text = "; p=" + result.substr(1);
        // The leading semicolon makes the text a list of parameters with no value in front, as
        // this overload expects; substr(1) removed the "<" marker.
        NameValueCollection parameters;
        MessageHeader::splitParameters(text.begin(), text.end(), parameters);
        EXPECT_EQ(row.value, parameters.get("p", "")) << text;
    }
}

// A peer's parameter lists (cookies over many fields) are added as add()
// would add them one by one, in time that stays near linear in their number
// whatever the order of their names: 100 fields of 8 KB of names in
// descending order took each new place at the front before.
TEST(MessageHeader, ParametersOfManyFieldsGoInAsAddedOneByOne)
{
    std::vector<std::string> fields;
    // What add() one by one gives: name order ignoring case, equal names in
    // the order they came.
    Pairs expected;
    int serial = 0;
    for (int f = 0; f < 100; ++f)
    {
        std::string field;
        // One entry takes at most 9 characters, six for the name and three for "=", the digit and
        // ";". The margin of 16 thus keeps each field within the permitted length.
        while (field.size() + 16 < MessageHeader::MAX_VALUE_LENGTH)
        {
            // Descending names, some of them repeated and in another case.
            const int n = 99999 - serial++;
            // Halving gives neighbouring numbers the same name: 99999 and 99998 both become 49999.
            // The first is divisible by 3, so "C49999" with value "1" is followed by "c49999" with
            // value "2", and the sort must keep them in that order.
            std::string name = "c" + std::to_string(n / 2);
            if (n % 3 == 0)
                name[0] = 'C';
            const std::string value = std::to_string(serial % 10);
            field += name + "=" + value + ";";
            expected.emplace_back(name, value);
        }
        fields.push_back(field);
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return icompare(a.first, b.first) < 0; });
    NameValueCollection parameters;
    // The overload taking iterators adds to the collection without clearing it, so the parameters
    // of all fields gather in one place.
    for (const std::string& field : fields)
        MessageHeader::splitParameters(field.begin(), field.end(), parameters);
    EXPECT_EQ(pairsOf(parameters), expected);
    // The numbers 80001 and 80000 share this name and carry "9" and "0". The lookup must return
    // the first of them.
    const auto first = std::find_if(expected.begin(), expected.end(),
                                    [](const auto& pair) { return icompare(pair.first, "c40000") == 0; });
    ASSERT_NE(first, expected.end());
    EXPECT_EQ(parameters.get("C40000"), first->second);
}
