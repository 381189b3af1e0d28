/*
 * Recognises operators and punctuation, taking the longest one that matches. start() accepts a
 * first character after looking ahead where it could also begin a number or a comment; finish()
 * then adds up to two more. The finished text is looked up in a shared table for the number by
 * which the parser tells operators apart.
 */
#include "kivo/cppparser/cpptoken.h"

#include "literaltext.h"

#include "idtable.h"

#include "kivo/bugcheck.h"

#include <cctype>
#include <cstring>

namespace Kivo
{
namespace CppParser
{

namespace
{

using Traits = std::char_traits<char>;

std::string charText(int c)
{
    // The end of input has no character to show in an error message.
    return c == Traits::eof() ? std::string() : std::string(1, static_cast<char>(c));
}

} // namespace

// As with the keywords, a number is a position counted from 1 ("[" is 1, "]" is 2), and the parser
// compares it with the OP_ constants. Reordering the list or inserting into it breaks that match
// unless the constants change too.
const char* const OperatorToken::OPERATORS[] = {
    "[",  "]",  "(", ")",  "{",  "}",  "<",  "<=", "<<", "<<=", ">",   ">=", ">>", ">>=", "=",  "==",
    "!",  "!=", "&", "&=", "&&", "|",  "|=", "||", "^",  "^=",  "~",   "*",  "*=", "/",   "/=", "+",
    "+=", "++", "-", "-=", "--", "->", "%",  "%=", ",",  ".",   "...", ":",  "::", ";",   "?"};

const int OperatorToken::OPERATOR_COUNT = sizeof(OPERATORS) / sizeof(OPERATORS[0]);

// Built once and shared by every token object: a tokenizer is made for
// each preprocessor line the header parser reads.
const std::map<std::string, int>& OperatorToken::table()
{
    static const std::map<std::string, int> ids = makeIdTable(OPERATORS, OPERATOR_COUNT);
    return ids;
}

OperatorToken::OperatorToken() : _opMap(table()) {}

OperatorToken::~OperatorToken() = default;

bool OperatorToken::start(char c, std::istream& istr)
{
    // '.' and '/' are absent because they need the lookahead below.
    static const char operatorChars[] = "!%&()*+,-:;<=>?[]^{|}~";
    _value = c;
    // strchr() also finds the terminating null, so a null character must be ruled out first.
    if (c != '\0' && std::strchr(operatorChars, c))
        return true;
    const int next = istr.peek();
    // A point before a digit, as in ".5", belongs to a number.
    if (c == '.')
        return !isDigit(next);
    if (c == '/')
        return next != '/' && next != '*';
    return false;
}

void OperatorToken::finish(std::istream& istr)
{
    const int next = istr.peek();
    switch (_value[0])
    {
    case '!':
    case '%':
    case '*':
    case '/':
    case '=':
    case '^':
        if (next == '=')
            take(istr);
        break;
    case '&':
    case '|':
    case '+':
        // Either doubled or followed by '=': "&&" or "&=".
        if (next == _value[0] || next == '=')
            take(istr);
        break;
    case '-':
        if (next == '-' || next == '=' || next == '>')
            take(istr);
        break;
    case ':':
        if (next == ':')
            take(istr);
        break;
    case '<':
    case '>':
        // For "<<=" the second '<' is taken, then '='. A ">>" always becomes one token, even where
        // it closes two template argument lists; the parser counts it as two there.
        if (next == _value[0])
        {
            take(istr);
            if (istr.peek() == '=')
                take(istr);
        }
        else if (next == '=')
        {
            take(istr);
        }
        break;
    case '.':
        if (next == '.')
        {
            take(istr);
            const int third = istr.peek();
            // Two points form no operator, and the second has already been consumed, so the token
            // cannot fall back to a single point.
            if (third != '.')
                syntaxError(".", charText(third));
            take(istr);
        }
        break;
    case '(':
    case ')':
    case ',':
    case ';':
    case '?':
    case '[':
    case ']':
    case '{':
    case '}':
    case '~':
        break;
    default:
        // Each character start() accepts has a case above; one added there needs a case here as
        // well.
        KIVO_BUGCHECK();
    }
}

Token::Class OperatorToken::tokenClass() const
{
    return OPERATOR;
}

int OperatorToken::asInteger() const
{
    auto it = _opMap.find(_value);
    // The table's numbers start at 1, so 0 stands for text that is no operator.
    return it == _opMap.end() ? 0 : it->second;
}

} // namespace CppParser
} // namespace Kivo
