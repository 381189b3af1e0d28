#ifndef KIVO_CPPPARSER_PRIVATEDIRECTORY_POSIX_H
#define KIVO_CPPPARSER_PRIVATEDIRECTORY_POSIX_H

#include <string>

namespace Kivo
{
namespace CppParser
{

// A fresh directory under the temporary directory that only this user can
// enter, made with a name no other file had; removed with its contents when
// the object goes, unless it was released.
class PrivateDirectory
{
public:
    PrivateDirectory();
    ~PrivateDirectory();

    PrivateDirectory(const PrivateDirectory&) = delete;
    PrivateDirectory& operator=(const PrivateDirectory&) = delete;

    // Ends with a separator.
    const std::string& path() const { return _path; }

    // Keeps the directory beyond this object's life.
    void release() { _released = true; }

    // Removes a directory and its contents; failures are ignored.
    static void remove(const std::string& path);

private:
    std::string _path;
    bool _released;
};

} // namespace CppParser
} // namespace Kivo

#endif
