/*
 * Tests how XMLConfiguration maps keys to the elements and attributes of an XML document when
 * reading, listing, writing, removing, loading and saving. The fixture parses one small document
 * with repeated elements, and steps within a test build on each other, so a later check sees the
 * earlier changes. The tests without the fixture bring their own documents for mixed content,
 * another separator and parse errors, or work with no document at all. Refused operations are
 * checked by exception type and in places by message.
 */
#include "kivo/exception.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/util/xmlconfiguration.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domparser.h"
#include "kivo/xml/domwriter.h"
#include "kivo/xml/element.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/xmlwriter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using namespace Kivo;
using Kivo::Util::AbstractConfiguration;
using Kivo::Util::XMLConfiguration;

namespace
{

using Names = std::vector<std::string>;

// The repeated db and user elements give indexes and selections something to choose between, and
// opt has both an attribute and text. The line breaks and blanks between elements appear neither
// in the values read below nor in the saved text.
const char* const DOCUMENT = "<cfg>\n"
                             "  <db><host>h1</host><port>5432</port></db>\n"
                             "  <db><host>h2</host></db>\n"
                             "  <opt mode=\"fast\">on</opt>\n"
                             "  <user name=\"ann\"><role>admin</role></user>\n"
                             "  <user name=\"bob\"><role>guest</role></user>\n"
                             "</cfg>\n";

// Passed as the default, it tells an absent key from one with an empty value; no value in DOCUMENT
// equals it.
const std::string MISSING = "<missing>";

class XMLConfigurationTest : public ::testing::Test
{
protected:
    XMLConfigurationTest()
    {
        // The stream ends with this constructor, so the document has to be read completely here.
        std::istringstream istr(DOCUMENT);
        pConfig = new XMLConfiguration(istr);
    }

    std::string read(const std::string& key) const { return pConfig->getString(key, MISSING); }

    Names keysOf(const std::string& key) const
    {
        Names names;
        pConfig->keys(key, names);
        return names;
    }

    std::string saved() const
    {
        std::ostringstream ostr;
        pConfig->save(ostr);
        return ostr.str();
    }

    AutoPtr<XMLConfiguration> pConfig;
};

} // namespace

// The value of an element is the text of everything below it, joined: db gives "h1" and "5432" as
// "h15432", and the empty key does the same for the root. In a selection, a missing attribute
// compares equal to an empty value, so "user[@age=]" picks the first user, ann. Names are
// case-sensitive.
TEST_F(XMLConfigurationTest, ReadsKeys)
{
    struct Case
    {
        std::string key;
        std::string value;
    };
    // Indexes count from 0 among elements of the same name. No index means the first, -1 reads the
    // first too, and 2 is past the last db. Empty parts at the start or between separators are
    // skipped, but a separator at the end finds nothing. An attribute ends the lookup, so what
    // follows "opt[@mode]" is ignored.
    const Case cases[] = {
        {"db.host", "h1"},
        {"db[0].host", "h1"},
        {"db[1].host", "h2"},
        {"db[-1].host", "h1"},
        {"db[2].host", MISSING},
        {".db..host", "h1"},
        {"db.host.", MISSING},
        {".", MISSING},
        {"opt[@mode]", "fast"},
        {"opt[@mode].anything", "fast"},
        {"opt[@none]", MISSING},
        {"opt", "on"},
        {"db", "h15432"},
        {"", "h15432h2onadminguest"},
        {"user[@name=bob].role", "guest"},
        {"user[@name='bob'].role", "guest"},
        {"user[@name=carl].role", MISSING},
        {"user[@age=].role", "admin"},
        {"user[1][@name]", "bob"},
        {"DB.host", MISSING},
    };
    for (const Case& c : cases)
        EXPECT_EQ(read(c.key), c.value) << c.key;

    // Caught by hand because the message is compared too. FAIL() ends the test if nothing is
    // thrown.
    try
    {
        read("db[x]");
        FAIL();
    }
    catch (const SyntaxException& exc)
    {
        EXPECT_EQ(exc.message(), "Not a valid integer: x");
    }
}

TEST_F(XMLConfigurationTest, QuotedSelectionMayHoldBrackets)
{
    pConfig->setString("item[@id]", "a]b");
    // Finds the item that the line above created and adds the child to it, so attribute and value
    // belong to one element.
    pConfig->setString("item.v", "1");
    EXPECT_EQ(read("item[@id='a]b'].v"), "1");
    // Without an opening quote the selection ends at the first bracket and looks for the value
    // "a", which no item has.
    EXPECT_EQ(read("item[@id=a]b'].v"), MISSING);
}

TEST_F(XMLConfigurationTest, ListsChildElements)
{
    // The index counts per name, not per position: user is the fourth child and is still listed
    // without one, and the next becomes "user[1]". Attributes and text are not listed, so opt
    // yields nothing.
    EXPECT_EQ(keysOf(""), (Names{"db", "db[1]", "opt", "user", "user[1]"}));
    EXPECT_EQ(keysOf("db"), (Names{"host", "port"}));
    EXPECT_EQ(keysOf("opt"), Names{});
    EXPECT_EQ(keysOf("nothing"), Names{});
}

TEST_F(XMLConfigurationTest, WritesCreatingWhatIsMissing)
{
    pConfig->setString("db.user", "u");
    EXPECT_EQ(read("db.user"), "u");
    EXPECT_EQ(keysOf("db"), (Names{"host", "port", "user"}));

    // Index 2 is one past the last db, so a new db is appended behind the user elements. Index 4
    // below would leave a gap at 3 and is refused.
    pConfig->setString("db[2].host", "h3");
    EXPECT_EQ(read("db[2].host"), "h3");
    EXPECT_EQ(keysOf(""), (Names{"db", "db[1]", "opt", "user", "user[1]", "db[2]"}));
    try
    {
        pConfig->setString("db[4].host", "h5");
        FAIL();
    }
    catch (const InvalidArgumentException& exc)
    {
        EXPECT_EQ(exc.message(), "Element index out of range.");
    }

    pConfig->setString("opt[@level]", "3");
    EXPECT_EQ(read("opt[@level]"), "3");
    pConfig->setString("opt", "off");
    EXPECT_EQ(read("opt"), "off");
    // An element with child elements has no value of its own to set.
    EXPECT_THROW(pConfig->setString("db", "ignored"), InvalidAccessException);
    // The "u" at the end comes from db.user, set at the start of this test; the refused write has
    // changed nothing.
    EXPECT_EQ(read("db"), "h15432u");
    pConfig->setInt("new.deep.value", 7);
    EXPECT_EQ(pConfig->getInt("new.deep.value"), 7);

    // Keys for which nothing can be created: a selection that matches no element, an empty name
    // after the last separator, and an index without a name.
    for (const std::string key : {"user[@name=carl].role", "db.host.", "[1]"})
    {
        try
        {
            pConfig->setString(key, "x");
            ADD_FAILURE() << key;
        }
        catch (const NotFoundException& exc)
        {
            EXPECT_EQ(exc.message(), "Node not found in XMLConfiguration: " + key);
        }
    }
}

TEST(XMLConfiguration, SetsTheTextOfElementsWithoutChildElements)
{
    std::istringstream istr("<cfg><mixed>t<!--c--><x/></mixed><commented><!--c--></commented>"
                            "<texts>a<!--c-->b</texts><empty/></cfg>");
    AutoPtr<XMLConfiguration> pConfig = new XMLConfiguration(istr);
    // What counts is child elements: mixed and the root have some and refuse, while a comment is
    // no obstacle. In texts the comment separates two pieces of text, "a" and "b"; setting
    // replaces the first piece, so the key then reads "v" and "b" as "vb".
    const struct
    {
        const char* key;
        const char* after; // what the key reads after setting it to "v"; null: refused
    } rows[] = {
        {"mixed", nullptr}, {"", nullptr}, {"commented", "v"}, {"texts", "vb"}, {"empty", "v"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.key);
        // Kept to show that a refused write leaves the text as it was.
        const std::string before = pConfig->getString(row.key, "");
        if (row.after)
        {
            pConfig->setString(row.key, "v");
            EXPECT_EQ(pConfig->getString(row.key, ""), row.after);
        }
        else
        {
            EXPECT_THROW(pConfig->setString(row.key, "v"), InvalidAccessException);
            EXPECT_EQ(pConfig->getString(row.key, ""), before);
        }
    }
}

TEST_F(XMLConfigurationTest, Removes)
{
    pConfig->remove("db[1]");
    // With one db left, the list shows it without an index.
    EXPECT_EQ(keysOf(""), (Names{"db", "opt", "user", "user[1]"}));
    // Takes away the attribute alone; the element keeps its text.
    pConfig->remove("opt[@mode]");
    EXPECT_EQ(read("opt[@mode]"), MISSING);
    EXPECT_EQ(read("opt"), "on");
    // A key that finds nothing is passed over without an exception.
    pConfig->remove("nothing");
    pConfig->remove("user[@name=bob]");
    EXPECT_EQ(keysOf(""), (Names{"db", "opt", "user"}));
}

TEST_F(XMLConfigurationTest, SavesTheWholeDocument)
{
    // Saving indents with one tab per level, whatever the source used, and keeps elements that
    // hold just text on one line.
    const std::string expected = "<cfg>\n"
                                 "\t<db>\n\t\t<host>h1</host>\n\t\t<port>5432</port>\n\t</db>\n"
                                 "\t<db>\n\t\t<host>h2</host>\n\t</db>\n"
                                 "\t<opt mode=\"fast\">on</opt>\n"
                                 "\t<user name=\"ann\">\n\t\t<role>admin</role>\n\t</user>\n"
                                 "\t<user name=\"bob\">\n\t\t<role>guest</role>\n\t</user>\n"
                                 "</cfg>\n";
    EXPECT_EQ(saved(), expected);

    Kivo::Test::TemporaryDirectory dir;
    const std::string path = dir.file("app.xml");
    pConfig->save(path);
    EXPECT_EQ(dir.readFile("app.xml"), expected);
    AutoPtr<XMLConfiguration> pCopy(new XMLConfiguration(path));
    EXPECT_EQ(pCopy->getString("user[1].role"), "guest");
    // Missing directories are not created on the way to the file.
    EXPECT_THROW(pConfig->save(dir.file("no/such/dir/app.xml")), CreateFileException);

    // A writer handed in by the caller brings its own options, so the XML declaration appears
    // here, while the plain save above leaves it out.
    XML::DOMWriter writer;
    writer.setOptions(XML::XMLWriter::WRITE_DECLARATION);
    std::ostringstream ostr;
    pConfig->save(writer, ostr);
    EXPECT_EQ(ostr.str().compare(0, 5, "<?xml"), 0);
}

TEST_F(XMLConfigurationTest, LoadsBelowANode)
{
    XML::DOMParser parser;
    // Without this filter the blanks between the elements would be nodes too, and
    // firstChild()->nextSibling() would not be the second db.
    parser.setFeature(XML::DOMParser::FEATURE_FILTER_WHITESPACE, true);
    AutoPtr<XML::Document> pDocument(parser.parseString(DOCUMENT));
    XML::Element* pSecondDb =
        static_cast<XML::Element*>(pDocument->documentElement()->firstChild()->nextSibling());
    ASSERT_EQ(pSecondDb->nodeName(), "db");
    AutoPtr<XMLConfiguration> pBelow(new XMLConfiguration(pSecondDb));
    pDocument = nullptr; // the configuration keeps the document alive
    EXPECT_EQ(pBelow->getString("host", MISSING), "h2");
    // Keys are looked up below the second db, but saving still writes the document from its top
    // element.
    std::ostringstream ostr;
    pBelow->save(ostr);
    EXPECT_EQ(ostr.str().compare(0, 6, "<cfg>\n"), 0);

    // Loading replaces document and root.
    pBelow->loadEmpty("root");
    EXPECT_EQ(pBelow->getString("host", MISSING), MISSING);
    // Setting an attribute creates the element that carries it, here in the new root.
    pBelow->setString("a[@b]", "c");
    std::ostringstream empty;
    pBelow->save(empty);
    EXPECT_EQ(empty.str(), "<root>\n\t<a b=\"c\"/>\n</root>\n");
}

TEST(XMLConfiguration, WithoutADocument)
{
    // Without a document, asking, listing and removing find nothing and do not throw, whereas
    // writing, saving and loading from null pointers do.
    AutoPtr<XMLConfiguration> pConfig(new XMLConfiguration);
    EXPECT_FALSE(pConfig->hasProperty(""));
    std::vector<std::string> names;
    pConfig->keys(names);
    EXPECT_TRUE(names.empty());
    pConfig->remove("a");
    EXPECT_THROW(pConfig->setString("a", "1"), NotFoundException);
    std::ostringstream ostr;
    EXPECT_THROW(pConfig->save(ostr), NullPointerException);
    // The casts choose the overload; a bare nullptr would fit several pointer types and not
    // compile.
    EXPECT_THROW(pConfig->load(static_cast<const XML::InputSource*>(nullptr)), NullPointerException);
    EXPECT_THROW(pConfig->load(static_cast<const XML::Document*>(nullptr)), NullPointerException);
    EXPECT_THROW(pConfig->load(static_cast<const XML::Node*>(nullptr)), NullPointerException);
}

TEST(XMLConfiguration, OtherSeparatorAndNamesAsWritten)
{
    std::istringstream istr("<r xmlns:p='urn:x'><db><host>h</host></db><p:item>i</p:item>"
                            "<db.x>dot</db.x>\n  <ws>  </ws></r>");
    AutoPtr<XMLConfiguration> pConfig(new XMLConfiguration(istr, '/'));
    EXPECT_EQ(pConfig->getString("db/host"), "h");
    // With '/' as separator a dot is an ordinary character, so this finds the element named db.x
    // and not an x below db. The prefix in p:item is likewise part of the name.
    EXPECT_EQ(pConfig->getString("db.x"), "dot");
    EXPECT_EQ(pConfig->getString("p:item"), "i");
    // The element holds nothing but blanks, and these are not kept as its text.
    EXPECT_EQ(pConfig->getString("ws"), "");

    // A view joins with ".", which this configuration reads as part of a name.
    AutoPtr<AbstractConfiguration> pView = pConfig->createView("db");
    // The view turns "x" into "db.x", which happens to be an element's name. "host" becomes
    // "db.host", which names no element, although db/host exists.
    EXPECT_EQ(pView->getString("x"), "dot");
    EXPECT_FALSE(pView->hasProperty("host"));
}

TEST(XMLConfiguration, ParseErrorsReachTheCaller)
{
    std::istringstream istr("<r><unclosed></r>");
    // Accepts any exception type, since what matters is that the constructor lets the parser's
    // error out. The missing file below is checked in the same way for the constructor that takes
    // a path.
    EXPECT_ANY_THROW(AutoPtr<XMLConfiguration>(new XMLConfiguration(istr)));
    Kivo::Test::TemporaryDirectory dir;
    EXPECT_ANY_THROW(AutoPtr<XMLConfiguration>(new XMLConfiguration(dir.file("missing.xml"))));
}
