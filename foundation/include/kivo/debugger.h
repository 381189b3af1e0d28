#ifndef KIVO_DEBUGGER_H
#define KIVO_DEBUGGER_H

#include "kivo/foundation.h"

#include <string>

namespace Kivo {

// The debugger interface: diagnostics go to standard error (between two
// banners of percent signs) and, when a debugger is attached, to the
// debugger; a break stops in an attached debugger and is ignored otherwise.
// In the release configuration every operation does nothing.
class Debugger
{
public:
    // True when a debugger traces this process.
    static bool isAttached();

    static void writeMessage(const std::string& msg);
    // Appends " [in file "<file>", line <line>]".
    static void writeMessage(const std::string& msg, const char* file, int line);

    static void breakIn();
    static void breakIn(const std::string& msg);
    static void breakIn(const std::string& msg, const char* file, int line);
    // Writes "BREAK" with the file and line, then breaks.
    static void breakIn(const char* file, int line);
};

} // namespace Kivo

#endif
