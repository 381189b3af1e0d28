#ifndef KIVO_XSD_TYPES_GROUPREF_H
#define KIVO_XSD_TYPES_GROUPREF_H

#include "kivo/xsd/types/abstractgroup.h"
#include "kivo/xsd/types/qname.h"

namespace Kivo {
namespace XSD {
namespace Types {

class Group;

// A reference to a named model group, resolved by fixup().
class GroupRef : public AbstractGroup
{
public:
    GroupRef(const std::string& id, const QName& ref, unsigned minOccurs, unsigned maxOccurs);

    // Both assert that the reference is resolved.
    Kivo::AutoPtr<Order> getChild() const override;
    const std::string& name() const override;

    void accept(Visitor& visitor) const override;
    // Resolves once; the group itself is fixed up by its schema.
    void fixup() override;

protected:
    ~GroupRef() override;

private:
    QName _ref;
    const Group* _pGroup;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
