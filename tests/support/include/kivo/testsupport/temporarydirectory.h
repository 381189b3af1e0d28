#ifndef KIVO_TESTSUPPORT_TEMPORARYDIRECTORY_H
#define KIVO_TESTSUPPORT_TEMPORARYDIRECTORY_H

#include <string>

namespace Kivo
{
namespace Test
{

// A fresh, empty directory under $TMPDIR (or /tmp) that is removed with
// everything below it when the object goes out of scope.
class TemporaryDirectory
{
public:
    explicit TemporaryDirectory(const std::string& prefix = "kivo-test");
    ~TemporaryDirectory();

    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    // The directory's path, without a trailing slash.
    const std::string& path() const { return _path; }

    // The path of an entry inside the directory.
    std::string file(const std::string& name) const { return _path + "/" + name; }

    // Writes text to an entry inside the directory and returns its path.
    std::string writeFile(const std::string& name, const std::string& content) const;

    // Reads an entry back; empty when it cannot be read.
    std::string readFile(const std::string& name) const;

private:
    std::string _path;
};

} // namespace Test
} // namespace Kivo

#endif
