#ifndef CONTENTHOSTDEMO_FOLDERLISTINGS_H
#define CONTENTHOSTDEMO_FOLDERLISTINGS_H

// The listed entries of media folders, kept between Browse calls so that an
// answer costs what it returns, not what its folder holds. A kept listing is
// used while the folder's identity, modification and change times stay
// those it was made under; a folder changed within the last two seconds is
// listed afresh every time, since a change in the same clock tick would not
// move those times. Listings are kept for a bounded number of folders and
// entries, the least recently used dropped first. Safe for many threads.

#include "kivo/file.h"
#include "kivo/mutex.h"

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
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
    struct Entry
    {
        Kivo::File file;
        // The object id of the entry, made once per listing.
        std::string id;
        // A symbolic link is listed only while what it leads to is: the
        // target may change without its folder changing.
        bool link;
    };
    struct Listing
    {
        // In the order the file system gives them.
        std::vector<Entry> entries;
        std::size_t links = 0;
        // The object entered for each entry at its first answer, by index,
        // null until then: later answers take it from here instead of
        // looking its id up (objects are never removed).
        std::unique_ptr<std::atomic<const ObjectEntry*>[]> objects;
    };
    // What a folder's entry is: left out, or listed as a link or as a
    // regular file or directory.
    enum class Kind
    {
        SKIPPED,
        LINK,
        PLAIN,
    };
    using Classify = std::function<Kind(const Kivo::File&)>;
    using MakeId = std::function<std::string(const std::string& path)>;

    static const std::size_t MAX_FOLDERS;
    static const std::size_t MAX_ENTRIES;

    FolderListings(Classify classify, MakeId makeId);

    // The listing of folder: empty for a file; the file classes' exception
    // for a folder that cannot be read.
    std::shared_ptr<const Listing> listing(const Kivo::File& folder);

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
    std::shared_ptr<const Listing> make(const Kivo::File& folder) const;
    void keep(const std::string& path, const Stamp& stamp, const std::shared_ptr<const Listing>& listing);

    Classify _classify;
    MakeId _makeId;
    std::map<std::string, Kept> _kept;
    std::size_t _keptEntries = 0;
    std::uint64_t _uses = 0;
    Kivo::FastMutex _mutex;
};

} // namespace ContentDevice
} // namespace RUdOV

#endif
