#ifndef KIVO_CPPPARSER_PARAMETER_H
#define KIVO_CPPPARSER_PARAMETER_H

#include "kivo/cppparser/decl.h"

namespace Kivo
{
namespace CppParser
{

class Function;
class NameSpace;

// One parameter of a function, from one element of its parameter list, with
// its type, qualifiers and default value. A parameter without a name
// ("const std::string&") is named "param" and a number counting the unnamed
// parameters of this process from 1. Parameters belong to their function
// and are in no name space.
class Parameter : public Decl
{
public:
    // The function is not consulted and may be null.
    Parameter(const std::string& decl, Function* pFunction);
    ~Parameter() override;

    const std::string& type() const { return _type; }
    bool isReference() const { return _isReference; }
    bool isPointer() const { return _isPointer; }
    bool isConst() const { return _isConst; }
    bool hasDefaultValue() const { return _hasDefaultValue; }
    // The text after '='.
    const std::string& defaultValue() const { return _defaultValue; }
    // What the parentheses of the default value hold ("1, 2" for Foo(1, 2)),
    // or the whole default value when it has none.
    const std::string& defaultContent() const { return _defaultContent; }

    // Whether the type is a vector, directly or through a type definition
    // found from the name space (one level; nothing is followed further).
    static bool isVectorType(const std::string& type, NameSpace* pNameSpace);

    Kind kind() const override;

private:
    std::string _type;
    bool _isReference;
    bool _isPointer;
    bool _isConst;
    bool _hasDefaultValue;
    std::string _defaultContent;
    std::string _defaultValue;
};

} // namespace CppParser
} // namespace Kivo

#endif
