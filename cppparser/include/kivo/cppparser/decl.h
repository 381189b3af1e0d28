#ifndef KIVO_CPPPARSER_DECL_H
#define KIVO_CPPPARSER_DECL_H

#include "kivo/cppparser/symbol.h"

#include <string>

namespace Kivo
{
namespace CppParser
{

// A symbol made from declaration text: keeps the text (trimmed) and takes
// its name from it.
class Decl : public Symbol
{
public:
    Decl(const std::string& decl, NameSpace* pNameSpace);
    ~Decl() override;

    const std::string& declaration() const { return _decl; }

    std::string toString() const override;

private:
    std::string _decl;
};

} // namespace CppParser
} // namespace Kivo

#endif
