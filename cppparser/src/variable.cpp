/*
 * Splits a variable's declaration into flags, a pointer mark and the bare type, all worked out in
 * the constructor.
 */
#include "kivo/cppparser/variable.h"

#include "declfunctions.h"
#include "kivo/stringfunctions.h"

namespace Kivo
{
namespace CppParser
{

Variable::Variable(const std::string& decl, NameSpace* pNameSpace)
    : Decl(decl, pNameSpace), _flags(0), _isPointer(false)
{
    const std::string& d = declaration();
    _flags = flagsOfWords(
        d,
        {{"static", VAR_STATIC}, {"mutable", VAR_MUTABLE}, {"volatile", VAR_VOLATILE}, {"const", VAR_CONST}});

    // Takes the text before the last occurrence of the name: "const char* name" gives "const
    // char*". The pointer test comes before the stripping, which leaves "char".
    std::string type = trim(d.substr(0, d.rfind(name())));
    _isPointer = !type.empty() && type.back() == '*';
    removeWord(type, "static");
    removeWord(type, "mutable");
    removeWord(type, "volatile");
    removeLeadingConst(type);
    bool reference = false;
    bool pointer = false;
    stripTrailingDeclarators(type, reference, pointer);
    _type = trim(type);
}

Variable::~Variable() = default;

Symbol::Kind Variable::kind() const
{
    return KIND_VARIABLE;
}

} // namespace CppParser
} // namespace Kivo
