#include "domref.h"
#include "kivo/exception.h"
#include "kivo/latin1encoding.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/xml/comment.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domwriter.h"
#include "kivo/xml/element.h"
#include "kivo/xml/text.h"
#include "kivo/xml/xmlwriter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <sys/stat.h>

using namespace Kivo::XML;
using Testing::fresh;
using Testing::Ref;

namespace
{

// <r><a x="1">caf\xC3\xA9</a><!--c--></r>
class DOMWriterTest : public ::testing::Test
{
public:
    DOMWriterTest() : doc(new Document), root(doc->createElement("r"))
    {
        doc->appendChild(root);
        Ref<Element> a(doc->createElement("a"));
        a->setAttribute("x", "1");
        a->appendChild(fresh(doc->createTextNode("caf\xC3\xA9")));
        root->appendChild(a);
        root->appendChild(fresh(doc->createComment("c")));
    }

    static std::string write(DOMWriter& writer, const Node* pNode)
    {
        std::ostringstream out;
        writer.writeNode(out, pNode);
        return out.str();
    }

    Ref<Document> doc;
    Ref<Element> root;
};

TEST_F(DOMWriterTest, OptionsNewLineAndIndentShapeTheOutput)
{
    const std::string body = "<a x=\"1\">caf\xC3\xA9</a>";
    struct Case
    {
        int options;
        const char* newLine; // null: left at the default
        const char* indent;
        std::string expected;
    };
    const Case cases[] = {
        {0, nullptr, nullptr, "<r>" + body + "<!--c--></r>"},
        {XMLWriter::PRETTY_PRINT, nullptr, nullptr, "<r>\r\n\t" + body + "\r\n\t<!--c-->\r\n</r>\r\n"},
        {XMLWriter::PRETTY_PRINT | XMLWriter::CANONICAL_FORM, nullptr, nullptr,
         "<r>\r\n\t" + body + "\r\n\t<!--c-->\r\n</r>\r\n"},
        {XMLWriter::PRETTY_PRINT, "\n", "  ", "<r>\n  " + body + "\n  <!--c-->\n</r>\n"},
        {XMLWriter::WRITE_DECLARATION, nullptr, nullptr,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>" + body + "<!--c--></r>"},
    };
    for (const Case& c : cases)
    {
        DOMWriter writer;
        writer.setOptions(c.options);
        if (c.newLine)
            writer.setNewLine(c.newLine);
        if (c.indent)
            writer.setIndent(c.indent);
        EXPECT_EQ(write(writer, doc), c.expected) << c.options;
    }
}

TEST_F(DOMWriterTest, WritesAnyNodeAsAFragmentWithoutDeclaration)
{
    DOMWriter writer;
    writer.setOptions(XMLWriter::WRITE_DECLARATION);
    EXPECT_EQ(write(writer, root->firstChild()), "<a x=\"1\">caf\xC3\xA9</a>");
    EXPECT_EQ(write(writer, root->lastChild()), "<!--c-->");
    EXPECT_THROW(write(writer, nullptr), Kivo::NullPointerException);
}

TEST_F(DOMWriterTest, WritesInTheChosenEncoding)
{
    Kivo::Latin1Encoding latin1;
    DOMWriter writer;
    writer.setOptions(XMLWriter::WRITE_DECLARATION);
    writer.setEncoding("ISO-8859-1", latin1);
    EXPECT_EQ(write(writer, doc),
              "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r><a x=\"1\">caf\xE9</a><!--c--></r>");
}

TEST_F(DOMWriterTest, WritesFiles)
{
    Kivo::Test::TemporaryDirectory dir;
    DOMWriter writer;
    std::string path = dir.writeFile("doc.xml", "old content that is longer than the document");
    writer.writeNode(path, doc);
    EXPECT_EQ(dir.readFile("doc.xml"), write(writer, doc));

    std::string missing = dir.file("missing/doc.xml");
    EXPECT_THROW(writer.writeNode(missing, doc), Kivo::FileException);
    struct stat info;
    EXPECT_NE(::stat(dir.file("missing").c_str(), &info), 0);
}

} // namespace
