#include "folderlistings.h"

#include <sys/stat.h>
#include <utility>

namespace RUdOV
{
namespace ContentDevice
{

// Some tens of bytes an entry: a million entries in all, or one folder of
// as many.
const std::size_t FolderListings::MAX_FOLDERS = 256;
const std::size_t FolderListings::MAX_BYTES = std::size_t(64) << 20;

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

std::size_t FolderListings::Listing::bytes() const
{
    return sizeof(Listing) + folder.capacity() + names.capacity() +
           (starts.capacity() + links.capacity()) * sizeof(std::size_t) +
           starts.size() * sizeof(std::atomic<const ObjectEntry*>);
}

FolderListings::FolderListings(Classify classify) : _classify(std::move(classify)) {}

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
    std::vector<std::string> names;
    folder.list(names);
    auto result = std::make_shared<Listing>();
    result->folder = folder.path();
    if (result->folder.empty() || result->folder.back() != '/')
        result->folder += '/';
    result->starts.reserve(names.size());
    for (auto& name : names)
    {
        const Kind kind = _classify(Kivo::File(result->folder + name));
        if (kind == Kind::SKIPPED)
            continue;
        if (kind == Kind::LINK)
            result->links.push_back(result->starts.size());
        result->starts.push_back(result->names.size());
        result->names += name;
        // Freed one by one: a folder's names are not held twice meanwhile.
        std::string().swap(name);
    }
    result->names.shrink_to_fit();
    result->starts.shrink_to_fit();
    result->objects = std::make_unique<std::atomic<const ObjectEntry*>[]>(result->starts.size());
    return result;
}

void FolderListings::keep(const std::string& path, const Stamp& stamp,
                          const std::shared_ptr<const Listing>& listing)
{
    const std::size_t size = listing->bytes();
    if (size > MAX_BYTES)
        return;
    Kivo::FastMutex::ScopedLock lock(_mutex);
    auto it = _kept.find(path);
    if (it != _kept.end())
    {
        _keptBytes -= it->second.listing->bytes();
        _kept.erase(it);
    }
    while (!_kept.empty() && (_kept.size() >= MAX_FOLDERS || _keptBytes + size > MAX_BYTES))
    {
        auto oldest = _kept.begin();
        for (auto candidate = _kept.begin(); candidate != _kept.end(); ++candidate)
            if (candidate->second.lastUse < oldest->second.lastUse)
                oldest = candidate;
        _keptBytes -= oldest->second.listing->bytes();
        _kept.erase(oldest);
    }
    _kept.emplace(path, Kept{stamp, listing, ++_uses});
    _keptBytes += size;
}

} // namespace ContentDevice
} // namespace RUdOV
