/*
 * Keeps a declaration's trimmed text, which is also its printed form, and derives the symbol's
 * name from the same declaration.
 */
#include "kivo/cppparser/decl.h"

#include "kivo/stringfunctions.h"

namespace Kivo
{
namespace CppParser
{

Decl::Decl(const std::string& decl, NameSpace* pNameSpace)
    : Symbol(nameFromDeclaration(decl), pNameSpace), _decl(trim(decl))
{
}

Decl::~Decl() = default;

std::string Decl::toString() const
{
    return _decl;
}

} // namespace CppParser
} // namespace Kivo
