#ifndef KIVO_UTIL_APPLICATION_POSIX_H
#define KIVO_UTIL_APPLICATION_POSIX_H

#include <string>

namespace Kivo
{
namespace Util
{

// What an application asks of the operating system.
class ApplicationImpl
{
public:
    // The absolute path of the running executable, symbolic links resolved;
    // empty when the system cannot tell.
    static std::string executablePath();
    // A peer closing a pipe or socket must end a write with an error, not
    // the process.
    static void ignoreBrokenPipe();
};

} // namespace Util
} // namespace Kivo

#endif
