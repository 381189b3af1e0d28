#ifndef KIVO_SAMPLES_PROGRAMHELP_H
#define KIVO_SAMPLES_PROGRAMHELP_H

#include "kivo/util/helpformatter.h"
#include "kivo/util/optionset.h"

#include <iostream>
#include <string>

namespace Kivo
{
namespace Samples
{

// What ends a server sample: the server application's termination
// requests. A hang-up is one of them, as the closing of the program's
// terminal; no signal makes a sample read its settings again.
const char SERVER_TERMINATION_HELP[] =
    "Ctrl-C (SIGINT), SIGQUIT, SIGTERM and SIGHUP (its terminal closing) end the program; none of them "
    "makes it read its settings again.";

// Prints a sample's help on standard output: "usage: <program> OPTIONS",
// the header, the options and the footer.
inline void printProgramHelp(const Kivo::Util::OptionSet& options, const std::string& program,
                             const std::string& header, const std::string& footer = std::string())
{
    Kivo::Util::HelpFormatter formatter(options);
    formatter.setCommand(program);
    formatter.setUsage("OPTIONS");
    formatter.setHeader(header);
    formatter.setFooter(footer);
    formatter.format(std::cout);
}

} // namespace Samples
} // namespace Kivo

#endif
