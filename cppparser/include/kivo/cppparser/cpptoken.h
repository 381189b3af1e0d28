#ifndef KIVO_CPPPARSER_CPPTOKEN_H
#define KIVO_CPPPARSER_CPPTOKEN_H

#include "kivo/token.h"

#include <istream>
#include <map>
#include <string>

namespace Kivo
{
namespace CppParser
{

// Base of the C++ tokens. Each token object is reused for every token of its
// kind: start() replaces the text.
class CppToken : public Token
{
public:
    CppToken();
    ~CppToken() override;

    // The token as read, quotes and comment markers included.
    const std::string& text() const { return _value; }

protected:
    // Throws SyntaxException "expected: <expected>, got: <actual>".
    [[noreturn]] void syntaxError(const std::string& expected, const std::string& actual) const;

    // Appends the next character of the stream to the text.
    void take(std::istream& istr);
};

// Operators and punctuators, with their ids.
class OperatorToken : public CppToken
{
public:
    enum Tokens
    {
        OP_OPENBRACKET = 1,
        OP_CLOSEBRACKET,
        OP_OPENPARENT,
        OP_CLOSEPARENT,
        OP_OPENBRACE,
        OP_CLOSEBRACE,
        OP_LT,
        OP_LE,
        OP_SHL,
        OP_SHL_ASSIGN,
        OP_GT,
        OP_GE,
        OP_SHR,
        OP_SHR_ASSIGN,
        OP_ASSIGN,
        OP_EQ,
        OP_NOT,
        OP_NE,
        OP_BITAND,
        OP_BITAND_ASSIGN,
        OP_AND,
        OP_BITOR,
        OP_BITOR_ASSIGN,
        OP_OR,
        OP_XOR,
        OP_XOR_ASSIGN,
        OP_COMPL,
        OP_ASTERISK,
        OP_ASTERISK_ASSIGN,
        OP_SLASH,
        OP_SLASH_ASSIGN,
        OP_PLUS,
        OP_PLUS_ASSIGN,
        OP_INCR,
        OP_MINUS,
        OP_MINUS_ASSIGN,
        OP_DECR,
        OP_ARROW,
        OP_MOD,
        OP_MOD_ASSIGN,
        OP_COMMA,
        OP_PERIOD,
        OP_ELLIPSIS,
        OP_COLON,
        OP_DBL_COLON,
        OP_SEMICOLON,
        OP_QUESTION
    };

    OperatorToken();
    ~OperatorToken() override;

    bool start(char c, std::istream& istr) override;
    void finish(std::istream& istr) override;
    Class tokenClass() const override;
    // The operator's id; 0 for text that is no operator.
    int asInteger() const override;

    // The operators in id order, id 1 first.
    static const char* const OPERATORS[];
    static const int OPERATOR_COUNT;

private:
    static const std::map<std::string, int>& table();

    const std::map<std::string, int>& _opMap;
};

// Identifiers and keywords; a keyword's id is its position in KEYWORDS.
class IdentifierToken : public CppToken
{
public:
    enum Keywords
    {
        KW_ALIGNAS = 1,
        KW_ALIGNOF,
        KW_AND,
        KW_AND_EQ,
        KW_ASM,
        KW_AUTO,
        KW_BITAND,
        KW_BITOR,
        KW_BOOL,
        KW_BREAK,
        KW_CASE,
        KW_CATCH,
        KW_CHAR,
        KW_CHAR16_T,
        KW_CHAR32_T,
        KW_CLASS,
        KW_COMPL,
        KW_CONST,
        KW_CONSTEXPR,
        KW_CONST_CAST,
        KW_CONTINUE,
        KW_DECLTYPE,
        KW_DEFAULT,
        KW_DELETE,
        KW_DO,
        KW_DOUBLE,
        KW_DYNAMIC_CAST,
        KW_ELSE,
        KW_ENUM,
        KW_EXPLICIT,
        KW_EXPORT,
        KW_EXTERN,
        KW_FALSE,
        KW_FLOAT,
        KW_FOR,
        KW_FRIEND,
        KW_GOTO,
        KW_IF,
        KW_INLINE,
        KW_INT,
        KW_LONG,
        KW_MUTABLE,
        KW_NAMESPACE,
        KW_NEW,
        KW_NOEXCEPT,
        KW_NOT,
        KW_NOT_EQ,
        KW_NULLPTR,
        KW_OPERATOR,
        KW_OR,
        KW_OR_EQ,
        KW_PRIVATE,
        KW_PROTECTED,
        KW_PUBLIC,
        KW_REGISTER,
        KW_REINTERPRET_CAST,
        KW_RETURN,
        KW_SHORT,
        KW_SIGNED,
        KW_SIZEOF,
        KW_STATIC,
        KW_STATIC_ASSERT,
        KW_STATIC_CAST,
        KW_STRUCT,
        KW_SWITCH,
        KW_TEMPLATE,
        KW_THIS,
        KW_THREAD_LOCAL,
        KW_THROW,
        KW_TRUE,
        KW_TRY,
        KW_TYPEDEF,
        KW_TYPEID,
        KW_TYPENAME,
        KW_UNION,
        KW_UNSIGNED,
        KW_USING,
        KW_VIRTUAL,
        KW_VOID,
        KW_VOLATILE,
        KW_WCHAR_T,
        KW_WHILE,
        KW_XOR,
        KW_XOR_EQ
    };

    IdentifierToken();
    ~IdentifierToken() override;

    bool start(char c, std::istream& istr) override;
    void finish(std::istream& istr) override;
    // KEYWORD for a keyword, else IDENTIFIER.
    Class tokenClass() const override;
    // The keyword's id; 0 for a plain identifier.
    int asInteger() const override;

    // The keywords in id order, id 1 first.
    static const char* const KEYWORDS[];
    static const int KEYWORD_COUNT;
    // Whether the word is one of KEYWORDS.
    static bool isKeyword(const std::string& word);

private:
    static const std::map<std::string, int>& table();

    const std::map<std::string, int>& _kwMap;
};

// A string literal; asString() gives its contents with each backslash
// dropped and the character after it kept as it is.
class StringLiteralToken : public CppToken
{
public:
    StringLiteralToken();
    ~StringLiteralToken() override;

    bool start(char c, std::istream& istr) override;
    // SyntaxException "Unterminated string literal" at a line end or the end
    // of the input.
    void finish(std::istream& istr) override;
    Class tokenClass() const override;
    std::string asString() const override;
};

// A character literal; asChar() gives the last character it holds.
class CharLiteralToken : public CppToken
{
public:
    CharLiteralToken();
    ~CharLiteralToken() override;

    bool start(char c, std::istream& istr) override;
    // SyntaxException "Unterminated character literal".
    void finish(std::istream& istr) override;
    Class tokenClass() const override;
    char asChar() const override;
};

// An integer or floating-point literal with its suffixes.
class NumberLiteralToken : public CppToken
{
public:
    NumberLiteralToken();
    ~NumberLiteralToken() override;

    bool start(char c, std::istream& istr) override;
    void finish(std::istream& istr) override;
    // FLOAT_LITERAL with a decimal point or an exponent, else INTEGER_LITERAL.
    Class tokenClass() const override;
    // The value in the base its prefix gives (0x hexadecimal, 0 octal).
    int asInteger() const override;
    double asFloat() const override;

private:
    bool _isFloat;
};

// A line or block comment; one whose third character is '/' ("///") is a
// documentation comment (SPECIAL_COMMENT).
class CommentToken : public CppToken
{
public:
    CommentToken();
    ~CommentToken() override;

    bool start(char c, std::istream& istr) override;
    void finish(std::istream& istr) override;
    Class tokenClass() const override;
    // The text after "//" or "/*", or after "///" for a documentation comment.
    std::string asString() const override;
};

// A preprocessor line, continuation lines joined.
class PreprocessorToken : public CppToken
{
public:
    PreprocessorToken();
    ~PreprocessorToken() override;

    bool start(char c, std::istream& istr) override;
    void finish(std::istream& istr) override;
    Class tokenClass() const override;
};

} // namespace CppParser
} // namespace Kivo

#endif
