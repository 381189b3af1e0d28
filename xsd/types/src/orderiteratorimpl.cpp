/*
 * Adds the closed flag around a derived iterator's own close and reset.
 */
#include "kivo/xsd/types/orderiteratorimpl.h"

namespace Kivo {
namespace XSD {
namespace Types {

OrderIteratorImpl::OrderIteratorImpl() : _closed(false) {}

OrderIteratorImpl::~OrderIteratorImpl() {}

void OrderIteratorImpl::closeImpl()
{
    close();
    // Not reached if close throws, so a refused close leaves the flag alone.
    _closed = true;
}

void OrderIteratorImpl::resetImpl()
{
    reset();
    _closed = false;
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
