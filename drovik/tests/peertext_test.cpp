/*
 * Runs peerTextForLog over a table of text, byte limit and expected log form, covering escapes, a
 * doubled backslash and the cut.
 */
#include "kivo/drovik/peertext.h"

#include <gtest/gtest.h>

using Kivo::Drovik::peerTextForLog;

TEST(PeerText, ControlCharactersAreEscapedAndLongTextIsCut)
{
    struct Row
    {
        std::string text;
        // The limit is inclusive: with 8, eight bytes pass whole, while nine keep their first
        // eight and gain the full length.
        std::size_t maxBytes;
        std::string logged;
    };
    const Row rows[] = {
        {"", 8, ""},
        {"tcp/Calculator/calc1", 64, "tcp/Calculator/calc1"},
        {"a\nb\r\tc\\d", 64, "a\\nb\\r\\tc\\\\d"},
        {std::string("x\0y\x1b\x7f", 5), 64, "x\\x00y\\x1b\\x7f"},
        // Bytes of other scripts stay as they are.
        {"caf\xc3\xa9", 64, "caf\xc3\xa9"},
        {"abcdefgh", 8, "abcdefgh"},
        {"abcdefghi", 8, "abcdefgh...[9 bytes]"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.logged);
        EXPECT_EQ(peerTextForLog(row.text, row.maxBytes), row.logged);
    }
}
