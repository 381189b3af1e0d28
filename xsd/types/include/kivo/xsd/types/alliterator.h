#ifndef KIVO_XSD_TYPES_ALLITERATOR_H
#define KIVO_XSD_TYPES_ALLITERATOR_H

#include "kivo/xsd/types/all.h"
#include "kivo/xsd/types/elementiterator.h"

#include <map>

namespace Kivo {
namespace XSD {
namespace Types {

// Accepts the members of an all group in any order, each in one unbroken
// run. Closing requires every member's own minimum.
class AllIterator : public OrderIteratorImpl
{
public:
    explicit AllIterator(const All& all);

    Kivo::AutoPtr<OrderContent> next(const std::string& name) override;
    const std::set<std::string>& validNexts() const override;
    bool end() const override;
    bool validNext(const std::string& name) const override;
    bool canClose() const override;
    void reset() override;
    void close() override;

protected:
    ~AllIterator() override;

private:
    using Members = std::map<std::string, Kivo::AutoPtr<ElementIterator>>;

    Members _members;
    Members::iterator _current;
    mutable std::set<std::string> _validNexts;
    mutable bool _dirty;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
