/*
 * Checks Path through tables of literal inputs, with the expected parts, written forms and
 * exceptions beside them. A text is parsed in a given syntax, its parts are compared, and the path
 * is written back, sometimes in another syntax. Other tests derive new paths from old ones, split
 * file names, and look up system locations. Tests that depend on HOME or TMPDIR set them through a
 * scope object that puts the old value back, because the environment is shared by the whole
 * process.
 */
#include "kivo/exception.h"
#include "kivo/path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

using namespace Kivo;

namespace {

using Dirs = std::vector<std::string>;

// Stops before depth() because that index is valid too and yields the file name, which must not
// end up among the directories.
Dirs dirsOf(const Path& p)
{
    Dirs dirs;
    for (int i = 0; i < p.depth(); ++i)
        dirs.push_back(p[i]);
    return dirs;
}

// One parse with its expected result. The text is read in one style and written in writeStyle, so
// a row can also check conversion between syntaxes.
struct ParseCase
{
    const char* text;
    Path::Style style;
    const char* node;
    const char* device;
    Dirs dirs;
    const char* name;
    const char* version;
    bool absolute;
    Path::Style writeStyle;
    const char* written;
};

// Changes an environment variable for one scope.
class EnvScope
{
public:
    // A null value removes the variable for the scope. The old value is copied into a string
    // before the change, since the pointer from getenv may no longer be valid after setenv.
    EnvScope(const char* name, const char* value) : _name(name)
    {
        const char* old = std::getenv(name);
        _had = old != nullptr;
        // A std::string must not be assigned a null pointer, so an unset variable is recorded in
        // _had alone.
        if (_had)
            _old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Restores what the constructor found, so nested scopes for one variable unwind correctly as
    // long as they end in reverse order, which block scoping ensures.
    ~EnvScope()
    {
        if (_had)
            ::setenv(_name.c_str(), _old.c_str(), 1);
        else
            ::unsetenv(_name.c_str());
    }

private:
    std::string _name;
    std::string _old;
    // Tells a variable that was unset from one that was set to an empty text; _old is empty in
    // both cases.
    bool _had;
};

} // namespace

TEST(Path, ParsesAndWritesTheThreeSyntaxes)
{
    const auto W = Path::PATH_WINDOWS;
    const auto U = Path::PATH_UNIX;
    const auto V = Path::PATH_VMS;
    const auto G = Path::PATH_GUESS;
    // Dot segments are resolved while parsing. In "a/./b/../../../c" the dot vanishes, two ".."
    // remove b and a, and the third has nothing left to remove, so a relative path keeps it and
    // gives "../c". An absolute path drops it instead: "/../x" becomes "/x". In VMS syntax "-"
    // plays the part of "..", so "[A][B.-.-]" adds B, removes B, then removes A from the second
    // group's view only, leaving "[A]".
    const ParseCase cases[] = {
        {"C:\\Windows\\system32\\", W, "", "C", {"Windows", "system32"}, "", "", true, W, "C:\\Windows\\system32\\"},
        {"C:\\Windows\\system32\\", W, "", "C", {"Windows", "system32"}, "", "", true, U, "/C:/Windows/system32/"},
        {"c:/a/b.txt", W, "", "c", {"a"}, "b.txt", "", true, W, "c:\\a\\b.txt"},
        {"\\\\srv\\share", W, "srv", "", {"share"}, "", "", true, W, "\\\\srv\\share\\"},
        {"\\\\srv\\share\\f.txt", W, "srv", "", {"share"}, "f.txt", "", true, W, "\\\\srv\\share\\f.txt"},
        {"a\\.\\b\\..\\c", W, "", "", {"a"}, "c", "", false, W, "a\\c"},
        {"..\\..\\x", W, "", "", {"..", ".."}, "x", "", false, W, "..\\..\\x"},
        {"\\..\\x", W, "", "", {}, "x", "", true, W, "\\x"},
        {"a\\\\b", W, "", "", {"a"}, "b", "", false, W, "a\\b"},
        {"/usr/local/", U, "", "", {"usr", "local"}, "", "", true, U, "/usr/local/"},
        {"usb:/a", U, "", "usb", {}, "a", "", true, U, "/usb:/a"},
        {"/usb:/a", U, "", "usb", {}, "a", "", true, U, "/usb:/a"},
        {"~user/x", U, "", "", {"~user"}, "x", "", false, U, "~user/x"},
        {"a/./b/../../../c", U, "", "", {".."}, "c", "", false, U, "../c"},
        {"/../x", U, "", "", {}, "x", "", true, U, "/x"},
        {"", U, "", "", {}, "", "", false, U, ""},
        {"NODE::DISK:[DIR1.DIR2]FILE.TXT;3", V, "NODE", "DISK", {"DIR1", "DIR2"}, "FILE.TXT", "3", true, V,
         "NODE::DISK:[DIR1.DIR2]FILE.TXT;3"},
        {"[.A.B]C", V, "", "", {"A", "B"}, "C", "", false, V, "[.A.B]C"},
        {"[-.A]F", V, "", "", {"..", "A"}, "F", "", false, V, "[-.A]F"},
        {"[A.-]", V, "", "", {}, "", "", true, V, ""},
        {"[A][B.-.-]", V, "", "", {"A"}, "", "", true, V, "[A]"},
        {"A[B", V, "", "", {}, "A", "", false, V, "A"},
        {"C:/x", G, "", "C", {}, "x", "", true, W, "C:\\x"},
        {"x\\y", G, "", "", {"x"}, "y", "", false, W, "x\\y"},
        {"x/y", G, "", "", {"x"}, "y", "", false, U, "x/y"},
        {"x", G, "", "", {}, "x", "", false, U, "x"},
        {"x;1", G, "", "", {}, "x", "1", false, V, "x;1"},
        {"x;a", G, "", "", {}, "x;a", "", false, U, "x;a"},
        {"file;", G, "", "", {}, "file", "", false, V, "file"},
        {"[A]", G, "", "", {"A"}, "", "", true, V, "[A]"},
    };
    for (const ParseCase& c : cases)
    {
        // All rows share the same check lines, so the input text is attached to a failure to show
        // which row it came from.
        SCOPED_TRACE(c.text);
        Path p(c.text, c.style);
        EXPECT_EQ(p.getNode(), c.node);
        EXPECT_EQ(p.getDevice(), c.device);
        EXPECT_EQ(dirsOf(p), c.dirs);
        EXPECT_EQ(p.getFileName(), c.name);
        EXPECT_EQ(p.version(), c.version);
        EXPECT_EQ(p.isAbsolute(), c.absolute);
        EXPECT_EQ(p.toString(c.writeStyle), c.written);
    }
}

TEST(Path, SyntaxErrorsNameTheWholeText)
{
    // The drive rows lack a separator after the colon, use a digit as drive letter, or put a
    // backslash before the drive. The VMS rows leave a bracket open or mix relative and absolute
    // groups: "[A][.B]" fails although "[A][B.-.-]" parses in the table above.
    const struct
    {
        const char* text;
        Path::Style style;
    } cases[] = {
        {"C:", Path::PATH_WINDOWS},    {"C:x", Path::PATH_WINDOWS},   {"1:\\x", Path::PATH_WINDOWS},
        {"\\C:\\x", Path::PATH_WINDOWS}, {"[A", Path::PATH_VMS},        {"[A][B", Path::PATH_VMS},
        {"[.A][B]", Path::PATH_VMS},   {"[A][.B]", Path::PATH_VMS},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        try
        {
            Path p(c.text, c.style);
            FAIL() << "no syntax error";
        }
        catch (const PathSyntaxException& exc)
        {
            // The message must be the complete input, not just the part where parsing stopped.
            EXPECT_EQ(exc.message(), c.text);
        }
        // A failed tryParse must leave the object as it was, so the path starts with a known value
        // that has to survive the attempt.
        Path kept("/keep/me");
        EXPECT_FALSE(kept.tryParse(c.text, c.style));
        EXPECT_EQ(kept.toString(), "/keep/me");
    }
    EXPECT_THROW(Path("x").toString(Path::Style(5)), BugcheckException);
    // The cast gives the null pointer the type const char*, which settles the choice of
    // constructor.
    EXPECT_THROW(Path(static_cast<const char*>(nullptr)), NullPointerException);
}

TEST(Path, HomeShortcutAndNativeSyntax)
{
    // With HOME fixed, the expansion of "~" can be compared with literal text. A lone "~" gives a
    // directory path with a closing slash, whereas "~user" in the parse table stays an ordinary
    // directory name.
    EnvScope home("HOME", "/home/tester");
    Path p("~");
    EXPECT_TRUE(p.isAbsolute());
    EXPECT_EQ(p.toString(), "/home/tester/");
    EXPECT_EQ(Path("~/docs/a.txt").toString(), "/home/tester/docs/a.txt");
    EXPECT_EQ(Path("x/y").toString(Path::PATH_NATIVE), Path("x/y").toString(Path::PATH_GUESS));
}

// Each row holds a finished Path, so all the operations run while the table is being built and the
// loop only compares their written forms.
TEST(Path, DerivedPaths)
{
    const auto W = Path::PATH_WINDOWS;
    struct Case
    {
        Path result;
        const char* expected;
    };
    // The closing backslash makes b a directory. Against this base "..\x.txt" removes b and gives
    // "C:\a\x.txt".
    Path base("C:\\a\\b\\", W);
    // parent() drops the file name if there is one, otherwise the last directory; a root stays a
    // root, and a relative path with nothing left to drop gains another "..". append() turns f.txt
    // into a directory and keeps the ".." as written, while resolve() drops file.txt and applies
    // the "..", so "C:\a\b\file.txt" with "..\e" gives "C:\a\e". An absolute argument to resolve()
    // replaces the path. A string given as second constructor argument is taken as a file name
    // unparsed, which is why "x/y" keeps its slash.
    const Case cases[] = {
        {Path("C:\\a\\b.txt", W).parent(), "C:\\a\\"},
        {Path("C:\\a\\", W).parent(), "C:\\"},
        {Path("C:\\", W).parent(), "C:\\"},
        {Path().parent(), "..\\"},
        {Path().parent().parent(), "..\\..\\"},
        {Path("..\\x", W).parent(), "..\\"},
        {Path("..\\x", W).parent().parent(), "..\\..\\"},
        {Path("\\", W).parent(), "\\"},
        {Path("a\\b\\", W).makeFile(), "a\\b"},
        {Path("a\\b", W).makeFile(), "a\\b"},
        {Path("C:\\a\\f.txt", W).append(Path("..\\g.txt", W)), "C:\\a\\f.txt\\..\\g.txt"},
        {Path("..\\x.txt", W).makeAbsolute(base), "C:\\a\\x.txt"},
        {Path("..\\x.txt", W).makeAbsolute(Path("y\\", W)), "x.txt"},
        {Path("x.txt", W).makeAbsolute(Path("\\\\srv\\share\\", W)), "\\\\srv\\share\\x.txt"},
        {Path("C:\\a\\b\\file.txt", W).resolve(Path("c\\d.txt", W)), "C:\\a\\b\\c\\d.txt"},
        {Path("C:\\a\\b\\file.txt", W).resolve(Path("..\\e", W)), "C:\\a\\e"},
        {Path("C:\\a\\b\\file.txt", W).resolve(Path("c\\", W)), "C:\\a\\b\\c\\"},
        {Path("C:\\a\\b\\file.txt", W).resolve(Path("D:\\z", W)), "D:\\z"},
        {Path("C:\\", W).resolve(Path("..\\..\\f", W)), "C:\\f"},
        {Path(Path("a\\", W), "x/y"), "a\\x/y"},
        {Path(Path("a\\b", W), Path("..\\c", W)), "c"},
        {Path("a\\b", W).parseDirectory("a\\b", W), "a\\b\\"},
        {Path("a\\..", W).makeDirectory(), ""},
        {Path("x", W).setDevice("D"), "D:\\x"},
        {Path("\\x", W).setNode(""), "\\x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result.toString(W), c.expected);
}

TEST(Path, NamePartsAndIndexing)
{
    // The split is at the last dot: "archive.tar.gz" gives "archive.tar" and "gz". A leading dot
    // counts as well, so ".profile" has an empty base name.
    const struct
    {
        const char* name;
        const char* base;
        const char* ext;
    } names[] = {
        {"archive.tar.gz", "archive.tar", "gz"}, {".profile", "", "profile"}, {"name.", "name", ""}, {"plain", "plain", ""}};
    for (const auto& n : names)
    {
        Path p(n.name);
        EXPECT_EQ(p.getBaseName(), n.base);
        EXPECT_EQ(p.getExtension(), n.ext);
    }
    // The dot belongs to a directory, so the file name c has no extension.
    EXPECT_EQ(Path("a.b/c").getExtension(), "");
    // An empty extension removes the last dot too, leaving "a.tar" and not "a.tar.".
    EXPECT_EQ(Path("a.tar.gz").setExtension("").getFileName(), "a.tar");
    EXPECT_EQ(Path("a.tar.gz").setBaseName("b").getFileName(), "b.gz");
    EXPECT_EQ(Path("a").setBaseName("b").getFileName(), "b");
    EXPECT_EQ(Path("a.txt").setExtension("log").getFileName(), "a.log");

    Path p("/x/y/f.txt");
    EXPECT_EQ(p.directory(0), "x");
    // With two directories, index 2 is the file name and index 3 is the first one refused.
    EXPECT_EQ(p[p.depth()], "f.txt");
    EXPECT_THROW(p.directory(p.depth() + 1), AssertionViolationException);
    EXPECT_THROW(p.directory(-1), AssertionViolationException);
    Path empty;
    EXPECT_THROW(empty.popDirectory(), AssertionViolationException);
    EXPECT_THROW(empty.popFrontDirectory(), AssertionViolationException);
}

TEST(Path, SystemLocations)
{
    EnvScope tmp("TMPDIR", "/var/tmp");
    EXPECT_EQ(Path::temp(), "/var/tmp/");
    {
        // Hides the outer value for this block to reach the "/tmp/" fallback; the destructor
        // brings "/var/tmp" back.
        EnvScope none("TMPDIR", nullptr);
        EXPECT_EQ(Path::temp(), "/tmp/");
    }
    {
        // Without HOME the directory has to come from elsewhere and depends on the machine, so
        // only its form is checked.
        EnvScope noHome("HOME", nullptr);
        std::string home = Path::home();
        EXPECT_FALSE(home.empty());
        EXPECT_EQ(home.back(), '/');
    }
    std::string cwd = Path::current();
    EXPECT_EQ(cwd.back(), '/');
    EXPECT_EQ(cwd.front(), '/');
    // The closing slash of the current directory allows plain joining with the relative text.
    EXPECT_EQ(Path("rel/x").absolute().toString(), cwd + "rel/x");
    EXPECT_EQ(Path::null(), "/dev/null");
    std::vector<std::string> roots;
    Path::listRoots(roots);
    EXPECT_EQ(roots, std::vector<std::string>{"/"});
}

TEST(Path, ExpandSubstitutesVariablesOnly)
{
    EnvScope home("HOME", "/home/tester");
    EnvScope tmp("TMPDIR", "/scratch");
    // Removes the variable in case the caller has set it, so the two rows that expect the text
    // unchanged do not depend on the environment.
    EnvScope unset("KIVO_SURELY_UNSET", nullptr);
    // Both "$NAME" and "${NAME}" are replaced when the variable is set. Unset names, an unclosed
    // brace, a lone "$" and shell command forms must come back exactly as written.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"$HOME/x", "/home/tester/x"},
        {"${TMPDIR}/y", "/scratch/y"},
        {"a$HOME", "a/home/tester"},
        {"$KIVO_SURELY_UNSET/z", "$KIVO_SURELY_UNSET/z"},
        {"${KIVO_SURELY_UNSET}", "${KIVO_SURELY_UNSET}"},
        {"$(touch x)", "$(touch x)"},
        {"`touch x`; $", "`touch x`; $"},
        {"${unterminated", "${unterminated"},
        {"%HOME%", "%HOME%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Path::expand(c.in), c.out) << c.in;
}
