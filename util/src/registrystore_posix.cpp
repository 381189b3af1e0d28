/*
 * Keeps a registry of keys and typed values on POSIX systems, as one file per hive below a root
 * directory. An opened Key is filled with the hive name, the path and the write flag, not with a
 * place in a tree, so operations on it load the hive into Nodes and walk the path anew. Reads go
 * through readHive; changes go through changeHive, which holds the hive's lock from before the
 * load until after the save, so that no change builds on an outdated tree. The root directory is
 * shared by all threads and guarded by rootMutex.
 */
#include "kivo/util/registrystore_posix.h"

#include "kivo/ascii.h"
#include "kivo/mutex.h"
#include "kivo/textiterator.h"
#include "kivo/unicode.h"
#include "kivo/utf8encoding.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kivo
{
namespace Util
{

namespace
{

const std::size_t MAX_NAME_LENGTH = 255; // characters of a key name
const std::size_t MAX_DEPTH = 512;       // levels of keys below a root
// Stands at the start of a hive file. The reader compares it byte for byte, so after a change to
// this text existing hives fail to load instead of being misread.
const char* const FILE_MAGIC = "KIVOREG 1\n";

struct Value
{
    std::string name;
    UInt32 type;
    std::string data;
};

// A key with its values and subkeys. Children are held by value, so a pointer to a child is good
// only until the vector it lies in grows or shrinks.
struct Node
{
    std::string name;
    std::vector<Value> values;
    std::vector<Node> children;
};

FastMutex rootMutex;
std::string rootDirectory; // guarded by rootMutex; empty until set or first used

// Names match as the platform matches them: letters in either case, also
// beyond ASCII. A name that is not valid UTF-8 matches only itself.
bool sameName(const std::string& a, const std::string& b)
{
    static const UTF8Encoding utf8;
    TextIterator itA(a, utf8), endA(a), itB(b, utf8), endB(b);
    for (; itA != endA && itB != endB; ++itA, ++itB)
    {
        // The iterator reports bytes it cannot decode as a negative number; then only a
        // byte-for-byte comparison of the whole names counts.
        if (*itA < 0 || *itB < 0)
            return a == b;
        if (*itA != *itB && Unicode::toUpper(*itA) != Unicode::toUpper(*itB))
            return false;
    }
    // Both names must end together, or "App" would match "Apple".
    return itA == endA && itB == endB;
}

// Splits a key path at "\"; false for a path the store refuses.
bool splitPath(const std::string& path, std::vector<std::string>& parts)
{
    parts.clear();
    // An empty path yields no parts and stands for the root of the hive.
    if (path.empty())
        return true;
    if (path[0] == '/' || path.find('\0') != std::string::npos)
        return false;
    std::string::size_type start = 0;
    for (;;)
    {
        std::string::size_type end = path.find('\\', start);
        std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // A leading, trailing or doubled "\" produces an empty part, so a path with one of these
        // is refused rather than tidied up.
        if (part.empty() || RegistryStore::nameLength(part) > MAX_NAME_LENGTH)
            return false;
        // No part may read as a step in a file-system path either.
        std::string::size_type s = 0;
        // A "/" within a name is allowed, but each piece between slashes is checked: "a/b" passes,
        // "a/../b" is refused for its middle piece.
        for (;;)
        {
            std::string::size_type e = part.find('/', s);
            std::string step = part.substr(s, e == std::string::npos ? std::string::npos : e - s);
            if (step == "." || step == "..")
                return false;
            if (e == std::string::npos)
                break;
            s = e + 1;
        }
        parts.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // The reader refuses a deeper tree, so a longer path accepted here could produce a hive that
    // no longer loads. On false, parts may hold the pieces split off so far.
    return parts.size() <= MAX_DEPTH;
}

// The hive name becomes part of a file name. Letters, digits and "_" leave no way to write "/" or
// ".", so the name can neither lead out of the root directory nor imitate the ".lock" and ".new"
// endings.
bool isValidHiveName(const std::string& hive)
{
    if (hive.empty())
        return false;
    for (char c : hive)
    {
        if (!Ascii::isAlphaNumeric(c) && c != '_')
            return false;
    }
    return true;
}

// The key or value of that name among the items, or null.
template <class T> T* findNamed(std::vector<T>& items, const std::string& name)
{
    // The pointer returned aims into the vector, so it must not be used after items are added or
    // removed.
    for (T& item : items)
    {
        if (sameName(item.name, name))
            return &item;
    }
    return nullptr;
}

Node* findChild(Node& node, const std::string& name)
{
    return findNamed(node.children, name);
}

// An empty path returns the root itself; the first part without a match ends the walk with null.
Node* findKey(Node& root, const std::vector<std::string>& path)
{
    Node* pNode = &root;
    for (const std::string& part : path)
    {
        pNode = findChild(*pNode, part);
        if (!pNode)
            return nullptr;
    }
    return pNode;
}

Value* findValue(Node& node, const std::string& name)
{
    return findNamed(node.values, name);
}

// The hive file format: a header line, then the tree depth first. Every name
// and datum is written as its length in decimal, ":" and its bytes, so any
// bytes may occur in them.
//   node  := "K" field " " count " " count "\n" value* node*
//   value := "V" number " " field field "\n"
void writeField(std::string& out, const std::string& text)
{
    // The length counts bytes, not characters: "Ä" in UTF-8 is written as "2:" and its two bytes.
    out += std::to_string(text.size());
    out += ':';
    out += text;
}

// A root with an empty name, no values and one child "App", which holds a value "Path" of type 1
// with the data "ab", gives the three lines "K0: 0 1", "K3:App 1 0" and "V1 4:Path2:ab". The
// counts come first because the format has no end marker for a node.
void writeNode(std::string& out, const Node& node)
{
    out += 'K';
    writeField(out, node.name);
    out += ' ' + std::to_string(node.values.size()) + ' ' + std::to_string(node.children.size()) + '\n';
    for (const Value& value : node.values)
    {
        out += 'V' + std::to_string(value.type) + ' ';
        writeField(out, value.name);
        writeField(out, value.data);
        out += '\n';
    }
    for (const Node& child : node.children)
        writeNode(out, child);
}

// Reads the format back; every length and count is checked against what is
// left of the file before anything is reserved.
class Reader
{
public:
    // Keeps pointers into the text, not a copy, so the string must outlive the reader.
    explicit Reader(const std::string& text) : _p(text.data()), _end(text.data() + text.size()) {}

    bool readFile(Node& root)
    {
        const std::string magic(FILE_MAGIC);
        if (std::size_t(_end - _p) < magic.size() || std::string(_p, magic.size()) != magic)
            return false;
        _p += magic.size();
        // Bytes left over after the root node mean a damaged file, so the text must be used up
        // exactly.
        return readNode(root, 0) && _p == _end;
    }

private:
    bool readNode(Node& node, std::size_t depth)
    {
        std::size_t values, children;
        // The checks stand in file order, since each read moves _p forward. A value or child takes
        // at least one byte, so a count above the bytes left cannot be true and is refused before
        // resize allocates for it.
        if (depth > MAX_DEPTH || !expect('K') || !readField(node.name) || !expect(' ') ||
            !readNumber(values) || !expect(' ') || !readNumber(children) || !expect('\n') ||
            values > left() || children > left())
            return false;
        node.values.resize(values);
        for (Value& value : node.values)
        {
            std::size_t type;
            // The number must fit the 32 bits of a value type, or the cast below would silently
            // drop its upper bits.
            if (!expect('V') || !readNumber(type) || type > 0xFFFFFFFFu || !expect(' ') ||
                !readField(value.name) || !readField(value.data) || !expect('\n'))
                return false;
            value.type = UInt32(type);
        }
        node.children.resize(children);
        for (Node& child : node.children)
        {
            // The root has depth 0 and depth 512 is the last one accepted, which also bounds the
            // recursion when a file is damaged.
            if (!readNode(child, depth + 1))
                return false;
        }
        return true;
    }

    std::size_t left() const { return std::size_t(_end - _p); }

    bool expect(char c)
    {
        if (_p == _end || *_p != c)
            return false;
        ++_p;
        return true;
    }

    bool readNumber(std::size_t& n)
    {
        n = 0;
        const char* start = _p;
        // Takes at most 12 digits, which a 64-bit size_t holds without overflow. The return then
        // refuses a missing number, and one with a 13th digit instead of cutting it short.
        while (_p != _end && Ascii::isDigit(*_p) && _p - start < 12)
            n = n * 10 + std::size_t(*_p++ - '0');
        return _p != start && (_p == _end || !Ascii::isDigit(*_p));
    }

    bool readField(std::string& text)
    {
        std::size_t length;
        if (!readNumber(length) || !expect(':') || length > left())
            return false;
        text.assign(_p, length);
        _p += length;
        return true;
    }

    const char* _p;
    const char* _end;
};

// Owns a file descriptor and closes it on leaving the scope, also on early returns. Copying is
// barred because a second owner would close the same number again, by then perhaps in use for
// another file.
class Descriptor
{
public:
    explicit Descriptor(int fd) : _fd(fd) {}
    ~Descriptor()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return _fd; }
    bool valid() const { return _fd >= 0; }

private:
    int _fd;
};

// Makes the root directory and any missing directory above it.
bool makeDirectories(const std::string& path)
{
    std::string::size_type pos = 0;
    while (pos != std::string::npos)
    {
        // Searching from pos + 1 steps over a leading "/". For "/a/b" the loop makes "/a" and
        // then, as no further slash is found, the full path "/a/b".
        pos = path.find('/', pos + 1);
        std::string dir = path.substr(0, pos);
        // An entry that exists already is the usual case and no error; whether the last one is a
        // directory is settled after the loop.
        if (!dir.empty() && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
    }
    // The store itself must be the user's own directory, not a link to or a
    // directory of somebody else (who could then read or replace the hives).
    struct stat st;
    // The mask 022 covers the write bits of group and others: mode 0755 passes, 0775 does not.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 022) == 0;
}

std::string hivePath(const std::string& hive)
{
    return RegistryStore::getRootDirectory() + "/" + hive + ".hive";
}

bool readAll(int fd, std::string& text)
{
    char buffer[8192];
    for (;;)
    {
        ssize_t n = ::read(fd, buffer, sizeof(buffer));
        // A signal can interrupt the call before any byte is read; that calls for a retry, not for
        // an error.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        text.append(buffer, std::size_t(n));
    }
}

bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size())
    {
        // write may take fewer bytes than offered, so the next round goes on from done. A result
        // of 0 counts as failure, as retrying it could loop forever.
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// A missing hive is an empty tree.
bool loadHive(const std::string& hive, Node& root)
{
    root = Node();
    Descriptor file(::open(hivePath(hive).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    // Only a file that does not exist counts as empty. Any other error must fail here, or a caller
    // would add its change to an empty tree and save that over the existing hive.
    if (!file.valid())
        return errno == ENOENT;
    std::string text;
    // On false, root may be partly filled; readHive and changeHive then give up without using it.
    return readAll(file.fd(), text) && Reader(text).readFile(root);
}

bool saveHive(const std::string& hive, const Node& root)
{
    std::string text(FILE_MAGIC);
    writeNode(text, root);
    const std::string path = hivePath(hive);
    // Only the holder of the hive's lock writes, so one temporary name will do.
    const std::string temp = path + ".new";
    {
        // The data must be on disk before the rename, or a crash could leave the hive's name on an
        // incomplete file. O_TRUNC clears what an interrupted save may have left behind.
        Descriptor file(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!file.valid() || !writeAll(file.fd(), text) || ::fsync(file.fd()) != 0)
        {
            ::unlink(temp.c_str());
            return false;
        }
    }
    if (::rename(temp.c_str(), path.c_str()) != 0)
    {
        ::unlink(temp.c_str());
        return false;
    }
    // Flushing the directory makes the rename itself last through a crash. The outcome is ignored
    // because the new hive is already in place.
    Descriptor dir(::open(RegistryStore::getRootDirectory().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.valid())
        ::fsync(dir.fd());
    return true;
}

using Reading = std::function<RegistryStore::Result(Node&)>;
// Returns the result and sets changed when the tree is to be written back.
using Changing = std::function<RegistryStore::Result(Node&, bool& changed)>;

// Readers need no lock: a hive file is only ever replaced whole.
RegistryStore::Result readHive(const std::string& hive, const Reading& read)
{
    Node root;
    // Reading creates the root directory as well, so a query before the first change sees an empty
    // hive rather than a failure.
    if (!makeDirectories(RegistryStore::getRootDirectory()) || !loadHive(hive, root))
        return RegistryStore::RESULT_FAILED;
    return read(root);
}

// Changes are serialised between threads and processes by a lock on a file
// beside the hive.
RegistryStore::Result changeHive(const std::string& hive, const Changing& change)
{
    if (!makeDirectories(RegistryStore::getRootDirectory()))
        return RegistryStore::RESULT_FAILED;
    // The lock needs a file of its own because saveHive replaces the hive: a lock on the hive
    // would stay with the old file while another process locks the new one. flock belongs to this
    // one opening of the file, so threads exclude one another too. For the same reason a change
    // must not call changeHive on the same hive, or it would wait for itself.
    Descriptor lock(
        ::open((hivePath(hive) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!lock.valid())
        return RegistryStore::RESULT_FAILED;
    int rc;
    do
        rc = ::flock(lock.fd(), LOCK_EX);
    while (rc != 0 && errno == EINTR);
    // The load has to follow the lock; a tree read earlier could miss another writer's change, and
    // the save would undo it. The lock is released when the descriptor closes on return, after the
    // save.
    Node root;
    if (rc != 0 || !loadHive(hive, root))
        return RegistryStore::RESULT_FAILED;
    bool changed = false;
    RegistryStore::Result result = change(root, changed);
    // A failed save overrides the result of the change, which has not reached the hive file.
    if (changed && !saveHive(hive, root))
        return RegistryStore::RESULT_FAILED;
    return result;
}

// Finds the key in its hive and applies the change to it; the change sets
// its flag when the hive is to be written back.
using KeyChange = std::function<RegistryStore::Result(Node* pKey, bool& changed)>;

RegistryStore::Result changeKey(const RegistryStore::Key& key, const KeyChange& change)
{
    if (!key.isOpen())
        return RegistryStore::RESULT_NOT_FOUND;
    if (!key.isWriteable())
        return RegistryStore::RESULT_ACCESS_DENIED;
    return changeHive(key.hive(),
                      [&](Node& root, bool& changed)
                      {
                          // Looked up again for each change, since another process may have
                          // deleted the key after it was opened.
                          Node* pNode = findKey(root, key.path());
                          return pNode ? change(pNode, changed) : RegistryStore::RESULT_NOT_FOUND;
                      });
}

} // namespace

void RegistryStore::setRootDirectory(const std::string& path)
{
    FastMutex::ScopedLock lock(rootMutex);
    // An empty path resets the choice, and the next getRootDirectory asks the environment again.
    rootDirectory = path;
    // The size check keeps a plain "/" from shrinking to an empty string, which would count as not
    // set.
    while (rootDirectory.size() > 1 && rootDirectory.back() == '/')
        rootDirectory.pop_back();
}

std::string RegistryStore::getRootDirectory()
{
    FastMutex::ScopedLock lock(rootMutex);
    // The choice is made once and kept, so later changes to the environment have no effect.
    // KIVO_REGISTRY_ROOT comes first and is taken as it stands; XDG_CONFIG_HOME and HOME count
    // only if they are absolute paths. The last resort carries the user id, so that users do not
    // share one directory.
    if (rootDirectory.empty())
    {
        if (const char* env = std::getenv("KIVO_REGISTRY_ROOT"); env && *env)
            rootDirectory = env;
        else if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
            rootDirectory = std::string(config) + "/kivo/registry";
        else if (const char* home = std::getenv("HOME"); home && *home == '/')
            rootDirectory = std::string(home) + "/.config/kivo/registry";
        else
            rootDirectory = "/tmp/kivo-registry-" + std::to_string(::getuid());
    }
    return rootDirectory;
}

const char* RegistryStore::rootName(Root root)
{
    static const char* const names[] = {"HKEY_CLASSES_ROOT",  "HKEY_CURRENT_CONFIG", "HKEY_CURRENT_USER",
                                        "HKEY_LOCAL_MACHINE", "HKEY_USERS",          "HKEY_PERFORMANCE_DATA"};
    // The enum value is the index, so the order of the names must follow Root. A negative value
    // turns into a large unsigned one and yields null as well.
    const unsigned index = unsigned(root);
    return index < sizeof(names) / sizeof(names[0]) ? names[index] : nullptr;
}

std::size_t RegistryStore::nameLength(const std::string& name)
{
    std::size_t count = 0;
    for (unsigned char c : name)
    {
        // UTF-8 continuation bytes have the bit form 10xxxxxx and are skipped. "Äb" is C3 84 62:
        // C3 and 62 count, 84 does not, which gives 2.
        if ((c & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

bool RegistryStore::isValidKeyPath(const std::string& path)
{
    std::vector<std::string> parts;
    return splitPath(path, parts);
}

RegistryStore::Result RegistryStore::openKey(const std::string& hive, const std::string& path, bool create,
                                             bool writeable, Key& key)
{
    // Works on a local key, so the caller's key stays as it was when opening fails.
    Key opened;
    if (!isValidHiveName(hive) || !splitPath(path, opened._path))
        return RESULT_INVALID_NAME;
    opened._hive = hive;
    opened._writeable = writeable;
    Result result;
    if (create)
    {
        result = changeHive(hive,
                            [&](Node& root, bool& changed)
                            {
                                Node* pNode = &root;
                                // Walks down like findKey but adds what is missing. Keys already
                                // there leave changed alone, so opening an existing path writes
                                // nothing. The write flag plays no part in creating.
                                for (std::string& part : opened._path)
                                {
                                    Node* pChild = findChild(*pNode, part);
                                    if (!pChild)
                                    {
                                        // push_back may move the siblings in memory, so the
                                        // child's address is taken only afterwards. pNode lies
                                        // outside this vector and stays valid.
                                        pNode->children.push_back(Node{part, {}, {}});
                                        pChild = &pNode->children.back();
                                        changed = true;
                                    }
                                    // Takes over the stored spelling: opening "app" where "App"
                                    // exists puts "App" into the key's path.
                                    part = pChild->name;
                                    pNode = pChild;
                                }
                                return RESULT_OK;
                            });
    }
    else
    {
        result = readHive(hive, [&](Node& root)
                          { return findKey(root, opened._path) ? RESULT_OK : RESULT_NOT_FOUND; });
    }
    if (result == RESULT_OK)
        key = opened;
    return result;
}

RegistryStore::Result RegistryStore::openKey(Root root, const std::string& path, bool create, bool writeable,
                                             Key& key)
{
    const char* name = rootName(root);
    return name ? openKey(std::string(name), path, create, writeable, key) : RESULT_INVALID_NAME;
}

RegistryStore::Result RegistryStore::setValue(const Key& key, const std::string& name, UInt32 type,
                                              const std::string& data)
{
    return changeKey(key,
                     [&](Node* pNode, bool& changed)
                     {
                         // An existing value keeps its position and the spelling of its name; only
                         // type and data are replaced.
                         Value* pValue = findValue(*pNode, name);
                         if (pValue)
                         {
                             pValue->type = type;
                             pValue->data = data;
                         }
                         else
                         {
                             pNode->values.push_back(Value{name, type, data});
                         }
                         // Set even if type and data are the same as before, so each successful
                         // call rewrites the hive.
                         changed = true;
                         return RESULT_OK;
                     });
}

RegistryStore::Result RegistryStore::queryValue(const Key& key, const std::string& name, UInt32* pType,
                                                std::string* pData)
{
    // The write flag is not asked for here, as reading needs none. Either output pointer may be
    // null, and the outputs stay untouched unless the value is found.
    if (!key.isOpen())
        return RESULT_NOT_FOUND;
    return readHive(key._hive,
                    [&](Node& root)
                    {
                        Node* pNode = findKey(root, key._path);
                        Value* pValue = pNode ? findValue(*pNode, name) : nullptr;
                        if (!pValue)
                            return RESULT_NOT_FOUND;
                        if (pType)
                            *pType = pValue->type;
                        if (pData)
                            *pData = pValue->data;
                        return RESULT_OK;
                    });
}

RegistryStore::Result RegistryStore::deleteValue(const Key& key, const std::string& name)
{
    return changeKey(key,
                     [&](Node* pNode, bool& changed)
                     {
                         for (auto it = pNode->values.begin(); it != pNode->values.end(); ++it)
                         {
                             if (sameName(it->name, name))
                             {
                                 // erase invalidates the iterator, so the loop has to be left at
                                 // once.
                                 pNode->values.erase(it);
                                 changed = true;
                                 return RESULT_OK;
                             }
                         }
                         return RESULT_NOT_FOUND;
                     });
}

RegistryStore::Result RegistryStore::listSubKeys(const Key& key, std::vector<std::string>& names)
{
    return listNames(key, names, true);
}

RegistryStore::Result RegistryStore::listValueNames(const Key& key, std::vector<std::string>& names)
{
    return listNames(key, names, false);
}

// Names are appended in stored order, and entries already in the vector stay in front of them.
RegistryStore::Result RegistryStore::listNames(const Key& key, std::vector<std::string>& names, bool subKeys)
{
    if (!key.isOpen())
        return RESULT_NOT_FOUND;
    return readHive(key._hive,
                    [&](Node& root)
                    {
                        Node* pNode = findKey(root, key._path);
                        if (!pNode)
                            return RESULT_NOT_FOUND;
                        if (subKeys)
                        {
                            for (const Node& child : pNode->children)
                                names.push_back(child.name);
                        }
                        else
                        {
                            for (const Value& value : pNode->values)
                                names.push_back(value.name);
                        }
                        return RESULT_OK;
                    });
}

RegistryStore::Result RegistryStore::deleteKey(const std::string& hive, const std::string& path)
{
    std::vector<std::string> parts;
    if (!isValidHiveName(hive) || !splitPath(path, parts))
        return RESULT_INVALID_NAME;
    if (parts.empty())
        return RESULT_ACCESS_DENIED; // a root key cannot be deleted
    return changeHive(hive,
                      [&](Node& root, bool& changed)
                      {
                          // The last part names the key to delete and the rest leads to its
                          // parent, whose list it is removed from: for "A\B\C" the parent is
                          // "A\B".
                          const std::string name = parts.back();
                          parts.pop_back();
                          Node* pParent = findKey(root, parts);
                          if (!pParent)
                              return RESULT_NOT_FOUND;
                          for (auto it = pParent->children.begin(); it != pParent->children.end(); ++it)
                          {
                              if (sameName(it->name, name))
                              {
                                  // A key goes together with its values, but not while it has
                                  // subkeys, so a whole branch must be deleted from its lowest
                                  // keys upwards.
                                  if (!it->children.empty())
                                      return RESULT_HAS_SUBKEYS;
                                  pParent->children.erase(it);
                                  changed = true;
                                  return RESULT_OK;
                              }
                          }
                          return RESULT_NOT_FOUND;
                      });
}

RegistryStore::Result RegistryStore::deleteKey(Root root, const std::string& path)
{
    const char* name = rootName(root);
    return name ? deleteKey(std::string(name), path) : RESULT_INVALID_NAME;
}

// Replaces "%name%" by the value of that environment variable. Inserted values are not searched
// for further references, and a variable that is set but empty leaves nothing in its place.
std::string RegistryStore::expandEnvironmentStrings(const std::string& text)
{
    std::string result;
    std::string::size_type pos = 0;
    while (pos < text.size())
    {
        std::string::size_type open = text.find('%', pos);
        // Without the test for npos, open + 1 would wrap around to 0 and search the text from its
        // start again.
        std::string::size_type close = open == std::string::npos ? open : text.find('%', open + 1);
        if (close == std::string::npos)
        {
            result.append(text, pos, std::string::npos);
            break;
        }
        result.append(text, pos, open - pos);
        const std::string name = text.substr(open + 1, close - open - 1);
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value)
        {
            result += value;
            pos = close + 1;
        }
        else
        {
            // Not a reference: keep the text and look again from the second "%".
            result.append(text, open, close - open);
            // In "100%%HOME%" the first pair, at 3 and 4, encloses an empty name. One "%" is
            // copied, the search resumes at 4, and the pair at 4 and 9 then gives HOME.
            pos = close;
        }
    }
    return result;
}

} // namespace Util
} // namespace Kivo
