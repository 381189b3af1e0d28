/*
 * Checks how HTMLForm reads, writes and submits fields, url-encoded and as multipart, by comparing
 * whole output strings or ordered name and value pairs. Input arrives through read(), or through
 * load() and the constructors that take a request, where the request decides between query and
 * body and how the body is parsed. For output, prepareSubmit() sets up the request and write()
 * produces the body; both have to use the same boundary, which the multipart round trip relies on.
 * Fields come out in name order, equal names in order of arrival, and the expected pairs are
 * listed that way.
 */
#include "kivo/net/htmlform.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/messageheader.h"
#include "kivo/net/multipartreader.h"
#include "kivo/net/netexception.h"
#include "kivo/net/parthandler.h"
#include "kivo/net/partsource.h"

#include "kivo/exception.h"

#include "fieldpairs.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Serves a part's content from memory. The tests create these with new, hand them to addPart() and
// do not delete them, so they belong to the form from then on.
class StringPartSource : public PartSource
{
public:
    StringPartSource(const std::string& content, const std::string& mediaType, const std::string& filename)
        : PartSource(mediaType), _istr(content), _filename(filename)
    {
    }

    std::istream& stream() override { return _istr; }
    const std::string& filename() override { return _filename; }

private:
    // A member, because stream() returns a reference that has to stay valid as long as the source
    // does. Reading moves its position, so the content is there for one pass.
    std::istringstream _istr;
    std::string _filename;
};

// Keeps the first few bytes of each file part, leaving the rest unread.
class PeekingPartHandler : public PartHandler
{
public:
    void handlePart(const MessageHeader& header, std::istream& stream) override
    {
        // One byte longer than what is read and zeroed, so it is a terminated string even for a
        // part shorter than two bytes.
        char start[3] = {};
        stream.read(start, 2);
        files.emplace_back(header.get("Content-Disposition"), start);
    }

    // For each part its Content-Disposition value and its first two bytes at most.
    Pairs files;
};

HTTPRequest postRequest(const std::string& contentType)
{
    HTTPRequest request(HTTPRequest::HTTP_POST, "/f", HTTPMessage::HTTP_1_1);
    request.setContentType(contentType);
    return request;
}

} // namespace

TEST(HTMLForm, ReadsUrlEncodedFields)
{
    const struct
    {
        const char* text;
        // Text is split before it is decoded, so v%3Dw gives the value "v=w". An empty piece
        // between two ampersands becomes a field with an empty name, which sorts first, while an
        // empty text gives no field at all.
        Pairs fields;
    } rows[] = {
        {"a=1&b=x+y&c=%2B", {{"a", "1"}, {"b", "x y"}, {"c", "+"}}},
        {"a=1&a=2", {{"a", "1"}, {"a", "2"}}},
        {"a&&b=", {{"", ""}, {"a", ""}, {"b", ""}}},
        {"n%20m=v%3Dw", {{"n m", "v=w"}}},
        {"", {}},
    };
    for (const auto& row : rows)
    {
        HTMLForm form;
        form.read(std::string(row.text));
        EXPECT_EQ(pairsOf(form), row.fields) << row.text;
    }
    HTMLForm form;
    // After a percent sign two hex digits are needed, and "zz" are none.
    EXPECT_THROW(form.read(std::string("a=%zz")), SyntaxException);
}

TEST(HTMLForm, ReadingIsBounded)
{
    HTMLForm form;
    form.setFieldLimit(2);
    form.read(std::string("a=1&b=2"));
    // read() adds to the fields already there, so the form is emptied for the pairs below to show
    // the next read alone.
    form.clear();
    try
    {
        form.read(std::string("a=1&b=2&c=3"));
        FAIL();
    }
    catch (const HTMLFormException& exc)
    {
        EXPECT_EQ(exc.message(), "Too many form fields");
    }
    // The exception does not undo the read: the two fields taken before the limit was reached
    // stay.
    EXPECT_EQ(pairsOf(form), (Pairs{{"a", "1"}, {"b", "2"}}));
    // Zero lifts the limit, so three more fields join the two left from the failed read and make
    // 5.
    form.setFieldLimit(0);
    form.read(std::string("a=1&b=2&c=3"));
    EXPECT_EQ(form.size(), 5u);
    EXPECT_THROW(form.setFieldLimit(-1), AssertionViolationException);

    HTMLForm small;
    // The limit holds for names as well as values: "name" and "abcd" just fit with 4 characters,
    // while "abcde" and the name "names" are one too long.
    small.setValueLengthLimit(4);
    small.read(std::string("name=abcd"));
    EXPECT_THROW(small.read(std::string("name=abcde")), HTMLFormException);
    EXPECT_THROW(small.read(std::string("names=a")), HTMLFormException);
    EXPECT_EQ(HTMLForm().getValueLengthLimit(), 1024 * 1024);
}

// Without a field limit a form may hold many fields, in any order of their
// names: they come out as fields added one by one would, in name order,
// equal names in the order they came.
TEST(HTMLForm, ManyFieldsInDescendingOrderReadAsAddedOneByOne)
{
    std::string text;
    Pairs expected;
    for (int n = 40000; n > 0; --n)
    {
        // Halving n gives neighbours the same name: 39999 and 39998 both become f19999, with the
        // values 1 and 0. Equal names thus arrive with differing values, and a change of their
        // order shows.
        const std::string name = "f" + std::to_string(n / 2);
        const std::string value = std::to_string(n % 7);
        text += (text.empty() ? "" : "&") + name + "=" + value;
        expected.emplace_back(name, value);
    }
    // Has to be stable, so that f19999 keeps its 1 before its 0. Names compare as text, which puts
    // f10 before f2.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    HTMLForm form;
    form.setFieldLimit(0);
    form.read(text);
    EXPECT_EQ(pairsOf(form), expected);
}

TEST(HTMLForm, WritesUrlEncodedInNameOrder)
{
    HTMLForm form;
    form.add("b", "1");
    form.add("a", "x y");
    form.add("c", "=&+;");
    std::ostringstream ostr;
    form.write(ostr);
    // A space is written as %20, not as a plus. The separators inside the value of c are escaped,
    // so reading the text back does not split it there.
    EXPECT_EQ(ostr.str(), "a=x%20y&b=1&c=%3D%26%2B%3B");
}

TEST(HTMLForm, LoadsFromTheRequest)
{
    std::istringstream unread("x=1");
    // A GET request takes its fields from the query and leaves the stream alone, as the position
    // of 0 below shows.
    HTMLForm fromUri(HTTPRequest("GET", "/f?a=1&b=%41"), unread);
    EXPECT_EQ(pairsOf(fromUri), (Pairs{{"a", "1"}, {"b", "A"}}));
    EXPECT_EQ(unread.tellg(), 0);
    EXPECT_EQ(fromUri.getEncoding(), "");

    std::istringstream body("x=1");
    // A body that is not multipart is parsed as url-encoded even under this content type, and
    // getEncoding() reports the type the request named.
    HTMLForm json(postRequest("application/json"), body);
    EXPECT_EQ(pairsOf(json), (Pairs{{"x", "1"}}));
    EXPECT_EQ(json.getEncoding(), "application/json");

    std::istringstream noBoundary("");
    try
    {
        // Parts cannot be told apart without a boundary, so the constructor throws, and the
        // message is the name of the missing parameter.
        HTMLForm form(postRequest("multipart/form-data"), noBoundary);
        FAIL();
    }
    catch (const NotFoundException& exc)
    {
        EXPECT_EQ(exc.message(), "boundary");
    }

    HTMLForm reloaded;
    reloaded.add("old", "1");
    std::istringstream putBody("new=2");
    // Unlike read(), load() replaces what the form held, so "old" is gone. PUT takes its fields
    // from the body as POST does, here without a content type.
    reloaded.load(HTTPRequest("PUT", "/"), putBody);
    EXPECT_EQ(pairsOf(reloaded), (Pairs{{"new", "2"}}));
}

TEST(HTMLForm, PrepareSubmit)
{
    HTMLForm form;
    form.add("a", "1");
    HTTPRequest get("GET", "/f");
    form.prepareSubmit(get);
    EXPECT_EQ(get.getURI(), "/f?a=1");
    HTMLForm empty;
    HTTPRequest getEmpty("GET", "/f?x");
    empty.prepareSubmit(getEmpty);
    EXPECT_EQ(getEmpty.getURI(), "/f?x?");

    HTTPRequest post(HTTPRequest::HTTP_POST, "/f", HTTPMessage::HTTP_1_1);
    form.add("b", "x y");
    form.prepareSubmit(post);
    EXPECT_EQ(post.getContentType(), HTMLForm::ENCODING_URL);
    // The length of "a=1&b=x%20y", counted after escaping. As it is known in advance, no chunked
    // encoding is needed.
    EXPECT_EQ(post.getContentLength(), 11);
    EXPECT_FALSE(post.has("Transfer-Encoding"));

    HTMLForm multipart(HTMLForm::ENCODING_MULTIPART);
    HTTPRequest post11(HTTPRequest::HTTP_POST, "/f", HTTPMessage::HTTP_1_1);
    // Creates the boundary and puts it into the content type, so the receiver can find the parts.
    // The body's length is not announced; HTTP 1.1 sends it in chunks instead.
    multipart.prepareSubmit(post11);
    EXPECT_EQ(multipart.boundary().size(), 30u);
    EXPECT_EQ(post11.getContentType(), "multipart/form-data; boundary=\"" + multipart.boundary() + "\"");
    EXPECT_TRUE(post11.getChunkedTransferEncoding());

    HTTPRequest post10(HTTPRequest::HTTP_PUT, "/f", HTTPMessage::HTTP_1_0);
    // HTTP 1.0 has no chunked encoding, so closing the connection marks the end of the body.
    multipart.prepareSubmit(post10);
    EXPECT_EQ(post10.get("Connection"), "Close");
    EXPECT_FALSE(post10.has("Transfer-Encoding"));
}

TEST(HTMLForm, WritesMultipartFieldsThenFiles)
{
    HTMLForm form(HTMLForm::ENCODING_MULTIPART);
    form.add("b", "2");
    form.add("a", "1");
    auto* pSource = new StringPartSource("file data", "text/plain", "f.txt");
    pSource->headers().set("X-Extra", "e");
    // Loses against the media type given to the constructor: the part is written with text/plain,
    // and just X-Extra is added from these headers.
    pSource->headers().set("Content-Type", "overridden");
    form.addPart("upload", pSource);
    // With an empty file name the filename parameter is left out of the header.
    form.addPart("anonymous", new StringPartSource("", "application/octet-stream", ""));
    EXPECT_THROW(form.addPart("null", nullptr), NullPointerException);
    std::ostringstream ostr;
    form.write(ostr, "XB");
    EXPECT_EQ(form.boundary(), "XB");
    // Fields come first, in name order; the parts follow in the order they were added, "upload"
    // before "anonymous". The line break before each boundary line belongs to the boundary, not to
    // the content.
    EXPECT_EQ(ostr.str(), "--XB\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\n1\r\n"
                          "--XB\r\nContent-Disposition: form-data; name=\"b\"\r\n\r\n2\r\n"
                          "--XB\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"f.txt\"\r\n"
                          "Content-Type: text/plain\r\nX-Extra: e\r\n\r\nfile data\r\n"
                          "--XB\r\nContent-Disposition: form-data; name=\"anonymous\"\r\n"
                          "Content-Type: application/octet-stream\r\n\r\n\r\n--XB--\r\n");

    HTMLForm fresh(HTMLForm::ENCODING_MULTIPART);
    std::ostringstream out;
    fresh.write(out);
    EXPECT_EQ(fresh.boundary().size(), 30u);
    // Without a boundary argument write() makes one of 30 characters. A form with no fields and no
    // parts still gets its closing line.
    EXPECT_EQ(out.str(), "\r\n--" + fresh.boundary() + "--\r\n");
}

TEST(HTMLForm, MultipartNamesAndFileNamesCannotLeaveTheirQuotes)
{
    HTMLForm form(HTMLForm::ENCODING_MULTIPART);
    form.add("plain name", "1");
    // Written raw, the quote would end the name and the rest would read as a further parameter x.
    form.add("a\"; x=\"y", "2");
    // Raw line breaks would end the header line: the name would add a header of its own, and the
    // blank line in the file name would start the part's body early.
    form.addPart("up\r\nX-Injected: 1", new StringPartSource("d", "text/plain", "evil\".txt\r\n\r\nbody"));
    form.addPart("file", new StringPartSource("e", "text/plain", "my file.txt"));
    std::ostringstream ostr;
    form.write(ostr, "XB");
    // Quotes, CR and LF become %22, %0D and %0A, while spaces stay as they are.
    EXPECT_EQ(ostr.str(),
              "--XB\r\nContent-Disposition: form-data; name=\"a%22; x=%22y\"\r\n\r\n2\r\n"
              "--XB\r\nContent-Disposition: form-data; name=\"plain name\"\r\n\r\n1\r\n"
              "--XB\r\nContent-Disposition: form-data; name=\"up%0D%0AX-Injected: 1\"; "
              "filename=\"evil%22.txt%0D%0A%0D%0Abody\"\r\nContent-Type: text/plain\r\n\r\nd\r\n"
              "--XB\r\nContent-Disposition: form-data; name=\"file\"; filename=\"my file.txt\"\r\n"
              "Content-Type: text/plain\r\n\r\ne\r\n--XB--\r\n");
}

TEST(HTMLForm, ReadsMultipartWithFileParts)
{
    HTMLForm sent(HTMLForm::ENCODING_MULTIPART);
    // Looks like the start of a boundary line, but since the boundary does not follow the dashes
    // it has to come back as part of the value.
    sent.add("a", "1\r\n--not the boundary");
    sent.add("b", "");
    sent.addPart("upload", new StringPartSource("content of the file", "text/plain", "f.txt"));
    HTTPRequest request(HTTPRequest::HTTP_POST, "/f", HTTPMessage::HTTP_1_1);
    // Has to come before write(): it stores the new boundary in both request and form, and write()
    // without an argument then uses that same one.
    sent.prepareSubmit(request);
    std::stringstream body;
    sent.write(body);

    PeekingPartHandler handler;
    HTMLForm received(request, body, handler);
    EXPECT_EQ(received.getEncoding(), HTMLForm::ENCODING_MULTIPART);
    EXPECT_EQ(received.boundary(), sent.boundary());
    EXPECT_EQ(pairsOf(received), (Pairs{{"a", "1\r\n--not the boundary"}, {"b", ""}}));
    // The file part goes to the handler and not into the fields. The handler takes just "co" of
    // it, and loading still completes with the rest unread.
    EXPECT_EQ(handler.files, (Pairs{{"form-data; name=\"upload\"; filename=\"f.txt\"", "co"}}));
}

TEST(HTMLForm, MultipartReadingFailures)
{
    const std::string fieldPart = "--B\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\nv\r\n";
    const struct
    {
        std::string body;
        int fieldLimit;
        // Zero means no limit. With 4, "long value" is refused, having 10 characters.
        int valueLimit;
        // Either "ok" for a body that loads or the text of the exception. A part without a name
        // parameter and one with no headers at all fail alike, with "Not found: name".
        std::string error;
    } rows[] = {
        {"--B\r\nContent-Disposition: form-data\r\n\r\nv\r\n--B--\r\n", 100, 0, "Not found: name"},
        {"--B\r\n\r\nv\r\n--B--\r\n", 100, 0, "Not found: name"},
        {fieldPart + fieldPart + fieldPart + "--B--\r\n", 2, 0, "HTML Form Exception: Too many form fields"},
        {fieldPart + "--B--\r\n", 100, 0, "ok"},
        {"--B\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\nlong value\r\n--B--\r\n", 100, 4,
         "HTML Form Exception: Form field value too long"},
        {"junk", 100, 0, "Malformed multipart message: No boundary line found"},
    };
    for (const auto& row : rows)
    {
        std::istringstream body(row.body);
        HTMLForm form;
        // Both limits have to be in place before load(), which applies them while it reads the
        // parts.
        form.setFieldLimit(row.fieldLimit);
        form.setValueLengthLimit(row.valueLimit);
        std::string outcome = "ok";
        try
        {
            form.load(postRequest("multipart/form-data; boundary=B"), body);
        }
        catch (const Kivo::Exception& exc)
        {
            outcome = exc.displayText();
        }
        EXPECT_EQ(outcome, row.error) << row.body;
    }
}
