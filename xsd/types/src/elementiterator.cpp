/*
 * Steps through the repeats of a single element, counting them against its minOccurs and
 * maxOccurs. _validNexts holds the element's name while another repeat is allowed; it is emptied
 * only when somebody asks after the count has reached the maximum, and reset refills it.
 */
#include "kivo/xsd/types/elementiterator.h"

#include "kivo/xsd/types/xsdexception.h"

namespace Kivo {
namespace XSD {
namespace Types {

ElementIterator::ElementIterator(const Element& element) : _element(element), _count(0)
{
    _validNexts.insert(_element.name());
}

ElementIterator::~ElementIterator() {}

Kivo::AutoPtr<OrderContent> ElementIterator::next(const std::string& name)
{
    if (name != _element.name())
        throw IllegalOrderException("Illegal element " + name);
    // With maxOccurs 2, the calls made at counts 0 and 1 pass and the third call throws.
    if (_count >= _element.getMaxOccurs())
        throw IllegalOrderException("MaxOccurs violated for element " + name);
    ++_count;
    // The caller gets the model's own element, not a copy.
    return Kivo::AutoPtr<OrderContent>(const_cast<Element*>(&_element), true);
}

const std::set<std::string>& ElementIterator::validNexts() const
{
    if (_count >= _element.getMaxOccurs())
        _validNexts.clear();
    return _validNexts;
}

bool ElementIterator::end() const
{
    return validNexts().empty();
}

bool ElementIterator::validNext(const std::string& name) const
{
    const std::set<std::string>& names = validNexts();
    return names.find(name) != names.end();
}

bool ElementIterator::canClose() const
{
    return _count >= _element.getMinOccurs();
}

void ElementIterator::reset()
{
    _count = 0;
    _validNexts.insert(_element.name());
}

void ElementIterator::close()
{
    if (_count < _element.getMinOccurs())
        throw IllegalOrderException("MinOccurs violated for element " + _element.name());
    // Jumping to the maximum makes end() true and a further next() throw, even if repeats were
    // left.
    _count = _element.getMaxOccurs();
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
