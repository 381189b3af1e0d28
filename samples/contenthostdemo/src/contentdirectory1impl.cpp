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
      _listings([this](const Kivo::File& entry) { return classify(entry); }),
      _logger(Kivo::Logger::get("ContentDirectory1Impl"))
{
    _objects["0"] = ObjectEntry{"0", "Media Library", "-1", Kivo::File(mediaPath), "", ""};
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

void ContentDirectory1Impl::writeObject(DIDLWriter& writer, const ObjectEntry& entry,
                                        const struct stat& status, bool dlnaFeatures, MediaValueCache& values)
{
    if (S_ISDIR(status.st_mode))
    {
        writer.startContainer(entry.id, entry.parentID, countChildren(entry.file));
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

// A folder opened for looking at its entries by name: the path up to the
// folder is walked once instead of once per entry.
class OpenFolder
{
public:
    explicit OpenFolder(const std::string& path)
        : _path(path + "/"), _fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
    }
    ~OpenFolder()
    {
        if (_fd >= 0)
            ::close(_fd);
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    // One look at the entry name of the folder for its kind, time and size,
    // links followed; an entry that went away meanwhile fails as the file
    // classes report it.
    struct stat status(std::string_view name) const
    {
        struct stat result
        {
        };
        const std::string entry(name);
        const int rc =
            _fd >= 0 ? ::fstatat(_fd, entry.c_str(), &result, 0) : ::stat((_path + entry).c_str(), &result);
        if (rc != 0)
            Kivo::File(_path + entry).getSize();
        return result;
    }
    // The same for a file given by its path.
    static struct stat status(const Kivo::File& file)
    {
        struct stat result
        {
        };
        if (::stat(file.path().c_str(), &result) != 0)
            file.getSize();
        return result;
    }

private:
    std::string _path;
    int _fd;
};

// Bytes of DIDL-Lite one item takes, about: more than most do.
const std::size_t ITEM_SIZE = 640;

} // namespace

void ContentDirectory1Impl::browseMetadata(const ObjectEntry& info, std::string& result,
                                           Kivo::UInt32& numberReturned, Kivo::UInt32& totalMatches,
                                           Kivo::UInt32& updateID)
{
    numberReturned = 1;
    totalMatches = 1;
    updateID = 0;
    MediaValueCache values;
    DIDLWriter writer(ITEM_SIZE);
    writeObject(writer, info, OpenFolder::status(info.file), false, values);
    result = writer.endDIDL();
}

void ContentDirectory1Impl::browseDirectChildren(const ObjectEntry& info, Kivo::UInt32 startingIndex,
                                                 Kivo::UInt32 requestedCount, std::string& result,
                                                 Kivo::UInt32& numberReturned, Kivo::UInt32& totalMatches,
                                                 Kivo::UInt32& updateID)
{
    // Kept between calls while the folder is unchanged: an answer costs
    // the entries it writes, not the entries the folder holds.
    const std::shared_ptr<const FolderListings::Listing> listing = _listings.listing(info.file);
    numberReturned = 0;
    totalMatches = 0;
    updateID = 0;
    // One answer holds at most MAX_RETURNED entries, also when all are
    // asked for: NumberReturned below TotalMatches tells the control point
    // to ask for the rest, as the ContentDirectory service allows.
    const Kivo::UInt32 count =
        requestedCount == 0 || requestedCount > MAX_RETURNED ? MAX_RETURNED : requestedCount;
    MediaValueCache values;
    const OpenFolder folder(info.file.path());
    // The links that lead nowhere served now are left out; every other
    // entry counts, so the window is found from its index past them.
    const std::vector<std::size_t> unlisted = unlistedLinks(*listing);
    const std::size_t size = listing->size();
    totalMatches = static_cast<Kivo::UInt32>(size - unlisted.size());
    // In 64 bits: a start index near the largest must not wrap around.
    Kivo::UInt64 i = startingIndex;
    auto skip = unlisted.begin();
    for (; skip != unlisted.end() && *skip <= i; ++skip)
        ++i;
    const std::size_t expected =
        startingIndex >= totalMatches ? 0 : std::min<std::size_t>(totalMatches - startingIndex, count);
    DIDLWriter writer(expected * ITEM_SIZE);
    for (; i < size && numberReturned < count; ++i)
    {
        if (skip != unlisted.end() && *skip == i)
        {
            ++skip;
            continue;
        }
        writeObject(writer, listedObject(*listing, i, info), folder.status(listing->name(i)), true, values);
        ++numberReturned;
    }
    result = writer.endDIDL();
}

Kivo::UInt32 ContentDirectory1Impl::countChildren(const Kivo::File& directory)
{
    const std::shared_ptr<const FolderListings::Listing> listing = _listings.listing(directory);
    return static_cast<Kivo::UInt32>(listing->size() - unlistedLinks(*listing).size());
}

std::vector<std::size_t> ContentDirectory1Impl::unlistedLinks(const FolderListings::Listing& listing) const
{
    // An entry that is no link lies where its folder does, inside; a link
    // may lead anywhere, and only what it leads to inside is listed.
    std::vector<std::size_t> unlisted;
    for (const std::size_t link : listing.links)
        if (mediaEntryKind(listing.path(link), _mediaPath) == MediaEntryKind::NONE)
            unlisted.push_back(link);
    return unlisted;
}

FolderListings::Kind ContentDirectory1Impl::classify(const Kivo::File& entry)
{
    if (entry.isHidden())
        return FolderListings::Kind::SKIPPED;
    struct stat status
    {
    };
    if (::lstat(entry.path().c_str(), &status) != 0)
        return FolderListings::Kind::SKIPPED;
    if (S_ISLNK(status.st_mode))
        return FolderListings::Kind::LINK;
    return S_ISREG(status.st_mode) || S_ISDIR(status.st_mode) ? FolderListings::Kind::PLAIN
                                                              : FolderListings::Kind::SKIPPED;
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
