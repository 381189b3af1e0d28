#include "application_posix.h"

#include <csignal>
#include <vector>

#include <unistd.h>

namespace Kivo
{
namespace Util
{

std::string ApplicationImpl::executablePath()
{
    // readlink does not say whether it had to cut the name; retry with a
    // larger buffer until the result fits with room to spare.
    std::vector<char> buffer(1024);
    for (;;)
    {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n <= 0)
            return std::string();
        if (std::size_t(n) < buffer.size())
            return std::string(buffer.data(), std::size_t(n));
        if (buffer.size() >= 65536)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

void ApplicationImpl::ignoreBrokenPipe()
{
    std::signal(SIGPIPE, SIG_IGN);
}

} // namespace Util
} // namespace Kivo
