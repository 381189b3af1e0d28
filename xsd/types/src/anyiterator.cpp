/*
 * Counts the occurrences of a wildcard particle. The name passed in is ignored, so _count against
 * the occurrence range decides what is allowed.
 */
#include "kivo/xsd/types/anyiterator.h"

#include "kivo/xsd/types/xsdexception.h"

namespace Kivo {
namespace XSD {
namespace Types {

namespace {

const std::string WILDCARD("*");

} // namespace

AnyIterator::AnyIterator(const Any& any)
    : _minOccurs(any.getMinOccurs()), _maxOccurs(any.getMaxOccurs()), _count(0), _any(any)
{
    _validNexts.insert(WILDCARD);
}

AnyIterator::~AnyIterator() {}

Kivo::AutoPtr<OrderContent> AnyIterator::next(const std::string&)
{
    if (_count >= _maxOccurs)
        throw IllegalOrderException("maxoccurs exceed in Any");
    ++_count;
    return Kivo::AutoPtr<OrderContent>(const_cast<Any*>(&_any), true);
}

const std::set<std::string>& AnyIterator::validNexts() const
{
    // The wildcard leaves the set once the maximum is reached; reset() puts it back.
    if (_count >= _maxOccurs)
        _validNexts.clear();
    return _validNexts;
}

bool AnyIterator::end() const
{
    return _count >= _maxOccurs;
}

bool AnyIterator::validNext(const std::string&) const
{
    return _count < _maxOccurs;
}

bool AnyIterator::canClose() const
{
    // With a range of 1 to 2, this turns true after the first next() and end() after the second.
    return _count >= _minOccurs;
}

void AnyIterator::reset()
{
    _count = 0;
    _validNexts.insert(WILDCARD);
}

void AnyIterator::close()
{
    _count = _maxOccurs;
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
