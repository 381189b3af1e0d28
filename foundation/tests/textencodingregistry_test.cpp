/*
 * Tests looking up encodings by name, replacing and removing them, changing the default, and doing
 * so from several threads at once. The static functions of TextEncoding work on one registry
 * shared by the process, so a fixture saves the default and the UTF-8 entry before each test and
 * restores them afterwards. A test that registers another name there has to remove it itself. A
 * separately built registry shows that its entries are independent of the shared ones.
 */
#include "kivo/exception.h"
#include "kivo/latin1encoding.h"
#include "kivo/textencoding.h"
#include "kivo/textencodingregistry.h"
#include "kivo/utf8encoding.h"

#include <gtest/gtest.h>

#include <cctype>
#include <thread>
#include <vector>

using namespace Kivo;

namespace
{

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which a plain char may hold.
std::string lowered(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Raises the characters at even positions and leaves the others alone, so the caller lowers the
// name first: "latin1" becomes "LaTiN1".
std::string mixed(std::string s)
{
    for (std::string::size_type i = 0; i < s.size(); i += 2)
        s[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    return s;
}

// The process-wide registry is shared by all tests: each test that changes
// it puts the original entries back.
class RegistryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        _default = TextEncoding::find(TextEncoding::DEFAULT_NAME);
        _utf8 = TextEncoding::find("UTF-8");
    }
    // Also runs after a failed assertion in the test body, so one failing test does not leave
    // changed entries to the next.
    void TearDown() override
    {
        TextEncoding::add(_utf8, "UTF-8");
        TextEncoding::setDefault(_default);
    }

    TextEncoding::Ptr _default;
    TextEncoding::Ptr _utf8;
};

} // namespace

TEST_F(RegistryTest, FindsEveryEncodingUnderEveryNameInAnyCase)
{
    struct Case
    {
        const char* name;
        const char* canonical;
    };
    const Case cases[] = {
        {"UTF-8", "UTF-8"},         {"UTF8", "UTF-8"},          {"UTF-16", "UTF-16"},
        {"UTF16", "UTF-16"},        {"ASCII", "ASCII"},         {"ISO-8859-1", "ISO-8859-1"},
        {"Latin1", "ISO-8859-1"},   {"Latin-1", "ISO-8859-1"},  {"ISO-8859-15", "ISO-8859-15"},
        {"Latin9", "ISO-8859-15"},  {"Latin-9", "ISO-8859-15"}, {"Windows-1252", "Windows-1252"},
        {"CP1252", "Windows-1252"},
    };
    for (const Case& c : cases)
    {
        // Tries each name as written, in lower case and in alternating case.
        for (const std::string& name : {std::string(c.name), lowered(c.name), mixed(lowered(c.name))})
        {
            SCOPED_TRACE(name);
            TextEncoding::Ptr p = TextEncoding::find(name);
            // A fatal assertion, because the pointer is dereferenced next.
            ASSERT_TRUE(p);
            EXPECT_STREQ(p->name(), c.canonical);
            // get() must return the registered object itself, so the addresses are compared.
            EXPECT_EQ(&TextEncoding::get(name), p.get());
        }
    }
    // UTF-8 is one object, reached by its name, its alias and as default.
    EXPECT_EQ(TextEncoding::find("utf8"), TextEncoding::find("UTF-8"));
    EXPECT_EQ(&TextEncoding::defaultEncoding(), TextEncoding::find("UTF-8").get());
    EXPECT_STREQ(TextEncoding::defaultEncoding().name(), "UTF-8");
}

TEST_F(RegistryTest, UnknownNames)
{
    // find() answers an unknown name with an empty pointer; get() throws and carries the requested
    // name as its message.
    EXPECT_FALSE(TextEncoding::find("KOI8-R"));
    EXPECT_FALSE(TextEncoding::find("UTF-"));
    try
    {
        TextEncoding::get("KOI8-R");
        FAIL() << "no exception";
    }
    catch (const NotFoundException& exc)
    {
        EXPECT_EQ(exc.message(), "KOI8-R");
    }
}

TEST_F(RegistryTest, SetDefaultAndRemove)
{
    TextEncoding::Ptr latin1 = TextEncoding::find("ISO-8859-1");
    // setDefault() returns the entry it replaces. The object stays reachable under its own names,
    // as the look-up of UTF8 below shows.
    TextEncoding::Ptr previous = TextEncoding::setDefault(latin1);
    EXPECT_STREQ(previous->name(), "UTF-8");
    EXPECT_STREQ(TextEncoding::defaultEncoding().name(), "ISO-8859-1");
    EXPECT_EQ(TextEncoding::find("UTF8"), _utf8);

    TextEncoding::remove(TextEncoding::DEFAULT_NAME);
    // With the default removed there is no fallback. The next setDefault() has nothing to return
    // and gives an empty pointer, but still installs the new default.
    EXPECT_THROW(TextEncoding::defaultEncoding(), NotFoundException);
    EXPECT_FALSE(TextEncoding::setDefault(_utf8));
    EXPECT_EQ(&TextEncoding::defaultEncoding(), _utf8.get());
}

TEST_F(RegistryTest, AddReplacesInAnyLetterCase)
{
    TextEncoding::Ptr other(new UTF8Encoding);
    // The lower-case name must replace the existing entry, not create a second one beside it.
    TextEncoding::add(other, "utf-8");
    EXPECT_EQ(TextEncoding::find("UTF-8"), other);
    TextEncoding::remove("Utf-8");
    // The alias still reaches the default UTF-8 object.
    EXPECT_EQ(TextEncoding::find("UTF-8"), _default);

    TextEncodingRegistry own;
    TextEncoding::Ptr latin1(new Latin1Encoding);
    // Without a name given, the encoding is registered under its own.
    own.add(latin1);
    EXPECT_EQ(own.find("iso-8859-1"), latin1);
    own.remove("ISO-8859-1");
    // Removing that one entry takes the alias with it, since nothing else in this registry answers
    // to it.
    EXPECT_FALSE(own.find("latin1"));
    EXPECT_TRUE(TextEncoding::find("latin1")); // the process's registry is another
}

// Four readers look up a stable name and a changing one while this thread adds and removes the
// latter. The stable name must be found each time.
TEST_F(RegistryTest, LookUpsRunWhileEntriesChange)
{
    TextEncoding::Ptr latin1 = TextEncoding::find("ISO-8859-1");
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
    {
        readers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i)
            {
                TextEncoding::Ptr p = TextEncoding::find("latin-1");
                ASSERT_TRUE(p);
                ASSERT_STREQ(p->name(), "ISO-8859-1");
                // The result is not checked, since either answer is right depending on the moment.
                TextEncoding::find("X-Changing");
            }
        });
    }
    for (int i = 0; i < 2000; ++i)
    {
        TextEncoding::add(latin1, "X-Changing");
        TextEncoding::remove("X-Changing");
    }
    // Joining is required before the vector goes away: destroying a std::thread that is still
    // joinable ends the process.
    for (std::thread& t : readers)
        t.join();
    EXPECT_FALSE(TextEncoding::find("X-Changing"));
}
