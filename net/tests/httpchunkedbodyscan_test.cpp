/*
 * Feeds chunked HTTP bodies to a scanner and checks at which byte it declares them complete or
 * malformed, and how many data bytes it still expects. The scanner keeps its state between calls,
 * so the pieces of a body must be passed in order and each body needs a scanner of its own. Once
 * given, a final verdict has to stand, whatever bytes follow.
 */
#include "kivo/net/httpchunkedbodyscan.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kivo::Net;

TEST(HTTPChunkedBodyScanTest, TellsWhereTheBodyEndsAsItsBytesCome)
{
    // Each text is followed by what another message might start with. The
    // verdict stays INCOMPLETE until the byte at which the body ends (or
    // proves malformed), whether the bytes come one by one or all at once.
    struct Case
    {
        const char* name;
        // The last byte is the one that decides: "3\n" must still be INCOMPLETE after the 3 and
        // turn MALFORMED at the line feed. A new row must stop exactly there.
        std::string body;
        HTTPChunkedBodyScan::Verdict verdict;
    };
    const Case cases[] = {
        {"last chunk only", "0\r\n\r\n", HTTPChunkedBodyScan::COMPLETE},
        {"chunks with an extension", "3\r\nabc\r\n2;x=y\r\nde\r\n0\r\n\r\n", HTTPChunkedBodyScan::COMPLETE},
        {"trailer fields", "1\r\nx\r\n0\r\nA: 1\r\nB: 2\r\n\r\n", HTTPChunkedBodyScan::COMPLETE},
        {"blanks before an extension", "3 \t;x\r\nabc\r\n0\r\n\r\n", HTTPChunkedBodyScan::COMPLETE},
        {"trailer with bare line feeds", "0\r\nA: 1\n\n", HTTPChunkedBodyScan::COMPLETE},
        // RFC 9112 section 7.1: 1*HEXDIG, extensions after ";", CR LF.
        {"bare line feed after the size", "3\n", HTTPChunkedBodyScan::MALFORMED},
        {"hexadecimal prefix", "0x", HTTPChunkedBodyScan::MALFORMED},
        {"sign", "+", HTTPChunkedBodyScan::MALFORMED},
        {"blank before the size", " ", HTTPChunkedBodyScan::MALFORMED},
        {"text after the size", "5 g", HTTPChunkedBodyScan::MALFORMED},
        {"text after the last size", "0 g", HTTPChunkedBodyScan::MALFORMED},
        {"blank before the line end", "5 \r", HTTPChunkedBodyScan::MALFORMED},
        {"CR alone after the size", "5\rx", HTTPChunkedBodyScan::MALFORMED},
        {"control character in an extension", "5;a\x01", HTTPChunkedBodyScan::MALFORMED},
        {"data without CR LF", "3\r\nabc\n", HTTPChunkedBodyScan::MALFORMED},
        {"CR alone after the data", "3\r\nabc\rx", HTTPChunkedBodyScan::MALFORMED},
        {"empty line not CR LF", "0\r\n\rx", HTTPChunkedBodyScan::MALFORMED},
        {"data that looks like framing", "5\r\n0\r\n\r\n\r\n0\r\n\r\n", HTTPChunkedBodyScan::COMPLETE},
        {"leading zeros, capitals", "000A\r\n0123456789\r\n0\r\n\r\n", HTTPChunkedBodyScan::COMPLETE},
        {"size not a number", "z", HTTPChunkedBodyScan::MALFORMED},
        {"data longer than its size", "3\r\nabcG", HTTPChunkedBodyScan::MALFORMED},
        {"too many digits", std::string(65, '0') + "\r", HTTPChunkedBodyScan::MALFORMED},
        {"size beyond the parser's", "100000000\r", HTTPChunkedBodyScan::MALFORMED},
    };
    const std::string after = "GET / HTTP/1.1\r\n";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string text = c.body + after;
        HTTPChunkedBodyScan byByte;
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            const HTTPChunkedBodyScan::Verdict verdict = byByte.scan(&text[i], &text[i] + 1);
            // For "0\r\n\r\n" the first four bytes give INCOMPLETE, the fifth COMPLETE, and so
            // does each of the 16 bytes of the next message.
            ASSERT_EQ(i + 1 < c.body.size() ? HTTPChunkedBodyScan::INCOMPLETE : c.verdict, verdict)
                << "after " << i + 1 << " bytes";
        }
        // The cut lies just before the deciding byte, so the second call gets that byte and the
        // next message together. For a body of one byte, such as "z", the first call gets an empty
        // range and must stay INCOMPLETE.
        HTTPChunkedBodyScan whole;
        EXPECT_EQ(HTTPChunkedBodyScan::INCOMPLETE, whole.scan(text.data(), text.data() + c.body.size() - 1));
        EXPECT_EQ(c.verdict, whole.scan(text.data() + c.body.size() - 1, text.data() + text.size()));
    }
}

TEST(HTTPChunkedBodyScanTest, CountsTheDataStillDue)
{
    HTTPChunkedBodyScan scan;
    const std::string text = "a\r\n0123";
    // This stops after the CR, so the size line is not finished and no data is due yet. The line
    // feed then makes the size count: hexadecimal a is 10, less the four bytes 0123 leaves 6.
    scan.scan(text.data(), text.data() + 2);
    EXPECT_EQ(0u, scan.dataDue());
    scan.scan(text.data() + 2, text.data() + text.size());
    EXPECT_EQ(6u, scan.dataDue());
}
