#ifndef KIVO_XSD_TYPES_SEQUENCEITERATOR_H
#define KIVO_XSD_TYPES_SEQUENCEITERATOR_H

#include "kivo/xsd/types/orderiterator.h"
#include "kivo/xsd/types/orderiteratorimpl.h"
#include "kivo/xsd/types/sequence.h"

#include <vector>

namespace Kivo {
namespace XSD {
namespace Types {

// Accepts the children in order, closing each child it moves past.
class SequenceIterator : public OrderIteratorImpl
{
public:
    // No child entered yet.
    static const unsigned NO_POS = 0xFFFFFFFFu;

    // Asserts that the sequence does not repeat (maxOccurs <= 1).
    explicit SequenceIterator(const Sequence& sequence);
    // Over the given iterators, at most once.
    SequenceIterator(const std::vector<OrderIterator>& children, unsigned minOccurs);

    Kivo::AutoPtr<OrderContent> next(const std::string& name) override;
    const std::set<std::string>& validNexts() const override;
    bool end() const override;
    bool validNext(const std::string& name) const override;
    bool canClose() const override;
    void reset() override;
    void close() override;

protected:
    ~SequenceIterator() override;

private:
    bool pastEnd() const;

    unsigned _min;
    unsigned _max;
    std::vector<OrderIterator> _children;
    unsigned _pos;
    mutable std::set<std::string> _validNexts;
    mutable bool _dirty;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
