/*
 * Runs a StreamTokenizer over in-memory streams and checks the tokens it reports, the conversion
 * of token text to values, the calls it refuses and what it owns. A helper registers tokens in
 * table order, reads up to the end of the input and returns class and text of each token for
 * comparison. RunToken does the scanning there: start accepts a first character, then finish takes
 * the rest of the run from the stream. The tokenizer deletes the tokens handed to it, so the tests
 * allocate them with new and do not delete them.
 */
#include "kivo/exception.h"
#include "kivo/streamtokenizer.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace Kivo;

namespace
{

// Accepts a run of characters from a set, and counts its destructions.
class RunToken : public Token
{
public:
    // pDestroyed may be null; otherwise the counter must outlive the token, because the destructor
    // writes through it.
    RunToken(Class cls, std::string chars, int* pDestroyed = nullptr)
        : _class(cls), _chars(std::move(chars)), _pDestroyed(pDestroyed)
    {
    }
    ~RunToken() override
    {
        if (_pDestroyed)
            ++*_pDestroyed;
    }

    bool start(char c, std::istream&) override
    {
        if (_chars.find(c) == std::string::npos)
            return false;
        // Assigned, not appended, so one registered object can serve for many tokens without
        // keeping the text of the last one.
        _value = c;
        return true;
    }

    void finish(std::istream& istr) override
    {
        // The character given to start is already in _value, so reading goes on behind it. Peeking
        // leaves the first character outside the set for the next token, and EOF is tested before
        // the cast to char, which could turn it into an ordinary byte.
        while (istr.peek() != EOF && _chars.find(static_cast<char>(istr.peek())) != std::string::npos)
            _value += static_cast<char>(istr.get());
    }

    Class tokenClass() const override { return _class; }

private:
    Class _class;
    std::string _chars;
    int* _pDestroyed;
};

struct Registration
{
    Token::Class cls; // WHITESPACE registers a WhitespaceToken
    std::string chars;
    int ignore; // -1: let addToken decide
};

using Result = std::vector<std::pair<Token::Class, std::string>>;

Result tokenize(const std::string& text, const std::vector<Registration>& registrations)
{
    std::istringstream istr(text);
    StreamTokenizer tokenizer(istr);
    for (const Registration& r : registrations)
    {
        Token* pToken = r.cls == Token::WHITESPACE ? static_cast<Token*>(new WhitespaceToken)
                                                   : new RunToken(r.cls, r.chars);
        if (r.ignore < 0)
            tokenizer.addToken(pToken);
        else
            tokenizer.addToken(pToken, r.ignore != 0);
    }
    Result result;
    // The bound turns a tokenizer that never reports the end into a failed comparison instead of
    // an endless loop.
    for (int i = 0; i < 100; ++i)
    {
        const Token* pToken = tokenizer.next();
        // Class and text are copied at once, as a RunToken overwrites its value when it starts
        // again.
        result.emplace_back(pToken->tokenClass(), pToken->asString());
        if (pToken->tokenClass() == Token::EOF_TOKEN)
            break;
    }
    // The end of the input is reported again on every further call.
    EXPECT_EQ(tokenizer.next()->tokenClass(), Token::EOF_TOKEN);
    return result;
}

const std::string DIGITS = "0123456789";

} // namespace

TEST(StreamTokenizer, TokenizesByTheFirstAcceptingTokenAndSkipsIgnoredOnes)
{
    const Token::Class INV = Token::INVALID_TOKEN;
    const Token::Class END = Token::EOF_TOKEN;
    const Token::Class WS = Token::WHITESPACE;
    const Token::Class INT = Token::INTEGER_LITERAL;
    const Token::Class ID = Token::IDENTIFIER;
    const Token::Class COM = Token::COMMENT;
    struct Case
    {
        const char* name;
        std::string text;
        std::vector<Registration> registrations;
        Result expected;
    };
    // For 12ab3 with the integer first, the integer takes 12 and stops at a; the identifier then
    // takes ab3, since its set holds digits too. In reverse order the identifier takes all five
    // characters.
    const Case cases[] = {
        {"white space ignored by default", "a  b", {{WS, "", -1}}, {{INV, "a"}, {INV, "b"}, {END, ""}}},
        {"white space kept", "a  b", {{WS, "", 0}}, {{INV, "a"}, {WS, "  "}, {INV, "b"}, {END, ""}}},
        {"nothing registered", "xy", {}, {{INV, "x"}, {INV, "y"}, {END, ""}}},
        {"empty input", "", {{WS, "", -1}}, {{END, ""}}},
        {"only ignored input", " \t\n ", {{WS, "", -1}}, {{END, ""}}},
        {"first registered wins",
         "12ab3",
         {{INT, DIGITS, -1}, {ID, DIGITS + "ab", -1}},
         {{INT, "12"}, {ID, "ab3"}, {END, ""}}},
        {"first registered wins, reversed",
         "12ab3",
         {{ID, DIGITS + "ab", -1}, {INT, DIGITS, -1}},
         {{ID, "12ab3"}, {END, ""}}},
        {"comments ignored by default", "#1#", {{COM, "#", -1}, {INT, DIGITS, -1}}, {{INT, "1"}, {END, ""}}},
        {"comments kept on request",
         "#1",
         {{COM, "#", 0}, {INT, DIGITS, -1}},
         {{COM, "#"}, {INT, "1"}, {END, ""}}},
        {"other classes can be ignored", "1 2", {{INT, DIGITS, 1}, {WS, "", 0}}, {{WS, " "}, {END, ""}}},
        {"bytes above 127 are no white space", "\xa0 ", {{WS, "", -1}}, {{INV, "\xa0"}, {END, ""}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tokenize(c.text, c.registrations), c.expected);
    }
}

namespace
{

class ValueToken : public Token
{
public:
    explicit ValueToken(const std::string& value) { _value = value; }
};

} // namespace

TEST(StreamTokenizer, TokenValueConversions)
{
    EXPECT_EQ(ValueToken("").asChar(), 0);
    EXPECT_EQ(ValueToken("xyz").asChar(), 'x');
    EXPECT_EQ(ValueToken("42").asInteger(), 42);
    EXPECT_EQ(ValueToken("-7").asInteger(), -7);
    // The whole text has to be a number: 4x and 2.5.1 throw although they begin with one.
    EXPECT_THROW(ValueToken("4x").asInteger(), SyntaxException);
    EXPECT_DOUBLE_EQ(ValueToken("2.5").asFloat(), 2.5);
    EXPECT_THROW(ValueToken("2.5.1").asFloat(), SyntaxException);
    EXPECT_EQ(ValueToken("q").tokenClass(), Token::INVALID_TOKEN);

    // The default start records the offered character but declines it.
    ValueToken token("old");
    std::istringstream istr;
    EXPECT_FALSE(token.start('n', istr));
    EXPECT_EQ(token.asString(), "n");
}

TEST(StreamTokenizer, NullTokenOrMissingStreamThrowNullPointerException)
{
    StreamTokenizer tokenizer;
    try
    {
        tokenizer.addToken(nullptr);
        FAIL();
    }
    catch (const NullPointerException& exc)
    {
        // rfind with position 0 can match only at the start, so this checks that the message
        // begins with the argument's name.
        EXPECT_EQ(exc.message().rfind("pToken", 0), 0u) << exc.message();
    }
    EXPECT_THROW(tokenizer.addToken(nullptr, false), NullPointerException);
    try
    {
        tokenizer.next();
        FAIL();
    }
    catch (const NullPointerException& exc)
    {
        EXPECT_EQ(exc.message().rfind("_pIstr", 0), 0u) << exc.message();
    }
    std::istringstream istr("z");
    tokenizer.attachToStream(istr);
    EXPECT_EQ(tokenizer.next()->asString(), "z");
}

TEST(StreamTokenizer, DeletesItsTokensButNotTheStream)
{
    // Declared before the inner scope, so the counter still exists when the tokenizer deletes its
    // tokens.
    int destroyed = 0;
    std::istringstream istr("1 2");
    {
        StreamTokenizer tokenizer(istr);
        tokenizer.addToken(new RunToken(Token::INTEGER_LITERAL, DIGITS, &destroyed));
        tokenizer.addToken(new RunToken(Token::OPERATOR, "+", &destroyed), true);
        EXPECT_EQ(tokenizer.next()->asInteger(), 1);
    }
    EXPECT_EQ(destroyed, 2);
    // The integer token only peeked at the blank, so it is the next character out of the stream.
    EXPECT_EQ(istr.get(), ' ') << "the stream stays usable";
}
