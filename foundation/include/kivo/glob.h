#ifndef KIVO_GLOB_H
#define KIVO_GLOB_H

#include "kivo/foundation.h"

#include <set>
#include <string>
#include <vector>

namespace Kivo {

class Path;

// Shell-style wildcard matching of names ("?", "*", "[a-z]", "[!a]" and
// "\" escapes) on the code points of UTF-8 text, and expansion of a path
// pattern into the existing entries it denotes.
class Glob
{
public:
    enum Options
    {
        GLOB_PLAIN = 0x00,            // no special treatment
        GLOB_HIDE_DOTS = 0x01,        // a leading "?" or "*" does not match a leading "."
        GLOB_FOLLOW_LINKS = 0x02,     // a link to a directory counts as a directory
        GLOB_IGNORE_CASE = 0x04,      // compare after lower-casing
        GLOB_ONLY_DIRECTORIES = 0x80  // expansion collects directories only
    };

    explicit Glob(const std::string& pattern, int options = 0);
    ~Glob();

    Glob(const Glob&) = delete;
    Glob& operator=(const Glob&) = delete;

    // Whether the whole subject matches the whole pattern; a malformed
    // pattern raises SyntaxException.
    bool match(const std::string& subject);

    // Adds every existing entry the path pattern matches to files, in the
    // native syntax; directories end with a separator. The text form expands
    // environment references and is read in the native syntax. Unreadable
    // directories contribute nothing.
    static void glob(const std::string& pathPattern, std::set<std::string>& files, int options = 0);
    static void glob(const char* pathPattern, std::set<std::string>& files, int options = 0);
    static void glob(const Path& pathPattern, std::set<std::string>& files, int options = 0);

private:
    using CodePoints = std::vector<int>;

    bool match(std::size_t p, const CodePoints& subject, std::size_t s) const;
    bool matchSet(std::size_t& p, int c) const;
    int lowered(int c) const;

    static void collect(const Path& pattern, const Path& base, const Path& current, const std::string& component,
                        std::set<std::string>& files, int options);
    static bool isDirectory(const Path& path, bool followLinks);
    static CodePoints decode(const std::string& text);

    CodePoints _pattern;
    int _options;
};

} // namespace Kivo

#endif
