#ifndef KIVO_UTIL_OPTIONSET_H
#define KIVO_UTIL_OPTIONSET_H

#include "kivo/util/option.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace Util
{

// The options an application and its subsystems understand, in the order
// they were declared.
class OptionSet
{
public:
    using Iterator = std::vector<Option>::const_iterator;

    // Full names must be unique (compared with case); a second option with
    // the same full name throws DuplicateOptionException.
    void addOption(const Option& option);

    // True when exactly one option matches the text: by short name with
    // matchShort, by the whole full name otherwise.
    bool hasOption(const std::string& name, bool matchShort = false) const;

    // The option the text selects: by short name with matchShort, otherwise
    // by full name or an unambiguous prefix of it, where an exact full name
    // wins over a single earlier prefix match. Throws UnknownOptionException
    // or AmbiguousOptionException with the text.
    const Option& getOption(const std::string& name, bool matchShort = false) const;

    Iterator begin() const { return _options.begin(); }
    Iterator end() const { return _options.end(); }

private:
    std::vector<Option> _options;
};

} // namespace Util
} // namespace Kivo

#endif
