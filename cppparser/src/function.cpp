/*
 * Models a function from its declaration text up to the parameter list. The constructor derives
 * the specifier flags and the return type; parameters and qualifiers are added afterwards. Whether
 * a function is virtual may depend on its bases: isVirtual() and overriddenFunction() call each
 * other up the class hierarchy, comparing signature() texts and sharing one visited set. A
 * signature is complete only once the parameters and the const qualifier are in place.
 */
#include "kivo/cppparser/function.h"

#include "declfunctions.h"
#include "kivo/bugcheck.h"
#include "kivo/cppparser/struct.h"
#include "kivo/exception.h"
#include "kivo/stringfunctions.h"

#include <memory>

namespace Kivo
{
namespace CppParser
{

namespace
{

NameSpace* checkedNameSpace(NameSpace* pNameSpace)
{
    // Runs before the base class is built; the queries below dereference the name space without
    // testing it.
    KIVO_ASSERT_NOT_NULL(pNameSpace);
    return pNameSpace;
}

// A parameter's part of a signature: its declaration without the name. A
// lone word (a type without name) is kept whole, in base and derived alike.
std::string parameterType(const Parameter& param)
{
    const std::string& decl = param.declaration();
    // The last word is taken for the name: "unsigned int n" gives "unsigned int". A name generated
    // for an unnamed parameter, as in "int * param1", drops out the same way, so it cannot make
    // two signatures differ.
    std::string::size_type pos = decl.find_last_of(" \t\n\v\f\r");
    if (pos == std::string::npos)
        return decl;
    std::string type = decl.substr(0, pos);
    trimRightInPlace(type);
    return type;
}

} // namespace

Function::Function(const std::string& decl, NameSpace* pNameSpace)
    : Decl(decl, checkedNameSpace(pNameSpace)), _flags(0)
{
    const std::string& d = declaration();
    _flags = flagsOfWords(d, {{"static", FUNC_STATIC},
                              {"virtual", FUNC_VIRTUAL},
                              {"inline", FUNC_INLINE},
                              {"template", FUNC_TEMPLATE}});

    // Constructors and destructors of a class have no return type, so theirs stays empty.
    if (isMethod() || isFunction())
    {
        // Searched from the end, since the name's text may also occur in the return type. For
        // "static int size" pos is 11, the first 10 characters are "static int", and removing
        // "static" leaves "int". A pos of 0 is caught first, as pos - 1 would wrap around.
        std::string::size_type pos = d.rfind(name());
        std::string ret = pos == std::string::npos || pos == 0 ? std::string() : d.substr(0, pos - 1);
        removeWord(ret, "static");
        removeWord(ret, "virtual");
        removeWord(ret, "inline");
        if (_flags & FUNC_TEMPLATE)
        {
            pos = ret.find('>');
            if (pos == std::string::npos)
                throw SyntaxException("No template parameter list before the function name", d);
            // "template <typename T> T" becomes " T" here and "T" after trimming.
            ret.erase(0, pos + 1);
        }
        _retParam = trim(ret);
    }
}

Function::~Function()
{
    // The function owns its parameters.
    for (Parameter* pParam : _params)
        delete pParam;
}

void Function::addParameter(Parameter* pParam)
{
    KIVO_ASSERT_NOT_NULL(pParam);
    // Holds the parameter until the list has it: should push_back() throw, it is deleted rather
    // than leaked. Releasing it earlier would lose that protection.
    std::unique_ptr<Parameter> pOwned(pParam);
    _params.push_back(pParam);
    pOwned.release();
}

bool Function::isConstructor() const
{
    // A constructor is recognised by sharing its name with the enclosing scope.
    return name() == nameSpace()->name();
}

bool Function::isDestructor() const
{
    return !name().empty() && name()[0] == '~';
}

bool Function::isFunction() const
{
    return nameSpace()->kind() == KIND_NAMESPACE;
}

bool Function::isMethod() const
{
    return !isConstructor() && !isDestructor() && nameSpace()->kind() == KIND_STRUCT;
}

const Struct* Function::enclosingClass() const
{
    // The kind check is what makes the downcast valid.
    return nameSpace()->kind() == KIND_STRUCT ? static_cast<const Struct*>(nameSpace()) : nullptr;
}

bool Function::isVirtual() const
{
    Visited visited;
    return isVirtual(visited);
}

bool Function::isVirtual(Visited& visited) const
{
    if (_flags & FUNC_VIRTUAL)
        return true;
    // Destructors of base and derived class have different names, so no signature would match; the
    // class is asked instead. Outside a class the answer is false.
    if (isDestructor())
    {
        const Struct* pClass = enclosingClass();
        return pClass && pClass->hasVirtualDestructor();
    }
    return overriddenFunction(visited) != nullptr;
}

const Function* Function::overriddenFunction() const
{
    Visited visited;
    return overriddenFunction(visited);
}

// visited holds the classes whose methods are being asked already, so a
// class that is its own base (directly or through others) ends the search.
const Function* Function::overriddenFunction(Visited& visited) const
{
    // Constructors, destructors, free functions and static methods override nothing.
    if (!isMethod() || (_flags & FUNC_STATIC))
        return nullptr;
    const Struct* pClass = enclosingClass();
    if (!visited.insert(pClass).second)
        return nullptr;
    const std::string sig = signature();
    for (Struct::BaseIterator it = pClass->basesBegin(); it != pClass->basesEnd(); ++it)
    {
        // A base without a class object is passed over.
        if (!it->pClass)
            continue;
        const Function* pFunction = it->pClass->findFunction(sig);
        // A matching signature is not enough: the base's method must be virtual itself, by its own
        // keyword or through its own bases. A method that repeats neither keyword nor specifier is
        // thus still found to override a distant virtual one.
        if (pFunction && pFunction->isVirtual(visited))
            return pFunction;
    }
    return nullptr;
}

std::string Function::signature() const
{
    std::string result = declaration();
    // Specifiers that a base and an override may write differently are dropped. "virtual int size"
    // with the parameter "int n" and a const qualifier gives "int size(int) const", the same as
    // without "virtual".
    if (result.compare(0, 8, "virtual ") == 0)
        result.erase(0, 8);
    else if (result.compare(0, 7, "static ") == 0)
        result.erase(0, 7);
    if (result.compare(0, 7, "inline ") == 0)
        result.erase(0, 7);
    result += '(';
    bool first = true;
    for (const Parameter* pParam : _params)
    {
        if (!first)
            result += ", ";
        first = false;
        result += parameterType(*pParam);
    }
    result += ')';
    if (_flags & FUNC_CONST)
        result += " const";
    return result;
}

Symbol::Kind Function::kind() const
{
    return KIND_FUNCTION;
}

std::string Function::toString() const
{
    std::string result = declaration();
    result += "(\n";
    for (const Parameter* pParam : _params)
    {
        result += '\t';
        result += pParam->declaration();
        result += '\n';
    }
    result += ");";
    return result;
}

} // namespace CppParser
} // namespace Kivo
