/*
 * Keeps a named model group's definition: its name is fixed at construction, while its single
 * Order child is attached afterwards through setChild().
 */
#ifndef KIVO_XSD_TYPES_GROUP_H
#define KIVO_XSD_TYPES_GROUP_H

#include "kivo/xsd/types/abstractgroup.h"

namespace Kivo {
namespace XSD {
namespace Types {

// The definition of a named model group.
class Group : public AbstractGroup
{
public:
    Group(const std::string& id, const std::string& name, unsigned minOccurs, unsigned maxOccurs);

    // Replaces the child held before, so a group has one Order at most; getChild() returns that
    // same object.
    void setChild(Kivo::AutoPtr<Order> pChild) { _pChild = pChild; }
    Kivo::AutoPtr<Order> getChild() const override { return _pChild; }
    const std::string& name() const override { return _name; }

    void accept(Visitor& visitor) const override;
    void fixup() override;

protected:
    ~Group() override;

private:
    std::string _name;
    Kivo::AutoPtr<Order> _pChild;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
