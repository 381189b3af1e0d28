/*
 * Describes one command-line option and tests whether an argument, given without its leading
 * dashes or slash, belongs to it. The setters return the option itself so that calls can be
 * chained. The matches functions only compare names; process extracts the argument text, trying
 * the full name before the short one. Both ways end in takeArgument, which checks the presence of
 * an argument against what the option allows. Full names ignore case and may be shortened, short
 * names are compared exactly.
 */
#include "kivo/util/option.h"

#include "kivo/stringfunctions.h"
#include "kivo/util/optionexception.h"

namespace Kivo
{
namespace Util
{

namespace
{

// Length of the name part: up to the first ":" or "=".
std::string::size_type namePartLength(const std::string& option)
{
    const std::string::size_type k = option.find_first_of(":=");
    return k == std::string::npos ? option.size() : k;
}

// The name part is the start of fullName, ignoring case.
bool namePartStartsFullName(const std::string& option, const std::string& fullName)
{
    const std::string::size_type k = namePartLength(option);
    // For "verb=3" and "verbose", k is 4 and only "verb" is compared. A name part longer than the
    // full name cannot be its start.
    return k <= fullName.size() && Kivo::icompare(option, 0, k, fullName, 0, k) == 0;
}

} // namespace

Option::Option() : _required(false), _repeatable(false), _argRequired(false) {}

Option::Option(const std::string& fullName, const std::string& shortName)
    : _shortName(shortName), _fullName(fullName), _required(false), _repeatable(false), _argRequired(false)
{
}

Option::Option(const std::string& fullName, const std::string& shortName, const std::string& description,
               bool required)
    : _shortName(shortName), _fullName(fullName), _description(description), _required(required),
      _repeatable(false), _argRequired(false)
{
}

Option::Option(const std::string& fullName, const std::string& shortName, const std::string& description,
               bool required, const std::string& argName, bool argRequired)
    : _shortName(shortName), _fullName(fullName), _description(description), _required(required),
      _repeatable(false), _argName(argName), _argRequired(argRequired)
{
}

// The callback is cloned so that each option owns its own, while the validator and the
// configuration are shared with the source. A new member must be added here and in swap, or copies
// and assignments lose it.
Option::Option(const Option& option)
    : _shortName(option._shortName), _fullName(option._fullName), _description(option._description),
      _required(option._required), _repeatable(option._repeatable), _argName(option._argName),
      _argRequired(option._argRequired), _group(option._group), _binding(option._binding),
      _pValidator(option._pValidator), _pCallback(option._pCallback ? option._pCallback->clone() : nullptr),
      _pConfig(option._pConfig)
{
}

Option::~Option() = default;

Option& Option::operator=(const Option& option)
{
    if (&option != this)
    {
        // All copying happens before *this is touched, so an exception while copying leaves the
        // option as it was.
        Option tmp(option);
        swap(tmp);
    }
    return *this;
}

void Option::swap(Option& option) noexcept
{
    using std::swap;
    swap(_shortName, option._shortName);
    swap(_fullName, option._fullName);
    swap(_description, option._description);
    swap(_required, option._required);
    swap(_repeatable, option._repeatable);
    swap(_argName, option._argName);
    swap(_argRequired, option._argRequired);
    swap(_group, option._group);
    swap(_binding, option._binding);
    _pValidator.swap(option._pValidator);
    swap(_pCallback, option._pCallback);
    _pConfig.swap(option._pConfig);
}

Option& Option::shortName(const std::string& name)
{
    _shortName = name;
    return *this;
}

Option& Option::fullName(const std::string& name)
{
    _fullName = name;
    return *this;
}

Option& Option::description(const std::string& text)
{
    _description = text;
    return *this;
}

Option& Option::required(bool flag)
{
    _required = flag;
    return *this;
}

Option& Option::repeatable(bool flag)
{
    _repeatable = flag;
    return *this;
}

Option& Option::argument(const std::string& name, bool required)
{
    _argName = name;
    _argRequired = required;
    return *this;
}

Option& Option::noArgument()
{
    _argName.clear();
    _argRequired = false;
    return *this;
}

Option& Option::group(const std::string& name)
{
    _group = name;
    return *this;
}

Option& Option::binding(const std::string& propertyName)
{
    // The null pointer also drops a configuration set by an earlier binding.
    return binding(propertyName, nullptr);
}

Option& Option::binding(const std::string& propertyName, AbstractConfiguration* pConfig)
{
    _binding = propertyName;
    _pConfig.assign(pConfig, true);
    return *this;
}

Option& Option::callback(const AbstractOptionCallback& cb)
{
    // The option keeps a clone, so cb may be a temporary.
    _pCallback.reset(cb.clone());
    return *this;
}

Option& Option::validator(OptionValidator* pValidator)
{
    _pValidator = pValidator;
    return *this;
}

OptionValidator* Option::validator() const
{
    // Validators are shared, mutable helpers; a read-only option still hands
    // out one that can be called.
    return const_cast<OptionValidator*>(_pValidator.get());
}

AbstractConfiguration* Option::config() const
{
    return const_cast<AbstractConfiguration*>(_pConfig.get());
}

bool Option::matchesShort(const std::string& option) const
{
    // Only the start has to match, because an argument may follow a short name directly: "p80"
    // matches the short name "p".
    return !option.empty() && !_shortName.empty() && option.compare(0, _shortName.size(), _shortName) == 0;
}

bool Option::matchesPartial(const std::string& option) const
{
    // An empty text would count as the start of any full name, so it is ruled out first.
    return !option.empty() && namePartStartsFullName(option, _fullName);
}

bool Option::matchesFull(const std::string& option) const
{
    const std::string::size_type k = namePartLength(option);
    // Comparing the lengths rejects shortened names: "verb" does not match "verbose" here, but
    // "VERBOSE=1" does.
    return k == _fullName.size() && Kivo::icompare(option, 0, k, _fullName) == 0;
}

void Option::process(const std::string& option, std::string& arg) const
{
    // With the short name "o" and the full name "output", "o=x" counts as a shortened full name
    // and yields "x". "ofile" does not start the full name, so it is taken as the short name with
    // the argument "file".
    if (!namePartStartsFullName(option, _fullName))
    {
        processShort(option, arg);
        return;
    }
    const std::string::size_type sep = option.find_first_of(":=");
    // Without a separator, sep + 1 wraps round to 0, but attached is then false and takeArgument
    // does not use the position.
    takeArgument(option, _fullName, sep != std::string::npos, sep + 1, arg);
}

void Option::processShort(const std::string& option, std::string& arg) const
{
    if (_shortName.empty() || option.compare(0, _shortName.size(), _shortName) != 0)
        throw UnknownOptionException(option);
    // Everything after the short name is the argument, with no separator removed.
    takeArgument(option, _shortName, option.size() > _shortName.size(), _shortName.size(), arg);
}

void Option::takeArgument(const std::string& option, const std::string& name, bool attached,
                          std::string::size_type argPos, std::string& arg) const
{
    if (takesArgument())
    {
        // Attached means that a separator, or text after a short name, was present. "file="
        // therefore satisfies a required argument with an empty text.
        if (_argRequired && !attached)
            throw MissingArgumentException(name + " requires " + _argName);
        // An optional argument that was left out gives an empty string, which also clears what arg
        // held before.
        arg = attached ? option.substr(argPos) : std::string();
    }
    else if (attached)
    {
        // An option that takes no argument rejects one instead of ignoring it, so "verbose=1"
        // throws for a plain "verbose".
        throw UnexpectedArgumentException(option);
    }
    else
    {
        arg.clear();
    }
}

} // namespace Util
} // namespace Kivo
