/*
 * Works on declaration text as plain strings, editing it in place so that callers can peel off
 * specifiers and declarators step by step until the bare type remains.
 */
#include "declfunctions.h"

#include "kivo/cppparser/symbol.h"
#include "kivo/stringfunctions.h"

namespace Kivo
{
namespace CppParser
{

int flagsOfWords(const std::string& decl, std::initializer_list<std::pair<const char*, int>> words)
{
    int flags = 0;
    for (const auto& word : words)
    {
        if (Symbol::containsWord(decl, word.first))
            flags |= word.second;
    }
    return flags;
}

void stripTrailingDeclarators(std::string& text, bool& hadReference, bool& hadPointer)
{
    hadReference = false;
    hadPointer = false;
    // Works from the end and stops at the first other character: "int *&" becomes "int" with both
    // flags set, while "char * const" keeps its text and sets neither.
    while (!text.empty())
    {
        const char c = text.back();
        if (c == '&')
            hadReference = true;
        else if (c == '*')
            hadPointer = true;
        else if (c != ' ' && c != '\t')
            break;
        text.pop_back();
    }
}

void removeWord(std::string& text, const std::string& word)
{
    replaceInPlace(text, (word + ' ').c_str(), "");
    replaceInPlace(text, (word + '\t').c_str(), "");
}

bool removeLeadingConst(std::string& text)
{
    // The blank or tab is part of the match, so "constexpr int" is left alone.
    if (text.compare(0, 6, "const ") == 0 || text.compare(0, 6, "const\t") == 0)
    {
        text.erase(0, 6);
        return true;
    }
    return false;
}

} // namespace CppParser
} // namespace Kivo
