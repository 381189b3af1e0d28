#ifndef KIVO_UTIL_REGISTRYSTORE_POSIX_H
#define KIVO_UTIL_REGISTRYSTORE_POSIX_H

#include "kivo/foundation.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace Util
{

// The system registry of this platform: a persistent tree of keys, each
// holding named, typed values and subkeys, with the registry's rules: key
// and value names compare without regard to the case of letters and
// keep the case they were created with; "\" separates the parts of a key
// path; a key name has at most 255 characters.
//
// Each root key (a "hive") is one file under the root directory (mode 0600
// in a directory of mode 0700). A change takes an exclusive lock on the
// hive, reads it, writes the new tree to a temporary file, flushes it and
// renames it over the old one, so readers and a crash only ever see a whole
// tree. Key paths that could leave the tree are refused: ".", ".." and
// absolute paths.
//
// Operations report the outcome as a Result, like the platform calls they
// stand in for; WinRegistryKey turns them into its exceptions.
class RegistryStore
{
public:
    // The predefined root keys.
    enum Root : int
    {
        ROOT_CLASSES_ROOT,
        ROOT_CURRENT_CONFIG,
        ROOT_CURRENT_USER,
        ROOT_LOCAL_MACHINE,
        ROOT_USERS,
        ROOT_PERFORMANCE_DATA
    };

    // Value types, with the platform's codes.
    enum Type : UInt32
    {
        TYPE_NONE = 0,
        TYPE_STRING = 1,
        TYPE_EXPAND_STRING = 2,
        TYPE_BINARY = 3,
        TYPE_DWORD = 4,
        TYPE_MULTI_STRING = 7
    };

    enum Result
    {
        RESULT_OK,
        RESULT_NOT_FOUND,     // no such key or value, or the key has been deleted
        RESULT_INVALID_NAME,  // a key path or name the store refuses
        RESULT_ACCESS_DENIED, // a change through a key opened for reading
        RESULT_HAS_SUBKEYS,   // deleting a key that still has subkeys
        RESULT_FAILED         // the hive file could not be read or written
    };

    // An opened key: the hive, the path and the access it was opened with.
    class Key
    {
    public:
        bool isOpen() const { return !_hive.empty(); }
        void close() { _hive.clear(); }
        const std::string& hive() const { return _hive; }
        const std::vector<std::string>& path() const { return _path; }
        bool isWriteable() const { return _writeable; }

    private:
        std::string _hive;
        std::vector<std::string> _path;
        bool _writeable = false;
        friend class RegistryStore;
    };

    // The directory that holds the hives. Until it is set, the directory
    // named by $KIVO_REGISTRY_ROOT, else $XDG_CONFIG_HOME/kivo/registry,
    // else ~/.config/kivo/registry. Created on first use.
    static void setRootDirectory(const std::string& path);
    static std::string getRootDirectory();

    // The platform's name of a root key ("HKEY_LOCAL_MACHINE"...), or null
    // for a value that is none of them.
    static const char* rootName(Root root);
    // False for key paths the store refuses (see above); the empty path is
    // the root key itself.
    static bool isValidKeyPath(const std::string& path);
    // The length of a name in characters (UTF-8 sequences).
    static std::size_t nameLength(const std::string& name);

    // Opens a key of a root key or of another hive of the store (a plain
    // name of letters, digits and "_"). With create, a missing key is made
    // with every missing key above it.
    static Result openKey(const std::string& hive, const std::string& path, bool create, bool writeable,
                          Key& key);
    static Result openKey(Root root, const std::string& path, bool create, bool writeable, Key& key);

    static Result setValue(const Key& key, const std::string& name, UInt32 type, const std::string& data);
    // Either output may be null.
    static Result queryValue(const Key& key, const std::string& name, UInt32* pType, std::string* pData);
    static Result deleteValue(const Key& key, const std::string& name);
    // Append the names, in order of creation, to the vector.
    static Result listSubKeys(const Key& key, std::vector<std::string>& names);
    static Result listValueNames(const Key& key, std::vector<std::string>& names);
    // Deletes a key that has no subkeys.
    static Result deleteKey(const std::string& hive, const std::string& path);
    static Result deleteKey(Root root, const std::string& path);

    // Replaces each %NAME% by the value of the environment variable NAME;
    // references to undefined variables stay as they are.
    static std::string expandEnvironmentStrings(const std::string& text);

private:
    static Result listNames(const Key& key, std::vector<std::string>& names, bool subKeys);
};

} // namespace Util
} // namespace Kivo

#endif
