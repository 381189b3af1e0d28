/*
 * Drives an XMLWriter through sequences of SAX-style events and compares the bytes that reach a
 * string stream, or the exception raised, with fixed expectations. A Script holds the events;
 * writeWith runs one on a new writer and returns the text, and document adds startDocument,
 * endDocument and a well-formedness check around it. Tests about errors, stream state or reuse
 * build their own writer, because they have to look at the stream part way or keep the writer
 * going. Throughout, startDocument or startFragment comes first, and startPrefixMapping comes
 * before the start tag that is to carry the declaration. The expectations pin down exact spelling,
 * attribute order and message wording, so a harmless looking change to the output shows up here.
 */
#include "domref.h"
#include "kivo/latin1encoding.h"
#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domparser.h"
#include "kivo/xml/element.h"
#include "kivo/xml/namespacesupport.h"
#include "kivo/xml/xmlexception.h"
#include "kivo/xml/xmlwriter.h"
#include "xmllint.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Kivo::XML;

namespace
{

using Script = std::function<void(XMLWriter&)>;

// The expected strings spell these URIs out as urn:u and urn:v, so changing a value here breaks
// them. The tests also rely on the two being different namespaces.
const XMLString U = "urn:u";
const XMLString V = "urn:v";

// The script has to open the document or fragment itself. The text is copied while the writer
// still exists, so a script that stops in the middle of a document returns what its calls have
// written so far. An exception from the script passes through to the caller and the text is lost.
std::string writeWith(int options, const Script& script, const std::string& newLine = XMLWriter::NEWLINE_LF)
{
    std::ostringstream out;
    XMLWriter writer(out, options);
    // This has to come before the script, because startDocument already writes a line end after
    // the declaration when pretty printing.
    writer.setNewLine(newLine);
    script(writer);
    return out.str();
}

// Runs a script that writes a whole document and checks that the result is
// well-formed before handing it back.
std::string document(int options, const Script& script)
{
    // The script supplies what lies between startDocument and endDocument, and that must include a
    // root element, since endDocument throws without one. Scripts that call startDocument
    // themselves go to writeWith instead, as a second call would throw.
    std::string doc = writeWith(options,
                                [&](XMLWriter& w)
                                {
                                    w.startDocument();
                                    script(w);
                                    w.endDocument();
                                });
    // Without xmllint the comparison made by the caller is the only check. A failed expectation
    // does not stop the test, so the text is still returned and compared.
    if (Testing::xmllintAvailable())
    {
        EXPECT_EQ(Testing::wellFormednessErrors(doc), "") << doc;
    }
    return doc;
}

// Every row needs all four strings, because they are read by index without a check. Rows are added
// in the order given and repeated names are passed on, which lets a test show how the writer
// itself sorts and merges them.
AttributesImpl attrs(std::initializer_list<std::vector<XMLString>> rows)
{
    // Each row: namespace URI, local name, qualified name, value.
    AttributesImpl result;
    for (const auto& row : rows)
        result.addAttribute(row[0], row[1], row[2], "CDATA", row[3]);
    return result;
}

void text(XMLWriter& w, const std::string& s)
{
    w.characters(s);
}

// One list of events runs under four settings, so the rows differ only in layout. Element a holds
// text and stays on one line, b comes from emptyElement, and c is opened and closed with nothing
// between. That makes c come out as <c/> except in canonical form, where it is <c></c> while b
// keeps its short form.
TEST(XMLWriterTest, WorkedExampleByteForByte)
{
    Script events = [](XMLWriter& w)
    {
        w.startDocument();
        w.startElement("", "", "root");
        w.startElement("", "", "a");
        text(w, "x");
        w.endElement("", "", "a");
        w.emptyElement("", "", "b");
        w.startElement("", "", "c");
        w.endElement("", "", "c");
        w.endElement("", "", "root");
        w.endDocument();
    };
    struct Row
    {
        int options;
        std::string newLine;
        std::string expected;
    } rows[] = {
        {XMLWriter::WRITE_DECLARATION | XMLWriter::PRETTY_PRINT, XMLWriter::NEWLINE_LF,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root>\n\t<a>x</a>\n\t<b/>\n\t<c/>\n</root>\n"},
        {XMLWriter::WRITE_DECLARATION | XMLWriter::PRETTY_PRINT, XMLWriter::NEWLINE_DEFAULT,
         "<?xml version=\"1.0\" "
         "encoding=\"UTF-8\"?>\r\n<root>\r\n\t<a>x</a>\r\n\t<b/>\r\n\t<c/>\r\n</root>\r\n"},
        {0, XMLWriter::NEWLINE_LF, "<root><a>x</a><b/><c/></root>"},
        // Canonical form never closes an element with "/>" from endElement.
        {XMLWriter::CANONICAL_FORM, XMLWriter::NEWLINE_LF, "<root><a>x</a><b/><c></c></root>"},
    };
    // The options go into the failure message as a number, which is the same for the LF and the CR
    // LF row; the expected text tells those two apart.
    for (const Row& row : rows)
        EXPECT_EQ(writeWith(row.options, events, row.newLine), row.expected) << row.options;
}

// First a table gives the escaped form in text and in attribute values, then short pieces are
// moved through runs of letters to reach the boundaries of a scan that works on several bytes at
// once. Both the events and the static appendEscaped have to agree on the result.
TEST(XMLWriterTest, EscapesTextAndAttributeValues)
{
    // Text and attribute differ for tab and line feed. A reader turns these into spaces inside an
    // attribute value, so there they need references, while text keeps them raw. A carriage return
    // needs a reference in both. Escaping > everywhere keeps "]]>" out of text, where XML forbids
    // it.
    struct Row
    {
        std::string input;
        std::string text;
        std::string attribute;
    } rows[] = {
        {"a&b", "a&amp;b", "a&amp;b"},
        {"<x>", "&lt;x&gt;", "&lt;x&gt;"},
        {"\"'", "&quot;&apos;", "&quot;&apos;"},
        {"t\tl\nc\r", "t\tl\nc&#xD;", "t&#x9;l&#xA;c&#xD;"},
        {"]]>", "]]&gt;", "]]&gt;"},
        {"gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80",
         "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80",
         "gr\xC3\xBC\xC3\x9F \xE2\x82\xAC \xF0\x9F\x98\x80"},
    };
    for (const Row& row : rows)
    {
        // The same input serves as value and as content of one element, so a single document
        // covers both columns of the row.
        std::string doc = document(0,
                                   [&](XMLWriter& w)
                                   {
                                       w.startElement("", "", "e", attrs({{"", "", "a", row.input}}));
                                       text(w, row.input);
                                       w.endElement("", "", "e");
                                   });
        EXPECT_EQ(doc, "<e a=\"" + row.attribute + "\">" + row.text + "</e>");
        // Values escaped without the events read the same, after what was there.
        for (bool attribute : {false, true})
        {
            std::string out = "x";
            XMLWriter::appendEscaped(row.input, attribute, out);
            EXPECT_EQ(out, "x" + (attribute ? row.attribute : row.text));
        }
    }

    // Runs are scanned a word at a time, short ones in one look and the end
    // of a long one overlapping what came before: each piece at every place
    // in a run of every length gives the same text, and a refused character
    // is still found.
    const std::string letters = "abcdefghijklmnopqrst";
    // The piece " ~\x7F" holds the first and last printable ASCII characters and DEL, which XML
    // 1.0 allows; all three must pass unchanged.
    for (const Row& piece : std::vector<Row>{{"&", "&amp;", "&amp;"},
                                             {"<", "&lt;", "&lt;"},
                                             {">", "&gt;", "&gt;"},
                                             {"\"", "&quot;", "&quot;"},
                                             {"'", "&apos;", "&apos;"},
                                             {"\t", "\t", "&#x9;"},
                                             {"\n", "\n", "&#xA;"},
                                             {"\r", "&#xD;", "&#xD;"},
                                             {" ~\x7F", " ~\x7F", " ~\x7F"},
                                             {"\xC3\xBC", "\xC3\xBC", "\xC3\xBC"},
                                             // Characters beyond ASCII that end at every place of a
                                             // group of sixteen, and one to escape behind them.
                                             {"\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xBC<",
                                              "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xBC&lt;",
                                              "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xBC&lt;"}})
    {
        // With twenty letters the lengths go from 0 to 20, and a run of n letters has n + 1
        // places. That makes 231 documents for one piece, with runs both shorter and longer than
        // sixteen bytes.
        for (std::size_t length = 0; length <= letters.size(); ++length)
        {
            const std::string run = letters.substr(0, length);
            for (std::size_t i = 0; i <= run.size(); ++i)
            {
                // For the run "abc", i = 1 and the piece "&" this is "a&bc", which must come out
                // as "a&amp;bc". With i = 0 the piece leads, and with i = run.size() it ends the
                // input.
                const std::string input = run.substr(0, i) + piece.input + run.substr(i);
                // Checked against the expected text only: the table above has
                // the reader's view of each piece.
                std::string doc = writeWith(0,
                                            [&](XMLWriter& w)
                                            {
                                                w.startDocument();
                                                w.startElement("", "", "e", attrs({{"", "", "a", input}}));
                                                text(w, input);
                                                w.endElement("", "", "e");
                                                w.endDocument();
                                            });
                EXPECT_EQ(doc, "<e a=\"" + run.substr(0, i) + piece.attribute + run.substr(i) + "\">" +
                                   run.substr(0, i) + piece.text + run.substr(i) + "</e>")
                    << length << " " << i;
            }
        }
    }
    // The same walk with a character that XML 1.0 does not allow at all, not even as a reference.
    // A scan that skipped it at some place of a word would let the call succeed and fail here.
    for (std::size_t length = 0; length <= letters.size(); ++length)
    {
        const std::string run = letters.substr(0, length);
        for (std::size_t i = 0; i <= run.size(); ++i)
        {
            for (bool attribute : {false, true})
            {
                std::string out;
                EXPECT_THROW(
                    XMLWriter::appendEscaped(run.substr(0, i) + "\x01" + run.substr(i), attribute, out),
                    XMLException)
                    << length << " " << i;
                // The text ahead of the refused character has already been appended when the
                // exception leaves. A caller of appendEscaped can therefore not assume that its
                // string is unchanged after a throw.
                EXPECT_EQ(out, run.substr(0, i));
            }
            std::ostringstream stream;
            // A new stream and writer for each place, since the exception leaves the document
            // unfinished and the comparison below expects this element alone.
            XMLWriter w(stream, 0);
            w.startDocument();
            w.startElement("", "", "e");
            EXPECT_THROW(text(w, run.substr(0, i) + "\x01" + run.substr(i)), XMLException) << i;
            // The start tag is closed before the text is examined: with i = 0 nothing of the text
            // is written, yet the stream holds "<e>" and not "<e".
            EXPECT_EQ(stream.str(), "<e>" + run.substr(0, i));
        }
    }
}

TEST(XMLWriterTest, TextAndValuesWithCarriageReturnsReadBackUnchanged)
{
    // A reader turns a raw CR and CR LF into LF: text and attribute values
    // keep theirs only as references.
    for (const std::string input : {"a\rb", "line\r\nnext\r", "\r\r\n\n", "\r"})
    {
        // Take "\r\r\n\n": written raw, a reader would fold its four characters into three line
        // feeds. As text it goes out as two references followed by two raw line feeds, and as a
        // value as four references, so both read back with all four characters.
        std::string doc = document(0,
                                   [&](XMLWriter& w)
                                   {
                                       w.startElement("", "", "e", attrs({{"", "", "a", input}}));
                                       text(w, input);
                                       w.endElement("", "", "e");
                                   });
        Kivo::XML::DOMParser parser;
        // The document stays held by read until the end of the loop body. The element pointer
        // below is used only within that time and is not released here.
        Testing::Ref<Document> read(parser.parseString(doc));
        Element* e = read->documentElement();
        EXPECT_EQ(e->collectText(), input) << doc;
        EXPECT_EQ(e->getAttribute("a"), input) << doc;
    }
}

// Two kinds of refusal are told apart by message. Bytes that form a proper UTF-8 sequence for a
// character XML does not allow give "Invalid character token.", as EF BF BE does for U+FFFE. Bytes
// that form no proper sequence give "Invalid UTF-8 sequence".
TEST(XMLWriterTest, RefusesTextThatCannotBeWrittenWellFormed)
{
    struct Row
    {
        // Each input begins with "ab", so the checks can see how far writing got before the
        // refusal.
        std::string input;
        std::string message;
    } rows[] = {
        {"ab\x01", "Invalid character token."},
        {"ab\x1F", "Invalid character token."},
        {"ab\xEF\xBF\xBE", "Invalid character token."},   // U+FFFE
        {"ab\xC3", "Invalid UTF-8 sequence"},             // truncated
        {"ab\xE6\x97", "Invalid UTF-8 sequence"},         // truncated, of three
        {"ab\xE6\x97x", "Invalid UTF-8 sequence"},        // a third byte that does not continue
        {"ab\xC0\xAF", "Invalid UTF-8 sequence"},         // overlong
        {"ab\xED\xA0\x80", "Invalid UTF-8 sequence"},     // surrogate
        {"ab\xF4\x90\x80\x80", "Invalid UTF-8 sequence"}, // above U+10FFFF
        {"ab\x80", "Invalid UTF-8 sequence"},
    };
    for (const Row& row : rows)
    {
        for (bool attribute : {false, true})
        {
            std::ostringstream out;
            XMLWriter w(out, 0);
            w.startDocument();
            // The message matters as well as the type, so the exception is caught and inspected.
            // Reaching the line after the calls means the input was accepted, which counts as a
            // failure.
            try
            {
                // An attribute value is written during startElement itself, so that call is the
                // one that throws. Text is only refused by the later characters call, after the
                // start tag has gone out well.
                if (attribute)
                    w.startElement("", "", "e", attrs({{"", "", "a", row.input}}));
                else
                {
                    w.startElement("", "", "e");
                    text(w, row.input);
                }
                ADD_FAILURE() << "accepted " << row.input;
            }
            catch (const XMLException& exc)
            {
                EXPECT_EQ(exc.message(), row.message);
                // What precedes the refused character stays written.
                EXPECT_EQ(out.str(), attribute ? "<e a=\"ab" : "<e>ab");
            }
            std::string escaped;
            try
            {
                XMLWriter::appendEscaped(row.input, attribute, escaped);
                ADD_FAILURE() << "escaped " << row.input;
            }
            catch (const XMLException& exc)
            {
                // appendEscaped has to fail with the same wording as the events and, like them,
                // keep the two letters in front of the refused bytes.
                EXPECT_EQ(exc.message(), row.message);
                EXPECT_EQ(escaped, "ab");
            }
        }
    }
}

// Comments and CDATA sections are written without escaping, so they have only a check for allowed
// characters. The first part puts a refused sequence at every character boundary, the last part
// shows that the text without it passes unchanged.
TEST(XMLWriterTest, CommentsAndCDATAAreCheckedAtEveryPlace)
{
    // A refused character at each place of a text long enough to be looked
    // at in words, among ASCII, white space and characters beyond ASCII.
    const std::string fine = "ab\tcd\nef\rgh caf\xC3\xA9 ij klmnop";
    // In order: two control characters, a lead byte without its continuation, a continuation byte
    // without a lead, and the encoding of U+FFFF, which is proper UTF-8 but no XML character.
    for (const char* bad : {"\x01", "\x1F", "\xC3", "\x80", "\xEF\xBF\xBF"})
    {
        for (std::size_t at = 0; at <= fine.size(); ++at)
        {
            // Continuation bytes have the form 10xxxxxx, so A9 masked with C0 gives 80 and that
            // place is skipped. At fine.size() the index yields the terminating null, which is no
            // continuation byte, so the place behind the last character is tried too.
            if (at > 0 && (static_cast<unsigned char>(fine[at]) & 0xC0) == 0x80)
                continue; // inside a character
            const std::string input = fine.substr(0, at) + bad + fine.substr(at);
            for (bool cdata : {false, true})
            {
                // Each attempt ends in an exception with the element, and perhaps a CDATA section,
                // still open, so the next one starts with its own writer.
                std::ostringstream out;
                XMLWriter w(out, 0);
                w.startDocument();
                w.startElement("", "", "e");
                if (cdata)
                {
                    w.startCDATA();
                    EXPECT_THROW(text(w, input), XMLException) << at << " " << input;
                }
                else
                    EXPECT_THROW(w.comment(input.data(), 0, int(input.size())), XMLException)
                        << at << " " << input;
            }
        }
    }
    std::ostringstream out;
    XMLWriter w(out, 0);
    w.startDocument();
    w.startElement("", "", "e");
    // The raw carriage return is kept as it is here, unlike in ordinary text, because references
    // are not recognized inside comments and CDATA sections.
    w.comment(fine.data(), 0, int(fine.size()));
    w.startCDATA();
    text(w, fine);
    w.endCDATA();
    EXPECT_EQ(out.str(), "<e><!--" + fine + "--><![CDATA[" + fine + "]]>");
}

// Inside a comment, a processing instruction or a CDATA section nothing can be escaped, so text
// holding the closing mark has to be refused. The table has the refused cases, and the document at
// the end has close neighbours that must still be accepted.
TEST(XMLWriterTest, RefusesMarkupThatWouldEndEarly)
{
    struct Row
    {
        Script script;
        std::string message;
    } rows[] = {
        {[](XMLWriter& w) { w.comment("a--b", 0, 4); }, "Cannot write \"--\" in a comment"},
        {[](XMLWriter& w) { w.comment("ab-", 0, 3); }, "Cannot write \"--\" in a comment"},
        {[](XMLWriter& w) { w.comment("-a-b-", 0, 5); }, "Cannot write \"--\" in a comment"},
        {[](XMLWriter& w) { w.processingInstruction("pi", "a ?> b"); },
         "Cannot write \"?>\" in a processing instruction"},
        {[](XMLWriter& w) { w.processingInstruction("pi?", ""); },
         "Cannot write \"?>\" in a processing instruction"},
        {[](XMLWriter& w) { w.comment("a\x02", 0, 2); }, "Invalid character token."},
        {[](XMLWriter& w)
         {
             w.startCDATA();
             text(w, "a]]>b");
         },
         "Cannot write \"]]>\" in a CDATA section"},
        {[](XMLWriter& w)
         {
             // No single call holds "]]>" here. The writer has to remember the brackets that ended
             // the earlier calls, so that the ">" of the third one is recognized and refused
             // before its "b" is written.
             w.startCDATA();
             text(w, "a]");
             text(w, "]");
             text(w, ">b");
         },
         "Cannot write \"]]>\" in a CDATA section"},
        {[](XMLWriter& w)
         {
             w.startCDATA();
             text(w, "\x01");
         },
         "Invalid character token."},
    };
    // The letter b serves as a marker in the check at the end. In "ab-" it stands before the
    // offending hyphen, so that row passes only if the comment is examined to its end before any b
    // reaches the stream. Rows without a b are checked by their message alone.
    for (const Row& row : rows)
    {
        std::ostringstream out;
        XMLWriter w(out, 0);
        w.startDocument();
        w.startElement("", "", "e");
        // The text and the tags around it contain no b, so a b in the output can only come from
        // the refused markup.
        text(w, "x");
        std::string before;
        try
        {
            row.script(w);
            ADD_FAILURE() << "accepted: " << row.message;
        }
        catch (const XMLException& exc)
        {
            EXPECT_EQ(exc.message(), row.message);
        }
        // Refused markup leaves nothing behind but what was accepted.
        EXPECT_EQ(out.str().find("b"), std::string::npos) << out.str();
    }
    // Each piece comes close to a forbidden one. The brackets are followed by x, so the remembered
    // "]]" must be dropped before the ">" arrives, and "? >" has a blank between its two marks.
    std::string ok = document(0,
                              [](XMLWriter& w)
                              {
                                  w.startElement("", "", "e");
                                  w.startCDATA();
                                  text(w, "]]");
                                  text(w, "x>");
                                  w.endCDATA();
                                  // A single hyphen may begin a comment, giving "<!---", and
                                  // hyphens may stand apart inside it. The x at the end is needed,
                                  // because a final hyphen would meet the closing mark and form
                                  // "--".
                                  w.comment("- a - b -x", 0, 10);
                                  w.processingInstruction("pi", "? >");
                                  w.endElement("", "", "e");
                              });
    EXPECT_EQ(ok, "<e><![CDATA[]]x>]]><!--- a - b -x--><?pi ? >?></e>");
}

// The stream fails between two calls, after the start tag was accepted. The next call that writes
// has to notice and throw; finding out only at endDocument would let the test reach the failure
// line.
TEST(XMLWriterTest, ReportsAFailedOutputStream)
{
    std::ostringstream out;
    XMLWriter w(out, 0);
    w.startDocument();
    w.startElement("", "", "e");
    out.setstate(std::ios::badbit);
    try
    {
        text(w, "lost");
        ADD_FAILURE() << "a failed stream went unnoticed";
    }
    catch (const XMLException& exc)
    {
        EXPECT_EQ(exc.message(), "Cannot write to the output stream");
    }
}

// Input strings are UTF-8 whatever the output encoding is. The name passed to the constructor is
// what the declaration shows, while the encoding object decides the bytes, so the two have to
// match for the document to be readable.
TEST(XMLWriterTest, WritesInTheChosenEncoding)
{
    Kivo::Latin1Encoding latin1;
    std::ostringstream out;
    {
        // The encoding is created before the writer and outlives it, as the writer uses it for
        // every piece it converts. The inner scope ends the writer before the text is examined.
        XMLWriter w(out, XMLWriter::WRITE_DECLARATION, "ISO-8859-1", latin1);
        w.startDocument();
        w.startElement("", "", "caf\xC3\xA9", attrs({{"", "", "a", "\xC3\xBC"}}));
        // The euro sign has no Latin-1 byte.
        text(w, "\xC3\xA9 \xE2\x82\xAC!");
        w.endElement("", "", "caf\xC3\xA9");
        w.endDocument();
    }
    std::string doc = out.str();
    // Two bytes of input become one of output: C3 A9 turns into E9 and C3 BC into FC. The euro
    // sign becomes a question mark without an exception, so characters are lost silently in this
    // encoding.
    EXPECT_EQ(doc, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><caf\xE9 a=\"\xFC\">\xE9 ?!</caf\xE9>");
    if (Testing::xmllintAvailable())
    {
        EXPECT_EQ(Testing::wellFormednessErrors(doc), "");
    }

    std::ostringstream utf8;
    // With a null encoding the writer produces UTF-8, and the name given is not used: the
    // declaration says UTF-8 and not "ignored".
    XMLWriter defaulted(utf8, XMLWriter::WRITE_DECLARATION, "ignored", nullptr);
    defaulted.startDocument();
    EXPECT_EQ(utf8.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");

    // Names are not checked by the writer's text rules, but invalid UTF-8 in
    // them is refused on both paths: written directly as UTF-8, and through
    // the converter for another encoding.
    for (bool convert : {false, true})
    {
        std::ostringstream sink;
        XMLWriter w(sink, 0, "ISO-8859-1", convert ? static_cast<Kivo::TextEncoding*>(&latin1) : nullptr);
        w.startDocument();
        try
        {
            // Both calls stand inside the try block, so the test asks only that the bad name is
            // refused by one of them and not which.
            w.startElement("", "", "bad\xC3");
            w.endElement("", "", "bad\xC3");
            ADD_FAILURE() << "an invalid name went out";
        }
        catch (const XMLException& exc)
        {
            EXPECT_EQ(exc.message(), "Invalid UTF-8 sequence");
        }
    }
}

// Every row brings the writer into a state and then makes a call that does not fit it. Most rows
// describe ordinary misuse and expect an XML exception, while the last two end a section that was
// never begun and expect an assertion violation.
TEST(XMLWriterTest, ReportsStateErrorsWithTheirTexts)
{
    struct Row
    {
        Script script;
        // Compared as a prefix only, so whatever the exception adds behind this text is left open.
        std::string displayText;
    } rows[] = {
        {[](XMLWriter& w)
         {
             w.startDocument();
             w.startDocument();
         },
         "XML Exception: Cannot start a document in another document"},
        {[](XMLWriter& w)
         {
             w.startDocument();
             w.startFragment();
         },
         "XML Exception: Cannot start a fragment in another fragment or document"},
        {[](XMLWriter& w)
         {
             w.startDocument();
             // Ending a document needs a root element; an empty one is refused.
             w.endDocument();
         },
         "XML Exception: No document element"},
        {[](XMLWriter& w)
         {
             w.startDocument();
             w.startElement("", "", "a");
             w.endDocument();
         },
         "XML Exception: Not well-formed (at least one tag has no matching end tag)"},
        {[](XMLWriter& w)
         {
             w.startFragment();
             w.startElement("", "", "a");
             w.endFragment();
         },
         "XML Exception: Not well-formed (at least one tag has no matching end tag)"},
        {[](XMLWriter& w)
         {
             w.startDocument();
             w.startElement("", "", "a");
             w.endElement("", "", "a");
             // The root was closed properly, so the tags balance, but a document may have only one
             // root. The message names the second element.
             w.startElement("", "", "b");
         },
         "XML Exception: Not well-formed. Second root element found: b"},
        {[](XMLWriter& w)
         {
             w.startDocument();
             w.emptyElement("", "", "a");
             // There is no qualified name here, so the message has to fall back on the local name
             // b.
             w.startElement(U, "b", "");
         },
         "XML Exception: Not well-formed. Second root element found: b"},
        {[](XMLWriter& w)
         {
             w.startFragment();
             w.emptyElement("", "", "a");
             // Two top-level elements in a fragment are refused when written with emptyElement,
             // and this message carries no name. With startElement and endElement a fragment takes
             // several, as the test for documents and fragments in sequence shows.
             w.emptyElement("", "", "b");
         },
         "XML Exception: Not well-formed. Second root element found."},
        {[](XMLWriter& w)
         {
             w.startDocument();
             w.endElement("", "", "a");
         },
         "XML Exception: No unclosed tag"},
        {[](XMLWriter& w)
         {
             w.startDocument();
             w.startElement("", "", "a");
             // The message names the end tag that was passed in, not the start tag that is still
             // open.
             w.endElement("", "", "b");
         },
         "XML Exception: End tag does not match start tag: b"},
        {[](XMLWriter& w)
         {
             w.startDocument();
             // A namespace and a qualified name are given but the local name is empty, and this
             // combination is refused even though p:x contains one.
             w.startElement(U, "", "p:x");
         },
         "XML Exception: Tag mismatch: p:x"},
        {[](XMLWriter& w)
         {
             w.startDocument();
             w.startElement("", "", "a");
             w.startCDATA();
             w.startCDATA();
         },
         "XML Exception: Cannot nest CDATA sections"},
        {[](XMLWriter& w)
         {
             w.startDocument();
             w.notationDecl("n", nullptr, nullptr);
         },
         "XML Exception: Notation declaration not within DTD"},
        {[](XMLWriter& w)
         {
             w.startDocument();
             w.unparsedEntityDecl("e", nullptr, "s", "n");
         },
         "XML Exception: Entity declaration not within DTD"},
        {[](XMLWriter& w)
         {
             w.startDocument();
             w.endCDATA();
         },
         "Assertion violation: _inCDATA"},
        {[](XMLWriter& w)
         {
             w.startDocument();
             w.endDTD();
         },
         "Assertion violation: _inDTD"},
    };
    for (const Row& row : rows)
    {
        std::ostringstream out;
        XMLWriter w(out, 0);
        // The base class is caught because the rows expect both XML exceptions and assertion
        // violations.
        try
        {
            row.script(w);
            ADD_FAILURE() << "no error: " << row.displayText;
        }
        catch (const Kivo::Exception& exc)
        {
            EXPECT_EQ(exc.displayText().substr(0, row.displayText.size()), row.displayText);
            EXPECT_EQ(exc.code(), 0);
        }
    }
}

// One writer produces several documents into one stream. Ending a document or fragment has to
// clear the root and nesting state, or the next start would throw. The fragment in the middle
// holds two top-level elements, which a document could not.
TEST(XMLWriterTest, DocumentsAndFragmentsCanFollowEachOther)
{
    std::ostringstream out;
    XMLWriter w(out, 0);
    w.startDocument();
    w.emptyElement("", "", "a");
    w.endDocument();
    w.startFragment();
    w.startElement("", "", "b");
    w.endElement("", "", "b");
    w.startElement("", "", "c");
    w.endElement("", "", "c");
    w.endFragment();
    // The depth is -1 when no element is open, so 0 stands for an open root.
    EXPECT_EQ(w.depth(), -1);
    // endFragment also ends a document at its top level.
    w.startDocument();
    w.emptyElement("", "", "d");
    w.endFragment();
    // This call is the check that endFragment really ended the document, as it would throw inside
    // an open one. It adds no text, since no declaration was asked for.
    w.startDocument();
    EXPECT_EQ(out.str(), "<a/><b/><c/><d/>");
}

TEST(XMLWriterTest, TheStreamHoldsEachCallsTextWhenTheCallReturns)
{
    // Long and short pieces, escaped and plain, in order, with the stream
    // looked at between calls as a caller writing around the writer would.
    std::ostringstream out;
    XMLWriter w(out, 0);
    w.startDocument();
    w.startElement("", "", "e", attrs({{"", "", "a", std::string(5000, 'v') + "&"}}));
    // Everything of the start tag except its closing ">" is in the stream when startElement
    // returns. That mark has to wait, because the next call decides between ">" and "/>".
    EXPECT_EQ(out.str(), "<e a=\"" + std::string(5000, 'v') + "&amp;\"");
    // Written straight to the stream, this lands between the attribute and the ">" that the
    // characters call adds, which shows that the writer holds back no text of its own between
    // calls.
    out << "[caller]";
    // This name hides the helper function text within the test, so characters is called directly.
    const std::string text = std::string(3000, 'x') + "<" + std::string(9000, 'y');
    w.characters(text);
    w.endElement("", "", "e");
    EXPECT_EQ(out.str(), "<e a=\"" + std::string(5000, 'v') + "&amp;\"[caller]>" + std::string(3000, 'x') +
                             "&lt;" + std::string(9000, 'y') + "</e>");
}

// The writer must forget what it found for a prefix or a namespace as soon as the element that
// changed the binding is closed.
TEST(XMLWriterTest, PrefixesFollowBindingsAsContextsOpenAndClose)
{
    // A prefix rebound in a child and the child's namespace looked up again
    // after it closed: neither may keep the answer from inside the child.
    const std::string written = writeWith(0,
                                          [](XMLWriter& w)
                                          {
                                              w.startDocument();
                                              w.startPrefixMapping("p", "urn:a");
                                              w.startElement("urn:a", "r", "p:r");
                                              // This binding belongs to c alone. Afterwards p
                                              // stands for urn:a again, so d needs no declaration.
                                              // For e nothing is bound to urn:b any more, so it
                                              // gets the generated ns1, and f, given without a
                                              // prefix, finds p.
                                              w.startPrefixMapping("p", "urn:b");
                                              w.emptyElement("urn:b", "c", "p:c");
                                              w.emptyElement("urn:a", "d", "p:d");
                                              w.emptyElement("urn:b", "e", "");
                                              w.emptyElement("urn:a", "f", "");
                                              w.endElement("urn:a", "r", "p:r");
                                              w.endDocument();
                                          });
    EXPECT_EQ(
        written,
        "<p:r xmlns:p=\"urn:a\"><p:c xmlns:p=\"urn:b\"/><p:d/><ns1:e xmlns:ns1=\"urn:b\"/><p:f/></p:r>");
}

// A writer kept from document to document writes a start tag it wrote
// before as it did only under the same bindings, the same declarations of
// the tag's context and the same attribute names: each document as a new
// writer would.
TEST(XMLWriterTest, AKeptWriterWritesEachDocumentAsANewOneWould)
{
    // The two lists differ only in the attribute name. A start tag remembered for one must not be
    // reused for the other.
    AttributesImpl id, key;
    id.addAttribute("", "id", "id", "CDATA", "1");
    key.addAttribute("", "key", "key", "CDATA", "1");
    // The prefix declared by the root's context or by the tag's own.
    auto document = [](bool byRoot, const XMLString& uri, const AttributesImpl& attributes) -> Script
    {
        // The attributes are captured by reference, so id and key have to outlive the scripts; the
        // flag and the URI are copied.
        return [byRoot, uri, &attributes](XMLWriter& w)
        {
            w.startDocument();
            if (byRoot)
                w.startPrefixMapping("a", uri);
            // With byRoot the root is in the namespace and takes the prefix a, giving <a:r
            // xmlns:a="urn:u"><a:e id="1"/></a:r>. Otherwise the root is a plain r and the
            // declaration moves to e, giving <r><a:e id="1" xmlns:a="urn:u"/></r>.
            w.startElement(byRoot ? uri : "", "r", byRoot ? "" : "r");
            if (!byRoot)
                w.startPrefixMapping("a", uri);
            w.startElement(U, "e", "", attributes);
            w.endElement(U, "e", "");
            w.endElement(byRoot ? uri : "", "r", byRoot ? "" : "r");
            w.endDocument();
        };
    };
    // Bound by the root's context, then by the tag's own; the same prefix
    // bound elsewhere; other attribute names.
    const Script documents[] = {document(true, U, id), document(false, U, id), document(false, V, id),
                                document(true, U, key)};
    std::ostringstream keptOut;
    XMLWriter kept(keptOut, 0);
    // On the second pass every document follows one that the writer has seen before, and the first
    // follows the last. Reuse of anything remembered would show most clearly there.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const Script& script : documents)
        {
            // Only the collected text is cleared; the writer stays as the last document left it.
            keptOut.str("");
            script(kept);
            EXPECT_EQ(keptOut.str(), writeWith(0, script)) << "pass " << pass;
        }
    }
}

// A writer made after another on the same thread (on a thread of its own,
// which starts with nothing left by earlier writers) starts with none of
// its bindings, open tags or buffered text, whether that one was left in
// the middle of a document or after one that declared a prefix.
TEST(XMLWriterTest, AWriterAfterAnotherOnItsThreadStartsAfresh)
{
    // The first script stops with two elements open, the second finishes its document. Both
    // declare p, so a binding left behind would be noticed in either case.
    const Script before[] = {[](XMLWriter& w)
                             {
                                 w.startDocument();
                                 w.startPrefixMapping("p", U);
                                 w.startElement(U, "a", "p:a");
                                 w.startElement(U, "b", "p:b");
                                 w.characters("text");
                             },
                             [](XMLWriter& w)
                             {
                                 w.startDocument();
                                 w.startPrefixMapping("p", U);
                                 w.startElement(U, "a", "p:a");
                                 w.endElement(U, "a", "p:a");
                                 w.endDocument();
                             }};
    const std::string expected[] = {"<p:a xmlns:p=\"urn:u\"><p:b>text", "<p:a xmlns:p=\"urn:u\"/>"};
    for (int i = 0; i < 2; ++i)
    {
        std::string first, next;
        std::thread thread(
            [&]
            {
                first = writeWith(0, before[i]);
                // No mapping is declared here. The writer takes p from the qualified name and has
                // to declare it itself; if a binding of the earlier writer had survived, xmlns:p
                // would be missing from the result.
                next = writeWith(0,
                                 [](XMLWriter& w)
                                 {
                                     w.startDocument();
                                     w.startElement(U, "a", "p:a");
                                     w.endElement(U, "a", "p:a");
                                     w.endDocument();
                                 });
            });
        // The thread fills first and next through references, so they may be read only after it
        // has ended.
        thread.join();
        EXPECT_EQ(first, expected[i]);
        EXPECT_EQ(next, "<p:a xmlns:p=\"urn:u\"/>") << i;
    }
}

// The ">" of a start tag is held back until something counts as content. Text of length zero does
// not, so e is still written as <e/>, but an empty CDATA section does, as its marks are written.
TEST(XMLWriterTest, KeepsAStartTagOpenUntilContentArrives)
{
    struct Row
    {
        Script inside;
        std::string expected;
    } rows[] = {
        {[](XMLWriter& w) { w.characters("", 0, 0); }, "<e/>"},
        {[](XMLWriter& w) { w.comment("c", 0, 1); }, "<e><!--c--></e>"},
        {[](XMLWriter& w) { w.comment("-a-b", 0, 4); }, "<e><!---a-b--></e>"},
        {[](XMLWriter& w) { w.processingInstruction("t", ""); }, "<e><?t?></e>"},
        {[](XMLWriter& w) { w.rawText("&lt;"); }, "<e>&lt;</e>"},
        {[](XMLWriter& w)
         {
             w.startCDATA();
             w.endCDATA();
         },
         "<e><![CDATA[]]></e>"},
    };
    for (const Row& row : rows)
    {
        std::string doc = document(0,
                                   [&](XMLWriter& w)
                                   {
                                       w.startElement("", "", "e");
                                       row.inside(w);
                                       w.endElement("", "", "e");
                                   });
        EXPECT_EQ(doc, row.expected);
    }
}

// Line breaks and tabs go only where they cannot alter text. Element t holds text, so its child i
// and its end tag stay on the same line, while the children of r, which holds none, each get a
// line of their own.
TEST(XMLWriterTest, PrettyPrintsWithoutTouchingText)
{
    int pretty = XMLWriter::PRETTY_PRINT;
    std::string doc = document(pretty,
                               [](XMLWriter& w)
                               {
                                   w.comment("top", 0, 3);
                                   w.startElement("", "", "r");
                                   w.startElement("", "", "t");
                                   text(w, "a ");
                                   w.emptyElement("", "", "i");
                                   text(w, " b");
                                   w.endElement("", "", "t");
                                   w.processingInstruction("pi", "d");
                                   w.textElement("", "", "x", "y", "k", "v");
                                   // With empty content textElement writes the short form <z
                                   // k="v"/>, just as an element closed without content would be.
                                   w.textElement("", "", "z", "", "k", "v");
                                   w.endElement("", "", "r");
                               });
    EXPECT_EQ(doc,
              "<!--top-->\n<r>\n\t<t>a <i/> b</t>\n\t<?pi d?>\n\t<x k=\"v\">y</x>\n\t<z k=\"v\"/>\n</r>\n");

    Script withAttributes = [](XMLWriter& w)
    {
        w.startDocument();
        w.startElement("", "", "r");
        w.emptyElement("", "", "e", attrs({{"", "", "b", "2"}, {"", "", "a", "1"}}));
        w.endElement("", "", "r");
        w.endDocument();
    };
    // The attribute option does nothing without PRETTY_PRINT, apart from which the output is the
    // same as with no options. Together they put every attribute on its own line, one tab deeper
    // than its element: e has one tab, its attributes two.
    EXPECT_EQ(writeWith(XMLWriter::PRETTY_PRINT_ATTRIBUTES, withAttributes), "<r><e a=\"1\" b=\"2\"/></r>");
    EXPECT_EQ(writeWith(XMLWriter::PRETTY_PRINT | XMLWriter::PRETTY_PRINT_ATTRIBUTES, withAttributes),
              "<r>\n\t<e\n\t\ta=\"1\"\n\t\tb=\"2\"/>\n</r>\n");
}

// Sorting compares bytes, so capitals come first: B is 42, a is 61, b is 62 in hexadecimal.
// Namespace declarations are sorted among the attributes by their full name, which puts xmlns
// behind b here.
TEST(XMLWriterTest, WritesAttributesInByteOrderOfTheirNames)
{
    std::string doc = document(
        0,
        [](XMLWriter& w)
        {
            w.startPrefixMapping("", U);
            w.emptyElement(
                U, "e", "e",
                attrs({{"", "", "b", "1"}, {"", "", "a", "2"}, {"", "", "B", "3"}, {"", "", "b", "4"}}));
        });
    // A repeated name keeps its last value.
    EXPECT_EQ(doc, "<e B=\"3\" a=\"2\" b=\"4\" xmlns=\"urn:u\"/>");
}

// The table fixes which prefix a name gets and where it is declared. In short, a usable prefix
// from the qualified name or an existing binding is taken, and a generated one, ns1 and up, fills
// in where neither is available.
TEST(XMLWriterTest, ChoosesAndDeclaresPrefixes)
{
    struct Row
    {
        const char* what;
        Script script;
        std::string expected;
    } rows[] = {
        {"mapped prefix",
         [](XMLWriter& w)
         {
             // The mapping is announced first and written with the start tag that follows.
             w.startPrefixMapping("p", U);
             w.emptyElement(U, "e", "p:e");
         },
         "<p:e xmlns:p=\"urn:u\"/>"},
        {"xml prefix mapping is ignored",
         [](XMLWriter& w)
         {
             // The prefix xml is bound by the namespace standard itself, so no declaration is
             // written for it, though the attribute keeps the prefix.
             w.startPrefixMapping("xml", NamespaceSupport::XML_NAMESPACE);
             w.emptyElement("", "e", "e",
                            attrs({{NamespaceSupport::XML_NAMESPACE, "lang", "xml:lang", "en"}}));
         },
         "<e xml:lang=\"en\"/>"},
        {"generated prefixes",
         [](XMLWriter& w)
         {
             // U gets ns1 on e and V gets ns2 on f. Element g finds ns1 still bound by its parent
             // and neither declares nor generates anything.
             w.startElement(U, "e", "");
             w.emptyElement(V, "f", "");
             w.emptyElement(U, "g", "");
             w.endElement(U, "e", "");
         },
         "<ns1:e xmlns:ns1=\"urn:u\"><ns2:f xmlns:ns2=\"urn:v\"/><ns1:g/></ns1:e>"},
        {"unprefixed name declares the default namespace",
         [](XMLWriter& w)
         {
             // The local name e and the qualified name f differ on purpose. The written name is e,
             // so from the qualified name only the prefix counts, and having none it makes U the
             // default namespace, which g then uses.
             w.startElement(U, "e", "f");
             w.emptyElement(U, "g", "g");
             w.endElement(U, "e", "f");
         },
         "<e xmlns=\"urn:u\"><g/></e>"},
        {"names without namespace processing are written unchanged",
         [](XMLWriter& w)
         {
             // With namespace and local name both empty, the qualified names are written as given.
             // The declarations for a and x come in as ordinary attributes, so the script has to
             // supply them for the document to be valid.
             w.emptyElement("", "", "a:b",
                            attrs({{"", "", "x:y", "1"}, {"", "", "xmlns:a", U}, {"", "", "xmlns:x", V}}));
         },
         "<a:b x:y=\"1\" xmlns:a=\"urn:u\" xmlns:x=\"urn:v\"/>"},
        {"attribute namespaces are declared before the element's",
         [](XMLWriter& w) {
             // The attributes are settled first: a has no prefix and gets ns1 for V, and b brings
             // q for U. When the element's turn comes, U already has q, so it becomes q:e without
             // another declaration.
             w.emptyElement(U, "e", "", attrs({{V, "a", "", "1"}, {U, "b", "q:b", "2"}}));
         },
         "<q:e ns1:a=\"1\" q:b=\"2\" xmlns:ns1=\"urn:v\" xmlns:q=\"urn:u\"/>"},
        {"an end tag repeats the name of its start tag",
         [](XMLWriter& w)
         {
             w.startPrefixMapping("p", U);
             // Both prefixes stand for U. The start tag takes the q it was given, and the end tag
             // has to repeat that one and not p, or the tags would not match.
             w.startPrefixMapping("q", U);
             w.startElement(U, "e", "q:e");
             text(w, "x");
             w.endElement(U, "e", "q:e");
         },
         "<q:e xmlns:p=\"urn:u\" xmlns:q=\"urn:u\">x</q:e>"},
        {"a shadowed prefix is not used",
         [](XMLWriter& w)
         {
             w.startPrefixMapping("p", U);
             w.startElement(U, "a", "p:a");
             w.startPrefixMapping("p", V);
             w.startElement(V, "b", "p:b");
             // Inside b the prefix p stands for V. The binding to U further out is hidden, so
             // writing p:c would put c in the wrong namespace and a new prefix is needed.
             w.emptyElement(U, "c", "");
             w.endElement(V, "b", "p:b");
             w.endElement(U, "a", "p:a");
         },
         "<p:a xmlns:p=\"urn:u\"><p:b xmlns:p=\"urn:v\"><ns1:c xmlns:ns1=\"urn:u\"/></p:b></p:a>"},
        {"an attribute in the default namespace gets a prefix",
         [](XMLWriter& w)
         {
             w.startPrefixMapping("", U);
             // A default namespace does not apply to attributes without a prefix. The element can
             // use it, but the attribute needs a prefix of its own although both are in U.
             w.emptyElement(U, "e", "e", attrs({{U, "a", "a", "1"}}));
         },
         "<e ns1:a=\"1\" xmlns=\"urn:u\" xmlns:ns1=\"urn:u\"/>"},
        {"an element in no namespace undeclares the default namespace",
         [](XMLWriter& w)
         {
             w.startPrefixMapping("", U);
             w.startElement(U, "r", "r");
             // Without xmlns="" this element would inherit U from its parent.
             w.emptyElement("", "e", "e");
             w.endElement(U, "r", "r");
         },
         "<r xmlns=\"urn:u\"><e xmlns=\"\"/></r>"},
        {"an attribute does not rebind the prefix of its element",
         [](XMLWriter& w) {
             // Both names ask for p but with different namespaces. The attribute is settled first
             // and keeps it, so the element has to take a generated prefix.
             w.emptyElement(V, "e", "p:e", attrs({{U, "a", "p:a", "1"}}));
         },
         "<ns1:e p:a=\"1\" xmlns:ns1=\"urn:v\" xmlns:p=\"urn:u\"/>"},
        {"declarations given as attributes are used",
         [](XMLWriter& w)
         {
             w.startElement(U, "e", "p:e",
                            attrs({{NamespaceSupport::XMLNS_NAMESPACE, "p", "xmlns:p", U},
                                   {NamespaceSupport::XMLNS_NAMESPACE, "xmlns", "xmlns", V}}));
             // V became the default namespace through the attribute given above, so f is written
             // without a prefix or a new declaration.
             w.emptyElement(V, "f", "f");
             w.endElement(U, "e", "p:e");
         },
         "<p:e xmlns=\"urn:v\" xmlns:p=\"urn:u\"><f/></p:e>"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(document(0, row.script), row.expected) << row.what;
}

TEST(XMLWriterTest, RestartsPrefixNumberingPerDocument)
{
    std::ostringstream out;
    XMLWriter w(out, 0);
    for (int i = 0; i < 2; ++i)
    {
        w.startDocument();
        // On the second pass this shows that the binding made for the first document is gone.
        EXPECT_FALSE(w.isNamespaceMapped(U));
        w.emptyElement(U, "e", "");
        w.endDocument();
    }
    EXPECT_EQ(out.str(), "<ns1:e xmlns:ns1=\"urn:u\"/><ns1:e xmlns:ns1=\"urn:u\"/>");
    w.startFragment();
    // Starting the fragment set the numbering back, and each call uses up a number, so asking
    // twice gives two different prefixes.
    EXPECT_EQ(w.uniquePrefix(), "ns1");
    EXPECT_EQ(w.uniquePrefix(), "ns2");
}

// Identifiers to the declarations are passed by pointer, where null means that there is none. The
// order matters: declarations belong between startDTD and endDTD, and the root follows after.
TEST(XMLWriterTest, WritesTheDocumentTypeDeclaration)
{
    int pretty = XMLWriter::PRETTY_PRINT;
    XMLString sys = "n.dtd", pub = "-//N//EN";
    std::string doc = document(pretty,
                               [&](XMLWriter& w)
                               {
                                   w.startDTD("r", "", "r.dtd");
                                   w.notationDecl("n", nullptr, &sys);
                                   w.endDTD();
                                   w.emptyElement("", "", "r");
                               });
    // No line break follows the root here, as it was written by emptyElement; a root closed by
    // endElement gets one when pretty printing.
    EXPECT_EQ(doc, "<!DOCTYPE r SYSTEM \"r.dtd\" [\n\t<!NOTATION n SYSTEM \"n.dtd\">\n]>\n<r/>");

    doc = document(0,
                   [&](XMLWriter& w)
                   {
                       w.startDTD("r", pub, "r.dtd");
                       w.notationDecl("n", &pub, &sys);
                       // With a public identifier alone the declaration ends after it, a form XML
                       // allows for notations.
                       w.notationDecl("m", &pub, nullptr);
                       w.unparsedEntityDecl("e", &pub, "e.bin", "n");
                       // An empty notation name leaves out the NDATA part.
                       w.unparsedEntityDecl("f", nullptr, "f.bin", "");
                       w.endDTD();
                       w.emptyElement("", "", "r");
                   });
    // A public identifier is followed by its system literal, never by
    // "SYSTEM".
    EXPECT_EQ(doc, "<!DOCTYPE r PUBLIC \"-//N//EN\" \"r.dtd\" [<!NOTATION n PUBLIC \"-//N//EN\" \"n.dtd\">"
                   "<!NOTATION m PUBLIC \"-//N//EN\"><!ENTITY e PUBLIC \"-//N//EN\" \"e.bin\" NDATA n>"
                   "<!ENTITY f SYSTEM \"f.bin\">]><r/>");
}

// An identifier holding a quotation mark goes between apostrophes, so the
// document stays well-formed; one holding both kinds cannot be written.
TEST(XMLWriterTest, QuotesIdentifiersWithTheMarkTheyDoNotHold)
{
    struct Row
    {
        XMLString systemId;
        const char* expected;
    };
    const Row rows[] = {
        {"a\"b.dtd", "<!DOCTYPE r SYSTEM 'a\"b.dtd'><r/>"},
        {"a'b.dtd", "<!DOCTYPE r SYSTEM \"a'b.dtd\"><r/>"},
        {"ab.dtd", "<!DOCTYPE r SYSTEM \"ab.dtd\"><r/>"},
    };
    for (const Row& row : rows)
    {
        std::string doc = document(0,
                                   [&](XMLWriter& w)
                                   {
                                       w.startDTD("r", "", row.systemId);
                                       // Nothing was declared, so the brackets of the internal
                                       // subset are left out as well; they appear only once a
                                       // declaration is written.
                                       w.endDTD();
                                       w.emptyElement("", "", "r");
                                   });
        EXPECT_EQ(doc, row.expected);
    }
    // References are not recognized in a system identifier, so neither mark could be escaped and
    // refusing is the only way to keep the document well-formed.
    XMLString both = "a'b\"c";
    std::ostringstream out;
    XMLWriter w(out, 0);
    w.startDocument();
    EXPECT_THROW(w.startDTD("r", "", both), XMLException);
    EXPECT_THROW(w.unparsedEntityDecl("e", nullptr, both, ""), XMLException);
}

} // namespace
