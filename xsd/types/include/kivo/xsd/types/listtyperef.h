#ifndef KIVO_XSD_TYPES_LISTTYPEREF_H
#define KIVO_XSD_TYPES_LISTTYPEREF_H

#include "kivo/xsd/types/abstractlist.h"
#include "kivo/xsd/types/qname.h"

namespace Kivo {
namespace XSD {
namespace Types {

// A list whose item type is named.
class ListTypeRef : public AbstractList
{
public:
    ListTypeRef(const std::string& id, const QName& itemType);

    const QName& itemTypeRef() const { return _itemType; }

    void accept(Visitor& visitor) const override;
    const std::vector<const Type*>& types() const override { return _types; }
    // Resolves the item type once.
    void fixup() override;

protected:
    ~ListTypeRef() override;

private:
    QName _itemType;
    std::vector<const Type*> _types;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
