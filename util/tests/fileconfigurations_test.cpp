/*
 * Checks how properties and INI text turns into entries, and how properties are written so that
 * they read back unchanged. Most cases are tables of input text and expected entries, parsed from
 * string streams; the saving and error cases use files in a temporary directory. Properties are
 * compared as whole, sorted entry lists, whereas INI entries are looked up by key, since their
 * keys ignore case.
 */
#include "kivo/exception.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/util/inifileconfiguration.h"
#include "kivo/util/propertyfileconfiguration.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace Kivo;
using namespace Kivo::Util;

namespace
{

using Entries = std::vector<std::pair<std::string, std::string>>;
using Names = std::vector<std::string>;

// Iteration gives the stored values with references such as ${a} left unexpanded, unlike
// getString().
Entries entriesOf(const PropertyFileConfiguration& config)
{
    return Entries(config.begin(), config.end());
}

AutoPtr<PropertyFileConfiguration> propertiesFrom(const std::string& text)
{
    // The stream lives only for this call, so the constructor has to read all of it before
    // returning.
    std::istringstream istr(text);
    return new PropertyFileConfiguration(istr);
}

AutoPtr<IniFileConfiguration> iniFrom(const std::string& text)
{
    std::istringstream istr(text);
    return new IniFileConfiguration(istr);
}

Names keysOf(const AbstractConfiguration& config, const std::string& key)
{
    Names names;
    config.keys(key, names);
    return names;
}

} // namespace

TEST(PropertyFileConfiguration, ReadsEntries)
{
    struct Case
    {
        const char* name;
        // A std::string rather than a character pointer, so that one case can contain a NUL.
        std::string text;
        Entries entries;
    };
    const Case cases[] = {
        {"separators and trimming",
         "a = 1\nb:2\nc=  three  \nd\n# x = y\n! note\nx # y = 1\n",
         {{"a", "1"}, {"b", "2"}, {"c", "three"}, {"d", ""}, {"x # y", "1"}}},
        {"continuation keeps the next line's blanks", "a = one\\\n   two\n", {{"a", "one   two"}}},
        {"continuation over CR LF", "a = one\\\r\ntwo\r\nb = 3\r\n", {{"a", "onetwo"}, {"b", "3"}}},
        {"CR alone ends a line", "a=1\rb=2", {{"a", "1"}, {"b", "2"}}},
        {"escapes",
         "a = x\\ty\nb = x\\t\nc = \\u00e9\nd = \\\\\\=\\:\\#\ne = \\n\\r\\f!",
         {{"a", "x\ty"}, {"b", "x"}, {"c", "u00e9"}, {"d", "\\=:#"}, {"e", "!"}}},
        {"no escapes in keys", "a\\=b = c\n", {{"a\\", "b = c"}}},
        {"later entries win", "a=1\na=2\n", {{"a", "2"}}},
        {"backslash at the end of the input", "a = x\\", {{"a", "x"}}},
        {"NUL ends a value", std::string("a = x\0y\nb=2\n", 12), {{"a", "x"}, {"b", "2"}, {"y", ""}}},
        {"UTF-8 passes through",
         "sch\xc3\xb6n = gr\xc3\xbc\xc3\x9f\n",
         {{"sch\xc3\xb6n", "gr\xc3\xbc\xc3\x9f"}}},
        {"comment at the end", "a=1\n#", {{"a", "1"}}},
        {"blank input", " \n\t\r\n", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(entriesOf(*propertiesFrom(c.text)), c.entries);
    }
}

TEST(PropertyFileConfiguration, LoadReplacesEntriesAndStopsOnABrokenStream)
{
    AutoPtr<PropertyFileConfiguration> pConfig = propertiesFrom("old=1\n");
    std::istringstream istr("new=2\n");
    pConfig->load(istr);
    EXPECT_EQ(entriesOf(*pConfig), (Entries{{"new", "2"}}));

    std::istringstream broken("a=1\n");
    broken.setstate(std::ios::failbit);
    pConfig->load(broken);
    // The old entries are cleared even though nothing could be read from the failed stream.
    EXPECT_TRUE(entriesOf(*pConfig).empty());
}

TEST(PropertyFileConfiguration, SavesSortedEntriesThatReadBack)
{
    AutoPtr<PropertyFileConfiguration> pConfig(new PropertyFileConfiguration);
    // Set in reverse order to show that saving sorts by key.
    pConfig->setString("b", "2");
    pConfig->setString("a", "1");
    std::ostringstream ostr;
    pConfig->save(ostr);
    EXPECT_EQ(ostr.str(), "a: 1\nb: 2\n");

    // Values that would otherwise change on the way back, or add entries.
    pConfig->setString("path", "C:\\dir\\new");
    pConfig->setString("multi", "line1\nline2\r\ninjected: yes");
    // The explicit length 3 keeps the NUL and the "y" behind it.
    pConfig->setString("nul", std::string("x\0y", 3));
    pConfig->setString("ref", "${a}");
    Kivo::Test::TemporaryDirectory dir;
    const std::string path = dir.file("app.properties");
    pConfig->save(path);
    const std::string text = dir.readFile("app.properties");
    // Saving to a path ends lines with CR LF, saving to a stream, as above, with LF alone. Each of
    // the two lines is 6 characters long, which makes 12.
    EXPECT_EQ(text.substr(0, 12), "a: 1\r\nb: 2\r\n");
    // The first LF in the file directly follows the first CR.
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1);

    AutoPtr<PropertyFileConfiguration> pCopy(new PropertyFileConfiguration(path));
    EXPECT_EQ(entriesOf(*pCopy), entriesOf(*pConfig));
    // The reference was saved unexpanded and is resolved on reading, through the entry a.
    EXPECT_EQ(pCopy->getString("ref"), "1");
}

TEST(PropertyFileConfiguration, FileErrors)
{
    Kivo::Test::TemporaryDirectory dir;
    const std::string missing = dir.file("missing.properties");
    try
    {
        AutoPtr<PropertyFileConfiguration> pConfig(new PropertyFileConfiguration(missing));
        FAIL();
    }
    catch (const OpenFileException& exc)
    {
        EXPECT_EQ(exc.displayText(), "Cannot open file: " + missing);
    }
    AutoPtr<PropertyFileConfiguration> pConfig(new PropertyFileConfiguration);
    // Saving does not create missing directories.
    EXPECT_THROW(pConfig->save(dir.file("no/such/dir/x.properties")), CreateFileException);
    EXPECT_THROW(AutoPtr<IniFileConfiguration>(new IniFileConfiguration(dir.file("missing.ini"))),
                 OpenFileException);
}

TEST(IniFileConfiguration, ReadsSectionsAndEntries)
{
    struct Case
    {
        const char* name;
        std::string text;
        Entries expected; // looked up by key
    };
    // "[ ]" ends the current section, so "bottom" has no prefix. Text after the closing bracket is
    // read as an entry of that section. A semicolon starts a comment only at the beginning of a
    // line, so "1 ; note" stays whole.
    const Case cases[] = {
        {"sections",
         "[Server]\nPort = 8080\n; note\nhost=alpha\n",
         {{"Server.Port", "8080"},
          {"server.port", "8080"},
          {"SERVER.PORT", "8080"},
          {"Server.host", "alpha"}}},
        {"before any section and after an empty one",
         "top=1\n[s]\nx=2\n[ ]\nbottom=3\n",
         {{"top", "1"}, {"s.x", "2"}, {"bottom", "3"}}},
        {"only ; starts a comment", "[s]\n# x=1\na=1 ; note\n", {{"s.# x", "1"}, {"s.a", "1 ; note"}}},
        {"section and entry on one line", "[s] a=1\n", {{"s.a", "1"}}},
        {"section without bracket", "[s", {}},
        {"CR LF lines", "[s]\r\na = 1\r\nb\r\n", {{"s.a", "1"}, {"s.b", ""}}},
        {"later entries win, whatever their case", "A=1\na=2\n", {{"A", "2"}}},
        // An editor's UTF-8 byte-order mark is no part of the first section.
        {"byte-order mark", "\xEF\xBB\xBF[s]\nx=1\n", {{"s.x", "1"}}},
        {"byte-order mark before an entry", "\xEF\xBB\xBFtop=1\n", {{"top", "1"}}},
        {"bytes that only begin a mark stay", "\xEF\xBBk=1\n", {{"\xEF\xBBk", "1"}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AutoPtr<IniFileConfiguration> pConfig = iniFrom(c.text);
        // The default tells a missing key from one with an empty value, such as s.b.
        for (const auto& entry : c.expected)
            EXPECT_EQ(pConfig->getString(entry.first, "<missing>"), entry.second) << entry.first;
    }
    // The table's "[s" case expects no entries; this shows that the unclosed section still takes
    // effect for the next line.
    AutoPtr<IniFileConfiguration> pNoBracket = iniFrom("[s\nx=1");
    EXPECT_EQ(pNoBracket->getString("s.x", "<missing>"), "1");
}

TEST(IniFileConfiguration, ListsRemovesAndSetsIgnoringCase)
{
    AutoPtr<IniFileConfiguration> pConfig = iniFrom("[A]\nx=1\n[a]\ny=2\n[b]\nz=3\n[ab]\nq=4\n");
    // Both spellings of the section are listed here, yet asking for either of them gives the
    // entries of both.
    EXPECT_EQ(keysOf(*pConfig, ""), (Names{"A", "a", "ab", "b"}));
    EXPECT_EQ(keysOf(*pConfig, "a"), (Names{"x", "y"}));
    EXPECT_EQ(keysOf(*pConfig, "A"), (Names{"x", "y"}));

    pConfig->setString("B.Z", "30");
    EXPECT_EQ(pConfig->getString("b.z"), "30");
    // The value was replaced under the existing entry, which keeps its first spelling "z".
    EXPECT_EQ(keysOf(*pConfig, "b"), (Names{"z"}));

    // Removes the entries of both [A] and [a], but not those of [ab].
    pConfig->remove("A");
    EXPECT_FALSE(pConfig->hasProperty("a.y"));
    EXPECT_TRUE(pConfig->hasProperty("ab.q"));
    // Removing an unknown key does nothing, while the empty key in the next line removes
    // everything.
    pConfig->remove("none");
    pConfig->remove("");
    EXPECT_EQ(keysOf(*pConfig, ""), Names{});

    std::istringstream istr("k=v\n");
    // The emptied configuration can be loaded again.
    pConfig->load(istr);
    EXPECT_EQ(pConfig->getString("k"), "v");
}
