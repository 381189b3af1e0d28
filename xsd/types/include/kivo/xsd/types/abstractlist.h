/*
 * Fixes the answers to the three derivation queries, so that code holding a SimpleTypeInheritance
 * can recognise a list without a cast; everything else is left to the base and subclasses.
 */
#ifndef KIVO_XSD_TYPES_ABSTRACTLIST_H
#define KIVO_XSD_TYPES_ABSTRACTLIST_H

#include "kivo/xsd/types/simpletypeinheritance.h"

namespace Kivo {
namespace XSD {
namespace Types {

// A derivation by list.
class AbstractList : public SimpleTypeInheritance
{
public:
    explicit AbstractList(const std::string& id);

    bool isRestriction() const override { return false; }
    bool isList() const override { return true; }
    bool isUnion() const override { return false; }

protected:
    ~AbstractList() override;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
