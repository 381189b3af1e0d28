#ifndef KIVO_UTIL_WINREGISTRYKEY_H
#define KIVO_UTIL_WINREGISTRYKEY_H

#include "kivo/util/registrystore_posix.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace Util
{

// A handle on one key of the registry, given by a root key and a path of
// subkeys separated by "\". Reads and writes string, expandable-string and
// 32-bit values, lists subkeys and values, and deletes values and whole key
// trees. The key is opened on the first operation that needs it: read-only,
// or (creating it when missing) for reading and writing.
class WinRegistryKey
{
public:
    enum ValueType
    {
        TYPE_STRING = RegistryStore::TYPE_STRING,
        TYPE_EXPAND_STRING = RegistryStore::TYPE_EXPAND_STRING,
        TYPE_DWORD = RegistryStore::TYPE_DWORD
    };

    using RootKey = RegistryStore::Root;

    // A root name ("HKEY_CURRENT_USER"...), "\" and the subkey. Throws
    // InvalidArgumentException "Not a valid registry key" without a "\" or
    // for a subkey path the registry refuses (".", "..", absolute paths),
    // and "Not a valid root key" for an unknown root name (case matters).
    // The extra access flags select registry views on the original
    // platform; here they are kept and have no further effect.
    explicit WinRegistryKey(const std::string& key, bool readOnly = false, UInt32 extraSam = 0);
    WinRegistryKey(RootKey hRootKey, const std::string& subKey, bool readOnly = false, UInt32 extraSam = 0);
    ~WinRegistryKey();

    WinRegistryKey(const WinRegistryKey&) = delete;
    WinRegistryKey& operator=(const WinRegistryKey&) = delete;

    void setString(const std::string& name, const std::string& value);
    // NotFoundException with the value's path when the value is missing or
    // holds no string.
    std::string getString(const std::string& name);
    void setExpandableString(const std::string& name, const std::string& value);
    // Either string type, with %NAME% environment references expanded.
    std::string getExpandedString(const std::string& name);
    void setInt(const std::string& name, int value);
    int getInt(const std::string& name);

    void deleteValue(const std::string& name);
    // Deletes the key with every key below it, depth first.
    void deleteKey();

    // Neither form opens this object's key nor fails.
    bool exists();
    bool exists(const std::string& name);

    // NotFoundException for a missing value and for a type other than the
    // three above (message: the value's path and ": type not supported").
    ValueType valueType(const std::string& name);

    // Append the names to the vector; names longer than 255 characters are
    // left out. A key that cannot be listed adds nothing.
    void subKeys(std::vector<std::string>& keys);
    void values(std::vector<std::string>& vals);

    // The root's name ("(UNKNOWN)" for no known root), "\" and the subkey;
    // with a value name, followed by "\" and the name.
    std::string fullPath() const;
    std::string fullPath(const std::string& valueName) const;

private:
    void open();
    void close();
    void listNames(std::vector<std::string>& names, bool subKeys);
    // Reads a string value of either string type.
    std::string readString(const std::string& name);
    void writeValue(const std::string& name, UInt32 type, const std::string& data);

    RootKey _hRootKey;
    std::string _subKey;
    RegistryStore::Key _hKey;
    bool _readOnly;
    UInt32 _extraSam;
};

} // namespace Util
} // namespace Kivo

#endif
