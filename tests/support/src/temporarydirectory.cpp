/*
 * Creates a uniquely named directory for a test and removes it with its contents on destruction;
 * files in it are read and written in binary mode, so bytes stay unchanged.
 */
#include "kivo/testsupport/temporarydirectory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace Kivo {
namespace Test {

TemporaryDirectory::TemporaryDirectory(const std::string& prefix)
{
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && *tmp) ? tmp : "/tmp";
    std::string pattern = base + "/" + prefix + "-XXXXXX";
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("cannot create temporary directory under " + base);
    _path = buffer.data();
}

TemporaryDirectory::~TemporaryDirectory()
{
    // With an error code, remove_all reports failure without throwing from the destructor.
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
}

std::string TemporaryDirectory::writeFile(const std::string& name, const std::string& content) const
{
    std::string p = file(name);
    std::ofstream out(p, std::ios::binary);
    out << content;
    if (!out)
        throw std::runtime_error("cannot write " + p);
    return p;
}

// A file that cannot be opened yields an empty string.
std::string TemporaryDirectory::readFile(const std::string& name) const
{
    std::ifstream in(file(name), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

} // namespace Test
} // namespace Kivo
