#ifndef KIVO_CPPPARSER_DECLFUNCTIONS_H
#define KIVO_CPPPARSER_DECLFUNCTIONS_H

#include <initializer_list>
#include <string>
#include <utility>

namespace Kivo
{
namespace CppParser
{

// Text helpers shared by the declaration classes.

// The flags of the words the declaration contains (Symbol::containsWord).
int flagsOfWords(const std::string& decl, std::initializer_list<std::pair<const char*, int>> words);

// Removes trailing '&', '*', tabs and blanks; reports which of '&' and '*'
// were among them.
void stripTrailingDeclarators(std::string& text, bool& hadReference, bool& hadPointer);

// Removes every occurrence of the word followed by a blank or a tab.
void removeWord(std::string& text, const std::string& word);

// Drops a leading "const" followed by a blank or tab; tells whether it did.
bool removeLeadingConst(std::string& text);

} // namespace CppParser
} // namespace Kivo

#endif
