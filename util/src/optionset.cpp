/*
 * Keeps the options a program accepts and looks them up by short or long name in the order they
 * were added. getOption also takes a partial long name, which hasOption does not, and reports
 * failure by an exception.
 */
#include "kivo/util/optionset.h"

#include "kivo/bugcheck.h"
#include "kivo/util/optionexception.h"

namespace Kivo
{
namespace Util
{

void OptionSet::addOption(const Option& option)
{
    KIVO_ASSERT(!option.fullName().empty());
    for (const Option& o : _options)
    {
        if (o.fullName() == option.fullName())
            throw DuplicateOptionException(o.fullName());
    }
    _options.push_back(option);
}

bool OptionSet::hasOption(const std::string& name, bool matchShort) const
{
    int count = 0;
    for (const Option& o : _options)
    {
        if (matchShort ? o.matchesShort(name) : o.matchesFull(name))
            ++count;
    }
    // Options may share a short name, since addOption compares full names only. Such a name counts
    // 2 here and is reported as absent.
    return count == 1;
}

const Option& OptionSet::getOption(const std::string& name, bool matchShort) const
{
    const Option* pFound = nullptr;
    for (const Option& o : _options)
    {
        if (!(matchShort ? o.matchesShort(name) : o.matchesPartial(name)))
            continue;
        const bool exact = !matchShort && o.matchesFull(name);
        if (!pFound)
        {
            pFound = &o;
            if (exact)
                return o;
        }
        else if (exact)
        {
            return o;
        }
        else
        {
            throw AmbiguousOptionException(name);
        }
    }
    if (!pFound)
        throw UnknownOptionException(name);
    return *pFound;
}

} // namespace Util
} // namespace Kivo
