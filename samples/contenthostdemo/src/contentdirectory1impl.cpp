#include "contentdirectory1impl.h"

#include "didlwriter.h"
#include "mediatables.h"

#include "kivo/format.h"
#include "kivo/md5engine.h"
#include "kivo/path.h"
#include "kivo/upnp/upnpexception.h"
#include "kivo/uri.h"
#include "kivo/utf8encoding.h"

#include <algorithm>
#include <atomic>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace RUdOV
{
namespace ContentDevice
{

const std::string ContentDirectory1Impl::DIDL_NAMESPACE("urn:schemas-upnp-org:metadata-1-0/DIDL-Lite/");
const std::string ContentDirectory1Impl::DC_NAMESPACE("http://purl.org/dc/elements/1.1/");
const std::string ContentDirectory1Impl::UPNP_NAMESPACE("urn:schemas-upnp-org:metadata-1-0/upnp/");
const std::string ContentDirectory1Impl::DC_PREFIX("dc");
const std::string ContentDirectory1Impl::UPNP_PREFIX("upnp");
const std::string ContentDirectory1Impl::DIDL_LITE("DIDL-Lite");
const std::string ContentDirectory1Impl::CONTAINER("container");
const std::string ContentDirectory1Impl::ITEM("item");
const std::string ContentDirectory1Impl::RES("res");
// Some hundred kilobytes of DIDL-Lite: a folder of thousands of files is
// paged instead of being written whole for every client that asks for all.
const Kivo::UInt32 ContentDirectory1Impl::MAX_RETURNED = 500;

namespace
{

const std::string STORAGE_FOLDER("object.container.storageFolder");
// Characters that would end or change a URL path if left in a file name.
const std::string URL_RESERVED("?#[]@!$&'()*+,;=");

void unsupported(const std::string& action)
{
    throw Kivo::UPnP::UPnPException(action, 602);
}

const char REPLACEMENT_CHARACTER[] = "\xEF\xBF\xBD";

// Whether a code point may stand in a title: not a control character other
// than tab (C0, DEL, C1), nor one of the two that XML cannot hold at all.
bool isShown(int ch)
{
    return (ch >= 0x20 || ch == '\t') && !(ch >= 0x7F && ch <= 0x9F) && ch != 0xFFFE && ch != 0xFFFF;
}

// A file name as a title: a name may be any bytes but the title is UTF-8
// text in an XML document, so each byte that starts no well-formed sequence
// and each character that cannot be shown becomes U+FFFD, and the entry is
// still listed (and served by its percent-encoded URL).
std::string displayTitle(const std::string& name)
{
    static const Kivo::UTF8Encoding utf8;
    std::string title;
    title.reserve(name.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    const std::size_t size = name.size();
    for (std::size_t i = 0; i < size;)
    {
        const int length = utf8.sequenceSize(bytes + i, static_cast<int>(size - i));
        const bool whole = length >= 1 && static_cast<std::size_t>(length) <= size - i &&
                           Kivo::UTF8Encoding::isValidSequence(bytes + i, length);
        if (whole && isShown(utf8.convert(bytes + i)))
        {
            title.append(name, i, static_cast<std::size_t>(length));
            i += static_cast<std::size_t>(length);
        }
        else
        {
            title += REPLACEMENT_CHARACTER;
            i += whole ? static_cast<std::size_t>(length) : 1;
        }
    }
    return title;
}

// The text up to the last dot of a file name; a name without one is whole.
std::string titleOf(const Kivo::File& file)
{
    return displayTitle(Kivo::Path(file.path()).getBaseName());
}

} // namespace

ContentDirectory1Impl::ContentDirectory1Impl(const std::string& serverAddress, const std::string& mediaPath)
    : _serverAddress(serverAddress), _mediaPath(mediaPath),
      _logger(Kivo::Logger::get("ContentDirectory1Impl"))
{
    const ObjectEntry& root = _objects["0"] =
        ObjectEntry{"0", "Media Library", "-1", Kivo::File(mediaPath), "", ""};
    _mediaPrefix = FolderListings::prefixOf(root.file.path());
}

ContentDirectory1Impl::~ContentDirectory1Impl() = default;

void ContentDirectory1Impl::browse(const std::string& objectID, const std::string& browseFlag,
                                   const std::string&, Kivo::UInt32 startingIndex,
                                   Kivo::UInt32 requestedCount, const std::string&, std::string& result,
                                   Kivo::UInt32& numberReturned, Kivo::UInt32& totalMatches,
                                   Kivo::UInt32& updateID)
{
    if (_logger.debug())
        _logger.debug(Kivo::format("Entering ContentDirectory1Impl::browse(objectID=%s, browseFlag=%s, "
                                   "startIndex=%u, requestedCount=%u)",
                                   objectID, browseFlag, startingIndex, requestedCount));
    const ObjectEntry& info = findObject(objectID);
    if (browseFlag == "BrowseMetadata")
        browseMetadata(info, result, numberReturned, totalMatches, updateID);
    else if (browseFlag == "BrowseDirectChildren")
        browseDirectChildren(info, startingIndex, requestedCount, result, numberReturned, totalMatches,
                             updateID);
    else
        throw Kivo::UPnP::UPnPException("browseFlag", 601);
    if (_logger.debug())
        _logger.debug(result);
}

const ContentDirectory1Impl::ObjectEntry& ContentDirectory1Impl::findObject(const std::string& objectID)
{
    Kivo::FastMutex::ScopedLock lock(_mutex);
    auto it = _objects.find(objectID);
    // The ContentDirectory service's own error for an id it does not know,
    // which control points act on (forgetting the id, browsing again).
    if (it == _objects.end())
        throw Kivo::UPnP::UPnPException("No such object", 701);
    return it->second;
}

std::string ContentDirectory1Impl::objectIdOf(const std::string& path)
{
    Kivo::MD5Engine md5;
    md5.update(path);
    return Kivo::DigestEngine::digestToHex(md5.digest());
}

const ContentDirectory1Impl::ObjectEntry& ContentDirectory1Impl::addObject(const std::string& path,
                                                                           const ObjectEntry& parent)
{
    const std::string id = objectIdOf(path);
    {
        Kivo::FastMutex::ScopedLock lock(_mutex);
        auto it = _objects.find(id);
        if (it != _objects.end())
            return it->second;
    }
    // Made without the lock; a thread that entered the object meanwhile
    // wins, with the same values.
    const Kivo::File file(path);
    ObjectEntry object{id,
                       titleOf(file),
                       parent.id,
                       file,
                       Kivo::format("http://%s/media%s", _serverAddress, resourcePath(path)),
                       extensionOf(Kivo::Path(path).getFileName())};
    Kivo::FastMutex::ScopedLock lock(_mutex);
    return _objects.emplace(id, std::move(object)).first->second;
}

const ContentDirectory1Impl::ObjectEntry&
ContentDirectory1Impl::listedObject(const FolderListings::Listing& listing, std::size_t index,
                                    const ObjectEntry& parent)
{
    std::atomic<const ObjectEntry*>& kept = listing.objects[index];
    if (const ObjectEntry* pObject = kept.load(std::memory_order_acquire))
        return *pObject;
    const ObjectEntry& object = addObject(listing.path(index), parent);
    kept.store(&object, std::memory_order_release);
    return object;
}

namespace
{

// An entry as a listing shows it, looked at through descriptors only: what
// it is, its status, and for a folder the descriptor its own entries are
// listed by.
struct ShownEntry
{
    // The entry name of the open folder parent that lies at parentRelative
    // (empty or ending in "/") below the media folder: a regular file or a
    // directory as it is there, a link as the media handler would open it
    // beneath the media folder (only one that stays beneath it leads
    // somewhere), anything else nothing.
    ShownEntry(const MediaRoot& root, int parent, const std::string& parentRelative, const std::string& name);
    // The file or folder at relative below the media folder ("" for the
    // folder itself), opened as the media handler opens it.
    ShownEntry(const MediaRoot& root, const std::string& relative);

    MediaEntryKind kind = MediaEntryKind::NONE;
    struct stat status
    {
    };
    Kivo::PosixDescriptor folder;

private:
    void take(MediaFile& file)
    {
        kind = file.kind();
        status = file.status();
        if (kind == MediaEntryKind::FOLDER)
            folder.reset(file.release());
    }
    // For a folder opened as fd: its status from the descriptor.
    void takeFolder(int fd)
    {
        folder.reset(fd);
        if (folder.get() >= 0 && ::fstat(folder.get(), &status) == 0 && S_ISDIR(status.st_mode))
            kind = MediaEntryKind::FOLDER;
    }
};

ShownEntry::ShownEntry(const MediaRoot& root, int parent, const std::string& parentRelative,
                       const std::string& name)
{
    if (::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISREG(status.st_mode))
        kind = MediaEntryKind::FILE;
    else if (S_ISDIR(status.st_mode))
        takeFolder(::openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    else if (S_ISLNK(status.st_mode))
    {
        MediaFile file(root, parentRelative + name, MediaFile::Access::LOOK);
        take(file);
    }
}

ShownEntry::ShownEntry(const MediaRoot& root, const std::string& relative)
{
    if (relative.empty())
        takeFolder(::fcntl(root.descriptor(), F_DUPFD_CLOEXEC, 0));
    else
    {
        MediaFile file(root, relative, MediaFile::Access::LOOK);
        take(file);
    }
}

// Hidden entries are not listed.
bool isHidden(const std::string& name)
{
    return name.empty() || name[0] == '.';
}

// Bytes of DIDL-Lite one item takes, about: more than most do.
const std::size_t ITEM_SIZE = 640;

} // namespace

std::string ContentDirectory1Impl::relativeOf(const ObjectEntry& entry) const
{
    const std::string& path = entry.file.path();
    return path.size() > _mediaPrefix.size() && path.compare(0, _mediaPrefix.size(), _mediaPrefix) == 0
               ? path.substr(_mediaPrefix.size())
               : std::string();
}

std::shared_ptr<const FolderListings::Listing>
ContentDirectory1Impl::listingOf(const MediaRoot& root, int folder, const ObjectEntry& entry)
{
    std::string relative = relativeOf(entry);
    if (!relative.empty())
        relative += '/';
    return _listings.listing(
        folder, entry.file.path(),
        [&](int open, const std::string& name)
        {
            if (isHidden(name))
                return false;
            struct stat status
            {
            };
            // Only a link needs more than a look at the entry itself.
            if (::fstatat(open, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
                return false;
            if (S_ISLNK(status.st_mode))
                return MediaFile(root, relative + name, MediaFile::Access::LOOK).kind() !=
                       MediaEntryKind::NONE;
            return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode);
        });
}

void ContentDirectory1Impl::writeObject(DIDLWriter& writer, const ObjectEntry& entry, const MediaRoot& root,
                                        const struct stat& status, int folder, bool dlnaFeatures,
                                        MediaValueCache& values)
{
    if (S_ISDIR(status.st_mode))
    {
        writer.startContainer(entry.id, entry.parentID,
                              static_cast<Kivo::UInt32>(listingOf(root, folder, entry)->size()));
        writer.writeElement(DC_PREFIX, "title", entry.title);
        writer.writeElement(UPNP_PREFIX, "class", STORAGE_FOLDER);
        writer.endContainer();
        return;
    }
    const std::string& extension = entry.extension;
    auto found = values.find(extension);
    if (found == values.end())
        found = values
                    .emplace(extension, MediaValues{upnpClassFor(extension),
                                                    "http-get:*:" + mimeTypeFor(extension) + ":" +
                                                        (dlnaFeatures ? dlnaFeaturesFor(extension) : "*")})
                    .first;
    writer.startItem(entry.id, entry.parentID);
    writer.writeElement(DC_PREFIX, "title", entry.title);
    writer.writeDate(status.st_mtime);
    writer.writeElement(UPNP_PREFIX, "class", found->second.upnpClass);
    writer.writeResource(found->second.protocolInfo, static_cast<Kivo::UInt64>(status.st_size),
                         entry.resource);
    writer.endItem();
}

namespace
{

// An object whose path now leads out of the media folder, or nowhere, is
// no longer known.
void requireShown(const ShownEntry& entry)
{
    if (entry.kind == MediaEntryKind::NONE)
        throw Kivo::UPnP::UPnPException("No such object", 701);
}

} // namespace

void ContentDirectory1Impl::browseMetadata(const ObjectEntry& info, std::string& result,
                                           Kivo::UInt32& numberReturned, Kivo::UInt32& totalMatches,
                                           Kivo::UInt32& updateID)
{
    const MediaRoot root(_mediaPath);
    const ShownEntry shown(root, relativeOf(info));
    requireShown(shown);
    numberReturned = 1;
    totalMatches = 1;
    updateID = 0;
    MediaValueCache values;
    DIDLWriter writer(ITEM_SIZE);
    writeObject(writer, info, root, shown.status, shown.folder.get(), false, values);
    result = writer.endDIDL();
}

void ContentDirectory1Impl::browseDirectChildren(const ObjectEntry& info, Kivo::UInt32 startingIndex,
                                                 Kivo::UInt32 requestedCount, std::string& result,
                                                 Kivo::UInt32& numberReturned, Kivo::UInt32& totalMatches,
                                                 Kivo::UInt32& updateID)
{
    const MediaRoot root(_mediaPath);
    std::string relative = relativeOf(info);
    const ShownEntry folder(root, relative);
    requireShown(folder);
    if (!relative.empty())
        relative += '/';
    numberReturned = 0;
    totalMatches = 0;
    updateID = 0;
    // One answer holds at most MAX_RETURNED entries, also when all are
    // asked for: NumberReturned below TotalMatches tells the control point
    // to ask for the rest, as the ContentDirectory service allows.
    const Kivo::UInt32 count =
        requestedCount == 0 || requestedCount > MAX_RETURNED ? MAX_RETURNED : requestedCount;
    if (folder.kind != MediaEntryKind::FOLDER)
    {
        result = DIDLWriter(0).endDIDL();
        return;
    }
    // Kept between calls while the folder is unchanged: an answer costs
    // the entries it writes, not the entries the folder holds. An entry
    // that is no longer what it was listed as (a link whose target went
    // away, changing nothing in its folder) makes the folder be listed
    // afresh, once; an entry changed again meanwhile is left out.
    for (int attempt = 0;; ++attempt)
    {
        const std::shared_ptr<const FolderListings::Listing> listing =
            listingOf(root, folder.folder.get(), info);
        const std::size_t size = listing->size();
        totalMatches = static_cast<Kivo::UInt32>(size);
        const std::size_t expected =
            startingIndex >= size ? 0 : std::min<std::size_t>(size - startingIndex, count);
        MediaValueCache values;
        DIDLWriter writer(expected * ITEM_SIZE);
        numberReturned = 0;
        bool changed = false;
        // In 64 bits: a start index near the largest must not wrap around.
        for (Kivo::UInt64 i = startingIndex; i < size && numberReturned < count; ++i)
        {
            const ShownEntry entry(root, folder.folder.get(), relative, std::string(listing->name(i)));
            if (entry.kind == MediaEntryKind::NONE)
            {
                changed = true;
                if (attempt == 0)
                    break;
                continue;
            }
            writeObject(writer, listedObject(*listing, i, info), root, entry.status, entry.folder.get(), true,
                        values);
            ++numberReturned;
        }
        if (!changed || attempt > 0)
        {
            result = writer.endDIDL();
            return;
        }
        _listings.forget(info.file.path(), listing);
    }
}

std::string ContentDirectory1Impl::resourcePath(const std::string& path) const
{
    Kivo::Path file(path);
    // Listed paths are absolute already; making one absolute would look the
    // working directory up for nothing.
    if (!file.isAbsolute())
        file.makeAbsolute();
    file.makeFile();
    Kivo::Path media;
    media.parseDirectory(_mediaPath);
    for (int i = 0; i < media.depth() && file.depth() > 0; ++i)
        file.popFrontDirectory();
    file.setDevice("");
    std::string encoded;
    Kivo::URI::encode(file.toString(Kivo::Path::PATH_UNIX), URL_RESERVED, encoded);
    return encoded;
}

void ContentDirectory1Impl::createObject(const std::string&, const std::string&, std::string&, std::string&)
{
    unsupported("CreateObject");
}

void ContentDirectory1Impl::createReference(const std::string&, const std::string&, std::string&)
{
    unsupported("CreateReference");
}

void ContentDirectory1Impl::deleteResource(const Kivo::URI&)
{
    unsupported("DeleteResource");
}

void ContentDirectory1Impl::destroyObject(const std::string&)
{
    unsupported("DestroyObject");
}

void ContentDirectory1Impl::exportResource(const Kivo::URI&, const Kivo::URI&, Kivo::UInt32&)
{
    unsupported("ExportResource");
}

void ContentDirectory1Impl::getSearchCapabilities(std::string& searchCaps)
{
    _logger.debug("Entering ContentDirectory1Impl::getSearchCapabilities()");
    searchCaps = "";
}

void ContentDirectory1Impl::getSortCapabilities(std::string& sortCaps)
{
    _logger.debug("Entering ContentDirectory1Impl::getSortCapabilities()");
    sortCaps = "";
}

void ContentDirectory1Impl::getSystemUpdateID(Kivo::UInt32& id)
{
    _logger.debug("Entering ContentDirectory1Impl::getSystemUpdateID()");
    id = 0;
}

void ContentDirectory1Impl::getTransferProgress(Kivo::UInt32, std::string&, std::string&, std::string&)
{
    unsupported("GetTransferProgress");
}

void ContentDirectory1Impl::importResource(const Kivo::URI&, const Kivo::URI&, Kivo::UInt32&)
{
    unsupported("ImportResource");
}

void ContentDirectory1Impl::search(const std::string&, const std::string&, const std::string&, Kivo::UInt32,
                                   Kivo::UInt32, const std::string&, std::string&, Kivo::UInt32&,
                                   Kivo::UInt32&, Kivo::UInt32&)
{
    unsupported("Search");
}

void ContentDirectory1Impl::stopTransferResource(Kivo::UInt32)
{
    unsupported("StopTransferResource");
}

void ContentDirectory1Impl::updateObject(const std::string&, const std::string&, const std::string&)
{
    unsupported("UpdateObject");
}

std::vector<std::pair<std::string, std::string>> ContentDirectory1Impl::provideState()
{
    return {{"ContainerUpdateIDs", ""}, {"SystemUpdateID", "0"}, {"TransferIDs", ""}};
}

} // namespace ContentDevice
} // namespace RUdOV
