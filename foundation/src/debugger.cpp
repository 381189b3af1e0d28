/*
 * Writes diagnostic messages and breaks into an attached debugger. With KIVO_DEBUG defined, the
 * basic operations go through DebuggerImpl; without it they do nothing and isAttached() answers
 * false. The breakIn overloads that take a message or a position serve both builds, and write
 * before they break so that the text is out when the process stops.
 */
#include "kivo/debugger.h"

#include "debugger_posix.h"

namespace Kivo {

#if defined(KIVO_DEBUG)

bool Debugger::isAttached()
{
    return DebuggerImpl::isAttachedImpl();
}

void Debugger::writeMessage(const std::string& msg)
{
    static const std::string banner = "\n%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%%\n";
    DebuggerImpl::writeToStandardError(banner + msg + banner);
    if (isAttached())
        DebuggerImpl::writeToDebuggerImpl(msg + "\n");
}

void Debugger::writeMessage(const std::string& msg, const char* file, int line)
{
    std::string text(msg);
    text.append(" [in file \"");
    // A null file becomes an empty name, because appending a null pointer is undefined.
    text.append(file ? file : "");
    text.append("\", line ");
    text.append(std::to_string(line));
    text.append("]");
    writeMessage(text);
}

void Debugger::breakIn()
{
    if (isAttached())
        DebuggerImpl::breakInImpl();
}

#else

bool Debugger::isAttached()
{
    return false;
}

void Debugger::writeMessage(const std::string&) {}

void Debugger::writeMessage(const std::string&, const char*, int) {}

void Debugger::breakIn() {}

#endif

void Debugger::breakIn(const std::string& msg)
{
    writeMessage(msg);
    breakIn();
}

void Debugger::breakIn(const std::string& msg, const char* file, int line)
{
    writeMessage(msg, file, line);
    breakIn();
}

void Debugger::breakIn(const char* file, int line)
{
    writeMessage("BREAK", file, line);
    breakIn();
}

} // namespace Kivo
