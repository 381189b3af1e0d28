/*
 * Checks that multipart text is written in the expected layout and split back into the same parts.
 * The helpers run a whole text through a reader and return its bodies or the error message. Within
 * a reader the order is fixed: nextPart finds a delimiter and fills the header, then stream gives
 * the body up to the next delimiter. Many inputs hold text that nearly matches a delimiter, since
 * a body must come through unchanged.
 */
#include "kivo/net/messageheader.h"
#include "kivo/net/multipartreader.h"
#include "kivo/net/multipartwriter.h"
#include "kivo/net/netexception.h"
#include "kivo/net/nullparthandler.h"

#include "kivo/exception.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Kivo;
using namespace Kivo::Net;

namespace
{

// The line end in front of a delimiter belongs to the delimiter, so the bodies are "x" and "y"
// without "\r\n". Two hyphens after the boundary mark the end of the last part.
const std::string TWO_PARTS = "--B\r\nA: 1\r\n\r\nx\r\n--B\r\nA: 2\r\n\r\ny\r\n--B--\r\n";

struct Part
{
    std::string field;
    std::string body;
};

std::string rest(std::istream& istr)
{
    return std::string(std::istreambuf_iterator<char>(istr), {});
}

// Reads every part; the last part's lastPart flag goes to *pClosed.
std::vector<Part> readParts(std::istream& istr, const std::string& boundary, bool* pClosed = nullptr)
{
    MultipartReader reader(istr, boundary);
    std::vector<Part> parts;
    while (reader.hasNextPart())
    {
        MessageHeader header;
        reader.nextPart(header);
        std::istream& body = reader.stream();
        parts.push_back({header.get("A", ""), rest(body)});
        // The flag is read only after the body has been drained, because the delimiter behind the
        // body decides it. Each part overwrites the previous answer, so the last one stands.
        if (pClosed)
            *pClosed = static_cast<MultipartInputStream&>(body).lastPart();
    }
    return parts;
}

std::vector<std::string> bodiesOf(const std::string& text, const std::string& boundary = "B")
{
    std::istringstream istr(text);
    std::vector<std::string> bodies;
    for (const auto& part : readParts(istr, boundary))
        bodies.push_back(part.body);
    return bodies;
}

std::string readFailure(const std::string& text, const std::string& boundary)
{
    std::istringstream istr(text);
    try
    {
        readParts(istr, boundary);
    }
    catch (const MultipartException& exc)
    {
        return exc.message();
    }
    return "no exception";
}

} // namespace

TEST(MultipartWriter, WritesTheLayout)
{
    std::ostringstream ostr;
    MultipartWriter writer(ostr, "B");
    for (const char* body : {"x", "y"})
    {
        MessageHeader header;
        // One side is made a std::string so that the text is compared; two plain pointers would be
        // compared by address.
        header.set("A", body == std::string("x") ? "1" : "2");
        writer.nextPart(header);
        writer.stream() << body;
    }
    writer.close();
    EXPECT_EQ(ostr.str(), TWO_PARTS);
    EXPECT_EQ(writer.boundary(), "B");
    // An empty boundary makes the writer create one: 14 characters of fixed prefix and 16
    // hexadecimal digits.
    EXPECT_EQ(MultipartWriter(ostr, "").boundary().size(), 30u);
}

TEST(MultipartWriter, BoundariesAreUnpredictable)
{
    std::set<std::string> seen;
    for (int i = 0; i < 20; ++i)
    {
        const std::string boundary = MultipartWriter::createBoundary();
        ASSERT_EQ(boundary.size(), 30u);
        EXPECT_EQ(boundary.compare(0, 14, "MIME_boundary_"), 0);
        EXPECT_EQ(boundary.find_first_not_of("0123456789ABCDEF", 14), std::string::npos) << boundary;
        seen.insert(boundary);
    }
    // Made within one second, they still differ.
    EXPECT_EQ(seen.size(), 20u);
}

TEST(MultipartReader, ReadsPartsWithGivenOrGuessedBoundary)
{
    for (const char* boundary : {"B", ""})
    {
        std::istringstream istr(TWO_PARTS + "epilogue");
        bool closed = false;
        std::vector<Part> parts = readParts(istr, boundary, &closed);
        ASSERT_EQ(parts.size(), 2u) << boundary;
        EXPECT_EQ(parts[0].field, "1");
        EXPECT_EQ(parts[0].body, "x");
        EXPECT_EQ(parts[1].field, "2");
        EXPECT_EQ(parts[1].body, "y");
        EXPECT_TRUE(closed);
        // The reader stops right behind the closing hyphens and leaves the line end and everything
        // after it in the source stream.
        EXPECT_EQ(rest(istr), "\r\nepilogue");
    }
    std::istringstream istr(TWO_PARTS);
    MultipartReader reader(istr);
    MessageHeader header;
    reader.nextPart(header);
    // Without a given boundary, the reader knows it only once nextPart has read the first
    // delimiter line.
    EXPECT_EQ(reader.boundary(), "B");
}

TEST(MultipartReader, BodiesPassUnchanged)
{
    // A delimiter must fill its line, so "--Bx", "--B-x" and "--B" before a lone "\r" are body
    // text. Bare "\n" line ends work too. Of two line ends before a delimiter, only the last is
    // removed. If the input stops without a complete delimiter, what was read, even a final "--B",
    // counts as body.
    const struct
    {
        std::string text;
        std::vector<std::string> bodies;
    } rows[] = {
        {"preamble\r\n--B\r\n\r\na\r\n--C\r\n--Bx\r\n-\r\n--\r\nb\r\n--B--",
         {"a\r\n--C\r\n--Bx\r\n-\r\n--\r\nb"}},
        {"--B\n\na\n--B\n\nb\n--B--\n", {"a", "b"}},
        {"--B\r\n\r\n\r\n--B--\r\n", {""}},
        {"--B\r\n\r\n\r\n\r\n\r\n--B--\r\n", {"\r\n\r\n"}},
        {"--B\r\n\r\nline\r\n--\r\n--B--\r\n", {"line\r\n--"}},
        {"--B\r\n\r\na\r\n--B\rx\r\n--B-x\r\n--B--", {"a\r\n--B\rx\r\n--B-x"}},
        {"--B\r\n\r\nbody\r\n", {"body\r\n"}},
        {"--B\r\n\r\nbody\r\n--B", {"body\r\n--B"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(bodiesOf(row.text), row.bodies) << row.text;
}

TEST(MultipartReader, LongBodiesCrossTheBuffer)
{
    const std::string line(3000, 'z');
    // After about 6000 characters the text looks like a delimiter, a line end and "--B", but more
    // letters follow. Having matched that far, the reader must still return all of it.
    const std::string body = line + "\r\n" + line + "\n--" + std::string(2000, 'B');
    EXPECT_EQ(bodiesOf("--B\r\n\r\n" + body + "\r\n--B--\r\n"), std::vector<std::string>{body});
}

TEST(MultipartReader, RoundTripsBodiesMadeOfDelimiterFragments)
{
    // Bodies built from line ends, hyphens and the boundary's first letter
    // hold every near miss of a delimiter, but never the delimiter itself.
    const std::string alphabet = "\r\n-Bx";
    std::mt19937 generator(12345);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 40);
    for (int round = 0; round < 300; ++round)
    {
        // The rounds cycle through one, two and three parts, and as a length may be 0, empty
        // bodies occur as well.
        std::vector<std::string> bodies(1 + round % 3);
        std::ostringstream ostr;
        // The "q" does not occur in the alphabet, so no random body can contain the full
        // delimiter.
        MultipartWriter writer(ostr, "Bq");
        for (auto& body : bodies)
        {
            for (int i = length(generator); i > 0; --i)
                body += alphabet[pick(generator)];
            writer.nextPart(MessageHeader());
            writer.stream() << body;
        }
        writer.close();
        ASSERT_EQ(bodiesOf(ostr.str(), "Bq"), bodies) << ostr.str();
    }
}

TEST(MultipartReader, UnfinishedInputEndsThePart)
{
    std::istringstream istr("--B\r\n\r\nbody\r\n--B");
    MultipartReader reader(istr, "B");
    MessageHeader header;
    reader.nextPart(header);
    EXPECT_EQ(rest(reader.stream()), "body\r\n--B");
    // The body ended with the input and not with a closing delimiter, so the part is not reported
    // as the last, although no further one can follow.
    EXPECT_FALSE(static_cast<MultipartInputStream&>(reader.stream()).lastPart());
    EXPECT_FALSE(reader.hasNextPart());
}

TEST(MultipartReader, Failures)
{
    // A given boundary may be preceded by other text, but a guessed one must stand on the very
    // first line, after two hyphens, and must not be empty. Input ending directly after "--B" has
    // no complete boundary line.
    const struct
    {
        std::string text;
        std::string boundary;
        const char* error;
    } rows[] = {
        {"no delimiter\r\n--C\r\n", "B", "No boundary line found"},
        {"--B", "B", "No boundary line found"},
        {"preamble\r\n--B\r\n", "", "No boundary line found"},
        {" \r\n-x", "", "No boundary line found"},
        {"--\r\n\r\n", "", "No boundary line found"},
        {"--" + std::string(1015, 'b') + "\r\n\r\n", "", "Boundary too long"},
        {"--B\r\n\r\n", std::string(1015, 'b'), "Boundary too long"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(readFailure(row.text, row.boundary), row.error) << row.text.substr(0, 40);

    // A boundary of exactly the maximum length still works, also when it is guessed.
    const std::string longest(MultipartStreamBuf::MAX_BOUNDARY_LENGTH, 'b');
    EXPECT_EQ(bodiesOf("--" + longest + "\r\n\r\nv\r\n--" + longest + "--\r\n", ""),
              std::vector<std::string>{"v"});
}

TEST(MultipartReader, MisuseIsReported)
{
    std::istringstream istr(TWO_PARTS);
    MultipartReader reader(istr, "B");
    // No stream exists until nextPart has been called.
    EXPECT_THROW(reader.stream(), NullPointerException);
    MessageHeader header;
    reader.nextPart(header);
    rest(reader.stream());
    reader.nextPart(header);
    rest(reader.stream());
    EXPECT_FALSE(reader.hasNextPart());
    try
    {
        reader.nextPart(header);
        FAIL();
    }
    catch (const MultipartException& exc)
    {
        EXPECT_EQ(exc.message(), "No more parts available");
    }
    // Only the reader can guess a boundary; the stream buffer beneath needs one that is not empty.
    EXPECT_THROW(MultipartStreamBuf(istr, ""), AssertionViolationException);
}

TEST(MultipartReader, PartHeaderKeepsItsLimit)
{
    std::string text = "--B\r\n";
    for (int i = 0; i < 3; ++i)
        text += "F" + std::to_string(i) + ": v\r\n";
    std::istringstream istr(text + "\r\nbody\r\n--B--\r\n");
    MultipartReader reader(istr, "B");
    MessageHeader header;
    // The limit is set on the caller's header, and nextPart must leave it in force while reading:
    // the third field exceeds 2 and throws.
    header.setFieldLimit(2);
    EXPECT_THROW(reader.nextPart(header), MessageException);
}

TEST(NullPartHandler, ReadsThePartToItsEnd)
{
    std::istringstream istr(TWO_PARTS);
    MultipartReader reader(istr, "B");
    NullPartHandler handler;
    MessageHeader header;
    reader.nextPart(header);
    handler.handlePart(header, reader.stream());
    EXPECT_TRUE(reader.stream().eof());
    // The same header is used again. Had the first part's field remained, the lookup would return
    // "1", the first of two equal names.
    reader.nextPart(header);
    EXPECT_EQ(header.get("A"), "2");
    EXPECT_EQ(rest(reader.stream()), "y");
}
