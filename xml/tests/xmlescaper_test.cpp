#include "../src/xmlescaper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

using namespace Kivo::XML::Escaper;

// The mask of a block of sixteen bytes as its bytes' classes say: a byte is
// marked when it is not written as it is.
std::uint32_t maskByTable(const std::string& block, const EscapeTable& table)
{
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < 16; ++i)
        mask |= std::uint32_t(table.cls[static_cast<unsigned char>(block[i])] != BYTE_PLAIN) << i;
    return mask;
}

template <bool ATTRIBUTE> void expectMasks(const std::string& block)
{
    ASSERT_EQ(block.size(), 16u);
    Bytes16 v;
    std::memcpy(&v, block.data(), 16);
    const Bytes16 marks = marksOf<ATTRIBUTE>(v);
    const std::uint32_t expected = maskByTable(block, ATTRIBUTE ? ATTRIBUTE_TABLE : TEXT_TABLE);
    EXPECT_EQ(portableMaskOf(marks), expected) << block << (ATTRIBUTE ? " (attribute)" : " (text)");
    EXPECT_EQ(portableAnyMarked(marks), expected != 0) << block;
    // The way the build takes (vector instructions where there are).
    EXPECT_EQ(maskOf(marks), expected) << block;
    EXPECT_EQ(markedMask<ATTRIBUTE>(block.data()), expected) << block;
}

// The masks of blocks made without vector instructions are those the
// classes of their bytes give, plain blocks none, in text and in values.
TEST(XMLEscaperTest, MasksOfBlocksWithoutVectorInstructionsAreThoseOfTheBytesClasses)
{
    const std::string blocks[] = {
        "plain text here.",
        "&irst byte marks",
        "last byte marks<",
        "tab\there\nand\rCR.",
        "\"q' <a> & b '' \"",
        "caf\xC3\xA9 na\xC3\xAFve \xE6\x97\xA5",
        std::string("nul\0and\x01\x1F\x7F~ok:-)", 16),
        "&&&&&&&&''''''''",
        "%()*+,-./0;=?@[]",
    };
    for (const std::string& block : blocks)
    {
        expectMasks<false>(block);
        expectMasks<true>(block);
    }
    // Each byte value at each end and in the middle of a plain block.
    for (int c = 0; c < 256; ++c)
    {
        for (std::size_t at : {std::size_t(0), std::size_t(7), std::size_t(15)})
        {
            std::string block(16, 'x');
            block[at] = static_cast<char>(c);
            expectMasks<false>(block);
            expectMasks<true>(block);
        }
    }
}

} // namespace
