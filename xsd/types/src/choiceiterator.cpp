/*
 * Tracks which branch of a choice is being read and how many occurrences have begun. next() stays
 * in the current branch while it accepts the name; otherwise it closes and rewinds that branch and
 * looks for one to start. _current is -1 between occurrences, and _dirty makes validNexts()
 * rebuild its cached names.
 */
#include "kivo/xsd/types/choiceiterator.h"

#include "kivo/xsd/types/xsdexception.h"

namespace Kivo {
namespace XSD {
namespace Types {

ChoiceIterator::ChoiceIterator(const Choice& choice)
    : _minOccurs(choice.getMinOccurs()), _maxOccurs(choice.getMaxOccurs()), _current(-1), _started(0), _dirty(true)
{
    for (const auto& pBranch : choice.getContent())
    {
        // A branch that can take no element at all can never be chosen.
        OrderIterator branch = pBranch->iterator();
        if (!branch.validNexts().empty())
            _branches.push_back(branch);
    }
}

ChoiceIterator::~ChoiceIterator() {}

Kivo::AutoPtr<OrderContent> ChoiceIterator::next(const std::string& name)
{
    if (_current >= 0)
    {
        OrderIterator& branch = _branches[_current];
        if (branch.validNext(name))
        {
            _dirty = true;
            return branch.next(name);
        }
        // The name starts a new occurrence of the choice.
        branch.close();
        // Closing left the branch used up; rewinding lets a later occurrence choose it again.
        branch.reset();
        _current = -1;
        _dirty = true;
    }
    if (_started >= _maxOccurs)
        throw IllegalOrderException("MaxOccurs exceeded for choice");
    for (std::size_t i = 0; i < _branches.size(); ++i)
    {
        // The first match wins: if two branches accept the name, the one added earlier is taken.
        if (_branches[i].validNext(name))
        {
            // Counts occurrences, not elements. With a maximum of 2 and branches of one a or one
            // b, the names a and b bring it to 2, and a third name throws.
            ++_started;
            _current = static_cast<int>(i);
            _dirty = true;
            return _branches[i].next(name);
        }
    }
    throw IllegalOrderException("Element not found in choice: " + name);
}

const std::set<std::string>& ChoiceIterator::validNexts() const
{
    if (_dirty)
    {
        _validNexts.clear();
        _dirty = false;
        bool mayStart = true;
        if (_current >= 0)
        {
            OrderIterator& branch = _branches[_current];
            const std::set<std::string>& names = branch.validNexts();
            // A branch with no names left that may close has ended its occurrence. It is rewound
            // here, although the method is const, so that the loop below can offer its names
            // again.
            if (names.empty() && _started < _maxOccurs && branch.canClose())
            {
                // The branch is finished; another occurrence may start.
                branch.close();
                branch.reset();
                _current = -1;
            }
            else
            {
                _validNexts.insert(names.begin(), names.end());
                // A branch that may close but could go on offers its own names and those of a new
                // occurrence; one that still needs elements offers only its own.
                mayStart = branch.canClose();
            }
        }
        if (_started < _maxOccurs && mayStart)
        {
            for (const OrderIterator& branch : _branches)
            {
                const std::set<std::string>& names = branch.validNexts();
                _validNexts.insert(names.begin(), names.end());
            }
        }
    }
    return _validNexts;
}

bool ChoiceIterator::end() const
{
    return _branches.empty() || _started >= _maxOccurs;
}

bool ChoiceIterator::validNext(const std::string& name) const
{
    const std::set<std::string>& names = validNexts();
    return names.find(name) != names.end();
}

bool ChoiceIterator::canClose() const
{
    // With no usable branch the minimum isn't enforced, and close() returns early for the same
    // case.
    if (_branches.empty())
        return true;
    bool currentCanClose = _current < 0 || _branches[_current].canClose();
    return currentCanClose && _started >= _minOccurs;
}

void ChoiceIterator::reset()
{
    _current = -1;
    _started = 0;
    _dirty = true;
    for (OrderIterator& branch : _branches)
        branch.reset();
}

void ChoiceIterator::close()
{
    if (_branches.empty())
        return;
    _dirty = true;
    if (_current >= 0)
        _branches[_current].close();
    if (_started < _minOccurs)
        throw IllegalOrderException("MinOccurs exceeded for choice");
    // Raising the count to the maximum keeps next() from starting another occurrence until
    // reset().
    _started = _maxOccurs;
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
