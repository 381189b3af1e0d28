#ifndef KIVO_XSD_TYPES_ANYITERATOR_H
#define KIVO_XSD_TYPES_ANYITERATOR_H

#include "kivo/xsd/types/any.h"
#include "kivo/xsd/types/orderiteratorimpl.h"

namespace Kivo {
namespace XSD {
namespace Types {

// Accepts any name up to the wildcard's maximum; validNexts() lists "*".
class AnyIterator : public OrderIteratorImpl
{
public:
    explicit AnyIterator(const Any& any);

    Kivo::AutoPtr<OrderContent> next(const std::string& name) override;
    const std::set<std::string>& validNexts() const override;
    bool end() const override;
    bool validNext(const std::string& name) const override;
    bool canClose() const override;
    void reset() override;
    // Exhausts the wildcard without checking its minimum.
    void close() override;

protected:
    ~AnyIterator() override;

private:
    unsigned _minOccurs;
    unsigned _maxOccurs;
    unsigned _count;
    const Any& _any;
    mutable std::set<std::string> _validNexts;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
