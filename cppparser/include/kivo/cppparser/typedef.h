#ifndef KIVO_CPPPARSER_TYPEDEF_H
#define KIVO_CPPPARSER_TYPEDEF_H

#include "kivo/cppparser/decl.h"

namespace Kivo
{
namespace CppParser
{

// A type definition; its declaration text begins with "typedef".
class TypeDef : public Decl
{
public:
    TypeDef(const std::string& decl, NameSpace* pNameSpace);
    ~TypeDef() override;

    // The defined type: the text between "typedef" and the defined name.
    std::string baseType() const;

    Kind kind() const override;
};

} // namespace CppParser
} // namespace Kivo

#endif
