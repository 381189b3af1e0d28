/*
 * Matches text against glob patterns and walks directories to collect the paths that fit one.
 * Pattern and subject are first decoded to code points, so '?' stands for one character and not
 * for one byte. The private match() moves through both by index and calls itself for whatever
 * follows a '*', while matchSet() deals with a bracket set. The static glob() functions split a
 * path pattern into a starting directory and components, and collect() then matches one component
 * per directory level.
 */
#include "kivo/glob.h"

#include "kivo/directoryiterator.h"
#include "kivo/exception.h"
#include "kivo/file.h"
#include "kivo/path.h"
#include "kivo/textiterator.h"
#include "kivo/unicode.h"
#include "kivo/utf8encoding.h"

namespace Kivo {

namespace {

const char* const BAD_RANGE = "bad range syntax in glob pattern";
const char* const BAD_BACKSLASH = "backslash must be followed by character in glob pattern";
const char* const UNTERMINATED = "range must be terminated by closing bracket in glob pattern";

} // namespace

Glob::Glob(const std::string& pattern, int options) : _pattern(decode(pattern)), _options(options) {}

Glob::~Glob() = default;

Glob::CodePoints Glob::decode(const std::string& text)
{
    static const UTF8Encoding utf8;
    CodePoints points;
    // UTF-8 text has no more code points than bytes, so this much room is enough.
    points.reserve(text.size());
    for (TextIterator it(text, utf8), end(text); it != end; ++it)
        points.push_back(*it);
    return points;
}

// Pattern and subject characters both pass through here before they are compared, so the stored
// pattern can keep its case.
int Glob::lowered(int c) const
{
    return (_options & GLOB_IGNORE_CASE) ? Unicode::toLower(c) : c;
}

bool Glob::match(const std::string& subject)
{
    CodePoints s = decode(subject);
    // With GLOB_HIDE_DOTS, "*" does not match ".profile" but ".*" does. The test looks at the
    // first pattern character alone, and a leading set such as "[.]" is not affected.
    if ((_options & GLOB_HIDE_DOTS) && !s.empty() && s[0] == '.' && !_pattern.empty() &&
        (_pattern[0] == '?' || _pattern[0] == '*'))
        return false;
    return match(0, s, 0);
}

// Both positions are passed by value, so a failed attempt at the rest of the pattern leaves the
// caller's positions untouched.
bool Glob::match(std::size_t p, const CodePoints& subject, std::size_t s) const
{
    const std::size_t pEnd = _pattern.size();
    const std::size_t sEnd = subject.size();
    while (p != pEnd)
    {
        if (s == sEnd)
        {
            // Stars left at the end can match nothing: "ab*" fits "ab". Any other leftover, as in
            // "ab?", keeps p short of the end and fails the final test.
            while (p != pEnd && _pattern[p] == '*')
                ++p;
            break;
        }
        switch (_pattern[p])
        {
        case '?':
            ++p;
            ++s;
            break;
        case '*':
            ++p;
            if (p == pEnd)
                return true;
            // The star takes as few characters as possible and grows by one after each failed
            // attempt. For "*.txt" and "a.txt" the rest ".txt" fails at position 0 and fits at 1,
            // so the loop stops before the end and the result is true.
            while (s != sEnd && !match(p, subject, s))
                ++s;
            return s != sEnd;
        case '[':
        {
            ++p;
            if (p == pEnd)
                throw SyntaxException(BAD_RANGE);
            // An exclamation mark inverts the set if it comes directly after the opening bracket;
            // further on it is an ordinary member.
            bool invert = _pattern[p] == '!';
            if (invert)
            {
                ++p;
                if (p == pEnd)
                    throw SyntaxException(BAD_RANGE);
            }
            int c = subject[s++];
            // A result equal to invert means failure: for "[!a]" and 'a' both are true. By
            // reference, matchSet() also moves p past the closing bracket.
            if (matchSet(p, c) == invert)
                return false;
            break;
        }
        case '\\':
            ++p;
            if (p == pEnd)
                throw SyntaxException(BAD_BACKSLASH);
            // The escaped character is compared literally.
            [[fallthrough]];
        default:
            if (lowered(_pattern[p]) != lowered(subject[s]))
                return false;
            ++p;
            ++s;
            break;
        }
    }
    // Both sides must be used up, so the pattern "ab" does not match "abc".
    return p == pEnd && s == sEnd;
}

bool Glob::matchSet(std::size_t& p, int c) const
{
    const std::size_t pEnd = _pattern.size();
    c = lowered(c);
    while (p != pEnd)
    {
        // The first unescaped bracket closes the set, even directly after the opening one, so a
        // literal one needs a backslash.
        if (_pattern[p] == ']')
        {
            ++p;
            return false;
        }
        if (_pattern[p] == '\\')
        {
            ++p;
            if (p == pEnd)
                throw SyntaxException(BAD_BACKSLASH);
        }
        // A single character is treated as a range from itself to itself, while "a-c" sets first
        // to 'a' and last to 'c', with 'b' in between.
        int first = _pattern[p];
        int last = first;
        ++p;
        if (p != pEnd && _pattern[p] == '-')
        {
            ++p;
            if (p == pEnd)
                throw SyntaxException(BAD_RANGE);
            last = _pattern[p];
            ++p;
        }
        // The bounds are folded like the character was, so "[A-C]" accepts 'b' when case is
        // ignored.
        first = lowered(first);
        last = lowered(last);
        if (first <= c && c <= last)
        {
            // Skip the rest of the set, escapes included.
            while (p != pEnd && _pattern[p] != ']')
            {
                if (_pattern[p] == '\\')
                    ++p;
                if (p != pEnd)
                    ++p;
            }
            if (p == pEnd)
                throw SyntaxException(UNTERMINATED);
            ++p;
            return true;
        }
    }
    return false;
}

void Glob::glob(const std::string& pathPattern, std::set<std::string>& files, int options)
{
    // The native syntax, not a guessed one: a backslash in a pattern is an
    // escape, never a Windows separator.
    glob(Path(Path::expand(pathPattern)), files, options);
}

void Glob::glob(const char* pathPattern, std::set<std::string>& files, int options)
{
    KIVO_ASSERT_NOT_NULL(pathPattern);
    glob(std::string(pathPattern), files, options);
}

void Glob::glob(const Path& pathPattern, std::set<std::string>& files, int options)
{
    Path pattern(pathPattern);
    // As a directory path the pattern holds its last name as a component too, so the loop below
    // and collect() can address each level by index.
    pattern.makeDirectory();
    Path base(pattern);
    Path absoluteBase(base);
    absoluteBase.makeAbsolute();
    // Every component after the root (or the leading ".." run, or a UNC
    // share) is matched, even one without wildcards.
    const int minDepth = base.getNode().empty() ? 0 : 1;
    while (base.depth() > minDepth && base[base.depth() - 1] != "..")
    {
        base.popDirectory();
        absoluteBase.popDirectory();
    }
    // A pattern that itself names a directory can match directories alone.
    if (pathPattern.isDirectory())
        options |= GLOB_ONLY_DIRECTORIES;
    collect(pattern, absoluteBase, base, pathPattern[base.depth()], files, options);
}

void Glob::collect(const Path& pattern, const Path& base, const Path& current, const std::string& component,
                   std::set<std::string>& files, int options)
{
    // Each level has its own handler, so a failure in one subdirectory ends that call while its
    // siblings are still visited. Paths already inserted stay in files.
    try
    {
        Glob glob(component, options);
        DirectoryIterator end;
        for (DirectoryIterator it(base); it != end; ++it)
        {
            if (!glob.match(it.name()))
                continue;
            Path p(current);
            if (p.depth() < pattern.depth() - 1)
            {
                p.pushDirectory(it.name());
                collect(pattern, it.path(), p, pattern[p.depth()], files, options);
            }
            else
            {
                p.setFileName(it.name());
                if (isDirectory(it.path(), (options & GLOB_FOLLOW_LINKS) != 0))
                {
                    p.makeDirectory();
                    files.insert(p.toString());
                }
                else if (!(options & GLOB_ONLY_DIRECTORIES))
                {
                    files.insert(p.toString());
                }
            }
        }
    }
    catch (const Exception&)
    {
        // An unreadable directory or a malformed component yields nothing.
    }
}

bool Glob::isDirectory(const Path& path, bool followLinks)
{
    // An entry whose type cannot be determined is treated as not being a directory.
    File entry(path);
    try
    {
        // Without followLinks a link is never taken for a directory.
        if (!followLinks && entry.isLink())
            return false;
        return entry.isDirectory();
    }
    catch (const Exception&)
    {
        return false;
    }
}

} // namespace Kivo
