/*
 * Finds out whether the process is being traced, writes diagnostics to standard error and raises
 * the trap signal. It uses plain system calls and retries those that a signal interrupts.
 */
#include "debugger_posix.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Kivo {

namespace {

void writeAll(int fd, const std::string& text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0)
    {
        ssize_t n = ::write(fd, p, left);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return; // failures to report a diagnostic are ignored
        }
        // write may take fewer bytes than offered, so the loop goes on from the first unwritten
        // one.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

} // namespace

bool DebuggerImpl::isAttachedImpl()
{
    int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    std::size_t used = 0;
    for (;;)
    {
        // Reads until the end, an error or 4095 bytes; the last byte is kept for the terminator
        // that strstr needs.
        ssize_t n = ::read(fd, buffer + used, sizeof(buffer) - 1 - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        used += static_cast<std::size_t>(n);
        if (used == sizeof(buffer) - 1)
            break;
    }
    ::close(fd);
    buffer[used] = '\0';
    const char* tracer = std::strstr(buffer, "TracerPid:");
    if (!tracer)
        return false;
    // strtol skips the white space after the colon: "TracerPid:\t0" means no tracer, while a
    // process id gives true.
    return std::strtol(tracer + std::strlen("TracerPid:"), nullptr, 10) != 0;
}

void DebuggerImpl::writeToStandardError(const std::string& text)
{
    writeAll(STDERR_FILENO, text);
}

void DebuggerImpl::writeToDebuggerImpl(const std::string&)
{
    // A debugger on this platform reads the process's standard error, where
    // the text has already been written.
}

void DebuggerImpl::breakInImpl()
{
    ::raise(SIGTRAP);
}

} // namespace Kivo
