/*
 * Tests glob patterns in two ways: matching a pattern against a plain string, and expanding it
 * over a real directory tree. The expansion tests share a fixture that builds the tree and makes
 * it the working directory, so relative patterns resolve inside it. One of them compares the
 * results with those of Python's glob module, and the other checks exact sets where trailing
 * slashes, links, environment variables and letter case matter.
 */
#include "kivo/exception.h"
#include "kivo/glob.h"
#include "kivo/path.h"
#include "kivo/testsupport/temporarydirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

using namespace Kivo;
using Kivo::Test::TemporaryDirectory;

// With GLOB_HIDE_DOTS a leading dot has to be written in the pattern; neither '*' nor '?' matches
// it. Matching goes by UTF-8 character, not byte, so one '?' takes the two bytes C3 A4, and
// ignoring case also pairs C3 84 with C3 A4. The unclosed "[abc" returns false for "x", although
// the same pattern raises an error for "b" in the next test.
TEST(Glob, MatchesNames)
{
    const int HIDE = Glob::GLOB_HIDE_DOTS;
    const int CASE = Glob::GLOB_IGNORE_CASE;
    const struct
    {
        const char* pattern;
        int options;
        const char* subject;
        bool matches;
    } cases[] = {
        {"*.txt", 0, "a.txt", true},
        {"*.txt", 0, "a.b.txt", true},
        {"*.txt", 0, "a.txt.bak", false},
        {"a*", 0, "a", true},
        {"*", 0, "", true},
        {"?", 0, "", false},
        {"a?c", 0, "abc", true},
        {"a?c", 0, "ac", false},
        {"*", HIDE, ".profile", false},
        {"?profile", HIDE, ".profile", false},
        {".*", HIDE, ".profile", true},
        {"*", 0, ".profile", true},
        {"[!a-c]x", 0, "dx", true},
        {"[!a-c]x", 0, "bx", false},
        {"[a-c]", CASE, "B", true},
        {"[a-c]", 0, "B", false},
        {"ABC", CASE, "abc", true},
        {"\xC3\x84*", CASE, "\xC3\xA4rger", true},
        {"?rger", 0, "\xC3\xA4rger", true},
        {"\\*", 0, "*", true},
        {"\\*", 0, "a", false},
        {"[\\]]", 0, "]", true},
        {"[a-]]", 0, "]", false}, // the range runs from a down to ], so it is empty
        {"[abc", 0, "x", false},
        {"a*b*c", 0, "aXbYc", true},
        {"a*b*c", 0, "aXbY", false},
        {"", 0, "", true},
        {"", 0, "x", false},
    };
    for (const auto& c : cases)
    {
        Glob glob(c.pattern, c.options);
        EXPECT_EQ(glob.match(c.subject), c.matches) << c.pattern << " ~ " << c.subject;
    }
}

// A missing closing bracket is noticed while matching, once a character in the range has been
// found. The subjects are therefore chosen to get the matcher as far as the bad spot: "a\\" needs
// a subject that starts with 'a' and goes on.
TEST(Glob, MalformedPatternsRaiseSyntaxErrors)
{
    const struct
    {
        const char* pattern;
        const char* subject;
        const char* message;
    } cases[] = {
        {"a\\", "ab", "backslash must be followed by character in glob pattern"},
        {"[", "a", "bad range syntax in glob pattern"},
        {"[!", "a", "bad range syntax in glob pattern"},
        {"[a-", "a", "bad range syntax in glob pattern"},
        {"[abc", "b", "range must be terminated by closing bracket in glob pattern"},
        {"[\\", "a", "backslash must be followed by character in glob pattern"},
    };
    for (const auto& c : cases)
    {
        try
        {
            Glob(c.pattern).match(c.subject);
            FAIL() << c.pattern;
        }
        catch (const SyntaxException& exc)
        {
            EXPECT_EQ(exc.message(), c.message) << c.pattern;
        }
    }
}

namespace {

// A fixture tree, and Python's glob on it for comparison.
class GlobExpansion : public testing::Test
{
protected:
    // Parents come before children in the directory list, because mkdir creates one level at a
    // time. The dot names and the file with literal brackets are there for the hiding and escaping
    // rows.
    void SetUp() override
    {
        for (const char* dir : {"src", "src/sub", "include", ".hidden", "docs"})
            ASSERT_EQ(::mkdir(tmp.file(dir).c_str(), 0755), 0);
        for (const char* file : {"src/a.cpp", "src/b.cpp", "src/c.h", "src/.d.cpp", "src/sub/e.cpp", "include/a.h",
                                 "docs/readme.txt", "docs/[x].txt", ".hidden/f.cpp", "top.cpp"})
            tmp.writeFile(file, "");
        // The target is relative, so it resolves from the link's own directory and leads to the
        // src beside it.
        ASSERT_EQ(::symlink("src", tmp.file("linked").c_str()), 0);
        // Has to precede the chdir, since TearDown returns to this directory. On success getcwd
        // returns the buffer's own address, which is what is compared.
        ASSERT_EQ(::getcwd(_cwd, sizeof(_cwd)), _cwd);
        ASSERT_EQ(::chdir(tmp.path().c_str()), 0);
    }
    // Runs before tmp is destroyed, so the process has left the tree by then.
    void TearDown() override { ASSERT_EQ(::chdir(_cwd), 0); }

    static std::set<std::string> ours(const std::string& pattern, int options = Glob::GLOB_HIDE_DOTS)
    {
        std::set<std::string> files;
        Glob::glob(pattern, files, options);
        // Python writes directories without their trailing separator.
        std::set<std::string> normalised;
        for (std::string f : files)
        {
            // The size check keeps the root "/" from becoming an empty string.
            if (f.size() > 1 && f.back() == '/')
                f.pop_back();
            normalised.insert(f);
        }
        return normalised;
    }

    // The pattern is put between single quotes for the shell, so it must not contain one itself.
    // The script needs a real line break because Python allows no for statement after a semicolon.
    // "or p" keeps the root, which rstrip would empty, in line with ours().
    static std::set<std::string> python(const std::string& pattern)
    {
        std::string command = "python3 -c 'import glob,sys\nfor p in glob.glob(sys.argv[1]): print(p.rstrip(\"/\") or p)' '" +
                              pattern + "'";
        std::set<std::string> result;
        FILE* pipe = ::popen(command.c_str(), "r");
        // An empty set then fails the comparison for any pattern that matches something.
        if (!pipe)
            return result;
        char line[4096];
        while (std::fgets(line, sizeof(line), pipe))
        {
            std::string s(line);
            // Takes off the line end that fgets keeps, as the names would otherwise never be
            // equal.
            if (!s.empty() && s.back() == '\n')
                s.pop_back();
            result.insert(s);
        }
        ::pclose(pipe);
        return result;
    }

    TemporaryDirectory tmp;
    char _cwd[4096];
};

} // namespace

TEST_F(GlobExpansion, AgreesWithPython)
{
    // The shell returns a nonzero status when python3 is missing or cannot import the module, and
    // the test is then skipped.
    if (std::system("python3 -c 'import glob' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3 is not installed";
    // Python's glob has no backslash escape; it writes the same set with
    // brackets, so each row holds both spellings.
    const std::string absolute = tmp.file("src/*.h");
    // In "[[]x]" the first bracket pair matches a literal '[', and the later ']' stands for
    // itself, which equals the escaped spelling on the left.
    const struct
    {
        std::string ours;
        std::string python;
    } patterns[] = {
        {"src/*.cpp", "src/*.cpp"},
        {"*/*.cpp", "*/*.cpp"},
        {"src/[ab].cpp", "src/[ab].cpp"},
        {"src/[!a].*", "src/[!a].*"},
        {"*/", "*/"},
        {"src/sub/", "src/sub/"},
        {"missing/*.cpp", "missing/*.cpp"},
        {"?rc/?.h", "?rc/?.h"},
        {"docs/\\[x\\].txt", "docs/[[]x].txt"},
        {"*", "*"},
        {absolute, absolute},
    };
    // Python's glob follows links and hides dot files.
    for (const auto& p : patterns)
        EXPECT_EQ(ours(p.ours, Glob::GLOB_HIDE_DOTS | Glob::GLOB_FOLLOW_LINKS), python(p.python)) << p.ours;
}

TEST_F(GlobExpansion, DirectoriesLinksAndEnvironment)
{
    std::set<std::string> files;
    Glob::glob("src/sub/", files);
    // Calls glob directly rather than through ours(), because the trailing slash is part of what
    // is checked.
    EXPECT_EQ(files, std::set<std::string>{"src/sub/"});
    // Emptied between calls so that no expectation can be met by names left from an earlier
    // pattern.
    files.clear();
    Glob::glob("nothing/here/", files);
    EXPECT_TRUE(files.empty());

    files.clear();
    Glob::glob("lin*", files);
    EXPECT_EQ(files, std::set<std::string>{"linked"}) << "a link is no directory unless links are followed";
    files.clear();
    Glob::glob("lin*", files, Glob::GLOB_FOLLOW_LINKS);
    EXPECT_EQ(files, std::set<std::string>{"linked/"});

    ::setenv("KIVO_GLOB_DIR", "src", 1);
    files.clear();
    Glob::glob("$KIVO_GLOB_DIR/*.h", files);
    ::unsetenv("KIVO_GLOB_DIR");
    EXPECT_EQ(files, std::set<std::string>{"src/c.h"});

    files.clear();
    Glob::glob("SRC/*.CPP", files, Glob::GLOB_IGNORE_CASE | Glob::GLOB_HIDE_DOTS);
    // Ignoring case applies to the directory part too, and the names come back as spelled on disk.
    // The file .d.cpp stays out because dot files are hidden.
    EXPECT_EQ(files, (std::set<std::string>{"src/a.cpp", "src/b.cpp"}));
}
