#include "kivo/util/optionprocessor.h"

#include "kivo/util/optionexception.h"

namespace Kivo
{
namespace Util
{

OptionProcessor::OptionProcessor(const OptionSet& options)
    : _options(options), _unixStyle(true), _ignore(false)
{
}

bool OptionProcessor::process(const std::string& argument, std::string& optionName, std::string& optionArg)
{
    optionName.clear();
    optionArg.clear();
    if (_ignore)
        return false;
    // A waiting option takes the argument whatever it looks like.
    if (!_deferredOption.empty())
        return processDeferred(argument, optionName, optionArg);

    if (!_unixStyle && argument.compare(0, 1, "/") == 0)
        return processOption(argument.substr(1), false, optionName, optionArg);
    // "--name" is an option in both styles: a program in the Windows style
    // still answers --help and refuses an unknown --name instead of taking
    // it for a plain argument. Only the Unix style leaves "/..." to the
    // program, as a path, and reads "-s" as a short option.
    if (argument.compare(0, 2, "--") == 0)
    {
        if (argument.size() == 2)
        {
            _ignore = true;
            return true;
        }
        return processOption(argument.substr(2), false, optionName, optionArg);
    }
    if (!_unixStyle || argument.compare(0, 1, "-") != 0 || argument.size() == 1)
        return false;
    return processOption(argument.substr(1), true, optionName, optionArg);
}

bool OptionProcessor::processOption(const std::string& text, bool isShort, std::string& optionName,
                                    std::string& optionArg)
{
    if (text.empty())
        throw EmptyOptionException();
    const Option& option = _options.getOption(text, isShort);
    const bool seenBefore = _specifiedOptions.count(option.fullName()) > 0;
    if (!option.group().empty())
    {
        // A repeatable option given again is no conflict with itself; any
        // other second member of the group is.
        const bool repeated = seenBefore && option.repeatable();
        if (_groups.count(option.group()) && !repeated)
            throw IncompatibleOptionsException(option.fullName());
        _groups.insert(option.group());
    }
    if (seenBefore && !option.repeatable())
        throw DuplicateOptionException(option.fullName());
    _specifiedOptions.insert(option.fullName());

    const bool argumentAttached =
        isShort ? text.size() != option.shortName().size() : text.find_first_of(":=") != std::string::npos;
    if (option.argumentRequired() && !argumentAttached)
    {
        _deferredOption = option.fullName();
        return true;
    }
    if (isShort)
        option.processShort(text, optionArg);
    else
        option.process(text, optionArg);
    optionName = option.fullName();
    return true;
}

bool OptionProcessor::processDeferred(const std::string& argument, std::string& optionName,
                                      std::string& optionArg)
{
    const Option& option = _options.getOption(_deferredOption, false);
    const std::string text = _deferredOption + "=" + argument;
    _deferredOption.clear();
    option.process(text, optionArg);
    optionName = option.fullName();
    return true;
}

void OptionProcessor::checkRequired() const
{
    for (const Option& option : _options)
    {
        if (option.required() && !_specifiedOptions.count(option.fullName()))
            throw MissingOptionException(option.fullName());
    }
    if (!_deferredOption.empty())
    {
        std::string arg;
        _options.getOption(_deferredOption, false).process(_deferredOption, arg);
    }
}

} // namespace Util
} // namespace Kivo
