/*
 * Handles failed checks: the assertion, nullPointer and bugcheck functions notify the debugger and
 * then throw, while reportToDebugger only notifies and returns. The debugger comes first, so it
 * sees the failure before the stack unwinds.
 */
#include "kivo/bugcheck.h"

#include "kivo/debugger.h"
#include "kivo/exception.h"

namespace Kivo {

void Bugcheck::assertion(const char* cond, const char* file, int line)
{
    Debugger::breakIn(std::string("Assertion violation: ") + cond, file, line);
    throw AssertionViolationException(composeMessage(cond, file, line));
}

void Bugcheck::nullPointer(const char* ptr, const char* file, int line)
{
    Debugger::breakIn(std::string("NULL pointer: ") + ptr, file, line);
    throw NullPointerException(composeMessage(ptr, file, line));
}

void Bugcheck::bugcheck(const char* file, int line)
{
    Debugger::breakIn("Bugcheck", file, line);
    throw BugcheckException(composeMessage(nullptr, file, line));
}

void Bugcheck::bugcheck(const char* msg, const char* file, int line)
{
    std::string text("Bugcheck");
    // A null msg is allowed: the debugger text stays "Bugcheck" and the exception carries only the
    // position.
    if (msg)
    {
        text.append(": ");
        text.append(msg);
    }
    Debugger::breakIn(text, file, line);
    throw BugcheckException(composeMessage(msg, file, line));
}

void Bugcheck::reportToDebugger(const char* msg, const char* file, int line)
{
    // A std::string must not be built from a null pointer, so null becomes empty text.
    Debugger::breakIn(msg ? msg : "", file, line);
}

void Bugcheck::reportToDebugger(const char* file, int line)
{
    Debugger::breakIn(file, line);
}

std::string Bugcheck::composeMessage(const char* msg, const char* file, int line)
{
    std::string text;
    if (msg)
    {
        text.append(msg);
        text.append(" ");
    }
    text.append("in file \"");
    text.append(file ? file : "");
    text.append("\", line ");
    text.append(std::to_string(line));
    return text;
}

} // namespace Kivo
