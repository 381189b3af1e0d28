/*
 * Checks the attribute list that a SAX reader hands to its handlers, as an ordered list searched
 * by qualified name, by URI plus local name, or by index. The tests build lists through the add,
 * set and remove calls, then read them back through lookups and iterators. They pin down what a
 * miss gives, which of several duplicates wins, when an attribute counts as specified, and that
 * cleared or removed records never show again, not even in copies.
 */
#include "kivo/exception.h"
#include "kivo/xml/attributesimpl.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Kivo::XML;

namespace
{

TEST(AttributesImplTest, LookupsThatMissAnswerDefaults)
{
    AttributesImpl empty;
    EXPECT_EQ(empty.getLength(), 0);
    EXPECT_EQ(empty.getIndex("a"), -1);
    EXPECT_EQ(empty.getIndex("urn:u", "a"), -1);
    EXPECT_EQ(empty.getType("a"), "CDATA");
    EXPECT_EQ(empty.getType("urn:u", "a"), "CDATA");
    EXPECT_EQ(empty.getValue("a"), "");
    EXPECT_EQ(empty.getValue("urn:u", "a"), "");
    // Access by a bad index throws, while a miss by name gives a default, since only a name may
    // legitimately be absent.
    EXPECT_THROW(empty.getValue(0), Kivo::AssertionViolationException);
    EXPECT_THROW(empty.setValue(-1, "v"), Kivo::AssertionViolationException);
    // Setting by a name that is not there neither throws nor adds a record, and removing at a bad
    // index does nothing, so the length stays 0.
    empty.setValue("a", "v");
    empty.setValue("urn:u", "a", "v");
    empty.removeAttribute(0);
    EXPECT_EQ(empty.getLength(), 0);
}

TEST(AttributesImplTest, NameLookupsSeeTheFirstOfDuplicates)
{
    AttributesImpl list;
    list.addAttribute("urn:u", "a", "p:a", "ID", "1");
    list.addAttribute("urn:v", "a", "p:a", "CDATA", "2");
    EXPECT_EQ(list.getIndex("p:a"), 0);
    EXPECT_EQ(list.getValue("p:a"), "1");
    EXPECT_EQ(list.getType("p:a"), "ID");
    EXPECT_EQ(list.getIndex("urn:v", "a"), 1);
    // A qualified-name lookup never consults URI and local name, and the
    // reverse.
    EXPECT_EQ(list.getIndex("a"), -1);
    EXPECT_EQ(list.getIndex("", "p:a"), -1);

    // With two records the valid indexes are 0 and 1, so -1 and 2 are the nearest bad ones on
    // either side.
    for (int i : {-1, 2})
    {
        list.removeAttribute(i);
        EXPECT_EQ(list.getLength(), 2);
    }
    // Only the first match goes: the record with value "2" moves from index 1 to 0.
    list.removeAttribute("p:a");
    ASSERT_EQ(list.getLength(), 1);
    EXPECT_EQ(list.getValue(0), "2");
    list.removeAttribute("urn:v", "a");
    EXPECT_EQ(list.getLength(), 0);
}

TEST(AttributesImplTest, FillsRecordsInPlaceAndTracksSpecified)
{
    AttributesImpl list;
    list.reserve(32);
    AttributesImpl::Attribute& record = list.addAttribute();
    EXPECT_EQ(record.type, "CDATA");
    EXPECT_FALSE(record.specified);
    // The reference is written through before the next add, so the test does not rely on it
    // staying valid while the list grows.
    record.qname = "q";
    list.addAttribute(nullptr, nullptr, "r", "CDATA", "x", false);
    // Changing the type leaves the specified flag alone; setting a value turns it on.
    list.setType(1, "NMTOKEN");
    EXPECT_FALSE(list.begin()[1].specified);
    list.setValue("r", "y");
    EXPECT_TRUE(list.begin()[1].specified);
    list.setAttribute(0, "urn:u", "l", "p:l", "ID", "v");
    EXPECT_EQ(list.getURI(0), "urn:u");
    EXPECT_EQ(list.getLocalName(0), "l");
    EXPECT_EQ(list.getQName(0), "p:l");
    EXPECT_EQ(list.getType(0), "ID");
    EXPECT_TRUE(list.begin()->specified);

    // Copies from any Attributes come out specified.
    AttributesImpl source;
    source.addAttribute("", "", "d", "CDATA", "1", false);
    // The base-class reference selects the constructor for any Attributes; passing source itself
    // would select the copy constructor.
    const Attributes& view = source;
    AttributesImpl copy(view);
    EXPECT_TRUE(copy.begin()->specified);
    // Assigning a list to itself must not clear it before reading it.
    copy.setAttributes(copy);
    EXPECT_EQ(copy.getLength(), 1);
    copy = list;
    EXPECT_EQ(copy.getLength(), 2);
    EXPECT_EQ(copy.getValue("r"), "y");
}

} // namespace

namespace
{

// The qualified names in order, through the iterators.
std::vector<XMLString> qnames(const AttributesImpl& list)
{
    std::vector<XMLString> result;
    for (const auto& attr : list)
        result.push_back(attr.qname);
    return result;
}

TEST(AttributesImplTest, ClearedAndRemovedAttributesAreGoneForGood)
{
    AttributesImpl list;
    for (const char* name : {"a", "b", "c"})
        list.addAttribute("urn:u", name, name, "ID", XMLString("value of ") + name);
    // Removing from the middle moves "c" from index 2 to 1, and its value has to move with it.
    list.removeAttribute("b");
    EXPECT_EQ(qnames(list), (std::vector<XMLString>{"a", "c"}));
    EXPECT_EQ(list.getValue("c"), "value of c");

    // Refilled with fewer attributes after clearing: nothing of the earlier
    // ones shows, and a fresh record has default fields.
    list.clear();
    EXPECT_EQ(list.getIndex("a"), -1);
    EXPECT_EQ(list.getIndex("urn:u", "c"), -1);
    AttributesImpl::Attribute& record = list.addAttribute();
    EXPECT_EQ(record.qname, "");
    EXPECT_EQ(record.value, "");
    EXPECT_EQ(record.type, "CDATA");
    EXPECT_FALSE(record.specified);
    record.qname = "d";
    EXPECT_EQ(qnames(list), (std::vector<XMLString>{"d"}));
    EXPECT_EQ(list.getIndex("c"), -1);

    // Copies hold the live attributes only, whichever holds more slots.
    AttributesImpl copy(list);
    EXPECT_EQ(qnames(copy), (std::vector<XMLString>{"d"}));
    AttributesImpl larger;
    for (const char* name : {"x", "y", "z"})
        larger.addAttribute("", name, name, "CDATA", "");
    larger = list;
    EXPECT_EQ(qnames(larger), (std::vector<XMLString>{"d"}));
    // The list is filled from a temporary and then added to, so "e" must land directly after "d".
    list = AttributesImpl(larger);
    list.addAttribute("", "e", "e", "CDATA", "v");
    EXPECT_EQ(qnames(list), (std::vector<XMLString>{"d", "e"}));
}

} // namespace
