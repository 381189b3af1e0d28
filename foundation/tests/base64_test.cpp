/*
 * Tests Base64 encoding and decoding through streams. The helpers run a whole string through an
 * encoder or a decoder, and the tests compare the results with fixed vectors, the base64 command
 * and each other. They also cover line breaks, padding, white space, bad input and a target that
 * runs full. An encoder holds back an incomplete group of three bytes, so its output is complete
 * only after close() or its destruction.
 */
#include "kivo/base64decoder.h"
#include "kivo/base64encoder.h"
#include "kivo/exception.h"
#include "kivo/memorystream.h"
#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/randomdata.h"
#include "kivo/testsupport/temporarydirectory.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Kivo;
using Kivo::Test::randomBytes;

namespace
{

std::string encode(const std::string& data, int lineLength = 72)
{
    std::ostringstream out;
    Base64Encoder encoder(out);
    encoder.rdbuf()->setLineLength(lineLength);
    encoder.write(data.data(), std::streamsize(data.size()));
    // close() writes the last, padded group, so the text may be read only after it.
    EXPECT_EQ(encoder.close(), 0);
    EXPECT_TRUE(encoder.good());
    return out.str();
}

// Decodes with the decoder's exceptions passed on to the caller.
std::string decode(const std::string& text)
{
    std::istringstream in(text);
    Base64Decoder decoder(in);
    // Without this, get() would swallow the decoder's exception and only set badbit; with it the
    // exception reaches the caller.
    decoder.exceptions(std::ios::badbit);
    std::string result;
    char c;
    while (decoder.get(c))
        result += c;
    return result;
}

} // namespace

TEST(Base64, RFC4648Vectors)
{
    // The vector that starts with a zero byte gives its length, 4, because a string built from the
    // bare literal would end at that byte.
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\0\xFF\xFE\x80", 4), "AP/+gA=="},
        {"\xFB\xFF\xBF", "+/+/"},
    };
    for (const auto& v : vectors)
    {
        EXPECT_EQ(encode(v.first), v.second);
        EXPECT_EQ(decode(v.second), v.first);
    }
}

TEST(Base64, GroupsReachTheTargetWholeUntilClose)
{
    std::ostringstream out;
    Base64Encoder encoder(out);
    encoder << "abcd";
    // "abc" is a full group and goes out as YWJj, while "d" waits for close(), which pads it to
    // ZA==.
    EXPECT_EQ(out.str(), "YWJj");
    encoder.close();
    EXPECT_EQ(out.str(), "YWJjZA==");
    // Closing again must not write the last group a second time.
    encoder.close();
    EXPECT_EQ(out.str(), "YWJjZA==");
    {
        std::ostringstream destroyed;
        // The temporary encoder ends with this statement, and its destructor writes the padded
        // group.
        Base64Encoder(destroyed) << "ab";
        EXPECT_EQ(destroyed.str(), "YWI=");
    }
}

TEST(Base64, LineBreaks)
{
    const std::string line(72, 'A');
    struct Case
    {
        std::size_t bytes;
        int lineLength;
        std::string expected;
    };
    // Three bytes give four characters, so 54 bytes fill a line of 72, and the break follows even
    // when no data comes after it. 57 bytes give 76 characters, four of them on a second line. A
    // length of 0 or below turns breaks off.
    const Case cases[] = {
        {54, 72, line + "\r\n"},
        {57, 72, line + "\r\nAAAA"},
        {108, 72, line + "\r\n" + line + "\r\n"},
        {300, 0, std::string(400, 'A')},
        {300, -1, std::string(400, 'A')},
        // A length that is no multiple of four breaks after the group that
        // reaches or passes it.
        {9, 10, "AAAAAAAAAAAA\r\n"},
        {10, 10, "AAAAAAAAAAAA\r\nAA=="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(encode(std::string(c.bytes, '\0'), c.lineLength), c.expected)
            << c.bytes << " bytes, line length " << c.lineLength;
}

TEST(Base64, AgreesWithCoreutils)
{
    if (!Kivo::Test::haveCommand("base64"))
        GTEST_SKIP() << "base64 is not installed";
    Kivo::Test::TemporaryDirectory dir;
    // 1026 and 216 are multiples of 54 and end with a full line; 1000 leaves a partial line with
    // padding.
    for (std::size_t length : {1000, 1026, 54 * 4})
    {
        std::string data = randomBytes(length, unsigned(length));
        std::string file = Kivo::Test::shellQuote(dir.writeFile("data", data));
        std::string tool = Kivo::Test::runCommand("base64 -w 72 " + file);

        // The tool breaks lines with LF and ends with one.
        std::string ours = encode(data);
        std::string lf;
        for (char c : ours)
        {
            if (c != '\r')
                lf += c;
        }
        // Our text ends with a break only after a full line, so after a partial one the final LF
        // is added for the comparison.
        if (lf.empty() || lf.back() != '\n')
            lf += '\n';
        EXPECT_EQ(lf, tool);
        EXPECT_EQ(decode(tool), data);

        // The tool's decoder takes LF line breaks only.
        dir.writeFile("text", ours);
        EXPECT_EQ(Kivo::Test::runCommand("tr -d '\\r' < " + Kivo::Test::shellQuote(dir.file("text")) +
                                         " | base64 -d"),
                  data);
    }
}

TEST(Base64, DecoderSkipsWhiteSpaceAndReadsPaddedGroupsApart)
{
    EXPECT_EQ(decode(" Zm9v\r\nYm\tFy \n"), "foobar");
    EXPECT_EQ(decode("Z g = =\r\n"), "f");
    // Padding ends a group, not the input: each Zg== gives one "f".
    EXPECT_EQ(decode("Zg==Zg=="), "ff");
    EXPECT_EQ(decode(""), "");
    EXPECT_EQ(decode(" \r\n\t"), "");
}

TEST(Base64, BadInputThrowsDataFormatException)
{
    // The first four are cut off inside a group, the others contain characters outside the
    // alphabet. A vertical tab is among these, so it does not count as white space to skip.
    const std::string bad[] = {"Z",     "Zm", "Zm9", "Zm9vY", "Zm9v!A==", "Zm-v", "Zm9v\x80\x80\x80\x80",
                               "Zm9v\v"};
    for (const std::string& text : bad)
        EXPECT_THROW(decode(text), DataFormatException) << text;

    // Without badbit in the exception mask the stream turns bad instead; the
    // bytes before the bad group have been delivered.
    std::istringstream in("Zm9v*m9v");
    // The exception mask is left at its default here, so the loop ends quietly at '*' after "foo".
    Base64Decoder decoder(in);
    std::string result;
    char c;
    while (decoder.get(c))
        result += c;
    EXPECT_EQ(result, "foo");
    EXPECT_TRUE(decoder.bad());
}

TEST(Base64, RoundTripForAnyLineLength)
{
    // Covers no breaks, lengths below one group, and lengths that are and are not multiples of
    // four.
    for (int lineLength : {0, 1, 4, 5, 72, 76})
    {
        for (std::size_t length : {0, 1, 2, 3, 4, 100, 1001})
        {
            // The seed is computed from both loop values, so a failing combination can be repeated
            // with the same data.
            std::string data = randomBytes(length, unsigned(length * 31 + unsigned(lineLength)));
            EXPECT_EQ(decode(encode(data, lineLength)), data) << length << " / " << lineLength;
        }
    }
}

TEST(Base64, AFailedTargetWriteMakesTheEncoderBad)
{
    // Nine bytes encode to twelve characters but only six fit, so the write fails halfway through
    // the second group.
    char buffer[6];
    MemoryOutputStream target(buffer, sizeof(buffer));
    Base64Encoder encoder(target);
    encoder << "abcdefghi";
    encoder.flush();
    EXPECT_TRUE(encoder.bad());
    EXPECT_EQ(std::string(buffer, 6), "YWJjZG");
}
