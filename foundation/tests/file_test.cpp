/*
 * Runs File, DirectoryIterator and Path::find on real files and compares many answers with
 * independent ones from stat, ls and find. FileTest builds the same small tree in a new temporary
 * directory for each test, so tests may change or delete it freely. Places next to root, but
 * inside the temporary directory, serve as copy and move targets and for things that must survive.
 * The errno table at the start gives the exception classes that later tests expect from failing
 * operations.
 */
#include "kivo/directoryiterator.h"
#include "kivo/exception.h"
#include "kivo/file.h"
#include "kivo/path.h"
#include "kivo/testsupport/temporarydirectory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Kivo;
using Kivo::Test::TemporaryDirectory;

namespace {

// Output of a coreutils command, to compare the layer's answers with.
std::string run(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    // A pipe that can't be opened gives an empty output; a caller that takes lines(...).at(0) then
    // fails with std::out_of_range instead of comparing with nothing.
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        output.append(buffer, n);
    ::pclose(pipe);
    return output;
}

// A final newline adds no empty element: "a\nb\n" gives two lines, and an empty output gives none.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        result.push_back(line);
    return result;
}

// The order in which a directory yields its entries is unspecified, so both sides of a comparison
// go through here. Taking the vector by value leaves the caller's own order alone.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

class FileTest : public testing::Test
{
protected:
    // root/
    //   a.txt ("alpha")
    //   .hidden
    //   sub/b.txt ("beta")
    //   sub/deeper/c.txt ("gamma")
    void SetUp() override
    {
        root = tmp.path() + "/root";
        // A fatal failure in SetUp keeps the test body from running on an incomplete tree.
        ASSERT_EQ(::mkdir(root.c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((root + "/sub").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir((root + "/sub/deeper").c_str(), 0755), 0);
        write(root + "/a.txt", "alpha");
        write(root + "/.hidden", "");
        write(root + "/sub/b.txt", "beta");
        write(root + "/sub/deeper/c.txt", "gamma");
    }

    static void write(const std::string& path, const std::string& content)
    {
        // The stream closes at the end of the function, so the content is in the file when the
        // caller goes on.
        std::ofstream out(path, std::ios::binary);
        out << content;
    }

    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

    static bool present(const std::string& path)
    {
        struct stat st;
        // lstat doesn't follow links, so a dangling link counts as present, while File::exists()
        // says false for it.
        return ::lstat(path.c_str(), &st) == 0;
    }

    TemporaryDirectory tmp;
    std::string root;
};

} // namespace

TEST(FileErrors, EachErrnoMapsToItsException)
{
    struct Case
    {
        int error;
        const char* className;
        const char* message;
    };
    // The class follows from the errno, which is also kept as the code. Where a class covers
    // several causes or needs more detail, a phrase precedes the path, as in "disk is full: p".
    const Case cases[] = {
        {ENOENT, "Kivo::FileNotFoundException", "p"},
        {ENOTDIR, "Kivo::PathNotFoundException", "p"},
        {EACCES, "Kivo::FileAccessDeniedException", "p"},
        {EPERM, "Kivo::FileAccessDeniedException", "p"},
        {EEXIST, "Kivo::FileExistsException", "p"},
        {EROFS, "Kivo::FileReadOnlyException", "p"},
        {ENOTEMPTY, "Kivo::FileException", "directory not empty: p"},
        {ENOSPC, "Kivo::WriteFileException", "disk is full: p"},
        {ENAMETOOLONG, "Kivo::PathSyntaxException", "p"},
        {EWOULDBLOCK, "Kivo::FileException", "sharing violation: p"},
        {EXDEV, "Kivo::FileException", "p"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        // Set directly before the call, because handleLastError() works from errno and other calls
        // in between, even the trace above, could change it.
        errno = c.error;
        try
        {
            File::handleLastError("p");
        }
        catch (const Exception& exc)
        {
            EXPECT_STREQ(exc.className(), c.className);
            EXPECT_EQ(exc.message(), c.message);
            EXPECT_EQ(exc.code(), c.error);
        }
    }
    errno = ENOTEMPTY;
    try
    {
        // Without a path the phrase stands alone, with no separator behind it.
        File::handleLastError("");
    }
    catch (const FileException& exc)
    {
        EXPECT_EQ(exc.message(), "directory not empty");
    }
}

TEST_F(FileTest, NormalisesOneTrailingSeparator)
{
    // Exactly one separator is dropped, so "a//" keeps one, and the root "/" isn't reduced to an
    // empty path.
    EXPECT_EQ(File("/x/dir/").path(), "/x/dir");
    EXPECT_EQ(File("/").path(), "/");
    EXPECT_EQ(File("a//").path(), "a/");
    EXPECT_EQ(File(Path("/x/y/")).path(), "/x/y");
    // A default-constructed File has no path, and asking about it is a programming error, not a
    // missing file.
    EXPECT_THROW(File().exists(), AssertionViolationException);
}

TEST_F(FileTest, QueriesAgreeWithCoreutils)
{
    File a(root + "/a.txt");
    EXPECT_TRUE(a.exists());
    EXPECT_TRUE(a.isFile());
    EXPECT_FALSE(a.isDirectory());
    EXPECT_FALSE(a.isLink());
    EXPECT_FALSE(a.isHidden());
    EXPECT_TRUE(File(root + "/.hidden").isHidden());
    // Compared as decimal text, the form in which stat prints the size (%s) and the modification
    // time in seconds since the epoch (%Y).
    EXPECT_EQ(std::to_string(a.getSize()), lines(run("stat -c %s '" + a.path() + "'")).at(0));
    EXPECT_EQ(std::to_string(a.getLastModified().epochTime()), lines(run("stat -c %Y '" + a.path() + "'")).at(0));
    EXPECT_TRUE(File(root + "/sub").isDirectory());
    EXPECT_TRUE(File("/dev/null").isDevice());
    EXPECT_FALSE(File("/dev/null").isFile());

    File missing(root + "/missing");
    EXPECT_FALSE(missing.exists());
    // A path that leads through a regular file simply doesn't exist. exists() returns false for
    // it, whereas the other queries below throw for a missing entry.
    EXPECT_FALSE(File(root + "/a.txt/below").exists());
    EXPECT_THROW(missing.isFile(), FileNotFoundException);
    EXPECT_THROW(missing.getSize(), FileNotFoundException);
}

TEST_F(FileTest, ChangesTimesSizeAndPermissions)
{
    File a(root + "/a.txt");
    Timestamp when = Timestamp::fromEpochTime(1000000000);
    a.setLastModified(when);
    EXPECT_EQ(a.getLastModified(), when);
    // %X is the access time: setLastModified() sets both times.
    EXPECT_EQ(lines(run("stat -c %X '" + a.path() + "'")).at(0), "1000000000");

    // 4294967295 bytes, one less than 4 GiB, doesn't fit into a signed 32-bit size.
    a.setSize(0xFFFFFFFFULL);
    EXPECT_EQ(a.getSize(), 0xFFFFFFFFULL);
    // Shrinking cuts off the end, so of "alpha" the first two bytes remain.
    a.setSize(2);
    EXPECT_EQ(read(a.path()), "al");

    EXPECT_TRUE(a.canWrite());
    a.setReadOnly();
    EXPECT_FALSE(a.canWrite());
    a.setReadOnly(false);
    EXPECT_TRUE(a.canWrite());
    EXPECT_TRUE(a.canRead());

    EXPECT_FALSE(a.canExecute());
    a.setExecutable();
    EXPECT_TRUE(a.canExecute());
    // The directory has mode 0755 and thus its x bits set, but on a directory these permit
    // searching, and canExecute() doesn't count them.
    EXPECT_FALSE(File(root + "/sub").canExecute());
}

TEST_F(FileTest, CreatesFilesAndDirectories)
{
    File f(root + "/new.txt");
    // The result tells whether this call made the entry. One that exists already gives false, but
    // a file in the place of a directory throws.
    EXPECT_TRUE(f.createFile());
    EXPECT_FALSE(f.createFile());

    File d(root + "/newdir");
    EXPECT_TRUE(d.createDirectory());
    EXPECT_FALSE(d.createDirectory());
    EXPECT_THROW(File(root + "/a.txt").createDirectory(), FileExistsException);

    File deep(root + "/x/y/z");
    deep.createDirectories();
    EXPECT_TRUE(File(root + "/x/y/z").isDirectory());
    // Unlike createDirectory(), which tells the two outcomes apart by its result, a repeated call
    // just has to pass quietly.
    EXPECT_NO_THROW(deep.createDirectories());
    EXPECT_THROW(File(root + "/a.txt").createDirectories(), FileExistsException);
    EXPECT_THROW(File(root + "/a.txt/x").createDirectories(), FileExistsException) << "its parent is a file";
}

TEST_F(FileTest, RemovesTreesWithoutFollowingLinks)
{
    // A link to a directory outside the tree survives with its target.
    std::string outside = tmp.path() + "/outside";
    ASSERT_EQ(::mkdir(outside.c_str(), 0755), 0);
    write(outside + "/keep.txt", "keep");
    ASSERT_EQ(::symlink(outside.c_str(), (root + "/sub/link").c_str()), 0);
    ASSERT_EQ(::symlink("/nonexistent/target", (root + "/dangling").c_str()), 0);
    EXPECT_TRUE(File(root + "/dangling").isLink());
    // exists() follows the link and finds no target, while isLink() looks at the link itself.
    EXPECT_FALSE(File(root + "/dangling").exists());

    try
    {
        File(root + "/sub").remove(false);
        FAIL() << "a non-empty directory was removed";
    }
    catch (const FileException& exc)
    {
        // Searching backwards from position 0 can match there only, which makes this a test for a
        // prefix.
        EXPECT_EQ(exc.message().rfind("directory not empty", 0), 0u);
    }
    File(root).remove(true);
    EXPECT_FALSE(present(root));
    EXPECT_EQ(read(outside + "/keep.txt"), "keep");
    EXPECT_THROW(File(root).remove(), FileNotFoundException);
}

TEST_F(FileTest, CopiesLikeCp)
{
    File(root + "/a.txt").copyTo(root + "/copy.txt");
    EXPECT_EQ(read(root + "/copy.txt"), "alpha");
    File(root + "/sub/b.txt").copyTo(root + "/copy.txt");
    EXPECT_EQ(read(root + "/copy.txt"), "beta") << "an existing file is replaced";

    // A directory copied to a new name holds the contents; to an existing
    // directory it lands inside it.
    File(root + "/sub").copyTo(tmp.path() + "/fresh");
    EXPECT_EQ(read(tmp.path() + "/fresh/deeper/c.txt"), "gamma");
    File(root + "/sub").copyTo(tmp.path() + "/fresh");
    EXPECT_EQ(read(tmp.path() + "/fresh/sub/b.txt"), "beta");
    // Changing into each directory first makes find print relative names, so equal trees give
    // equal text wherever they lie.
    EXPECT_EQ(run("cd '" + root + "/sub' && find . | sort"), run("cd '" + tmp.path() + "/fresh/sub' && find . | sort"));

    // Links inside a tree are copied as links.
    ASSERT_EQ(::symlink("../a.txt", (root + "/sub/rel").c_str()), 0);
    File(root + "/sub").copyTo(tmp.path() + "/withlink");
    EXPECT_TRUE(File(tmp.path() + "/withlink/rel").isLink());

    // Onto itself or into its own subtree: refused, nothing damaged.
    EXPECT_THROW(File(root + "/a.txt").copyTo(root + "/a.txt"), FileException);
    // A copy that opened its target for writing first would have emptied the source by now.
    EXPECT_EQ(read(root + "/a.txt"), "alpha");
    // sub/deeper exists, so the copy would land in sub/deeper/sub, inside the tree being copied,
    // and would keep meeting its own output.
    EXPECT_THROW(File(root + "/sub").copyTo(root + "/sub/deeper"), FileException);
    EXPECT_FALSE(present(root + "/sub/deeper/sub"));
}

TEST_F(FileTest, MovesAndRenames)
{
    File a(root + "/a.txt");
    // The target is an existing directory, so the file goes inside it under its old name, and the
    // File object follows it.
    a.moveTo(root + "/sub");
    EXPECT_EQ(a.path(), root + "/sub/a.txt") << "the File names the moved entry";
    EXPECT_EQ(read(root + "/sub/a.txt"), "alpha");
    EXPECT_FALSE(present(root + "/a.txt"));

    EXPECT_THROW(a.moveTo(root + "/sub/a.txt"), FileException);
    EXPECT_EQ(read(root + "/sub/a.txt"), "alpha");

    File b(root + "/sub/b.txt");
    // renameTo() doesn't replace an existing file, whereas copyTo() does. After the failure the
    // object must still name the old path, since the entry hasn't moved.
    EXPECT_THROW(b.renameTo(root + "/sub/a.txt"), FileExistsException);
    EXPECT_EQ(b.path(), root + "/sub/b.txt");
    b.renameTo(root + "/b2.txt");
    EXPECT_EQ(b.path(), root + "/b2.txt");
    EXPECT_EQ(read(root + "/b2.txt"), "beta");

    File sub(root + "/sub");
    // Here the target doesn't exist yet, so the directory takes the new name instead of landing
    // inside it.
    sub.moveTo(tmp.path() + "/moved");
    EXPECT_EQ(read(tmp.path() + "/moved/deeper/c.txt"), "gamma");
    EXPECT_FALSE(present(root + "/sub"));
}

TEST_F(FileTest, ListsWhatLsLists)
{
    std::vector<std::string> names;
    File(root).list(names);
    // ls -A shows hidden entries but leaves out "." and "..", which is what list() has to do.
    EXPECT_EQ(sorted(names), sorted(lines(run("ls -A '" + root + "'"))));

    std::vector<File> files;
    File(root).list(files);
    ASSERT_EQ(files.size(), names.size());
    for (const File& f : files)
        EXPECT_EQ(f.path().rfind(root + "/", 0), 0u);

    // The two failures differ as in the errno table: a file where a directory is needed is
    // ENOTDIR, a missing name is ENOENT.
    EXPECT_THROW(File(root + "/a.txt").list(names), PathNotFoundException);
    EXPECT_THROW(File(root + "/missing").list(names), FileNotFoundException);
}

TEST_F(FileTest, DirectoryIteratorCopiesShareOneSearch)
{
    DirectoryIterator end;
    std::vector<std::string> seen;
    // The root is given with a trailing separator, and the paths must still contain just one
    // before the name.
    for (DirectoryIterator it(root + "/"); it != end; ++it)
    {
        seen.push_back(it.name());
        EXPECT_EQ(it.path().toString(), root + "/" + it.name());
        EXPECT_EQ(it->path(), root + "/" + it.name());
    }
    EXPECT_EQ(sorted(seen), sorted(lines(run("ls -A '" + root + "'"))));

    DirectoryIterator first(Path(root + "/sub/"));
    // The copy has its own current name but shares the underlying search. With b.txt and deeper in
    // some order, both start on the first entry; ++first fetches the second one, and ++second then
    // finds the search used up and becomes the end, without ever showing that entry.
    DirectoryIterator second(first);
    EXPECT_EQ(first.name(), second.name());
    std::string start = first.name();
    ++first;
    ++second;
    EXPECT_NE(first.name(), second.name()) << "the second copy skipped the entry the first moved to";
    EXPECT_TRUE(second == end) << "sub holds two entries";

    DirectoryIterator post(root);
    // The value returned by post++ is at the new position, not at the old one as with most
    // iterators, so both names agree.
    DirectoryIterator advanced = post++;
    EXPECT_EQ(advanced.name(), post.name());
    post = end;
    EXPECT_TRUE(post == end);

    File emptyDir(root + "/empty");
    emptyDir.createDirectory();
    EXPECT_TRUE(DirectoryIterator(emptyDir) == end);
    EXPECT_THROW(DirectoryIterator(root + "/missing"), FileNotFoundException);
}

TEST_F(FileTest, FindSearchesAListOfDirectories)
{
    // Holds a quoted entry with blanks around it and an empty entry between two colons: quotes and
    // blanks aren't part of the directory name, and the empty entry must not disturb the search.
    std::string list = root + ": \"" + root + "/sub\" ::" + root + "/sub/deeper";
    Path found;
    EXPECT_TRUE(Path::find(list, "b.txt", found));
    EXPECT_EQ(found.toString(), root + "/sub/b.txt");
    EXPECT_TRUE(Path::find(list, "c.txt", found));
    EXPECT_EQ(found.toString(), root + "/sub/deeper/c.txt");
    // A failed search leaves the output path as it was, so a caller may preset a default.
    Path untouched("/unchanged");
    EXPECT_FALSE(Path::find(list, "nothing.txt", untouched));
    EXPECT_EQ(untouched.toString(), "/unchanged");
}
