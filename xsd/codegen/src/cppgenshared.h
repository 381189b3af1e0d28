#ifndef KIVO_XSD_CODEGEN_CPPGENSHARED_H
#define KIVO_XSD_CODEGEN_CPPGENSHARED_H

// What the parts of the code model builder share: the element name scope
// and the questions about XML Schema's own types.

#include "kivo/xsd/codegen/utility.h"
#include "kivo/xsd/types/schema.h"
#include "kivo/xsd/types/type.h"

#include <stack>
#include <string>

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

namespace CppGenShared
{

inline bool hasBuiltinSchema(const Kivo::XSD::Types::Type* pType)
{
    return pType->getSchema() && Utility::isBuiltinNamespace(pType->getSchema()->targetNamespace());
}

// The ur-type of XML Schema: deriving from it is deriving from nothing.
inline bool isAnyType(const Kivo::XSD::Types::Type* pType)
{
    return pType && hasBuiltinSchema(pType) && pType->name() == "anyType";
}

// Pushes a name for the duration of a scope.
class NameScope
{
public:
    NameScope(std::stack<std::string>& names, const std::string& name) : _names(names) { _names.push(name); }
    ~NameScope() { _names.pop(); }
    NameScope(const NameScope&) = delete;
    NameScope& operator=(const NameScope&) = delete;

private:
    std::stack<std::string>& _names;
};

} // namespace CppGenShared
} // namespace CodeGen
} // namespace XSD
} // namespace Kivo

#endif
