#ifndef KIVO_UTIL_OPTIONPROCESSOR_H
#define KIVO_UTIL_OPTIONPROCESSOR_H

#include "kivo/util/optionset.h"

#include <set>
#include <string>

namespace Kivo
{
namespace Util
{

// Turns command-line arguments, one at a time, into option names and values
// and enforces the rules of the options: groups, repetition, required
// arguments and, at the end, required options.
//
// Unix syntax: "--name", "--name=value", "-s" and "-svalue" with the short
// name s (case-sensitive); "--" alone ends option processing. Windows
// syntax: "/name", "/name:value", "/name=value", where name is the full name
// or a prefix of it (case-insensitive), and the long Unix forms as well, so
// that --help is answered and an unknown --name refused rather than taken
// for a plain argument; "/..." is a plain argument (a path) only in the Unix
// style. In both, an option that requires an argument and is given without
// one takes the next argument as its value.
class OptionProcessor
{
public:
    // The option set must outlive the processor. Unix syntax by default.
    explicit OptionProcessor(const OptionSet& options);

    void setUnixStyle(bool flag) { _unixStyle = flag; }
    bool isUnixStyle() const { return _unixStyle; }

    // True when the argument was consumed as (part of) an option. optionName
    // then holds the option's full name and optionArg its value; optionName
    // is empty when nothing is complete yet (an option waiting for its
    // value) or for the Unix end marker. False for a plain argument.
    bool process(const std::string& argument, std::string& optionName, std::string& optionArg);

    // Called after the last argument: throws MissingOptionException for a
    // required option never given and MissingArgumentException for an option
    // still waiting for its value.
    void checkRequired() const;

private:
    bool processOption(const std::string& text, bool isShort, std::string& optionName,
                       std::string& optionArg);
    bool processDeferred(const std::string& argument, std::string& optionName, std::string& optionArg);

    const OptionSet& _options;
    bool _unixStyle;
    bool _ignore;
    std::set<std::string> _groups;
    std::set<std::string> _specifiedOptions;
    std::string _deferredOption;
};

} // namespace Util
} // namespace Kivo

#endif
