#ifndef KIVO_DEBUGGER_POSIX_H
#define KIVO_DEBUGGER_POSIX_H

#include <string>

namespace Kivo {

// The platform side of the debugger interface on Linux: a debugger is
// attached when /proc/self/status shows a non-zero TracerPid; its output is
// standard error; a break is SIGTRAP, raised only while a debugger is
// attached so that an untraced process is never killed by it.
class DebuggerImpl
{
public:
    static bool isAttachedImpl();
    static void writeToStandardError(const std::string& text);
    static void writeToDebuggerImpl(const std::string& text);
    static void breakInImpl();
};

} // namespace Kivo

#endif
