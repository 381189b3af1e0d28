/*
 * Represents a typedef and derives the aliased type from the declaration text by dropping the
 * keyword and the last word.
 */
#include "kivo/cppparser/typedef.h"

#include "kivo/stringfunctions.h"

namespace Kivo
{
namespace CppParser
{

TypeDef::TypeDef(const std::string& decl, NameSpace* pNameSpace) : Decl(decl, pNameSpace) {}

TypeDef::~TypeDef() = default;

std::string TypeDef::baseType() const
{
    const std::string& decl = declaration();
    if (decl.compare(0, 7, "typedef") != 0)
        return decl;
    std::string type = decl.substr(7);
    // For "typedef unsigned int UInt" the last blank stands before "UInt", which leaves "unsigned
    // int" after trimming.
    std::string::size_type pos = type.find_last_of(" \t\n\v\f\r");
    type.erase(pos == std::string::npos ? 0 : pos);
    return trim(type);
}

Symbol::Kind TypeDef::kind() const
{
    return KIND_TYPEDEF;
}

} // namespace CppParser
} // namespace Kivo
