/*
 * Answers a request for a folder's entries from a map keyed by path when the folder's stamp still
 * matches, and otherwise reads the directory anew. listing() takes the stamp, looks it up, calls
 * make() on a miss and hands the result to keep() only if the folder's times are old enough. The
 * map, its byte total and the use counter change only under the mutex, while the directory itself
 * is read outside it. Listings are shared and constant, so one dropped from the map stays valid
 * for callers still holding it.
 */
#include "folderlistings.h"

#include "kivo/descriptor_posix.h"
#include "kivo/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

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

// Tests for equality, not for newer times, so a modification time set back also counts as a
// change.
bool FolderListings::Stamp::operator==(const Stamp& other) const
{
    return device == other.device && inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
           modified.tv_nsec == other.modified.tv_nsec && changed.tv_sec == other.changed.tv_sec &&
           changed.tv_nsec == other.changed.tv_nsec;
}

// Must give the same figure when a listing is kept and when it is dropped, or _keptBytes drifts;
// kept listings are constant, so it does.
std::size_t FolderListings::Listing::bytes() const
{
    return sizeof(Listing) + folder.capacity() + names.capacity() + starts.capacity() * sizeof(std::size_t) +
           starts.size() * sizeof(std::atomic<const ObjectEntry*>);
}

// "/a" gives "/a/", while "/" stays "/" and an empty path becomes "/".
std::string FolderListings::prefixOf(const std::string& path)
{
    return path.empty() || path.back() != '/' ? path + '/' : path;
}

std::shared_ptr<const FolderListings::Listing> FolderListings::listing(int folder, const std::string& path,
                                                                       const Classify& classify)
{
    // Taken before the folder is examined, so time spent listing cannot make a recent change look
    // settled.
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    struct stat status
    {
    };
    if (::fstat(folder, &status) != 0)
        Kivo::File::handleLastError(path);
    if (!S_ISDIR(status.st_mode))
        return std::make_shared<const Listing>();
    // Taken before the entries are read: a change during the reading leaves this stamp outdated,
    // and the next call lists again.
    const Stamp stamp{status.st_dev, status.st_ino, status.st_mtim, status.st_ctim};
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        auto it = _kept.find(path);
        if (it != _kept.end() && it->second.stamp == stamp)
        {
            it->second.lastUse = ++_uses;
            return it->second.listing;
        }
    }
    // Listed without the lock: other folders' answers need not wait.
    std::shared_ptr<const Listing> result = make(folder, path, classify);
    // At 100.5 s the limit is 98.5 s: a folder changed at 98.4 is kept, one changed at exactly
    // 98.5 is not.
    now.tv_sec -= SETTLED_SECONDS;
    if (before(stamp.modified, now) && before(stamp.changed, now))
        keep(path, stamp, result);
    return result;
}

void FolderListings::forget(const std::string& path, const std::shared_ptr<const Listing>& listing)
{
    Kivo::FastMutex::ScopedLock lock(_mutex);
    auto it = _kept.find(path);
    // Compared by pointer, since another thread may have put a fresh listing under this path
    // already.
    if (it != _kept.end() && it->second.listing == listing)
    {
        _keptBytes -= listing->bytes();
        _kept.erase(it);
    }
}

std::shared_ptr<const FolderListings::Listing> FolderListings::make(int folder, const std::string& path,
                                                                    const Classify& classify)
{
    // Read through a descriptor of its own: the caller's may be O_PATH,
    // and a directory stream moves its descriptor's position.
    Kivo::PosixDescriptor reading(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (reading.get() < 0)
        Kivo::File::handleLastError(path);
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(reading.get()), &::closedir);
    if (!entries)
        Kivo::File::handleLastError(path);
    // The stream owns the descriptor from here and closedir closes it; until fdopendir succeeds,
    // reading still does.
    reading.release();
    auto result = std::make_shared<Listing>();
    result->folder = prefixOf(path);
    std::string name;
    while (const dirent* pEntry = ::readdir(entries.get()))
    {
        name = pEntry->d_name;
        if (name == "." || name == ".." || !classify(folder, name))
            continue;
        // Pushed before the name is appended: "a.mp3" then "b" gives starts 0 and 5.
        result->starts.push_back(result->names.size());
        result->names += name;
    }
    // bytes() counts capacity, so spare room would be charged against the bound.
    result->names.shrink_to_fit();
    result->starts.shrink_to_fit();
    result->objects = std::make_unique<std::atomic<const ObjectEntry*>[]>(result->starts.size());
    return result;
}

void FolderListings::keep(const std::string& path, const Stamp& stamp,
                          const std::shared_ptr<const Listing>& listing)
{
    const std::size_t size = listing->bytes();
    // Without this, the loop below would empty the map for a listing that still could not fit.
    if (size > MAX_BYTES)
        return;
    Kivo::FastMutex::ScopedLock lock(_mutex);
    auto it = _kept.find(path);
    if (it != _kept.end())
    {
        // The old entry goes first, as emplace would leave it in place and its bytes would count
        // twice.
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
