#include "../src/replybuffer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using Kivo::UPnP::SOAP::ReplyStream;

namespace
{

// Text whose every byte tells its place, so that a block written twice,
// left out or cut short shows.
std::string pattern(std::size_t length, std::size_t offset)
{
    std::string text(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>('a' + (offset + i * 7) % 26);
    return text;
}

} // namespace

TEST(ReplyBuffer, GivesBackWhatWasWrittenAcrossItsBlocks)
{
    // Pieces as a serializer writes them: single characters, runs that end
    // exactly at a block's end or cross it, and one larger than any block.
    const std::vector<std::vector<std::size_t>> cases = {
        {},
        {1},
        {4095, 1, 1},
        {4096, 8192, 1},
        {3000, 3000, 3000, 3000},
        {200000},
        {1, 65536, 65536, 65536, 7},
    };
    for (const auto& pieces : cases)
    {
        ReplyStream reply;
        std::string expected;
        for (std::size_t length : pieces)
        {
            const std::string piece = pattern(length, expected.size());
            if (length == 1)
                reply.put(piece[0]);
            else
                reply.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            expected += piece;
        }
        ASSERT_TRUE(reply.good());
        EXPECT_EQ(expected.size(), reply.size());
        std::ostringstream out;
        reply.writeTo(out);
        EXPECT_TRUE(out.str() == expected) << "pieces: " << pieces.size() << ", bytes " << out.str().size();
    }
}
