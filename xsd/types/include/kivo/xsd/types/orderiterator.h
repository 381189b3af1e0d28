#ifndef KIVO_XSD_TYPES_ORDERITERATOR_H
#define KIVO_XSD_TYPES_ORDERITERATOR_H

#include "kivo/xsd/types/orderiteratorimpl.h"

namespace Kivo {
namespace XSD {
namespace Types {

// A value handle over a content-model iterator. Copies share one state
// machine. Every operation but end() throws Kivo::NullPointerException on an
// empty handle; end() is true for it.
class OrderIterator
{
public:
    OrderIterator();
    explicit OrderIterator(Kivo::AutoPtr<OrderIteratorImpl> pImpl);

    Kivo::AutoPtr<OrderContent> next(const std::string& name);
    const std::set<std::string>& validNexts() const;
    bool end() const;
    bool validNext(const std::string& name) const;
    bool canClose() const;
    void reset();
    void close();
    bool closed() const;

private:
    Kivo::AutoPtr<OrderIteratorImpl> _pImpl;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
