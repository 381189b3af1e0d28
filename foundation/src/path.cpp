/*
 * Splits path texts in Unix, Windows or VMS notation into node, device, directory list, file name
 * and version, edits those parts, and joins them again in a chosen notation. Text enters through
 * assign, which hands it to one of the parse functions; these start with clear() and fill the
 * shared fields, and toString picks the build function for the way out. An empty _name means the
 * path denotes a directory. pushDirectory resolves "." and "..", so code that writes _dirs
 * directly, such as append and parseVMS, has to handle those entries itself. System directories
 * come from PathImpl, and the search in find asks File whether a candidate exists.
 */
#include "kivo/path.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/file.h"
#include "kivo/stringtokenizer.h"
#include "path_posix.h"

#include <algorithm>

namespace Kivo
{

namespace
{

bool isWindowsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Compares ranges instead of calling std::isalpha, whose answer depends on the locale and which is
// undefined for negative char values.
bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

Path::Path() : _absolute(false) {}

// Path(true) is the root: it has no directories and no name, and its Unix form is "/". Path(false)
// is the empty relative path.
Path::Path(bool absolute) : _absolute(absolute) {}

Path::Path(const char* path) : _absolute(false)
{
    // The check has to precede the conversion, because building a std::string from a null pointer
    // is undefined.
    KIVO_ASSERT_NOT_NULL(path);
    assign(std::string(path));
}

Path::Path(const std::string& path) : _absolute(false)
{
    assign(path);
}

Path::Path(const char* path, Style style) : _absolute(false)
{
    KIVO_ASSERT_NOT_NULL(path);
    assign(std::string(path), style);
}

Path::Path(const std::string& path, Style style) : _absolute(false)
{
    assign(path, style);
}

// Treats the whole parent as a directory, even if its last component was parsed as a file name:
// "a/b" with "c" gives "a/b/c". fileName is stored as it is, without being split at separators.
Path::Path(const Path& parent, const std::string& fileName) : Path(parent)
{
    makeDirectory();
    _name = fileName;
}

Path::Path(const Path& parent, const char* fileName) : Path(parent)
{
    KIVO_ASSERT_NOT_NULL(fileName);
    makeDirectory();
    _name = fileName;
}

// Unlike the constructors that take a file name, this one doesn't turn the parent's name into a
// directory first, so the name is replaced: "a/b" with "c" gives "a/c". An absolute second path
// replaces the parent entirely.
Path::Path(const Path& parent, const Path& relative) : Path(parent)
{
    resolve(relative);
}

Path& Path::operator=(const Path& path)
{
    return assign(path);
}

Path& Path::operator=(const std::string& path)
{
    return assign(path);
}

Path& Path::operator=(const char* path)
{
    KIVO_ASSERT_NOT_NULL(path);
    return assign(std::string(path));
}

void Path::swap(Path& path)
{
    std::swap(_node, path._node);
    std::swap(_device, path._device);
    std::swap(_name, path._name);
    std::swap(_version, path._version);
    std::swap(_dirs, path._dirs);
    std::swap(_absolute, path._absolute);
}

Path& Path::assign(const Path& path)
{
    if (&path != this)
    {
        _node = path._node;
        _device = path._device;
        _name = path._name;
        _version = path._version;
        _dirs = path._dirs;
        _absolute = path._absolute;
    }
    return *this;
}

Path& Path::assign(const std::string& path)
{
    parseUnix(path);
    return *this;
}

Path& Path::assign(const std::string& path, Style style)
{
    switch (style)
    {
    case PATH_UNIX:
    case PATH_NATIVE:
        parseUnix(path);
        break;
    case PATH_WINDOWS:
        parseWindows(path);
        break;
    case PATH_VMS:
        parseVMS(path);
        break;
    case PATH_GUESS:
        parseGuess(path);
        break;
    default:
        KIVO_BUGCHECK();
    }
    return *this;
}

Path& Path::assign(const char* path)
{
    KIVO_ASSERT_NOT_NULL(path);
    return assign(std::string(path));
}

// PATH_NATIVE is handled as Unix notation by assign.
bool Path::tryParse(const std::string& path)
{
    return tryParse(path, PATH_NATIVE);
}

bool Path::tryParse(const std::string& path, Style style)
{
    try
    {
        // Parsing goes into a temporary because the parse functions clear their object first and
        // may throw halfway. This path is therefore assigned only after a complete parse and keeps
        // its old value on failure.
        Path parsed;
        parsed.assign(path, style);
        assign(parsed);
        return true;
    }
    catch (...)
    {
        // The caller asked for a yes or no, not for the reason.
        return false;
    }
}

Path& Path::parseDirectory(const std::string& path)
{
    assign(path);
    return makeDirectory();
}

Path& Path::parseDirectory(const std::string& path, Style style)
{
    assign(path, style);
    return makeDirectory();
}

std::string Path::toString() const
{
    return buildUnix();
}

std::string Path::toString(Style style) const
{
    switch (style)
    {
    case PATH_UNIX:
    case PATH_NATIVE:
    case PATH_GUESS:
        return buildUnix();
    case PATH_WINDOWS:
        return buildWindows();
    case PATH_VMS:
        return buildVMS();
    default:
        KIVO_BUGCHECK();
    }
}

// Moves the file name to the end of the directory list. With an empty name pushDirectory does
// nothing, so repeating the call leaves the directories alone. A name of ".." is resolved here:
// "a/b/.." becomes "a/".
Path& Path::makeDirectory()
{
    pushDirectory(_name);
    _name.clear();
    _version.clear();
    return *this;
}

// The reverse of makeDirectory: "a/b/" becomes "a/b". A path that already has a name, or has no
// directories, stays as it is.
Path& Path::makeFile()
{
    if (!_dirs.empty() && _name.empty())
    {
        _name = _dirs.back();
        _dirs.pop_back();
    }
    return *this;
}

// Drops the last component, or climbs with ".." once there is none left. Repeated calls take "a/b"
// to "a/", then to the empty path, then to "../" and "../../". The absolute root has no parent and
// stays "/".
Path& Path::makeParent()
{
    if (!_name.empty())
    {
        _name.clear();
        _version.clear();
    }
    else if (_dirs.empty())
    {
        if (!_absolute)
            _dirs.push_back("..");
    }
    else if (_dirs.back() == "..")
    {
        // Removing a ".." would lead down instead of up, so another one is added.
        _dirs.push_back("..");
    }
    else
    {
        _dirs.pop_back();
    }
    return *this;
}

Path& Path::makeAbsolute()
{
    return makeAbsolute(Path(current()));
}

// Puts the base in front of a relative path and keeps this path's own name and version. The base
// counts as a directory even without a trailing slash: "../b" on "/home/a" gives "/home/b". The
// result is absolute only if the base is.
Path& Path::makeAbsolute(const Path& base)
{
    if (!_absolute)
    {
        Path tmp(base);
        tmp.makeDirectory();
        // Going through pushDirectory lets a leading ".." cancel directories of the base.
        for (const auto& dir : _dirs)
            tmp.pushDirectory(dir);
        _node = tmp._node;
        _device = tmp._device;
        _dirs = tmp._dirs;
        _absolute = base._absolute;
    }
    return *this;
}

// Joins the directory lists without resolving "..": "a/b" with "../c" becomes "a/b/../c", where
// resolve would give "c". The node, device and absolute flag of the argument are ignored.
Path& Path::append(const Path& path)
{
    makeDirectory();
    _dirs.insert(_dirs.end(), path._dirs.begin(), path._dirs.end());
    _name = path._name;
    _version = path._version;
    return *this;
}

// Interprets the argument as seen from the directory of this path, as a relative link would be:
// "/a/b" with "../c" gives "/c", because the name "b" is replaced and ".." removes "a". An
// argument without a name leaves a directory path.
Path& Path::resolve(const Path& path)
{
    if (path._absolute)
    {
        assign(path);
    }
    else
    {
        for (const auto& dir : path._dirs)
            pushDirectory(dir);
        _name = path._name;
    }
    return *this;
}

Path& Path::setNode(const std::string& node)
{
    _node = node;
    // A node makes the path absolute, but clearing the node doesn't make it relative again.
    // setDevice follows the same rule.
    _absolute = _absolute || !node.empty();
    return *this;
}

Path& Path::setDevice(const std::string& device)
{
    _device = device;
    _absolute = _absolute || !device.empty();
    return *this;
}

// Index _dirs.size() is valid and returns the file name, so a loop from 0 up to and including that
// size visits every component. The sign is tested before the cast, since a negative n would turn
// into a huge size_t.
const std::string& Path::directory(int n) const
{
    if (!(n >= 0 && std::size_t(n) <= _dirs.size()))
        Bugcheck::assertion("0 <= n && n <= _dirs.size()", __FILE__, __LINE__);
    return std::size_t(n) < _dirs.size() ? _dirs[std::size_t(n)] : _name;
}

// Adds one component and keeps the list normalized. Empty entries and "." are dropped, so
// "a//./b/" yields just a and b. A ".." removes the directory before it; with nothing to remove it
// is kept in a relative path and swallowed in an absolute one, as nothing lies above the root.
Path& Path::pushDirectory(const std::string& dir)
{
    if (dir.empty() || dir == ".")
        return *this;
    if (dir == "..")
    {
        if (!_dirs.empty() && _dirs.back() != "..")
            _dirs.pop_back();
        else if (!_absolute)
            _dirs.push_back(dir);
    }
    else
    {
        _dirs.push_back(dir);
    }
    return *this;
}

Path& Path::popDirectory()
{
    // pop_back and erase on an empty vector are undefined, so callers must make sure that a
    // directory exists.
    KIVO_ASSERT(!_dirs.empty());
    _dirs.pop_back();
    return *this;
}

Path& Path::popFrontDirectory()
{
    KIVO_ASSERT(!_dirs.empty());
    _dirs.erase(_dirs.begin());
    return *this;
}

Path& Path::setFileName(const std::string& name)
{
    _name = name;
    return *this;
}

Path& Path::setBaseName(const std::string& name)
{
    // The extension has to be read before _name is overwritten. Setting "b" on "a.txt" gives
    // "b.txt".
    std::string ext = getExtension();
    _name = name;
    if (!ext.empty())
    {
        _name.append(".");
        _name.append(ext);
    }
    return *this;
}

// Splits at the last dot, as getExtension does: "a.tar.gz" has the base name "a.tar" and the
// extension "gz". For ".profile" the base name is empty and the extension is "profile".
std::string Path::getBaseName() const
{
    std::string::size_type pos = _name.rfind('.');
    return pos == std::string::npos ? _name : _name.substr(0, pos);
}

// The extension is passed without its dot, which is added here. An empty one removes the old
// extension along with its dot: "a.txt" becomes "a".
Path& Path::setExtension(const std::string& extension)
{
    _name = getBaseName();
    if (!extension.empty())
    {
        _name.append(".");
        _name.append(extension);
    }
    return *this;
}

std::string Path::getExtension() const
{
    std::string::size_type pos = _name.rfind('.');
    return pos == std::string::npos ? std::string() : _name.substr(pos + 1);
}

Path& Path::clear()
{
    _node.clear();
    _device.clear();
    _name.clear();
    _dirs.clear();
    _version.clear();
    _absolute = false;
    return *this;
}

Path Path::parent() const
{
    Path p(*this);
    return p.makeParent();
}

Path Path::absolute() const
{
    Path result(*this);
    // Testing here spares an absolute path the lookup of the current directory, which
    // makeAbsolute() performs before it looks at the flag.
    if (!result._absolute)
        result.makeAbsolute();
    return result;
}

Path Path::absolute(const Path& base) const
{
    Path result(*this);
    if (!result._absolute)
        result.makeAbsolute(base);
    return result;
}

char Path::pathSeparator()
{
    return ':';
}

std::string Path::current()
{
    return PathImpl::currentImpl();
}

std::string Path::home()
{
    return PathImpl::homeImpl();
}

std::string Path::temp()
{
    return PathImpl::tempImpl();
}

std::string Path::null()
{
    return PathImpl::nullImpl();
}

std::string Path::expand(const std::string& path)
{
    return PathImpl::expandImpl(path);
}

void Path::listRoots(std::vector<std::string>& roots)
{
    PathImpl::listRootsImpl(roots);
}

std::string Path::transcode(const std::string& path)
{
    return path;
}

bool Path::find(const std::string& pathList, const std::string& name, Path& path)
{
    StringTokenizer st(pathList, std::string(1, pathSeparator()),
                       StringTokenizer::IGNORE_EMPTY | StringTokenizer::TRIM);
    return find(st.begin(), st.end(), name, path);
}

// Tries the entries in order and stops at the first one under which name exists. path is written
// only on success. If name is absolute, resolve discards the entry, so each round tests the same
// file.
bool Path::find(StringVec::const_iterator it, const StringVec::const_iterator& end, const std::string& name,
                Path& path)
{
    for (; it != end; ++it)
    {
        std::string entry(*it);
        // Strips one pair of enclosing quotes. The size test keeps a lone quote character from
        // counting as both the opening and the closing one.
        if (entry.size() > 1 && entry.front() == '"' && entry.back() == '"')
            entry = entry.substr(1, entry.size() - 2);
        Path candidate(entry);
        candidate.makeDirectory();
        candidate.resolve(Path(name));
        if (File(candidate).exists())
        {
            path = candidate;
            return true;
        }
    }
    return false;
}

// Components followed by '/' become directories, and the rest after the last '/' becomes the name.
// "/a/b/c.txt" gives the directories a and b and the name c.txt, while a trailing '/' leaves the
// name empty. A final ".." stays in _name until makeDirectory resolves it.
void Path::parseUnix(const std::string& path)
{
    clear();
    std::string::const_iterator it = path.begin();
    std::string::const_iterator end = path.end();
    if (it == end)
        return;
    if (*it == '/')
    {
        _absolute = true;
        ++it;
    }
    else if (*it == '~' && (it + 1 == end || *(it + 1) == '/'))
    {
        ++it;
        Path homePath(home());
        // Just the directories of the parsed home path are taken over, so home() has to end in
        // '/'; otherwise its last component would count as a file name and be lost.
        _dirs = homePath._dirs;
        _absolute = true;
    }
    while (it != end)
    {
        std::string::const_iterator next = std::find(it, end, '/');
        std::string component(it, next);
        if (next != end)
        {
            // A first component such as "c:" names a device, which matches what buildUnix writes:
            // "/c:/x" gives device c and name x. Without a following '/', "c:" is just a file
            // name.
            if (_dirs.empty() && !component.empty() && component.back() == ':')
            {
                _absolute = true;
                _device.assign(component, 0, component.size() - 1);
            }
            else
            {
                pushDirectory(component);
            }
            it = next + 1;
        }
        else
        {
            _name = component;
            it = end;
        }
    }
}

// Accepts both kinds of slash. "\\\\host\\share\\f.txt" gives node host, directory share and name
// f.txt; "C:\\d\\f.txt" gives device C, directory d and name f.txt.
void Path::parseWindows(const std::string& path)
{
    clear();
    const std::size_t n = path.size();
    std::size_t i = 0;
    if (n == 0)
        return;
    bool unc = false;
    if (isWindowsSeparator(path[i]))
    {
        _absolute = true;
        ++i;
        if (i < n && isWindowsSeparator(path[i]))
        {
            unc = true;
            ++i;
            while (i < n && !isWindowsSeparator(path[i]))
                _node += path[i++];
            if (i < n)
                ++i;
        }
    }
    if (!unc && i + 1 < n && path[i + 1] == ':')
    {
        // A drive must be a single letter at the very start and be followed by a separator.
        // "\\C:\\x", "1:\\x" and the drive-relative "C:x" are all rejected.
        if (_absolute || !isAsciiLetter(path[i]))
            throw PathSyntaxException(path);
        _absolute = true;
        _device.assign(1, path[i]);
        i += 2;
        if (i >= n || !isWindowsSeparator(path[i]))
            throw PathSyntaxException(path);
        ++i;
    }
    while (i < n)
    {
        std::size_t j = i;
        while (j < n && !isWindowsSeparator(path[j]))
            ++j;
        std::string component(path, i, j - i);
        if (j < n)
        {
            pushDirectory(component);
            i = j + 1;
        }
        else
        {
            _name = component;
            i = n;
        }
    }
    // A UNC path naming only a share names it as a directory.
    if (!_node.empty() && _dirs.empty() && !_name.empty())
        makeDirectory();
}

// Reads node::device:[dir.dir]name;version, where parts may be absent. In "N::D:[A.B]F.TXT;3" the
// text before "::" is the node, the text before the next ':' the device, A and B are the
// directories, F.TXT is the name and 3 the version.
void Path::parseVMS(const std::string& path)
{
    clear();
    const std::size_t n = path.size();
    std::size_t i = 0;
    if (n == 0)
        return;

    std::string name;
    while (i < n && path[i] != ':' && path[i] != '[' && path[i] != ';')
        name += path[i++];
    if (i == n)
    {
        _name = name;
        return;
    }
    if (path[i] == ':')
    {
        ++i;
        if (i < n && path[i] == ':')
        {
            _node = name;
            ++i;
        }
        else
        {
            _device = name;
        }
        _absolute = true;
        name.clear();
    }
    // The device that follows a node.
    if (i < n && _device.empty() && path[i] != '[')
    {
        while (i < n && path[i] != ':' && path[i] != ';')
            name += path[i++];
        if (i < n && path[i] == ':')
        {
            _device = name;
            _absolute = true;
            name.clear();
            ++i;
        }
    }
    if (name.empty())
    {
        if (i < n && path[i] == '[')
        {
            ++i;
            if (i < n)
            {
                _absolute = true;
                // "[A.B]" is absolute, while "[.A]", "[-.A]" and "[]" are relative, even if a
                // device or node had already set the flag.
                if (path[i] == '.')
                {
                    _absolute = false;
                    ++i;
                }
                else if (path[i] == ']' || path[i] == '-')
                {
                    _absolute = false;
                }
                // Reads one bracket group of entries separated by '.'; "-" is
                // the parent directory.
                auto readGroup = [&](std::size_t keep, bool appendParent)
                {
                    while (i < n && path[i] != ']')
                    {
                        std::string entry;
                        // The '-' isn't consumed here but by the shared increment below, which
                        // also skips the '.' separators. So "--" counts as two parents, while a
                        // '-' inside an entry, as in "A-B", belongs to its name.
                        if (path[i] == '-')
                        {
                            entry = "-";
                        }
                        else
                        {
                            while (i < n && path[i] != '.' && path[i] != ']')
                                entry += path[i++];
                        }
                        if (!entry.empty())
                        {
                            if (entry == "-")
                            {
                                if (appendParent)
                                {
                                    if (_dirs.empty() || _dirs.back() == "..")
                                        _dirs.push_back("..");
                                    else
                                        _dirs.pop_back();
                                }
                                else if (_dirs.size() > keep)
                                {
                                    _dirs.pop_back();
                                }
                            }
                            else
                            {
                                _dirs.push_back(entry);
                            }
                        }
                        if (i < n && path[i] != ']')
                            ++i;
                    }
                    if (i == n)
                        throw PathSyntaxException(path);
                    ++i;
                };
                readGroup(0, true);
                if (i < n && path[i] == '[')
                {
                    if (!_absolute)
                        throw PathSyntaxException(path);
                    ++i;
                    if (i < n && path[i] == '.')
                        throw PathSyntaxException(path);
                    // A second group continues the first and can only undo its own entries:
                    // "[A.B][C.-.D]" gives A, B and D, and a "-" at its start has no effect.
                    readGroup(_dirs.size(), false);
                }
            }
        }
        while (i < n && path[i] != ';')
            _name += path[i++];
    }
    else
    {
        _name = name;
        while (i < n && path[i] != ';')
            ++i;
    }
    if (i < n && path[i] == ';')
    {
        ++i;
        _version.assign(path, i, std::string::npos);
    }
}

// Tests the notations in order: a drive prefix or a backslash selects Windows, then a slash
// selects Unix, and only a text with neither can be VMS. A backslash therefore outweighs slashes
// in a mixed text.
void Path::parseGuess(const std::string& path)
{
    const std::size_t n = path.size();
    bool windows = n > 2 && path[1] == ':' && isWindowsSeparator(path[2]);
    bool backslash = false;
    bool slash = false;
    bool opening = false;
    bool closing = false;
    std::size_t mark = std::string::npos;
    if (!windows)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            switch (path[i])
            {
            case '\\':
                backslash = true;
                break;
            case '/':
                slash = true;
                break;
            case '[':
                opening = true;
                closing = true;
                mark = i;
                break;
            case ']':
                closing = opening;
                mark = i;
                break;
            case ';':
                mark = i;
                break;
            default:
                break;
            }
        }
    }
    if (windows || backslash)
    {
        parseWindows(path);
    }
    else if (slash)
    {
        parseUnix(path);
    }
    else
    {
        bool vms = closing;
        if (!vms && mark != std::string::npos)
        {
            vms = true;
            // Without brackets, a semicolon suggests VMS only if nothing but digits follows, as in
            // a version number: "F.TXT;3" is read as VMS, "a;b" as a Unix name.
            for (std::size_t i = mark + 1; i < n && vms; ++i)
                vms = isAsciiDigit(path[i]);
        }
        if (vms)
            parseVMS(path);
        else
            parseUnix(path);
    }
}

// Node and version have no place in this form and are left out: a path with node host, directory
// share and name f becomes "/share/f".
std::string Path::buildUnix() const
{
    std::string result;
    if (!_device.empty())
    {
        result.append("/");
        result.append(_device);
        result.append(":/");
    }
    else if (_absolute)
    {
        result.append("/");
    }
    for (const auto& dir : _dirs)
    {
        result.append(dir);
        result.append("/");
    }
    result.append(_name);
    return result;
}

std::string Path::buildWindows() const
{
    std::string result;
    // A node takes precedence, and a device set beside it isn't written.
    if (!_node.empty())
    {
        result.append("\\\\");
        result.append(_node);
        result.append("\\");
    }
    else if (!_device.empty())
    {
        result.append(_device);
        result.append(":\\");
    }
    else if (_absolute)
    {
        result.append("\\");
    }
    for (const auto& dir : _dirs)
    {
        result.append(dir);
        result.append("\\");
    }
    result.append(_name);
    return result;
}

std::string Path::buildVMS() const
{
    std::string result;
    if (!_node.empty())
    {
        result.append(_node);
        result.append("::");
    }
    if (!_device.empty())
    {
        result.append(_device);
        result.append(":");
    }
    if (!_dirs.empty())
    {
        result.append("[");
        // A leading '.' marks the list as relative. It isn't needed before "..", because the "-"
        // written for that already makes parseVMS treat the path as relative.
        if (!_absolute && _dirs[0] != "..")
            result.append(".");
        for (std::size_t i = 0; i < _dirs.size(); ++i)
        {
            // No '.' is put before a "-", so two parents and a directory A come out as "[--.A]",
            // which parseVMS reads back to the same list.
            if (i > 0 && _dirs[i] != "..")
                result.append(".");
            if (_dirs[i] == "..")
                result.append("-");
            else
                result.append(_dirs[i]);
        }
        result.append("]");
    }
    result.append(_name);
    if (!_version.empty())
    {
        result.append(";");
        result.append(_version);
    }
    return result;
}

} // namespace Kivo
