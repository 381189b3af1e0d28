#ifndef KIVO_XSD_TYPES_CHOICEITERATOR_H
#define KIVO_XSD_TYPES_CHOICEITERATOR_H

#include "kivo/xsd/types/choice.h"
#include "kivo/xsd/types/orderiteratorimpl.h"
#include "kivo/xsd/types/orderiterator.h"

#include <vector>

namespace Kivo {
namespace XSD {
namespace Types {

// Accepts one branch per occurrence of the choice, up to its maxOccurs.
class ChoiceIterator : public OrderIteratorImpl
{
public:
    explicit ChoiceIterator(const Choice& choice);

    Kivo::AutoPtr<OrderContent> next(const std::string& name) override;
    // May close and reset a finished branch so that a new one can start.
    const std::set<std::string>& validNexts() const override;
    bool end() const override;
    bool validNext(const std::string& name) const override;
    bool canClose() const override;
    void reset() override;
    void close() override;

protected:
    ~ChoiceIterator() override;

private:
    unsigned _minOccurs;
    unsigned _maxOccurs;
    mutable std::vector<OrderIterator> _branches;
    mutable int _current;
    mutable std::set<std::string> _validNexts;
    unsigned _started;
    mutable bool _dirty;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
