/*
 * Reads, writes, lists and deletes the values and subkeys of one registry key, given by a root and
 * a backslash-separated path in RegistryStore. The constructors only check the path; the first
 * operation that needs the handle opens it through open(), and it then stays open until close() or
 * destruction. Whether the object is read-only decides how the key is opened and which exception a
 * failure raises. Strings and integers are converted to raw bytes here, and the store keeps them
 * with a type code.
 */
#include "kivo/util/winregistrykey.h"

#include "kivo/exception.h"

namespace Kivo
{
namespace Util
{

namespace
{

const std::size_t MAX_LISTED_NAME = 255; // characters

// Tries the enumerators from first to last, which relies on their values being consecutive. The
// match is case-sensitive, and root is left unchanged when no name fits.
bool rootByName(const std::string& name, RegistryStore::Root& root)
{
    for (int i = RegistryStore::ROOT_CLASSES_ROOT; i <= RegistryStore::ROOT_PERFORMANCE_DATA; ++i)
    {
        if (name == RegistryStore::rootName(RegistryStore::Root(i)))
        {
            root = RegistryStore::Root(i);
            return true;
        }
    }
    return false;
}

} // namespace

// Splits at the first backslash: "R\A\B" gives the root name "R" and the subkey "A\B". A key
// without a backslash is rejected even if it names a root. The root set in the initializer list is
// only a placeholder until rootByName() replaces it.
WinRegistryKey::WinRegistryKey(const std::string& key, bool readOnly, UInt32 extraSam)
    : _hRootKey(RegistryStore::ROOT_CLASSES_ROOT), _readOnly(readOnly), _extraSam(extraSam)
{
    const std::string::size_type pos = key.find('\\');
    if (pos == std::string::npos)
        throw InvalidArgumentException("Not a valid registry key", key);
    const std::string rootName = key.substr(0, pos);
    if (!rootByName(rootName, _hRootKey))
        throw InvalidArgumentException("Not a valid root key", rootName);
    _subKey = key.substr(pos + 1);
    if (!RegistryStore::isValidKeyPath(_subKey))
        throw InvalidArgumentException("Not a valid registry key", key);
}

WinRegistryKey::WinRegistryKey(RootKey hRootKey, const std::string& subKey, bool readOnly, UInt32 extraSam)
    : _hRootKey(hRootKey), _subKey(subKey), _readOnly(readOnly), _extraSam(extraSam)
{
    if (!RegistryStore::isValidKeyPath(_subKey))
        throw InvalidArgumentException("Not a valid registry key", _subKey);
}

WinRegistryKey::~WinRegistryKey()
{
    close();
}

void WinRegistryKey::setString(const std::string& name, const std::string& value)
{
    // Stored with its terminating null character, as the platform does.
    writeValue(name, RegistryStore::TYPE_STRING, value + '\0');
}

std::string WinRegistryKey::getString(const std::string& name)
{
    return readString(name);
}

void WinRegistryKey::setExpandableString(const std::string& name, const std::string& value)
{
    writeValue(name, RegistryStore::TYPE_EXPAND_STRING, value + '\0');
}

// Variables are expanded on reading; the stored text keeps its references. A plain string value is
// expanded as well, since readString() accepts both types.
std::string WinRegistryKey::getExpandedString(const std::string& name)
{
    return RegistryStore::expandEnvironmentStrings(readString(name));
}

void WinRegistryKey::setInt(const std::string& name, int value)
{
    // Four bytes, least significant first, like the platform's 32-bit type.
    const UInt32 v = UInt32(value);
    std::string data;
    // 258 (0x102) becomes the bytes 02 01 00 00, and -1 becomes four bytes FF. Going through the
    // unsigned type keeps the shifts independent of the sign.
    for (int shift = 0; shift < 32; shift += 8)
        data += char((v >> shift) & 0xFF);
    writeValue(name, RegistryStore::TYPE_DWORD, data);
}

int WinRegistryKey::getInt(const std::string& name)
{
    open();
    UInt32 type;
    std::string data;
    // The type is looked at only after the query succeeded. A missing value, another type and more
    // than four bytes all raise the same exception.
    if (RegistryStore::queryValue(_hKey, name, &type, &data) != RegistryStore::RESULT_OK ||
        type != RegistryStore::TYPE_DWORD || data.size() > 4)
        throw NotFoundException(fullPath(name));
    UInt32 v = 0;
    // Fewer than four bytes are accepted, the absent high ones counting as zero: 02 01 gives 258,
    // and empty data gives 0. Without the unsigned char cast, a byte such as 0x80 could be
    // sign-extended and set all the bits above it.
    for (std::size_t i = 0; i < data.size(); ++i)
        v |= UInt32(static_cast<unsigned char>(data[i])) << (8 * i);
    return int(v);
}

void WinRegistryKey::deleteValue(const std::string& name)
{
    open();
    if (RegistryStore::deleteValue(_hKey, name) != RegistryStore::RESULT_OK)
        throw NotFoundException(fullPath(name));
}

// Deletes depth first: each child removes its own subtree before this key goes. The names are
// collected beforehand, so the deletions do not disturb the list being walked, and the handle is
// closed before anything is deleted. An exception on the way leaves the subtrees already deleted
// gone.
void WinRegistryKey::deleteKey()
{
    std::vector<std::string> keys;
    subKeys(keys);
    close();
    for (const std::string& key : keys)
    {
        // Below a root key the subkey path has no leading separator.
        WinRegistryKey subKey(_hRootKey, _subKey.empty() ? key : _subKey + "\\" + key, false, 0);
        subKey.deleteKey();
    }
    // The platform's view-specific deletion is not needed: the store has one
    // view, so the key itself is deleted the same way with or without flags.
    if (RegistryStore::deleteKey(_hRootKey, _subKey) != RegistryStore::RESULT_OK)
        throw NotFoundException(fullPath());
}

// Uses a local handle and the same flags as a read-only open, so _hKey is neither needed nor
// changed. Any failure to open counts as not existing.
bool WinRegistryKey::exists()
{
    RegistryStore::Key key;
    return RegistryStore::openKey(_hRootKey, _subKey, false, false, key) == RegistryStore::RESULT_OK;
}

bool WinRegistryKey::exists(const std::string& name)
{
    RegistryStore::Key key;
    // The null pointers ask only whether the value is there, without fetching its type or data.
    return RegistryStore::openKey(_hRootKey, _subKey, false, false, key) == RegistryStore::RESULT_OK &&
           RegistryStore::queryValue(key, name, nullptr, nullptr) == RegistryStore::RESULT_OK;
}

WinRegistryKey::ValueType WinRegistryKey::valueType(const std::string& name)
{
    open();
    UInt32 type;
    if (RegistryStore::queryValue(_hKey, name, &type, nullptr) != RegistryStore::RESULT_OK)
        throw NotFoundException(fullPath(name));
    // The cast below relies on ValueType using the store's own type codes. An unsupported type
    // raises the same exception class as a missing value; only the message tells them apart.
    if (type != TYPE_STRING && type != TYPE_EXPAND_STRING && type != TYPE_DWORD)
        throw NotFoundException(fullPath(name) + ": type not supported");
    return ValueType(type);
}

void WinRegistryKey::subKeys(std::vector<std::string>& keys)
{
    listNames(keys, true);
}

void WinRegistryKey::values(std::vector<std::string>& vals)
{
    listNames(vals, false);
}

std::string WinRegistryKey::fullPath() const
{
    const char* rootName = RegistryStore::rootName(_hRootKey);
    return std::string(rootName ? rootName : "(UNKNOWN)") + "\\" + _subKey;
}

std::string WinRegistryKey::fullPath(const std::string& valueName) const
{
    // An empty value name adds no trailing backslash, so the message shows the path of the key
    // itself.
    return valueName.empty() ? fullPath() : fullPath() + "\\" + valueName;
}

// Does nothing when the handle is already open, so each operation can call it first. A failure
// raises NotFoundException for a read-only object and SystemException for a writable one.
void WinRegistryKey::open()
{
    if (_hKey.isOpen())
        return;
    if (_readOnly)
    {
        if (RegistryStore::openKey(_hRootKey, _subKey, false, false, _hKey) != RegistryStore::RESULT_OK)
            throw NotFoundException("Cannot open registry key: ", fullPath());
    }
    else
    {
        if (RegistryStore::openKey(_hRootKey, _subKey, true, true, _hKey) != RegistryStore::RESULT_OK)
            throw SystemException("Cannot open registry key: ", fullPath());
    }
}

void WinRegistryKey::close()
{
    _hKey.close();
}

// Appends to names without clearing it. A failed listing adds nothing and is not reported; only a
// failure to open the key throws.
void WinRegistryKey::listNames(std::vector<std::string>& names, bool subKeys)
{
    open();
    std::vector<std::string> all;
    const RegistryStore::Result result =
        subKeys ? RegistryStore::listSubKeys(_hKey, all) : RegistryStore::listValueNames(_hKey, all);
    if (result != RegistryStore::RESULT_OK)
        return;
    for (const std::string& name : all)
    {
        // Longer names are skipped silently, so the result can hold fewer names than the key does.
        if (RegistryStore::nameLength(name) <= MAX_LISTED_NAME)
            names.push_back(name);
    }
}

// Accepts both string types, so getString() on an expandable value returns its text unexpanded.
// Data without a null character is returned whole, because substr() then receives npos as its
// length.
std::string WinRegistryKey::readString(const std::string& name)
{
    open();
    UInt32 type;
    std::string data;
    if (RegistryStore::queryValue(_hKey, name, &type, &data) != RegistryStore::RESULT_OK ||
        (type != RegistryStore::TYPE_STRING && type != RegistryStore::TYPE_EXPAND_STRING))
        throw NotFoundException(fullPath(name));
    // The text ends at its first null character.
    return data.substr(0, data.find('\0'));
}

// Stores the bytes as given; the string setters have already appended the terminating null, which
// counts as part of the data.
void WinRegistryKey::writeValue(const std::string& name, UInt32 type, const std::string& data)
{
    open();
    if (RegistryStore::setValue(_hKey, name, type, data) != RegistryStore::RESULT_OK)
        throw SystemException("Failed to set registry value", fullPath(name));
}

} // namespace Util
} // namespace Kivo
