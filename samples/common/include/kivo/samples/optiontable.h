#ifndef KIVO_SAMPLES_OPTIONTABLE_H
#define KIVO_SAMPLES_OPTIONTABLE_H

#include "kivo/util/option.h"
#include "kivo/util/optioncallback.h"
#include "kivo/util/optionset.h"

#include <cstddef>
#include <string>

namespace Kivo
{
namespace Samples
{

// One command-line option of a sample application, handled by a member.
template <class App> struct OptionDefinition
{
    const char* name;
    const char* shortName;
    // Empty for an option without argument; otherwise it is required.
    const char* argument;
    bool repeatable;
    const char* description;
    void (App::*handler)(const std::string& name, const std::string& value);
};

// Adds the options of a table, none of them required.
template <class App, std::size_t N>
void addOptions(Kivo::Util::OptionSet& options, App* pApp, const OptionDefinition<App> (&definitions)[N])
{
    for (const auto& definition : definitions)
    {
        Kivo::Util::Option option(definition.name, definition.shortName, definition.description);
        option.required(false).repeatable(definition.repeatable).callback(
            Kivo::Util::OptionCallback<App>(pApp, definition.handler));
        if (*definition.argument)
            option.argument(definition.argument);
        options.addOption(option);
    }
}

} // namespace Samples
} // namespace Kivo

#endif
