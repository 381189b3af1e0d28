#include "kivo/cppparser/parameter.h"

#include "declfunctions.h"
#include "kivo/bugcheck.h"
#include "kivo/cppparser/namespace.h"
#include "kivo/cppparser/typedef.h"
#include "kivo/exception.h"
#include "kivo/numberformatter.h"
#include "kivo/stringfunctions.h"

#include <atomic>

namespace Kivo
{
namespace CppParser
{

namespace
{

std::atomic<int> unnamedParameters{0};

// The parameter's declaration: the text before any default value, with a
// generated name appended when the last word is no name but part of the type.
std::string parameterDeclaration(const std::string& param)
{
    std::string decl = trim(param.substr(0, param.find('=')));
    std::string::size_type blank = decl.rfind(' ');
    std::string lastWord = blank == std::string::npos ? decl : decl.substr(blank + 1);
    if (lastWord.find_first_of("<>*&") != std::string::npos)
    {
        decl += " param";
        decl += NumberFormatter::format(++unnamedParameters);
    }
    return decl;
}

} // namespace

Parameter::Parameter(const std::string& decl, Function*)
    : Decl(parameterDeclaration(decl), nullptr), _isReference(false), _isPointer(false), _isConst(false),
      _hasDefaultValue(false)
{
    const std::string& d = declaration();
    std::string::size_type pos = d.rfind(name());
    std::string type;
    if (pos == 0 && name().size() == d.size())
        type = d;
    else
        type = d.substr(0, pos);
    trimInPlace(type);
    stripTrailingDeclarators(type, _isReference, _isPointer);
    trimInPlace(type);
    _isConst = removeLeadingConst(type);
    _type = trim(type);

    std::string::size_type eq = decl.find('=');
    if (eq == std::string::npos)
        return;
    _hasDefaultValue = true;
    _defaultValue = trim(decl.substr(eq + 1));
    std::string::size_type posStart = _defaultValue.find('(');
    std::string::size_type posEnd = _defaultValue.rfind(')');
    if (posStart != std::string::npos && posEnd != std::string::npos)
    {
        if (posEnd > posStart)
            _defaultContent = trim(_defaultValue.substr(posStart + 1, posEnd - posStart - 1));
    }
    else
    {
        // A parenthesis of one side only: text such as a raw string literal
        // that the tokenizer does not read as one.
        if (posStart != std::string::npos || posEnd != std::string::npos)
            throw SyntaxException("Unbalanced parenthesis in default argument", _defaultValue);
        _defaultContent = _defaultValue;
    }
}

Parameter::~Parameter() = default;

bool Parameter::isVectorType(const std::string& type, NameSpace* pNameSpace)
{
    if (type.find("vector") != std::string::npos)
        return true;
    if (!pNameSpace || type.empty())
        return false;
    // The type's name, without qualifiers, template arguments and declarators.
    const Symbol* pSymbol = pNameSpace->lookup(Symbol::nameFromDeclaration(type));
    if (pSymbol && pSymbol->kind() == Symbol::KIND_TYPEDEF)
        return static_cast<const TypeDef*>(pSymbol)->declaration().find("vector") != std::string::npos;
    return false;
}

Symbol::Kind Parameter::kind() const
{
    return KIND_PARAMETER;
}

} // namespace CppParser
} // namespace Kivo
