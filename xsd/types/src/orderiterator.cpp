/*
 * Forwards each step to an OrderIteratorImpl, so callers needn't know which kind of particle they
 * walk.
 */
#include "kivo/xsd/types/orderiterator.h"

#include "kivo/xsd/types/ordercontent.h"

namespace Kivo {
namespace XSD {
namespace Types {

OrderIterator::OrderIterator() {}

OrderIterator::OrderIterator(Kivo::AutoPtr<OrderIteratorImpl> pImpl) : _pImpl(pImpl) {}

Kivo::AutoPtr<OrderContent> OrderIterator::next(const std::string& name)
{
    return _pImpl->next(name);
}

const std::set<std::string>& OrderIterator::validNexts() const
{
    return _pImpl->validNexts();
}

bool OrderIterator::end() const
{
    // A handle without an implementation counts as finished. The other methods need one, so ask
    // end() first.
    return _pImpl.isNull() || _pImpl->end();
}

bool OrderIterator::validNext(const std::string& name) const
{
    return _pImpl->validNext(name);
}

bool OrderIterator::canClose() const
{
    return _pImpl->canClose();
}

void OrderIterator::reset()
{
    // Goes through resetImpl, not reset, so that the closed flag is cleared too.
    _pImpl->resetImpl();
}

void OrderIterator::close()
{
    _pImpl->closeImpl();
}

bool OrderIterator::closed() const
{
    return _pImpl->closed();
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
