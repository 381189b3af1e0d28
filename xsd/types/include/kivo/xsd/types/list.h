#ifndef KIVO_XSD_TYPES_LIST_H
#define KIVO_XSD_TYPES_LIST_H

#include "kivo/xsd/types/abstractlist.h"
#include "kivo/xsd/types/simpletype.h"

namespace Kivo {
namespace XSD {
namespace Types {

// A list whose item type is written inside it.
class List : public AbstractList
{
public:
    explicit List(const std::string& id);

    // Sets the inline item type; it is resolved at once.
    void setType(Kivo::AutoPtr<SimpleType> pSimple);

    void accept(Visitor& visitor) const override;
    const std::vector<const Type*>& types() const override { return _types; }
    void fixup() override;

protected:
    ~List() override;

private:
    Kivo::AutoPtr<SimpleType> _pSimple;
    std::vector<const Type*> _types;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
