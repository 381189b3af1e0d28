/*
 * Checks the UTF-16 to UTF-8 helper and the names, inheritance and cloning of the Fast Infoset
 * exceptions.
 */
#include "kivo/fastinfoset/fisexception.h"
#include "kivo/fastinfoset/utility.h"

#include <gtest/gtest.h>

using namespace Kivo::FastInfoset;

namespace
{

TEST(UtilityTest, Utf16ToUtf8AppendsAndReplacesMalformedInput)
{
    std::string text = "x";
    // The explicit length keeps the zero bytes. Bytes 00 41 become "A", 00 E9 becomes C3 A9, and
    // both follow the "x" already there.
    Utility::utf16ToUTF8(std::string("\x00\x41\x00\xE9", 4), text);
    EXPECT_EQ(text, "xA\xC3\xA9");
    std::string bad;
    Utility::utf16ToUTF8(std::string("\x00\x41\x00", 3), bad); // a trailing half character
    EXPECT_EQ(bad, "A?");
}

TEST(UtilityTest, ExceptionFamily)
{
    FISParseException parse("Unexpected end of stream while reading integer");
    EXPECT_EQ(parse.displayText(),
              "FastInfoset Parse Exception: Unexpected end of stream while reading integer");
    EXPECT_THROW(throw FISEncodingException("x"), FISException);
    EXPECT_THROW(throw FISParseException("x"), Kivo::RuntimeException);
    std::unique_ptr<Kivo::Exception> clone(parse.clone());
    // Rethrowing through the base pointer must keep the derived type.
    EXPECT_THROW(clone->rethrow(), FISParseException);
    EXPECT_STREQ(FISException("m").name(), "FastInfoset Exception");
    EXPECT_STREQ(FISEncodingException("m").name(), "FastInfoset Encoding Exception");
}

} // namespace
