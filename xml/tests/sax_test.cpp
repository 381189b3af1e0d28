/*
 * Checks the small SAX support classes without running a parser: the default handler's callbacks,
 * the stream pointers of an input source, and the texts, positions and class identity of the
 * exceptions. Tables of rows drive the two exception tests, one pairing a locator with the message
 * expected from it, the other a factory with the names its exception must keep after being cloned
 * and rethrown.
 */
#include "kivo/xml/defaulthandler.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/locator.h"
#include "kivo/xml/saxexception.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>

using namespace Kivo::XML;

namespace
{

TEST(SAXTest, DefaultHandlerIgnoresEverything)
{
    DefaultHandler handler;
    XMLString id = "x";
    // A null result means that the handler offers no source of its own, with or without a public
    // id.
    EXPECT_EQ(handler.resolveEntity(nullptr, "sys"), nullptr);
    EXPECT_EQ(handler.resolveEntity(&id, ""), nullptr);
    SAXParseException error("bad", "", "doc.xml", 1, 2);
    handler.warning(error);
    handler.error(error);
    handler.fatalError(error);
    handler.notationDecl("n", nullptr, nullptr);
}

TEST(SAXTest, InputSourceNeverOwnsItsStreams)
{
    std::istringstream stream("<a/>");
    {
        // This source is destroyed while the stream is still needed. The last check of the test
        // reads the stream's first character, '<', which also shows that nothing has been
        // consumed.
        InputSource source;
        EXPECT_EQ(source.getPublicId(), "");
        EXPECT_EQ(source.getSystemId(), "");
        EXPECT_EQ(source.getByteStream(), nullptr);
        EXPECT_EQ(source.getCharacterStream(), nullptr);
        source.setCharacterStream(stream);
        source.setByteStream(stream);
    }
    InputSource source(stream);
    EXPECT_EQ(source.getByteStream(), &stream);
    EXPECT_EQ(source.getCharacterStream(), nullptr);
    EXPECT_EQ(source.getSystemId(), "");
    EXPECT_EQ(stream.rdbuf()->sgetc(), '<');
}

struct FixedLocator : Locator
{
    XMLString publicId, systemId;
    int line, column;
    FixedLocator(XMLString pub, XMLString sys, int l, int c)
        : publicId(pub), systemId(sys), line(l), column(c)
    {
    }
    XMLString getPublicId() const override { return publicId; }
    XMLString getSystemId() const override { return systemId; }
    int getLineNumber() const override { return line; }
    int getColumnNumber() const override { return column; }
};

TEST(SAXTest, ParseExceptionNamesThePosition)
{
    // A system id wins over a public id, which is named when the system id is empty. A line and
    // column of 0 count as no position and leave just the joining word, as in "Syntax error in ".
    struct Row
    {
        FixedLocator where;
        std::string message;
    } rows[] = {
        {{"", "doc.xml", 3, 7}, "Syntax error in 'doc.xml', line 3 column 7"},
        {{"pub", "doc.xml", 3, 7}, "Syntax error in 'doc.xml', line 3 column 7"},
        {{"pub", "", 3, 7}, "Syntax error in 'pub', line 3 column 7"},
        {{"", "", 3, 7}, "Syntax error in line 3 column 7"},
        {{"", "", 0, 0}, "Syntax error in "},
    };
    for (const Row& row : rows)
    {
        SAXParseException exc("Syntax error", row.where);
        EXPECT_EQ(exc.message(), row.message);
        EXPECT_EQ(exc.getLineNumber(), row.where.line);
        EXPECT_EQ(exc.code(), 0);
    }
    // With an empty message the position text comes first, so a single space follows the class
    // prefix in displayText().
    SAXParseException exc("", "", "d", 1, 2);
    EXPECT_EQ(exc.displayText(), "SAXParseException: in 'd', line 1 column 2");
}

TEST(SAXTest, ExceptionsKeepTheirClassThroughCloneAndRethrow)
{
    struct Row
    {
        std::function<Kivo::Exception*()> make;
        const char* name;
        const char* className;
    } rows[] = {
        {[] { return new XMLException("m"); }, "XML Exception", "Kivo::XML::XMLException"},
        {[] { return new SAXException("m"); }, "SAX Exception", "Kivo::XML::SAXException"},
        {[] { return new SAXNotRecognizedException("m"); }, "Unrecognized SAX feature or property identifier",
         "Kivo::XML::SAXNotRecognizedException"},
        {[] { return new SAXNotSupportedException("m"); }, "Unsupported SAX feature or property identifier",
         "Kivo::XML::SAXNotSupportedException"},
        {[] { return new SAXParseException("m", "p", "s", 4, 5, Kivo::IOException("io")); },
         "SAXParseException", "Kivo::XML::SAXParseException"},
    };
    for (const Row& row : rows)
    {
        // make() and clone() both return new objects, which the unique_ptrs delete.
        std::unique_ptr<Kivo::Exception> original(row.make());
        std::unique_ptr<Kivo::Exception> copy(original->clone());
        EXPECT_STREQ(copy->name(), row.name);
        EXPECT_STREQ(copy->className(), row.className);
        EXPECT_EQ(copy->message(), original->message());
        // The clause for SAXParseException has to come before the one for its base XMLException,
        // or the ids and the nested exception would go unchecked. They are read from the clone, so
        // clone() must carry them over.
        try
        {
            copy->rethrow();
        }
        catch (const SAXParseException& exc)
        {
            EXPECT_EQ(exc.getPublicId(), "p");
            EXPECT_EQ(exc.getSystemId(), "s");
            EXPECT_EQ(exc.getColumnNumber(), 5);
            ASSERT_NE(exc.nested(), nullptr);
            EXPECT_EQ(exc.nested()->message(), "io");
        }
        catch (const XMLException& exc)
        {
            EXPECT_STREQ(exc.className(), row.className);
        }
        EXPECT_THROW(copy->rethrow(), Kivo::RuntimeException);
    }
}

} // namespace
