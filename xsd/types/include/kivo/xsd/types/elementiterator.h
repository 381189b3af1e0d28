#ifndef KIVO_XSD_TYPES_ELEMENTITERATOR_H
#define KIVO_XSD_TYPES_ELEMENTITERATOR_H

#include "kivo/xsd/types/element.h"
#include "kivo/xsd/types/orderiteratorimpl.h"

namespace Kivo {
namespace XSD {
namespace Types {

// Accepts the element's name up to maxOccurs times.
class ElementIterator : public OrderIteratorImpl
{
public:
    explicit ElementIterator(const Element& element);

    Kivo::AutoPtr<OrderContent> next(const std::string& name) override;
    const std::set<std::string>& validNexts() const override;
    bool end() const override;
    bool validNext(const std::string& name) const override;
    bool canClose() const override;
    void reset() override;
    // Throws when the minimum is not met; otherwise accepts nothing more.
    void close() override;

    const Element& element() const { return _element; }

protected:
    ~ElementIterator() override;

private:
    const Element& _element;
    unsigned _count;
    mutable std::set<std::string> _validNexts;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
