/*
 * Exercises the tables that map strings and qualified names to indexes, both singly and grouped in
 * a DocumentVocabulary. The central rule is that hash and map tables return the old index for a
 * repeated entry, whereas vector tables append it again. Most tests run over the three
 * implementations and compare indexes, sizes and the found flag. Others cover capacity, stable
 * addresses, cloning, difference and what a clear or a reset leaves behind.
 */
#include "kivo/exception.h"
#include "kivo/fastinfoset/documentvocabulary.h"
#include "kivo/fastinfoset/hashvocabulary.h"
#include "kivo/fastinfoset/mapvocabulary.h"
#include "kivo/fastinfoset/vectorvocabulary.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Kivo::FastInfoset;
using DV = DocumentVocabulary;

namespace
{

const DV::VocabularyImpl IMPLS[] = {DV::VOC_HASH, DV::VOC_MAP, DV::VOC_VECTOR};

TEST(VocabularyTest, FreshVocabularyHoldsPlaceholdersAndXmlBindings)
{
    for (auto impl : IMPLS)
    {
        DV voc(impl);
        for (int id = DV::PREFIX; id <= DV::CHARACTER_CONTENT_CHUNK; ++id)
        {
            // Index 0 is a placeholder in each of these tables. Prefixes and namespace names also
            // hold the xml binding at index 1, which makes two entries.
            unsigned expected = (id == DV::PREFIX || id == DV::NAMESPACE_NAME) ? 2u : 1u;
            EXPECT_EQ(voc.vocabulary(static_cast<DV::ID>(id)).size(), expected) << impl << " " << id;
            EXPECT_FALSE(voc.vocabulary(static_cast<DV::ID>(id)).empty());
        }
        EXPECT_EQ(voc.value(DV::PREFIX, 1), "xml");
        EXPECT_EQ(voc.value(DV::NAMESPACE_NAME, 1), DV::XML_NAMESPACE);
        EXPECT_EQ(voc.value(DV::LOCAL_NAME, 0), "");
        EXPECT_EQ(voc.elementVocabulary().size(), 1u);
        // These two IDs do not name string tables, so asking for one is an assertion failure
        // rather than an empty result.
        EXPECT_THROW(voc.vocabulary(DV::ELEMENT_NAME), Kivo::AssertionViolationException);
        EXPECT_THROW(voc.vocabulary(DV::ENCODING_ALGORITHM), Kivo::AssertionViolationException);

        // Starts as true so that the check for false proves the call wrote it.
        bool found = true;
        EXPECT_EQ(voc.index(DV::LOCAL_NAME, "a", found), 1u);
        EXPECT_FALSE(found);
        unsigned again = voc.index(DV::LOCAL_NAME, "a", found);
        // The second "a" gets index 2 in a vector table, which appends without searching; the
        // others return 1 again.
        EXPECT_EQ(again, impl == DV::VOC_VECTOR ? 2u : 1u);
        EXPECT_EQ(found, impl != DV::VOC_VECTOR);
        // exists() does search, also in a vector table, and reports the first match: 1, although
        // "a" may stand at 2 too.
        EXPECT_EQ(voc.exists(DV::LOCAL_NAME, "a", found), 1u);
        EXPECT_TRUE(found);
        // 0xFFFFFFFF is the result for an entry that is absent; unlike index(), exists() adds
        // nothing.
        EXPECT_EQ(voc.exists(DV::LOCAL_NAME, "b", found), 0xFFFFFFFFu);
        EXPECT_FALSE(found);
    }
}

TEST(VocabularyTest, UndefinedIndexesFail)
{
    // Index 1 is the first one after the placeholder. The exception differs by implementation: the
    // vector table throws std::out_of_range, the other two an assertion violation.
    DV hash(DV::VOC_HASH), map(DV::VOC_MAP), vec(DV::VOC_VECTOR);
    EXPECT_THROW(hash.value(DV::OTHER_URI, 1), Kivo::AssertionViolationException);
    EXPECT_THROW(map.value(DV::OTHER_URI, 1), Kivo::AssertionViolationException);
    EXPECT_THROW(vec.value(DV::OTHER_URI, 1), std::out_of_range);
}

TEST(VocabularyTest, HashTableCapacityIsAHardLimit)
{
    // A table small enough to start at full size, and one whose slots grow
    // several times before the limit.
    for (unsigned capacity : {19u, 4099u})
    {
        SCOPED_TRACE(capacity);
        HashVocabulary<std::string> table(capacity);
        bool found = false;
        // The placeholder counts towards the capacity, so a table of 19 takes 18 entries, at
        // indexes 1 to 18.
        for (unsigned i = 1; i < capacity; ++i)
            ASSERT_EQ(table.index("v" + std::to_string(i), found), i);
        // Looked up only after the filling is done, so entries placed before the slots grew must
        // still be found at their old index.
        for (unsigned i = 1; i < capacity; ++i)
        {
            ASSERT_EQ(table.exists("v" + std::to_string(i), found), i);
            ASSERT_TRUE(found);
        }
        try
        {
            table.index("one too many", found);
            FAIL();
        }
        catch (const Kivo::PoolOverflowException& e)
        {
            EXPECT_EQ(e.message(), "Vocabulary hash table full");
        }
        // The failed insertion must leave the table as it was, with its size equal to the
        // capacity.
        EXPECT_EQ(table.size(), capacity);
        // Only new entries are refused by a full table; index() still finds an existing one.
        EXPECT_EQ(table.index("v7", found), 7u);
        EXPECT_TRUE(found);
        EXPECT_EQ(table.exists("absent", found), 0xFFFFFFFFu);
        EXPECT_FALSE(found);
        std::unique_ptr<Vocabulary<std::string>> copy(table.clone());
        EXPECT_EQ(copy->exists("v" + std::to_string(capacity - 1), found), capacity - 1);
        EXPECT_TRUE(found);
    }
}

TEST(VocabularyTest, EntriesNeverMoveAcrossChunks)
{
    VectorVocabulary<std::string> table(0);
    bool found = false;
    // Holds addresses taken while the table is still growing. Callers may keep such references
    // only because growth does not relocate entries.
    std::vector<const std::string*> refs;
    for (int i = 1; i < 1000; ++i)
    {
        table.index(std::to_string(i), found);
        refs.push_back(&table.value(static_cast<unsigned>(i)));
    }
    for (int i = 1; i < 1000; ++i)
    {
        // Compares addresses, not just text, since a moved entry would have equal content.
        EXPECT_EQ(refs[static_cast<std::size_t>(i - 1)], &table.value(static_cast<unsigned>(i)));
        EXPECT_EQ(*refs[static_cast<std::size_t>(i - 1)], std::to_string(i));
    }
    std::unique_ptr<Vocabulary<std::string>> copy(table.clone());
    EXPECT_EQ(copy->value(999), "999");
    // The copy holds indexes 0 to 999, so 1000 is the first one outside it.
    EXPECT_THROW(copy->value(1000), std::out_of_range);
}

TEST(VocabularyTest, AClearedTableHoldsOnlyWhatIsAddedAfter)
{
    // A cleared table writes its new entries over the old ones' room; none
    // of the old ones shows through, long or short, nor in a copy.
    VectorVocabulary<std::string> table(0);
    bool found = false;
    const std::string longEntry(100, 'l');
    // The long entry sits between short ones, so the later writes cover leftovers of different
    // lengths.
    for (const std::string& entry : {std::string("a"), longEntry, std::string("b"), std::string("c")})
        table.index(entry, found);
    // The placeholder survives clearing, which is why the next entry gets index 1 and not 0.
    table.clear();
    EXPECT_EQ(table.index("x", found), 1u);
    EXPECT_EQ(table.index("y", found), 2u);
    EXPECT_EQ(table.value(1), "x");
    EXPECT_EQ(table.value(2), "y");
    // entry() answers an unused index with null, where value() would throw. Index 3 held "b"
    // before the clear.
    EXPECT_EQ(table.entry(3), nullptr);
    table.exists("c", found);
    EXPECT_FALSE(found);
    std::unique_ptr<Vocabulary<std::string>> copy(table.clone());
    // Three entries: the placeholder, "x" and "y".
    EXPECT_EQ(copy->size(), 3u);
    EXPECT_EQ(copy->index("z", found), 3u);
    EXPECT_EQ(copy->value(3), "z");
    // "z" went into the copy alone, so the original table also continues at index 3.
    for (int i = 3; i < 10; ++i)
        EXPECT_EQ(table.index(std::to_string(i), found), unsigned(i));
    EXPECT_EQ(table.value(4), "4");
}

TEST(VocabularyTest, AddAppendsOnlyToTablesThatOnlyAppend)
{
    // A reader's table takes a repeated entry again; the others find it.
    for (DV::VocabularyImpl impl : IMPLS)
    {
        SCOPED_TRACE(int(impl));
        DV voc(impl);
        // A reference to the table inside the vocabulary, so additions through it change voc
        // itself.
        Kivo::FastInfoset::Vocabulary<std::string>& table = voc.vocabulary(DV::ATTRIBUTE_VALUE);
        bool found = true;
        EXPECT_EQ(table.add("v", found), 1u);
        EXPECT_FALSE(found);
        const unsigned again = table.add("v", found);
        EXPECT_EQ(again, impl == DV::VOC_VECTOR ? 2u : 1u);
        EXPECT_EQ(found, impl != DV::VOC_VECTOR);
        EXPECT_EQ(table.exists("v", found), 1u);
        EXPECT_TRUE(found);
        const unsigned text = table.addText("vw", 2, found);
        EXPECT_EQ(table.value(text), "vw");
        // In a vector table "v" fills 1 and 2, so "vw" lands at 3 and then again at 4. In the
        // others "v" is only at 1, and both calls give 2.
        EXPECT_EQ(table.addText("vw", 2, found), impl == DV::VOC_VECTOR ? text + 1 : text);
    }
}

TEST(VocabularyTest, CloneAndDifferenceKeepIndexes)
{
    MapVocabulary<QualifiedNameEntry> names(0);
    bool found = false;
    names.index(QualifiedNameEntry(0, 0, 3), found);
    names.index(QualifiedNameEntry(1, 1, 2), found);
    std::unique_ptr<Vocabulary<QualifiedNameEntry>> clone(names.clone());
    // The placeholder and the two names added above, at indexes 1 and 2.
    EXPECT_EQ(clone->size(), 3u);
    EXPECT_EQ(clone->value(2), QualifiedNameEntry(1, 1, 2));
    EXPECT_EQ(clone->exists(QualifiedNameEntry(0, 0, 3), found), 1u);

    for (auto impl : IMPLS)
    {
        DV fresh(impl), other(impl);
        DV diff = fresh - other;
        // The difference of two equal vocabularies is completely empty: not even the placeholders
        // or the xml bindings remain.
        for (int id = DV::PREFIX; id <= DV::CHARACTER_CONTENT_CHUNK; ++id)
            EXPECT_EQ(diff.vocabulary(static_cast<DV::ID>(id)).size(), 0u);
        EXPECT_TRUE(diff.elementVocabulary().empty());
        EXPECT_TRUE(diff.restrictedAlphabets().alphabets().empty());

        DV used(impl);
        used.index(DV::LOCAL_NAME, "x", found);
        used.index(DV::LOCAL_NAME, "y", found);
        used.elementVocabulary().index(QualifiedNameEntry(0, 0, 1), found);
        used.restrictedAlphabets().add("abc");
        DV extra = used - other;
        // The result holds only what the left side has beyond the right side's size, numbered from
        // 0. "x" and "y" stood at 1 and 2 behind the shared placeholder, so here they are at 0 and
        // 1.
        EXPECT_EQ(extra.vocabulary(DV::LOCAL_NAME).size(), 2u);
        EXPECT_EQ(extra.value(DV::LOCAL_NAME, 0), "x");
        EXPECT_EQ(extra.value(DV::LOCAL_NAME, 1), "y");
        EXPECT_EQ(extra.elementVocabulary().size(), 1u);
        EXPECT_EQ(extra.restrictedAlphabets().alphabets().size(), 1u);
        EXPECT_EQ(extra.impl(), impl);
    }
}

TEST(VocabularyTest, CopyAssignAndReset)
{
    DV voc("urn:ext", DV::VOC_MAP);
    bool found = false;
    voc.index(DV::ATTRIBUTE_VALUE, "v", found);
    voc.restrictedAlphabets().add("xyz");
    DV copy(voc);
    EXPECT_EQ(copy.getURI(), "urn:ext");
    EXPECT_EQ(copy.impl(), DV::VOC_MAP);
    EXPECT_EQ(copy.value(DV::ATTRIBUTE_VALUE, 1), "v");
    EXPECT_EQ(copy.restrictedAlphabets().alphabet(16).characters(), "xyz");

    // Assigning to itself must not destroy the tables before they are copied.
    copy = copy;
    EXPECT_EQ(copy.value(DV::ATTRIBUTE_VALUE, 1), "v");

    DV other;
    other = voc;
    // Assignment takes over the implementation too, not just the entries.
    EXPECT_EQ(other.impl(), DV::VOC_MAP);
    EXPECT_EQ(other.value(DV::ATTRIBUTE_VALUE, 1), "v");

    voc.reset();
    // A reset empties the string table down to its placeholder, but the added alphabet and the
    // external URI stay.
    EXPECT_EQ(voc.vocabulary(DV::ATTRIBUTE_VALUE).size(), 1u);
    EXPECT_EQ(voc.restrictedAlphabets().alphabet(16).characters(), "xyz");
    EXPECT_EQ(voc.getURI(), "urn:ext");
    EXPECT_EQ(copy.value(DV::ATTRIBUTE_VALUE, 1), "v"); // copies are independent

    // Replaces the table for this ID; the new one starts with its placeholder, so the first entry
    // gets index 1.
    voc.initialize(DV::OTHER_URI, new VectorVocabulary<std::string>(0));
    EXPECT_EQ(voc.index(DV::OTHER_URI, "u", found), 1u);
}

TEST(VocabularyTest, ResetAfterManyEntriesIsAFreshVocabulary)
{
    // A decoder resets its vocabulary for every document; what one document
    // added, past the first chunk of entries and the first hash slots, is
    // gone, and the tables fill again from the same indexes.
    for (DV::VocabularyImpl impl : IMPLS)
    {
        SCOPED_TRACE(int(impl));
        DV voc(impl);
        const DV fresh(impl);
        // From the second round on, the tables are filled over what earlier rounds left, which a
        // single round would not test.
        for (int round = 0; round < 3; ++round)
        {
            const Kivo::UInt64 before = voc.generation();
            bool found = false;
            for (int i = 0; i < 1000; ++i)
            {
                // "v0" goes to index 1 and "v999" to 1000, which with the placeholder makes the
                // size 1001 below.
                EXPECT_EQ(voc.index(DV::ATTRIBUTE_VALUE, "v" + std::to_string(i), found), unsigned(i + 1));
                EXPECT_EQ(voc.index(DV::LOCAL_NAME, "n" + std::to_string(i), found), unsigned(i + 1));
            }
            EXPECT_EQ(voc.vocabulary(DV::ATTRIBUTE_VALUE).size(), 1001u);
            voc.reset();
            // The generation has to change with a reset, so that anyone who remembered an index
            // can tell it no longer holds.
            EXPECT_NE(voc.generation(), before);
            for (int id = DV::PREFIX; id <= DV::CHARACTER_CONTENT_CHUNK; ++id)
            {
                const auto table = static_cast<DV::ID>(id);
                EXPECT_EQ(voc.vocabulary(table).size(), fresh.vocabulary(table).size()) << id;
            }
            EXPECT_EQ(voc.elementVocabulary().size(), fresh.elementVocabulary().size());
            EXPECT_EQ(voc.attributeVocabulary().size(), fresh.attributeVocabulary().size());
            EXPECT_EQ(voc.vocabulary(DV::ATTRIBUTE_VALUE).entry(1), nullptr);
            voc.vocabulary(DV::ATTRIBUTE_VALUE).exists("v1", found);
            EXPECT_FALSE(found);
            EXPECT_EQ(voc.value(DV::PREFIX, 1), "xml");
            // The built-in entries are found where they are, and what the
            // last round added to their tables is not.
            EXPECT_EQ(voc.exists(DV::PREFIX, "xml", found), 1u);
            EXPECT_TRUE(found);
            EXPECT_EQ(voc.exists(DV::NAMESPACE_NAME, DV::XML_NAMESPACE, found), 1u);
            EXPECT_TRUE(found);
            voc.exists(DV::PREFIX, "p", found);
            EXPECT_FALSE(found);
            // Follows "xml" at index 1. The entry stays until the next round's reset, whose lookup
            // of "p" then has to fail.
            EXPECT_EQ(voc.index(DV::PREFIX, "p", found), 2u);
        }
    }
}

TEST(VocabularyTest, ResetRestoresBuiltInEntriesATableLost)
{
    // Tables emptied by hand, one of them filled again with another string
    // where the built-in one stood: a reset brings back a fresh vocabulary,
    // not what the tables begin with now.
    for (DV::VocabularyImpl impl : IMPLS)
    {
        SCOPED_TRACE(int(impl));
        // Without a refill the table is shorter than a fresh one. With it, the size is 2 as in a
        // fresh table, so comparing sizes alone would not reveal the lost entry.
        for (bool refill : {false, true})
        {
            DV voc(impl);
            bool found = false;
            voc.vocabulary(DV::PREFIX).clear();
            if (refill)
            {
                // Clearing removed "xml" as well and left the placeholder, so "p" takes its index.
                EXPECT_EQ(voc.index(DV::PREFIX, "p", found), 1u);
            }
            voc.reset();
            EXPECT_EQ(voc.value(DV::PREFIX, 1), "xml") << refill;
            EXPECT_EQ(voc.vocabulary(DV::PREFIX).size(), 2u) << refill;
        }
    }
}

} // namespace
