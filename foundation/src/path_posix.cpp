/*
 * Finds the working, home and temporary directories and expands environment references in path
 * strings. Directory results end in a slash, so a file name can be appended directly. For home and
 * temp, a non-empty environment variable wins over the password database or the fixed "/tmp/".
 */
#include "path_posix.h"

#include "kivo/exception.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace Kivo {

namespace {

std::string withTrailingSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path;
}

bool isNameStart(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool isNameChar(char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9');
}

} // namespace

std::string PathImpl::currentImpl()
{
    std::vector<char> buffer(256);
    for (;;)
    {
        if (::getcwd(buffer.data(), buffer.size()))
            return withTrailingSlash(buffer.data());
        // ERANGE means the path did not fit, so the buffer doubles from 256 bytes up to 1 MiB; any
        // other error, or ERANGE at that size, ends the search.
        if (errno != ERANGE || buffer.size() >= (1u << 20))
            throw SystemException("Cannot get current directory");
        buffer.resize(buffer.size() * 2);
    }
}

std::string PathImpl::homeImpl()
{
    const char* home = std::getenv("HOME");
    if (home && *home)
        return withTrailingSlash(home);

    // No $HOME: ask the password database.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? std::size_t(size) : 16384);
    struct passwd pwd;
    struct passwd* pResult = nullptr;
    // getpwuid_r returns 0 even when no entry matches, so pResult is tested as well. Its strings
    // point into buffer, which must still exist when pw_dir is copied.
    if (::getpwuid_r(::geteuid(), &pwd, buffer.data(), buffer.size(), &pResult) == 0 && pResult &&
        pResult->pw_dir && *pResult->pw_dir)
        return withTrailingSlash(pResult->pw_dir);
    throw SystemException("Cannot get home directory");
}

std::string PathImpl::tempImpl()
{
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && *tmp)
        return withTrailingSlash(tmp);
    return "/tmp/";
}

std::string PathImpl::nullImpl()
{
    return "/dev/null";
}

std::string PathImpl::expandImpl(const std::string& path)
{
    // Only variable references are substituted: the text is never handed to
    // a shell, so nothing in it can run a command.
    std::string result;
    const std::size_t n = path.size();
    std::size_t i = 0;
    while (i < n)
    {
        if (path[i] != '$')
        {
            result += path[i++];
            continue;
        }
        std::size_t start = i;
        std::string name;
        std::size_t next = i + 1;
        if (next < n && path[next] == '{')
        {
            // Without a closing brace the name stays empty, so the '$' is kept and the rest is
            // copied as plain text.
            std::size_t close = path.find('}', next + 1);
            if (close != std::string::npos)
            {
                name = path.substr(next + 1, close - next - 1);
                next = close + 1;
            }
        }
        else
        {
            // The first character may not be a digit: "$A1-b" yields the name "A1", while "$5"
            // yields none.
            while (next < n && (next == i + 1 ? isNameStart(path[next]) : isNameChar(path[next])))
                ++next;
            name = path.substr(i + 1, next - i - 1);
        }
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value)
        {
            // The value is not scanned again, so a '$' inside it stays literal. A variable set to
            // an empty string is replaced by nothing.
            result += value;
            i = next;
        }
        else
        {
            // Unset or not a reference at all: keep the '$' as written.
            result += path[start];
            // Only the '$' is consumed, so "$$HOME" gives a literal '$' followed by the value of
            // HOME.
            i = start + 1;
        }
    }
    return result;
}

void PathImpl::listRootsImpl(std::vector<std::string>& roots)
{
    roots.clear();
    roots.push_back("/");
}

} // namespace Kivo
