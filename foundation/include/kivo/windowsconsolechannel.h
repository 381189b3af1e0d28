#ifndef KIVO_WINDOWSCONSOLECHANNEL_H
#define KIVO_WINDOWSCONSOLECHANNEL_H

#include "kivo/channel.h"

namespace Kivo {

// Writes the text of each message as one line of UTF-8 to the process's
// standard output, with one write per message so that lines from several
// threads or processes never interleave. Write failures are not reported.
// The logging factory creates it for the class name "ConsoleChannel".
class WindowsConsoleChannel : public Channel
{
public:
    WindowsConsoleChannel();
    // Writes to another descriptor (for tests and redirection).
    explicit WindowsConsoleChannel(int fd);

    void log(const Message& msg) override;

    // Whether the output goes to a terminal (read once, at construction).
    bool isConsole() const { return _isConsole; }

protected:
    ~WindowsConsoleChannel() override;

private:
    int _fd;
    bool _isConsole;
};

} // namespace Kivo

#endif
