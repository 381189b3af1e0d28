#ifndef KIVO_TOKEN_H
#define KIVO_TOKEN_H

#include <istream>
#include <string>

namespace Kivo
{

// One kind of token for the StreamTokenizer. A token recognises its kind by
// the first character (start) and then reads the rest of itself from the
// stream (finish); its value is the text last read. Derived classes define
// the kinds of a language; this base accepts nothing.
class Token
{
public:
    // The kinds of token. The values 2, 7 and 9 are unused.
    enum Class
    {
        IDENTIFIER = 0,
        KEYWORD = 1,
        OPERATOR = 3,
        STRING_LITERAL = 4,
        CHAR_LITERAL = 5,
        INTEGER_LITERAL = 6,
        FLOAT_LITERAL = 8,
        COMMENT = 10,
        SPECIAL_COMMENT = 11,
        PREPROCESSOR = 12,
        WHITESPACE = 13,
        EOF_TOKEN = 14,
        INVALID_TOKEN = 15
    };

    Token();
    virtual ~Token();

    // Offered c, the first character of a possible token, already taken from
    // the stream: answers whether this token starts with it and, if so,
    // records it. The default records c as the value and declines.
    virtual bool start(char c, std::istream& istr);

    // Reads the rest of an accepted token. The default reads nothing.
    virtual void finish(std::istream& istr);

    virtual Class tokenClass() const;

    virtual std::string asString() const;

    // The value as a decimal int; SyntaxException when it is none.
    virtual int asInteger() const;

    // The value as a floating-point number; SyntaxException when it is none.
    virtual double asFloat() const;

    // The first character of the value, 0 when the value is empty.
    virtual char asChar() const;

protected:
    std::string _value;
};

// A run of white space (as Ascii::isSpace decides).
class WhitespaceToken : public Token
{
public:
    WhitespaceToken();
    ~WhitespaceToken() override;

    bool start(char c, std::istream& istr) override;
    void finish(std::istream& istr) override;
    Class tokenClass() const override;
};

// The end of the input.
class EOFToken : public Token
{
public:
    EOFToken();
    ~EOFToken() override;

    Class tokenClass() const override;
};

// A character that no registered token accepts.
class InvalidToken : public Token
{
public:
    InvalidToken();
    ~InvalidToken() override;

    Class tokenClass() const override;
};

} // namespace Kivo

#endif
