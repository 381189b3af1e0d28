#ifndef KIVO_CPPPARSER_FUNCTION_H
#define KIVO_CPPPARSER_FUNCTION_H

#include "kivo/cppparser/decl.h"
#include "kivo/cppparser/parameter.h"

#include <set>
#include <string>
#include <vector>

namespace Kivo
{
namespace CppParser
{

class Struct;

// A function, method, constructor or destructor, from its declaration text
// without the parameter list. The parser adds the parameters and the
// qualifiers that follow the list.
class Function : public Decl
{
public:
    enum Flags
    {
        FUNC_STATIC = 1,
        FUNC_VIRTUAL = 2,
        FUNC_INLINE = 4,
        FUNC_CONST = 8,
        FUNC_TEMPLATE = 16,
        FUNC_PURE_VIRTUAL = 32,
        FUNC_FINAL = 64,
        FUNC_OVERRIDE = 128,
        FUNC_NOEXCEPT = 256,
        FUNC_DEFAULT = 512,
        FUNC_DELETE = 1024
    };

    // The parameters in order; the function owns them.
    using Parameters = std::vector<Parameter*>;
    using Iterator = Parameters::const_iterator;

    // The name space must not be null.
    Function(const std::string& decl, NameSpace* pNameSpace);
    // Deletes the parameters.
    ~Function() override;

    // Takes ownership of the parameter.
    void addParameter(Parameter* pParam);
    Iterator begin() const { return _params.begin(); }
    Iterator end() const { return _params.end(); }
    std::size_t countParameters() const { return _params.size(); }

    // Empty for constructors and destructors.
    const std::string& returnType() const { return _retParam; }
    int flags() const { return _flags; }

    void makeConst() { _flags |= FUNC_CONST; }
    void makeInline() { _flags |= FUNC_INLINE; }
    void makePureVirtual() { _flags |= FUNC_PURE_VIRTUAL; }
    void makeFinal() { _flags |= FUNC_FINAL; }
    void makeOverride() { _flags |= FUNC_OVERRIDE; }
    void makeNoexcept() { _flags |= FUNC_NOEXCEPT; }
    void makeDefault() { _flags |= FUNC_DEFAULT; }
    void makeDelete() { _flags |= FUNC_DELETE; }

    bool isConstructor() const;
    bool isDestructor() const;
    // A free function: the enclosing scope is a name space, not a class.
    bool isFunction() const;
    // A member function other than a constructor or destructor.
    bool isMethod() const;
    // Declared virtual, or overriding a virtual function of a base, or a
    // destructor of a class with a virtual destructor.
    bool isVirtual() const;

    // The text that matches a method with the one it overrides: the
    // declaration without "virtual", "static" or "inline", the parameter
    // types in parentheses and " const" for a const method, as in
    // "void set(int) const".
    std::string signature() const;

    // For a non-static method, the first virtual function of a resolved base
    // (in base order) with the same signature; null otherwise.
    const Function* overriddenFunction() const;

    Kind kind() const override;
    std::string toString() const override;

private:
    using Visited = std::set<const Struct*>;

    const Function* overriddenFunction(Visited& visited) const;
    bool isVirtual(Visited& visited) const;
    const Struct* enclosingClass() const;

    Parameters _params;
    int _flags;
    std::string _retParam;
};

} // namespace CppParser
} // namespace Kivo

#endif
