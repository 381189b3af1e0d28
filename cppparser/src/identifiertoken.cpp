/*
 * Recognises identifiers and keywords, both read by the same rules and told apart afterwards by a
 * table lookup. start() judges the first character, finish() then takes the rest from the stream,
 * and only after that do tokenClass() and asInteger() give a valid answer. The lookup table is
 * built on first use from the keyword list.
 */
#include "kivo/cppparser/cpptoken.h"

#include "idtable.h"

#include <cctype>

namespace Kivo
{
namespace CppParser
{

namespace
{

bool isIdentifierStart(int c)
{
    // Plain range tests keep the result independent of the locale, and the end-of-input value
    // falls outside them all.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$';
}

bool isIdentifierPart(int c)
{
    return isIdentifierStart(c) || (c >= '0' && c <= '9');
}

} // namespace

// The order matters: a keyword's number is its position counted from 1, so "alignas" is 1 and
// "auto" is 6. The parser compares these numbers with the KW_ constants, so a word inserted here
// shifts all later numbers and the constants must follow.
const char* const IdentifierToken::KEYWORDS[] = {
    "alignas",   "alignof",  "and",      "and_eq",    "asm",          "auto",          "bitand",
    "bitor",     "bool",     "break",    "case",      "catch",        "char",          "char16_t",
    "char32_t",  "class",    "compl",    "const",     "constexpr",    "const_cast",    "continue",
    "decltype",  "default",  "delete",   "do",        "double",       "dynamic_cast",  "else",
    "enum",      "explicit", "export",   "extern",    "false",        "float",         "for",
    "friend",    "goto",     "if",       "inline",    "int",          "long",          "mutable",
    "namespace", "new",      "noexcept", "not",       "not_eq",       "nullptr",       "operator",
    "or",        "or_eq",    "private",  "protected", "public",       "register",      "reinterpret_cast",
    "return",    "short",    "signed",   "sizeof",    "static",       "static_assert", "static_cast",
    "struct",    "switch",   "template", "this",      "thread_local", "throw",         "true",
    "try",       "typedef",  "typeid",   "typename",  "union",        "unsigned",      "using",
    "virtual",   "void",     "volatile", "wchar_t",   "while",        "xor",           "xor_eq"};

const int IdentifierToken::KEYWORD_COUNT = sizeof(KEYWORDS) / sizeof(KEYWORDS[0]);

// Built once and shared by every token object: a tokenizer is made for
// each preprocessor line the header parser reads.
const std::map<std::string, int>& IdentifierToken::table()
{
    static const std::map<std::string, int> ids = makeIdTable(KEYWORDS, KEYWORD_COUNT);
    return ids;
}

bool IdentifierToken::isKeyword(const std::string& word)
{
    return table().count(word) != 0;
}

IdentifierToken::IdentifierToken() : _kwMap(table()) {}

IdentifierToken::~IdentifierToken() = default;

bool IdentifierToken::start(char c, std::istream&)
{
    // Assigning, not appending, discards the text of an earlier token.
    _value = c;
    return isIdentifierStart(static_cast<unsigned char>(c));
}

void IdentifierToken::finish(std::istream& istr)
{
    // Only peeks before taking, so the first character that does not belong stays in the stream
    // for the next token.
    while (isIdentifierPart(istr.peek()))
        take(istr);
}

Token::Class IdentifierToken::tokenClass() const
{
    // Numbers start at 1, which leaves 0 to mean "no keyword". Words such as "final" and
    // "override" are not in the list and so come out as identifiers, which the parser tells by
    // their text.
    return asInteger() != 0 ? KEYWORD : IDENTIFIER;
}

int IdentifierToken::asInteger() const
{
    auto it = _kwMap.find(_value);
    return it == _kwMap.end() ? 0 : it->second;
}

} // namespace CppParser
} // namespace Kivo
