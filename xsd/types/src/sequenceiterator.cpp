/*
 * Checks a stream of element names against an ordered list of child iterators. _pos marks the
 * current child, or NO_POS before the first step, and moves only forward until reset. A caller
 * asks validNext, takes the element with next, and finishes with close; a child is closed before
 * the next one starts. The set of allowed names is computed on demand and cached, with _dirty
 * telling when it must be rebuilt.
 */
#include "kivo/xsd/types/sequenceiterator.h"

#include "kivo/bugcheck.h"
#include "kivo/xsd/types/xsdexception.h"

namespace Kivo {
namespace XSD {
namespace Types {

const unsigned SequenceIterator::NO_POS;

SequenceIterator::SequenceIterator(const Sequence& sequence)
    : _min(sequence.getMinOccurs()), _max(sequence.getMaxOccurs()), _pos(NO_POS), _dirty(true)
{
    for (const auto& pChild : sequence.getContent())
        _children.push_back(pChild->iterator());
    // The children are walked once and next never returns to the first, so a higher maximum can't
    // be handled here.
    KIVO_ASSERT(_max <= 1);
}

// Type::iterator uses this form to join the iterators of a type and its ancestors, base first,
// into one sequence that occurs at most once.
SequenceIterator::SequenceIterator(const std::vector<OrderIterator>& children, unsigned minOccurs)
    : _min(minOccurs), _max(1), _children(children), _pos(NO_POS), _dirty(true)
{
}

SequenceIterator::~SequenceIterator() {}

bool SequenceIterator::pastEnd() const
{
    // NO_POS is ruled out first, so an iterator that hasn't started isn't taken for a finished one
    // by the size comparison.
    return _pos != NO_POS && _pos >= _children.size();
}

Kivo::AutoPtr<OrderContent> SequenceIterator::next(const std::string& name)
{
    if (_children.empty())
        throw IllegalOrderException("Element not found:" + name);
    if (_pos == NO_POS)
        _pos = 0;
    // With an optional a and then b, next("b") finds that child 0 rejects the name, closes it,
    // moves _pos to 1 and takes b there. _pos stays on the child that took the name, since it may
    // accept more.
    while (_pos < _children.size())
    {
        OrderIterator& child = _children[_pos];
        if (child.validNext(name))
        {
            // Set before the child advances, so the cached names are dropped even if the child
            // throws.
            _dirty = true;
            return child.next(name);
        }
        // Moving past a child ends it; a required one that never occurred
        // fails here.
        _dirty = true;
        child.close();
        ++_pos;
    }
    throw IllegalOrderException("Element not found:" + name);
}

const std::set<std::string>& SequenceIterator::validNexts() const
{
    if (_dirty)
    {
        _validNexts.clear();
        _dirty = false;
        if (!_children.empty() && !pastEnd())
        {
            std::size_t i = _pos == NO_POS ? 0 : _pos;
            const std::set<std::string>* pNames = &_children[i].validNexts();
            _validNexts.insert(pNames->begin(), pNames->end());
            // A child that may end here also lets its successor start. For an optional a, a
            // required b and then c, the unstarted sequence allows a and b, but not c.
            while (_children[i].canClose() && i + 1 < _children.size())
            {
                ++i;
                pNames = &_children[i].validNexts();
                _validNexts.insert(pNames->begin(), pNames->end());
            }
        }
    }
    return _validNexts;
}

bool SequenceIterator::end() const
{
    if (_max == 0 || _children.empty())
        return true;
    if (_pos == NO_POS)
        return false;
    if (pastEnd())
        return true;
    // After the last element _pos still points at the last child, so only an empty set of names
    // shows that nothing can follow.
    return validNexts().empty();
}

bool SequenceIterator::validNext(const std::string& name) const
{
    const std::set<std::string>& names = validNexts();
    return names.find(name) != names.end();
}

bool SequenceIterator::canClose() const
{
    if (_max == 0 || (_min == 0 && _pos == NO_POS) || _children.empty() || pastEnd())
        return true;
    // The current child and each one after it must be able to end; a single required child still
    // open gives false.
    for (std::size_t i = _pos == NO_POS ? 0 : _pos; i < _children.size(); ++i)
    {
        if (!_children[i].canClose())
            return false;
    }
    return true;
}

void SequenceIterator::reset()
{
    _pos = NO_POS;
    _dirty = true;
    for (OrderIterator& child : _children)
        child.reset();
}

void SequenceIterator::close()
{
    _dirty = true;
    // An optional sequence that never started is skipped as a whole. Closing its children one by
    // one would fail on a required one.
    if (_max == 0 || (_min == 0 && (_pos == NO_POS || pastEnd())))
    {
        _pos = static_cast<unsigned>(_children.size());
        return;
    }
    if (_children.empty())
        return;
    if (_pos == NO_POS)
        _pos = 0;
    while (_pos < _children.size())
    {
        _children[_pos].close();
        // Moves on only after the child has closed, so a child that throws stays the current one.
        ++_pos;
    }
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
