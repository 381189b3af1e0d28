/*
 * Steps through the members of an all group in whatever order their names arrive. Each member has
 * its own ElementIterator, kept under its name, and _current marks the one being read. next()
 * stays with that member while it accepts the name and otherwise closes it before switching.
 * validNexts() caches the union of the members' names until a state change sets _dirty.
 */
#include "kivo/xsd/types/alliterator.h"

#include "kivo/xsd/types/xsdexception.h"

namespace Kivo {
namespace XSD {
namespace Types {

AllIterator::AllIterator(const All& all) : _dirty(true)
{
    for (const auto& member : all.getContent())
    {
        // A member with a maximum of zero gets no iterator, so next() rejects its name like an
        // unknown one.
        if (member.second->getMaxOccurs() != 0)
            _members[member.first] = new ElementIterator(*member.second);
    }
    _current = _members.end();
}

AllIterator::~AllIterator() {}

Kivo::AutoPtr<OrderContent> AllIterator::next(const std::string& name)
{
    _dirty = true;
    if (_current != _members.end())
    {
        if (_current->first == name && _current->second->validNext(name))
            return _current->second->next(name);
        // Leaving the current member ends its run for good.
        _current->second->close();
    }
    Members::iterator it = _members.find(name);
    if (it == _members.end())
        throw IllegalOrderException("AllIterator: " + name);
    _current = it;
    return _current->second->next(name);
}

const std::set<std::string>& AllIterator::validNexts() const
{
    if (_dirty)
    {
        _validNexts.clear();
        for (const auto& member : _members)
        {
            const std::set<std::string>& names = member.second->validNexts();
            _validNexts.insert(names.begin(), names.end());
        }
        _dirty = false;
    }
    return _validNexts;
}

bool AllIterator::end() const
{
    // Derived from the cached names: once no member can take another element, the group is
    // finished.
    return validNexts().empty();
}

bool AllIterator::validNext(const std::string& name) const
{
    const std::set<std::string>& names = validNexts();
    return names.find(name) != names.end();
}

bool AllIterator::canClose() const
{
    // A single member that still needs an element holds the whole group open.
    for (const auto& member : _members)
    {
        if (!member.second->canClose())
            return false;
    }
    return true;
}

void AllIterator::reset()
{
    for (auto& member : _members)
        member.second->reset();
    _current = _members.end();
    _dirty = true;
}

void AllIterator::close()
{
    _dirty = true;
    for (auto& member : _members)
        member.second->close();
}

} // namespace Types
} // namespace XSD
} // namespace Kivo
