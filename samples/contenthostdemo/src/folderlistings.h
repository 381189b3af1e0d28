#ifndef CONTENTHOSTDEMO_FOLDERLISTINGS_H
#define CONTENTHOSTDEMO_FOLDERLISTINGS_H

// The listed entries of media folders, kept between Browse calls so that an
// answer costs what it returns, not what its folder holds. A folder is
// listed through a descriptor its caller opened and checked, never by its
// path, which a link swapped in could lead elsewhere. A kept listing is
// used while the folder's identity, modification and change times stay
// those it was made under; a folder changed within the last two seconds is
// listed afresh every time, since a change in the same clock tick would not
// move those times. A listing holds its names packed in one block (some
// tens of bytes an entry), and listings are kept up to a bound on folders
// and on bytes, the least recently used dropped first: a folder of a
// hundred thousand files is kept whole. Safe for many threads.

#include "kivo/mutex.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace RUdOV
{
namespace ContentDevice
{

// The content directory's object of a listed entry.
struct ObjectEntry;

class FolderListings
{
public:
    struct Listing
    {
        // The folder's path and "/", which each name follows.
        std::string folder;
        // The listed names in the order the file system gives them, one
        // after the other; name i starts at starts[i] and ends where the
        // next starts.
        std::string names;
        std::vector<std::size_t> starts;
        // The object entered for each entry at its first answer, by index,
        // null until then: later answers take it from here instead of
        // looking its id up (objects are never removed).
        std::unique_ptr<std::atomic<const ObjectEntry*>[]> objects;

        std::size_t size() const { return starts.size(); }
        std::string_view name(std::size_t i) const
        {
            const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : names.size();
            return std::string_view(names).substr(starts[i], end - starts[i]);
        }
        std::string path(std::size_t i) const { return folder + std::string(name(i)); }
        // The memory the listing holds, about.
        std::size_t bytes() const;
    };
    // Whether the entry name of the open folder is listed; the verdict is
    // kept with the listing.
    using Classify = std::function<bool(int folder, const std::string& name)>;

    static const std::size_t MAX_FOLDERS;
    static const std::size_t MAX_BYTES;

    // The listing of the open folder (a descriptor, O_PATH will do) that
    // path names: empty for a file; the file classes' exception for a
    // folder that cannot be read. path is what the listing is kept by and
    // what its entries' paths begin with.
    std::shared_ptr<const Listing> listing(int folder, const std::string& path, const Classify& classify);
    // Drops the kept listing of path if it is listing, which its caller
    // found out of date: the next call lists the folder afresh.
    void forget(const std::string& path, const std::shared_ptr<const Listing>& listing);
    // What the paths of a folder's entries begin with: its path and "/".
    static std::string prefixOf(const std::string& path);

private:
    // What a kept listing was made under.
    struct Stamp
    {
        dev_t device;
        ino_t inode;
        timespec modified;
        timespec changed;
        bool operator==(const Stamp& other) const;
    };
    struct Kept
    {
        Stamp stamp;
        std::shared_ptr<const Listing> listing;
        std::uint64_t lastUse;
    };
    static std::shared_ptr<const Listing> make(int folder, const std::string& path, const Classify& classify);
    void keep(const std::string& path, const Stamp& stamp, const std::shared_ptr<const Listing>& listing);

    std::map<std::string, Kept> _kept;
    std::size_t _keptBytes = 0;
    std::uint64_t _uses = 0;
    Kivo::FastMutex _mutex;
};

} // namespace ContentDevice
} // namespace RUdOV

#endif
