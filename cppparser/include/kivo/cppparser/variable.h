#ifndef KIVO_CPPPARSER_VARIABLE_H
#define KIVO_CPPPARSER_VARIABLE_H

#include "kivo/cppparser/decl.h"

namespace Kivo
{
namespace CppParser
{

// A variable or data member, with its qualifiers and its type as read from
// the declaration text ("const char* name": const, pointer, type char).
class Variable : public Decl
{
public:
    enum Flags
    {
        VAR_STATIC = 1,
        VAR_MUTABLE = 2,
        VAR_VOLATILE = 4,
        VAR_CONST = 8
    };

    Variable(const std::string& decl, NameSpace* pNameSpace);
    ~Variable() override;

    int flags() const { return _flags; }
    bool isPointer() const { return _isPointer; }
    const std::string& type() const { return _type; }

    Kind kind() const override;

private:
    int _flags;
    bool _isPointer;
    std::string _type;
};

} // namespace CppParser
} // namespace Kivo

#endif
