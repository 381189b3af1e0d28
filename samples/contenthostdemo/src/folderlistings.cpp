#include "folderlistings.h"

#include <sys/stat.h>
#include <utility>

namespace RUdOV
{
namespace ContentDevice
{

// Some ten megabytes of paths and ids at most.
const std::size_t FolderListings::MAX_FOLDERS = 256;
const std::size_t FolderListings::MAX_ENTRIES = 50000;

namespace
{

// File systems with coarse times (two seconds on FAT) may give a change
// made now the time of one made just before.
const time_t SETTLED_SECONDS = 2;

bool before(const timespec& time, const timespec& limit)
{
    return time.tv_sec < limit.tv_sec || (time.tv_sec == limit.tv_sec && time.tv_nsec < limit.tv_nsec);
}

} // namespace

bool FolderListings::Stamp::operator==(const Stamp& other) const
{
    return device == other.device && inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
}

FolderListings::FolderListings(Classify classify, MakeId makeId)
    : _classify(std::move(classify)), _makeId(std::move(makeId))
{
}

std::shared_ptr<const FolderListings::Listing> FolderListings::listing(const Kivo::File& folder)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat status
    {
    };
    if (::stat(folder.path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
    {
        // A folder that went away fails as the file classes report it.
        if (folder.isDirectory())
            return make(folder);
        return std::make_shared<const Listing>();
    }
    const Stamp stamp{status.st_dev, status.st_ino, status.st_mtim, status.st_ctim};
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        auto it = _kept.find(folder.path());
        if (it != _kept.end() && it->second.stamp == stamp)
        {
            it->second.lastUse = ++_uses;
            return it->second.listing;
        }
    }
    // Listed without the lock: other folders' answers need not wait.
    std::shared_ptr<const Listing> result = make(folder);
    now.tv_sec -= SETTLED_SECONDS;
    if (before(stamp.modified, now) && before(stamp.changed, now))
        keep(folder.path(), stamp, result);
    return result;
}

std::shared_ptr<const FolderListings::Listing> FolderListings::make(const Kivo::File& folder) const
{
    std::vector<Kivo::File> files;
    folder.list(files);
    auto result = std::make_shared<Listing>();
    result->entries.reserve(files.size());
    for (auto& file : files)
    {
        const Kind kind = _classify(file);
        if (kind == Kind::SKIPPED)
            continue;
        std::string id = _makeId(file.path());
        result->entries.push_back(Entry{std::move(file), std::move(id), kind == Kind::LINK});
        if (kind == Kind::LINK)
            ++result->links;
    }
    result->objects = std::make_unique<std::atomic<const ObjectEntry*>[]>(result->entries.size());
    return result;
}

void FolderListings::keep(const std::string& path, const Stamp& stamp,
                          const std::shared_ptr<const Listing>& listing)
{
    const std::size_t size = listing->entries.size();
    if (size > MAX_ENTRIES)
        return;
    Kivo::FastMutex::ScopedLock lock(_mutex);
    auto it = _kept.find(path);
    if (it != _kept.end())
    {
        _keptEntries -= it->second.listing->entries.size();
        _kept.erase(it);
    }
    while (!_kept.empty() && (_kept.size() >= MAX_FOLDERS || _keptEntries + size > MAX_ENTRIES))
    {
        auto oldest = _kept.begin();
        for (auto candidate = _kept.begin(); candidate != _kept.end(); ++candidate)
            if (candidate->second.lastUse < oldest->second.lastUse)
                oldest = candidate;
        _keptEntries -= oldest->second.listing->entries.size();
        _kept.erase(oldest);
    }
    _kept.emplace(path, Kept{stamp, listing, ++_uses});
    _keptEntries += size;
}

} // namespace ContentDevice
} // namespace RUdOV
