#ifndef CONTENTHOSTDEMO_TESTS_MEDIAFOLDER_H
#define CONTENTHOSTDEMO_TESTS_MEDIAFOLDER_H

// A media folder in a fresh temporary directory, and the application whose
// configuration the media server reads.

#include "kivo/file.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/util/application.h"

#include <string>
#include <vector>

namespace RUdOV
{
namespace ContentDevice
{
namespace Test
{

class MediaFolder
{
public:
    MediaFolder() { Kivo::File(path()).createDirectories(); }

    std::string path() const { return _directory.file("media"); }
    std::string file(const std::string& name) const { return path() + "/" + name; }

    // A file of size bytes whose byte i is i modulo 251.
    void write(const std::string& name, std::size_t size) const
    {
        std::string content(size, '\0');
        for (std::size_t i = 0; i < size; ++i)
            content[i] = static_cast<char>(i % 251);
        _directory.writeFile("media/" + name, content);
    }
    void mkdir(const std::string& name) const { Kivo::File(file(name)).createDirectories(); }

    // The entries of a folder below the media folder, in listing order.
    std::vector<std::string> listing(const std::string& folder = "") const
    {
        std::vector<std::string> names;
        Kivo::File(folder.empty() ? path() : file(folder)).list(names);
        return names;
    }

    const Kivo::Test::TemporaryDirectory& outside() const { return _directory; }

    Kivo::Util::Application application;

private:
    Kivo::Test::TemporaryDirectory _directory{"contenthost"};
};

} // namespace Test
} // namespace ContentDevice
} // namespace RUdOV

#endif
