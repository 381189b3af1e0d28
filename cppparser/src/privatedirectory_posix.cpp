#include "privatedirectory_posix.h"

#include "kivo/file.h"
#include "kivo/path.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace Kivo
{
namespace CppParser
{

PrivateDirectory::PrivateDirectory() : _released(false)
{
    std::string pattern = Path::temp() + "kivo-cppparser-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes the directory with mode 0700 under a name it picks.
    if (!::mkdtemp(buffer.data()))
        File::handleLastError(pattern);
    _path = buffer.data();
    _path += '/';
}

PrivateDirectory::~PrivateDirectory()
{
    if (!_released)
        remove(_path);
}

void PrivateDirectory::remove(const std::string& path)
{
    try
    {
        File(path).remove(true);
    }
    catch (...)
    {
        // Clean-up only, from destructors and error paths: a private directory left behind harms nothing.
    }
}

} // namespace CppParser
} // namespace Kivo
