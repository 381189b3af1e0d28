#ifndef KIVO_XSD_TYPES_SIMPLETYPE_H
#define KIVO_XSD_TYPES_SIMPLETYPE_H

#include "kivo/xsd/types/simpletypeinheritance.h"
#include "kivo/xsd/types/type.h"

namespace Kivo {
namespace XSD {
namespace Types {

// A simple type; its content says how it is derived (none for the built-in
// types).
class SimpleType : public Type
{
public:
    SimpleType();
    SimpleType(const std::string& id, const std::string& name);

    Kivo::AutoPtr<SimpleTypeInheritance> getContent() const { return _pContent; }
    void setContent(Kivo::AutoPtr<SimpleTypeInheritance> pContent) { _pContent = pContent; }

    void accept(Visitor& visitor) const override;
    void fixup() override;
    const std::vector<const Type*>& parents() const override;
    void createIterator(std::vector<OrderIterator>& list) const override;

protected:
    ~SimpleType() override;

private:
    Kivo::AutoPtr<SimpleTypeInheritance> _pContent;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
