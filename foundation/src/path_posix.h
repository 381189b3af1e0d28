#ifndef KIVO_PATH_POSIX_H
#define KIVO_PATH_POSIX_H

#include <string>
#include <vector>

namespace Kivo {

// The platform side of Path's static services on Linux.
class PathImpl
{
public:
    static std::string currentImpl();
    static std::string homeImpl();
    static std::string tempImpl();
    static std::string nullImpl();
    static std::string expandImpl(const std::string& path);
    static void listRootsImpl(std::vector<std::string>& roots);
};

} // namespace Kivo

#endif
