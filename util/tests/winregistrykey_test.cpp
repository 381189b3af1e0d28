/*
 * Exercises WinRegistryKey against the registry that RegistryStore keeps, from the parsing of key
 * names to the removal of whole trees. The tests write through one WinRegistryKey and check
 * through another, or go to RegistryStore directly where stored bytes and types matter. They share
 * one key path and some expect it to be absent at first, so they rely on the fixture to start each
 * test with an empty registry. Failures are compared by exception type and exact message through
 * the failure helper.
 */
#include "registryroot.h"

#include "kivo/exception.h"
#include "kivo/util/winregistrykey.h"

#include <functional>

using namespace Kivo;
using namespace Kivo::Util;

namespace
{

using WinRegistryKeyTest = RegistryRootTest;

// Has no trailing backslash: tests append "\\name" to it to form sub keys and the value paths
// expected in messages.
const std::string KEY = "HKEY_CURRENT_USER\\Software\\Kivo\\Test";

} // namespace

TEST_F(WinRegistryKeyTest, KeyNamesAreParsedOrRefused)
{
    struct Case
    {
        std::string key;
        std::string message; // empty: accepted
        std::string path;
    };
    // The part before the backslash must match a root name, case included, and the part after it
    // may be empty. So a root without a backslash is refused, while "HKEY_CURRENT_USER\\" is
    // accepted and keeps its backslash in fullPath(). A sub key holding ".." or a slash is refused
    // with the complete key in the message.
    const Case cases[] = {
        {"HKEY_CURRENT_USER", "Not a valid registry key: HKEY_CURRENT_USER", ""},
        {"hkey_current_user\\Software", "Not a valid root key: hkey_current_user", ""},
        {"HKEY_CURRENT_USER\\", "", "HKEY_CURRENT_USER\\"},
        {"HKEY_LOCAL_MACHINE\\A\\B\\C", "", "HKEY_LOCAL_MACHINE\\A\\B\\C"},
        {"HKEY_CURRENT_USER\\Software\\..\\..",
         "Not a valid registry key: HKEY_CURRENT_USER\\Software\\..\\..", ""},
        {"HKEY_CURRENT_USER\\/etc", "Not a valid registry key: HKEY_CURRENT_USER\\/etc", ""},
    };
    for (const Case& c : cases)
    {
        if (c.message.empty())
            EXPECT_EQ(WinRegistryKey(c.key).fullPath(), c.path);
        else
            EXPECT_EQ(failure<InvalidArgumentException>([&] { WinRegistryKey key(c.key); }), c.message);
    }
    // With the root passed separately, the message names just the sub key.
    EXPECT_EQ(failure<InvalidArgumentException>([] { WinRegistryKey key(RegistryStore::ROOT_USERS, ".."); }),
              "Not a valid registry key: ..");
    // The cast makes a root outside the known ones. The constructor accepts it and exists()
    // answers false; the exception comes with the first operation that has to open the key.
    WinRegistryKey unknown(RegistryStore::Root(99), "Sub");
    EXPECT_EQ(unknown.fullPath("v"), "(UNKNOWN)\\Sub\\v");
    EXPECT_FALSE(unknown.exists());
    EXPECT_EQ(failure<SystemException>([&] { unknown.setString("v", "x"); }),
              "Cannot open registry key: : (UNKNOWN)\\Sub");
}

TEST_F(WinRegistryKeyTest, ValuesRoundTripByType)
{
    WinRegistryKey key(KEY);
    key.setString("s", "text with \xc3\xa4");
    key.setString("empty", "");
    key.setExpandableString("e", "%KIVO_REG_KEY_TEST%/x");
    // Negative, to show that the sign survives: -2 is 0xfffffffe, which the byte check below finds
    // as fe ff ff ff.
    key.setInt("n", -2);
    ::setenv("KIVO_REG_KEY_TEST", "/expanded", 1);
    // The variable gets its value after "e" was stored, so expansion has to happen on reading.
    // This plain string shows that getExpandedString expands it despite its type.
    key.setString("plain", "%KIVO_REG_KEY_TEST%");

    WinRegistryKey reader(KEY, true);
    EXPECT_EQ(reader.getString("s"), "text with \xc3\xa4");
    EXPECT_EQ(reader.getString("empty"), "");
    EXPECT_EQ(reader.getString("e"), "%KIVO_REG_KEY_TEST%/x");
    EXPECT_EQ(reader.getExpandedString("e"), "/expanded/x");
    EXPECT_EQ(reader.getExpandedString("plain"), "/expanded");
    // Stored as "n": value names are found without regard to case.
    EXPECT_EQ(reader.getInt("N"), -2);
    EXPECT_EQ(reader.valueType("s"), WinRegistryKey::TYPE_STRING);
    EXPECT_EQ(reader.valueType("e"), WinRegistryKey::TYPE_EXPAND_STRING);
    EXPECT_EQ(reader.valueType("n"), WinRegistryKey::TYPE_DWORD);

    // Stored as the platform stores them: strings with their null character,
    // numbers as four bytes, least significant first.
    RegistryStore::Key raw;
    // An assertion that ends the test, because the raw queries below need an open key.
    ASSERT_EQ(
        RegistryStore::openKey(RegistryStore::ROOT_CURRENT_USER, "Software\\Kivo\\Test", false, false, raw),
        RegistryStore::RESULT_OK);
    std::string data;
    RegistryStore::queryValue(raw, "empty", nullptr, &data);
    EXPECT_EQ(data, std::string(1, '\0'));
    RegistryStore::queryValue(raw, "n", nullptr, &data);
    EXPECT_EQ(data, std::string("\xfe\xff\xff\xff", 4));
}

TEST_F(WinRegistryKeyTest, ReadsOfMissingOrMistypedValuesFail)
{
    WinRegistryKey key(KEY);
    key.setInt("n", 1);
    key.setString("s", "x");
    RegistryStore::Key raw;
    // The raw key allows any type and length to be stored, including a DWORD of five bytes, which
    // getInt has to refuse.
    RegistryStore::openKey(RegistryStore::ROOT_CURRENT_USER, "Software\\Kivo\\Test", false, true, raw);
    RegistryStore::setValue(raw, "bin", RegistryStore::TYPE_BINARY, "abc");
    // The length is passed because the literal contains null characters: a, null, b, null, null
    // makes five bytes. Without it the string would end after "a".
    RegistryStore::setValue(raw, "multi", RegistryStore::TYPE_MULTI_STRING, std::string("a\0b\0\0", 5));
    RegistryStore::setValue(raw, "long", RegistryStore::TYPE_DWORD, "12345");

    const std::string path = KEY + "\\";
    using Action = std::function<void()>;
    // A value of the wrong type and a missing value raise the same exception with the same kind of
    // message, the value's full path. valueType differs for "bin" and "multi": they exist, so it
    // adds that their type is not supported.
    const std::pair<Action, std::string> cases[] = {
        {[&] { key.getString("n"); }, path + "n"},
        {[&] { key.getExpandedString("missing"); }, path + "missing"},
        {[&] { key.getInt("s"); }, path + "s"},
        {[&] { key.getInt("long"); }, path + "long"},
        {[&] { key.deleteValue("missing"); }, path + "missing"},
        {[&] { key.valueType("missing"); }, path + "missing"},
        {[&] { key.valueType("bin"); }, path + "bin: type not supported"},
        {[&] { key.valueType("multi"); }, path + "multi: type not supported"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure<NotFoundException>(c.first), c.second);
    EXPECT_EQ(failure<NotFoundException>([&] { key.getString(""); }), KEY)
        << "the default value has the key's path";
}

TEST_F(WinRegistryKeyTest, WriteableKeysAreCreatedOnFirstUseReadOnlyKeysFail)
{
    WinRegistryKey readOnly(KEY, true);
    EXPECT_FALSE(readOnly.exists());
    EXPECT_FALSE(readOnly.exists("v"));
    EXPECT_EQ(failure<NotFoundException>([&] { readOnly.getString("v"); }),
              "Cannot open registry key: : " + KEY);

    WinRegistryKey writeable(KEY);
    EXPECT_FALSE(writeable.exists()) << "exists() does not open the key";
    // The key is created by this call, so what is missing is the value "v", not the key.
    EXPECT_THROW(writeable.getString("v"), NotFoundException);
    EXPECT_TRUE(writeable.exists()) << "the first operation created the key, even though it only read";

    // The key exists by now, so the read-only object gets past opening it. The failure moves to
    // the write itself, and the message changes from the one above accordingly.
    EXPECT_EQ(failure<SystemException>([&] { readOnly.setString("v", "x"); }),
              "Failed to set registry value: " + KEY + "\\v");
    writeable.setString("v", "x");
    EXPECT_TRUE(readOnly.exists("V"));
    writeable.deleteValue("v");
    EXPECT_FALSE(readOnly.exists("v"));
}

TEST_F(WinRegistryKeyTest, ListingAppendsAndLeavesOutLongNames)
{
    WinRegistryKey key(KEY);
    key.setString("a", "1");
    // A name of 256 characters can be written; values() then passes over it without an error.
    key.setString(std::string(256, 'x'), "too long to list");
    key.setInt("b", 2);
    // Writing a single value through a temporary object is enough to create the sub key.
    WinRegistryKey(KEY + "\\Child1").setString("x", "y");
    WinRegistryKey(KEY + "\\Child2").setString("x", "y");

    std::vector<std::string> names{"kept"};
    key.values(names);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "a", "b"}));
    // Back to one entry, so that the value names do not mix with the sub key names.
    names.assign(1, "kept");
    key.subKeys(names);
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "Child1", "Child2"}));
}

TEST_F(WinRegistryKeyTest, DeleteKeyRemovesTheWholeTree)
{
    // Creates the levels in between as well, which gives deleteKey a branching tree with values at
    // several depths.
    WinRegistryKey(KEY + "\\A\\B\\C").setString("deep", "1");
    WinRegistryKey(KEY + "\\A\\D").setInt("n", 1);
    WinRegistryKey(KEY).setString("v", "x");
    // A neighbour below the same parent, to show that the removal stops at KEY.
    WinRegistryKey("HKEY_CURRENT_USER\\Software\\Kivo\\Sibling").setString("v", "x");

    WinRegistryKey key(KEY, false, 0x100);
    key.deleteKey();
    EXPECT_FALSE(WinRegistryKey(KEY).exists());
    EXPECT_FALSE(WinRegistryKey(KEY + "\\A\\B\\C").exists());
    EXPECT_TRUE(WinRegistryKey("HKEY_CURRENT_USER\\Software\\Kivo\\Sibling").exists("v"));

    WinRegistryKey readOnly(KEY, true);
    EXPECT_EQ(failure<NotFoundException>([&] { readOnly.deleteKey(); }),
              "Cannot open registry key: : " + KEY);
    // An empty sub key stands for the root itself, which deleteKey refuses to remove.
    WinRegistryKey root("HKEY_USERS\\");
    EXPECT_EQ(failure<NotFoundException>([&] { root.deleteKey(); }), "HKEY_USERS\\");
    key.setString("again", "x");
    EXPECT_TRUE(WinRegistryKey(KEY, true).exists("again"))
        << "an operation after deleteKey creates the key anew";
}
