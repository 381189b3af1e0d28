/*
 * Writes each log message's text and a newline to a file descriptor, standard output unless the
 * caller names another.
 */
#include "kivo/windowsconsolechannel.h"

#include <unistd.h>

#include <cerrno>

namespace Kivo {

WindowsConsoleChannel::WindowsConsoleChannel() : WindowsConsoleChannel(STDOUT_FILENO) {}

WindowsConsoleChannel::WindowsConsoleChannel(int fd) : _fd(fd), _isConsole(::isatty(fd) == 1) {}

WindowsConsoleChannel::~WindowsConsoleChannel() = default;

void WindowsConsoleChannel::log(const Message& msg)
{
    std::string line(msg.getText());
    line += '\n';
    const char* p = line.data();
    std::size_t left = line.size();
    while (left > 0)
    {
        // write() may take only part of the line, so p and left advance by n until nothing
        // remains.
        ssize_t n = ::write(_fd, p, left);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        p += n;
        left -= std::size_t(n);
    }
}

} // namespace Kivo
