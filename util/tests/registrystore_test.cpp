/*
 * Drives the file-backed registry store through its static calls and, where the storage itself
 * matters, through the hive file on disk. The fixture names a root directory that does not exist
 * yet, so the first key a test creates brings the directory and the hive into being. Tests then
 * reopen keys, often in another letter case, or look at or overwrite the file directly and check
 * what the next call makes of it. The test of environment references needs no root directory, only
 * variables of the process.
 */
#include "registryroot.h"

#include "kivo/thread.h"

#include <fstream>
#include <sys/stat.h>

using namespace Kivo;
using namespace Kivo::Util;

namespace
{

using RS = RegistryStore;

class RegistryStoreTest : public RegistryRootTest
{
protected:
    // Opens with both flags set, which makes a missing key and allows changes; opening with both
    // false does neither. The check is an EXPECT because the ASSERT macros need a function that
    // returns void, so after a failure the test goes on with whatever key it got.
    RS::Key create(const std::string& path)
    {
        RS::Key key;
        EXPECT_EQ(RS::openKey(RS::ROOT_CURRENT_USER, path, true, true, key), RS::RESULT_OK) << path;
        return key;
    }

    std::string hiveFile() const { return root() + "/HKEY_CURRENT_USER.hive"; }
};

} // namespace

TEST_F(RegistryStoreTest, KeyPathsThatCouldLeaveTheTreeAreRefused)
{
    struct Case
    {
        std::string path;
        bool valid;
    };
    // Dots are refused only as a whole component, so "..x" passes, and slashes delimit components
    // for this check too: "a/b" passes while "a/../b" does not. Empty components are refused, but
    // the wholly empty path is valid and stands for the root key. The explicit length 3 keeps the
    // NUL inside the string, and 255 against 256 brackets the longest accepted name.
    const Case cases[] = {
        {"", true},
        {"Software\\Kivo", true},
        {"Software\\a/b", true},
        {"Software\\..x", true},
        {"..", false},
        {".", false},
        {"Software\\..\\..\\etc", false},
        {"Software\\a/../b", false},
        {"/etc/passwd", false},
        {"\\Software", false},
        {"Software\\\\Kivo", false},
        {"Software\\", false},
        {std::string("a\0b", 3), false},
        {std::string(255, 'k'), true},
        {std::string(256, 'k'), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(RS::isValidKeyPath(c.path), c.valid) << c.path;
        RS::Key key;
        if (!c.valid)
        {
            EXPECT_EQ(RS::openKey(RS::ROOT_CURRENT_USER, c.path, true, true, key), RS::RESULT_INVALID_NAME)
                << c.path;
        }
    }
    RS::Key key;
    // The root itself is checked as well, whether given as a name or as a number. The paths "" and
    // "x" are valid, so the refusal can only come from the root.
    EXPECT_EQ(RS::openKey("../escape", "", true, true, key), RS::RESULT_INVALID_NAME);
    EXPECT_EQ(RS::openKey(RS::Root(42), "x", true, true, key), RS::RESULT_INVALID_NAME);
}

TEST_F(RegistryStoreTest, ValuesPersistWithTheirTypesAndBytes)
{
    // The length is given because the data starts with a NUL. The bytes include line breaks and
    // "9:V", which resembles the hive's own length-prefixed syntax, so a reader that searched for
    // delimiters instead of counting bytes would cut the value short.
    const std::string binary("\0\n\r:K 9:V\xff", 10);
    {
        RS::Key key = create("Software\\Kivo\\Test");
        ASSERT_EQ(RS::setValue(key, "bin", RS::TYPE_BINARY, binary), RS::RESULT_OK);
        // The empty name is a value name like any other. Length 8 covers the seven letters and the
        // trailing NUL, which belongs to the data.
        ASSERT_EQ(RS::setValue(key, "", RS::TYPE_STRING, std::string("default\0", 8)), RS::RESULT_OK);
        ASSERT_EQ(RS::setValue(key, "Name", RS::TYPE_STRING, "first"), RS::RESULT_OK);
        ASSERT_EQ(RS::setValue(key, "NAME", RS::TYPE_DWORD, "\x01\0\0\0"), RS::RESULT_OK)
            << "replaces by name";
    }
    RS::Key key;
    ASSERT_EQ(RS::openKey(RS::ROOT_CURRENT_USER, "SOFTWARE\\kivo\\TEST", false, false, key), RS::RESULT_OK);
    UInt32 type;
    std::string data;
    ASSERT_EQ(RS::queryValue(key, "BIN", &type, &data), RS::RESULT_OK);
    EXPECT_EQ(type, RS::TYPE_BINARY);
    EXPECT_EQ(data, binary);
    ASSERT_EQ(RS::queryValue(key, "name", &type, &data), RS::RESULT_OK);
    EXPECT_EQ(type, RS::TYPE_DWORD);
    // The list starts non-empty to show that listing appends to it and does not clear it first.
    std::vector<std::string> names{"kept"};
    ASSERT_EQ(RS::listValueNames(key, names), RS::RESULT_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "bin", "", "Name"}))
        << "names keep their first spelling";
    // This key was opened with both flags false, so it can be read but not changed.
    EXPECT_EQ(RS::setValue(key, "x", RS::TYPE_STRING, "y"), RS::RESULT_ACCESS_DENIED);
    EXPECT_EQ(RS::deleteValue(key, "bin"), RS::RESULT_ACCESS_DENIED);
}

TEST_F(RegistryStoreTest, KeysAreListedAndDeletedLeafFirst)
{
    // The two spellings of the parent must lead to one key; otherwise the listing below would show
    // only one of the two children.
    create("Software\\Kivo\\A");
    create("software\\KIVO\\B");
    RS::Key parent = create("Software\\Kivo");
    std::vector<std::string> names;
    ASSERT_EQ(RS::listSubKeys(parent, names), RS::RESULT_OK);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(RS::deleteKey(RS::ROOT_CURRENT_USER, "Software\\Kivo"), RS::RESULT_HAS_SUBKEYS);
    EXPECT_EQ(RS::deleteKey(RS::ROOT_CURRENT_USER, "Software\\Kivo\\a"), RS::RESULT_OK);
    EXPECT_EQ(RS::deleteKey(RS::ROOT_CURRENT_USER, "Software\\Kivo\\a"), RS::RESULT_NOT_FOUND);
    // The empty path means the root key, which cannot be deleted even though it is a valid path to
    // open.
    EXPECT_EQ(RS::deleteKey(RS::ROOT_CURRENT_USER, ""), RS::RESULT_ACCESS_DENIED);

    // Letters match in either case beyond ASCII too; other bytes only exactly.
    create("Software\\\xc3\xa4rger");
    // C3 A4 and C3 84 are the UTF-8 forms of the same letter in lower and upper case.
    RS::Key key;
    EXPECT_EQ(RS::openKey(RS::ROOT_CURRENT_USER, "software\\\xc3\x84RGER", false, false, key), RS::RESULT_OK);
    create("Software\\\xff");
    EXPECT_EQ(RS::openKey(RS::ROOT_CURRENT_USER, "Software\\\xfe", false, false, key), RS::RESULT_NOT_FOUND);

    // The handle is kept across the deletion. Writing through it must fail and not bring the key
    // back.
    RS::Key gone = create("Software\\Kivo\\B");
    ASSERT_EQ(RS::deleteKey(RS::ROOT_CURRENT_USER, "Software\\Kivo\\B"), RS::RESULT_OK);
    EXPECT_EQ(RS::setValue(gone, "x", RS::TYPE_STRING, "y"), RS::RESULT_NOT_FOUND)
        << "a deleted key stays deleted";
}

TEST_F(RegistryStoreTest, FilesArePrivateAndReplacedWhole)
{
    RS::Key key = create("Software");
    ASSERT_EQ(RS::setValue(key, "v", RS::TYPE_STRING, "1"), RS::RESULT_OK);
    struct stat st;
    ASSERT_EQ(::stat(root().c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(hiveFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Comparing inode numbers tells a replaced file from one rewritten in place, which would keep
    // its number.
    const ino_t before = st.st_ino;
    ASSERT_EQ(RS::setValue(key, "v", RS::TYPE_STRING, "2"), RS::RESULT_OK);
    ASSERT_EQ(::stat(hiveFile().c_str(), &st), 0);
    EXPECT_NE(st.st_ino, before) << "a change writes a new file and renames it over the old one";
    EXPECT_NE(::access((hiveFile() + ".new").c_str(), F_OK), 0);
}

TEST_F(RegistryStoreTest, RootThatOthersCouldChangeIsNotUsed)
{
    RS::Key key;
    ASSERT_EQ(::mkdir(root().c_str(), 0777), 0);
    // The mode given to mkdir is reduced by the umask, so chmod is needed to make the directory
    // really writable for others.
    ASSERT_EQ(::chmod(root().c_str(), 0777), 0);
    EXPECT_EQ(RS::openKey(RS::ROOT_CURRENT_USER, "Software", true, true, key), RS::RESULT_FAILED);
    ASSERT_EQ(::rmdir(root().c_str()), 0);
    // The target of the link is a private directory, so the refusal that follows is due to the
    // link and not to the permissions.
    ASSERT_EQ(::mkdir(_dir.file("elsewhere").c_str(), 0700), 0);
    ASSERT_EQ(::symlink(_dir.file("elsewhere").c_str(), root().c_str()), 0);
    EXPECT_EQ(RS::openKey(RS::ROOT_CURRENT_USER, "Software", true, true, key), RS::RESULT_FAILED);
}

TEST_F(RegistryStoreTest, DamagedHiveIsReportedNotTrusted)
{
    // Makes the directory and the hive with their proper modes. The loop below replaces just the
    // content, so a failure to open comes from the text.
    create("Software");
    // In a key line the first number counts values and the second counts children. The fourth text
    // promises a value of 999999 bytes where two follow, and the last one differs from a sound
    // hive in its header number. An empty file counts as damaged, not as a new hive.
    const std::string damaged[] = {
        "",
        "KIVOREG 1\nK0: 0 1\n",                 // a child promised but missing
        "KIVOREG 1\nK0: 0 99999999999999999\n", // a count beyond the file
        "KIVOREG 1\nK0: 1 0\nV1 4:name999999:x\n",
        "KIVOREG 2\nK0: 0 0\n",
    };
    for (const std::string& text : damaged)
    {
        std::ofstream(hiveFile(), std::ios::trunc | std::ios::binary) << text;
        RS::Key key;
        EXPECT_EQ(RS::openKey(RS::ROOT_CURRENT_USER, "Software", false, false, key), RS::RESULT_FAILED)
            << text;
        // Permission to create must not turn a damaged hive into a fresh one, which would discard
        // what is left in it.
        EXPECT_EQ(RS::openKey(RS::ROOT_CURRENT_USER, "Software", true, true, key), RS::RESULT_FAILED) << text;
    }
}

// Every change is a locked read-modify-write, so concurrent writers lose
// nothing.
TEST_F(RegistryStoreTest, ConcurrentWritersLoseNoChanges)
{
    // Both are constants known at compile time, which is why the static member function of the
    // local class below can use perThread.
    const int threads = 4, perThread = 15;
    struct Writer
    {
        int index;
        // Failures are not reported from here: a key that could not be opened or a lost value
        // shows up in the checks after the join.
        static void run(void* p)
        {
            const Writer& w = *static_cast<Writer*>(p);
            RS::Key key;
            if (RS::openKey(RS::ROOT_CURRENT_USER, "Software\\W" + std::to_string(w.index), true, true,
                            key) != RS::RESULT_OK)
                return;
            for (int i = 0; i < perThread; ++i)
                RS::setValue(key, "v" + std::to_string(i), RS::TYPE_STRING, "x");
        }
    };
    // Declared outside the loop because each thread reads its element through a pointer until it
    // is joined.
    Writer writers[threads];
    Thread pool[threads];
    for (int t = 0; t < threads; ++t)
    {
        writers[t].index = t;
        pool[t].start(&Writer::run, &writers[t]);
    }
    for (Thread& t : pool)
        t.join();
    // The threads write to different keys but to the same hive, so a write based on an outdated
    // copy would drop another thread's values and leave fewer than 15 under some key.
    for (int t = 0; t < threads; ++t)
    {
        RS::Key key;
        ASSERT_EQ(RS::openKey(RS::ROOT_CURRENT_USER, "Software\\W" + std::to_string(t), false, false, key),
                  RS::RESULT_OK);
        std::vector<std::string> names;
        RS::listValueNames(key, names);
        EXPECT_EQ(names.size(), std::size_t(perThread));
    }
}

TEST(RegistryStoreExpandTest, EnvironmentReferencesAreExpanded)
{
    ::setenv("KIVO_REG_EXPAND", "value", 1);
    ::unsetenv("KIVO_REG_UNDEFINED");
    // An undefined reference is copied unchanged, and its closing percent sign may open the next
    // reference. In the fourth case "%KIVO_REG_UNDEFINED" is copied, then "%KIVO_REG_EXPAND%" is
    // read from the shared sign on and becomes "value". A lone sign and an empty name stay as they
    // are.
    const std::pair<std::string, std::string> cases[] = {
        {"a%KIVO_REG_EXPAND%b", "avalueb"},
        {"%KIVO_REG_EXPAND%%KIVO_REG_EXPAND%", "valuevalue"},
        {"%KIVO_REG_UNDEFINED%", "%KIVO_REG_UNDEFINED%"},
        {"%KIVO_REG_UNDEFINED%KIVO_REG_EXPAND%", "%KIVO_REG_UNDEFINEDvalue"},
        {"100%", "100%"},
        {"%%", "%%"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RS::expandEnvironmentStrings(c.first), c.second) << c.first;
}
