#include "kivo/cppparser/cpptoken.h"
#include "kivo/cppparser/tokenizer.h"

#include "kivo/exception.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using namespace Kivo::CppParser;
using Kivo::Token;

namespace
{

struct Read
{
    Token::Class tokenClass;
    std::string text;
    int id; // asInteger for operators, keywords and integers
};

std::string textOf(const Token* pToken)
{
    const CppToken* pCpp = dynamic_cast<const CppToken*>(pToken);
    return pCpp ? pCpp->text() : pToken->asString();
}

std::vector<Read> tokenize(const std::string& input)
{
    std::istringstream istr(input);
    Tokenizer tokenizer(istr);
    std::vector<Read> result;
    for (const Token* pToken = tokenizer.next(); pToken->tokenClass() != Token::EOF_TOKEN;
         pToken = tokenizer.next())
    {
        const Token::Class c = pToken->tokenClass();
        const bool hasId = c == Token::OPERATOR || c == Token::KEYWORD || c == Token::INTEGER_LITERAL;
        result.push_back(Read{c, textOf(pToken), hasId ? pToken->asInteger() : 0});
    }
    return result;
}

std::string describe(const std::vector<Read>& tokens)
{
    std::string result;
    for (const Read& r : tokens)
        result += std::to_string(r.tokenClass) + ":" + r.text + ":" + std::to_string(r.id) + " ";
    return result;
}

const Token::Class ID = Token::IDENTIFIER;
const Token::Class KW = Token::KEYWORD;
const Token::Class OP = Token::OPERATOR;
const Token::Class INT = Token::INTEGER_LITERAL;
const Token::Class FLT = Token::FLOAT_LITERAL;
const Token::Class STR = Token::STRING_LITERAL;
const Token::Class CHR = Token::CHAR_LITERAL;
const Token::Class CMT = Token::COMMENT;
const Token::Class DOC = Token::SPECIAL_COMMENT;
const Token::Class PRE = Token::PREPROCESSOR;
const Token::Class BAD = Token::INVALID_TOKEN;

} // namespace

TEST(Tokenizer, TokensOfEachClass)
{
    const struct
    {
        const char* input;
        std::vector<Read> tokens;
    } cases[] = {
        {"a->b", {{ID, "a", 0}, {OP, "->", 38}, {ID, "b", 0}}},
        {"x>>=1", {{ID, "x", 0}, {OP, ">>=", 14}, {INT, "1", 1}}},
        {"a<<=b<=c<d",
         {{ID, "a", 0},
          {OP, "<<=", 10},
          {ID, "b", 0},
          {OP, "<=", 8},
          {ID, "c", 0},
          {OP, "<", 7},
          {ID, "d", 0}}},
        {"a->*b", {{ID, "a", 0}, {OP, "->", 38}, {OP, "*", 28}, {ID, "b", 0}}},
        {"f(...)", {{ID, "f", 0}, {OP, "(", 3}, {OP, "...", 43}, {OP, ")", 4}}},
        {"A::b;", {{ID, "A", 0}, {OP, "::", 45}, {ID, "b", 0}, {OP, ";", 46}}},
        {"i++ += -- -= ! != && || |= &= ^= %= *= /= ?",
         {{ID, "i", 0},
          {OP, "++", 34},
          {OP, "+=", 33},
          {OP, "--", 37},
          {OP, "-=", 36},
          {OP, "!", 17},
          {OP, "!=", 18},
          {OP, "&&", 21},
          {OP, "||", 24},
          {OP, "|=", 23},
          {OP, "&=", 20},
          {OP, "^=", 26},
          {OP, "%=", 40},
          {OP, "*=", 29},
          {OP, "/=", 31},
          {OP, "?", 47}}},
        {".5", {{FLT, ".5", 0}}},
        {"a.b", {{ID, "a", 0}, {OP, ".", 42}, {ID, "b", 0}}},
        {"0x1Fu", {{INT, "0x1Fu", 31}}},
        {"0X1F", {{INT, "0", 0}, {ID, "X1F", 0}}},
        {"010", {{INT, "010", 8}}},
        {"1.e5f", {{FLT, "1.e5f", 0}}},
        {"2.5E-3L", {{FLT, "2.5E-3L", 0}}},
        {"10UL", {{INT, "10UL", 10}}},
        {"1...", {{INT, "1", 1}, {OP, "...", 43}}},
        {"Class CLASS class final override $x",
         {{ID, "Class", 0},
          {ID, "CLASS", 0},
          {KW, "class", 16},
          {ID, "final", 0},
          {ID, "override", 0},
          {ID, "$x", 0}}},
        {"\"a\\\"b\" 'c'", {{STR, "\"a\\\"b\"", 0}, {CHR, "'c'", 0}}},
        {"\"line\\\nnext\"", {{STR, "\"line\\\nnext\"", 0}}},
        {"/// text\n//@ remote\n/* x */",
         {{DOC, "/// text", 0}, {CMT, "//@ remote", 0}, {CMT, "/* x */", 0}}},
        {"/* open", {{CMT, "/* open", 0}}},
        {"a/b", {{ID, "a", 0}, {OP, "/", 30}, {ID, "b", 0}}},
        {"#define A \\\n  1\nx", {{PRE, "#define A   1", 0}, {ID, "x", 0}}},
        {"#define A \\\r\n  1\r\nx", {{PRE, "#define A   1", 0}, {ID, "x", 0}}},
        {"#define A \\\r  1\rx", {{PRE, "#define A   1", 0}, {ID, "x", 0}}},
        {"#x \\y", {{PRE, "#x \\y", 0}}},
        {"\\ `", {{BAD, "\\", 0}, {BAD, "`", 0}}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(describe(c.tokens), describe(tokenize(c.input))) << c.input;
}

TEST(Tokenizer, LiteralValues)
{
    const struct
    {
        const char* input;
        const char* string;
        char character;
    } cases[] = {
        {"\"a\\nb\"", "anb", 0}, {"\"say \\\"hi\\\"\"", "say \"hi\"", 0},
        {"'a'", nullptr, 'a'},   {"'\\''", nullptr, '\''},
        {"'ab'", nullptr, 'b'},  {"''", nullptr, '\0'},
    };
    for (const auto& c : cases)
    {
        std::istringstream istr(c.input);
        Tokenizer tokenizer(istr);
        const Token* pToken = tokenizer.next();
        if (c.string)
            EXPECT_EQ(c.string, pToken->asString()) << c.input;
        else
            EXPECT_EQ(c.character, pToken->asChar()) << c.input;
    }

    std::istringstream istr("/// text //@ remote\n//@ remote\n/* x */ 1.5e3");
    Tokenizer tokenizer(istr);
    EXPECT_EQ(" text //@ remote", tokenizer.next()->asString());
    EXPECT_EQ("@ remote", tokenizer.next()->asString());
    EXPECT_EQ(" x */", tokenizer.next()->asString());
    EXPECT_DOUBLE_EQ(1500.0, tokenizer.next()->asFloat());
}

TEST(Tokenizer, ErrorTexts)
{
    const struct
    {
        const char* input;
        const char* message;
    } cases[] = {
        {"\"open\nx\"", "Unterminated string literal"},
        {"\"open", "Unterminated string literal"},
        {"'a", "Unterminated character literal"},
        {"'a\r'", "Unterminated character literal"},
        {"1.5e ", "expected: digit, got:  "},
        {"1e+x", "expected: digit, got: x"},
        {"a..b", "expected: ., got: b"},
    };
    for (const auto& c : cases)
    {
        std::istringstream istr(c.input);
        Tokenizer tokenizer(istr);
        try
        {
            while (tokenizer.next()->tokenClass() != Token::EOF_TOKEN)
            {
            }
            ADD_FAILURE() << "no error for " << c.input;
        }
        catch (const Kivo::SyntaxException& exc)
        {
            EXPECT_EQ(c.message, exc.message()) << c.input;
        }
    }
}

TEST(Tokenizer, KeywordTableWhole)
{
    const std::string keywords =
        "alignas alignof and and_eq asm auto bitand bitor bool break case catch char char16_t char32_t class "
        "compl const constexpr const_cast continue decltype default delete do double dynamic_cast else enum "
        "explicit export extern false float for friend goto if inline int long mutable namespace new "
        "noexcept "
        "not not_eq nullptr operator or or_eq private protected public register reinterpret_cast return "
        "short "
        "signed sizeof static static_assert static_cast struct switch template this thread_local throw true "
        "try "
        "typedef typeid typename union unsigned using virtual void volatile wchar_t while xor xor_eq";
    const std::vector<Read> tokens = tokenize(keywords);
    ASSERT_EQ(84u, tokens.size());
    ASSERT_EQ(84, IdentifierToken::KEYWORD_COUNT);
    for (std::size_t i = 0; i < tokens.size(); ++i)
    {
        EXPECT_EQ(KW, tokens[i].tokenClass) << tokens[i].text;
        EXPECT_EQ(static_cast<int>(i + 1), tokens[i].id) << tokens[i].text;
    }
    const struct
    {
        int id;
        int expected;
    } named[] = {{IdentifierToken::KW_CLASS, 16},    {IdentifierToken::KW_STRUCT, 64},
                 {IdentifierToken::KW_ENUM, 29},     {IdentifierToken::KW_EXTERN, 32},
                 {IdentifierToken::KW_FRIEND, 36},   {IdentifierToken::KW_NAMESPACE, 43},
                 {IdentifierToken::KW_TEMPLATE, 66}, {IdentifierToken::KW_TYPEDEF, 72},
                 {IdentifierToken::KW_USING, 77},    {IdentifierToken::KW_XOR_EQ, 84}};
    for (const auto& n : named)
        EXPECT_EQ(n.expected, n.id);
}

TEST(Tokenizer, OperatorTableWhole)
{
    const std::string operators =
        "[ ] ( ) { } < <= << <<= > >= >> >>= = == ! != & &= && | |= || ^ ^= ~ * *= / "
        "/= + += ++ - -= -- -> % %= , . ... : :: ; ?";
    const std::vector<Read> tokens = tokenize(operators);
    ASSERT_EQ(47u, tokens.size());
    ASSERT_EQ(47, OperatorToken::OPERATOR_COUNT);
    for (std::size_t i = 0; i < tokens.size(); ++i)
    {
        EXPECT_EQ(OP, tokens[i].tokenClass) << tokens[i].text;
        EXPECT_EQ(static_cast<int>(i + 1), tokens[i].id) << tokens[i].text;
    }
    const struct
    {
        int id;
        int expected;
    } named[] = {{OperatorToken::OP_OPENBRACE, 5}, {OperatorToken::OP_OPENPARENT, 3},
                 {OperatorToken::OP_LT, 7},        {OperatorToken::OP_DBL_COLON, 45},
                 {OperatorToken::OP_SHR, 13},      {OperatorToken::OP_QUESTION, 47}};
    for (const auto& n : named)
        EXPECT_EQ(n.expected, n.id);
}
