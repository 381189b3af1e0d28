#ifndef CONTENTHOSTDEMO_CONTENTDIRECTORY1IMPL_H
#define CONTENTHOSTDEMO_CONTENTDIRECTORY1IMPL_H

// The media server's content directory over one folder of the file system:
// directories are containers, files are items with one resource each, whose
// URL points to the server's media handler. Browse and the three small
// queries are served; every other action answers UPnP error 602.

#include "folderlistings.h"
#include "mediafile.h"

#include "kivo/file.h"
#include "kivo/logger.h"
#include "kivo/mutex.h"
#include "kivo/upnp/gena/stateprovider.h"
#include "rudov/contentdevice/contentdirectory1.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace RUdOV
{
namespace ContentDevice
{

class DIDLWriter;

// One object the content directory knows, ContentDirectory1Impl::ObjectEntry.
// Declared outside the class so that folder listings can point to the
// objects of their entries.
struct ObjectEntry
{
    std::string id;
    std::string title;
    std::string parentID;
    Kivo::File file;
    // The URL of a file's resource and the extension that its media
    // values are looked up by, made once for the object.
    std::string resource;
    std::string extension;
};

class ContentDirectory1Impl : public ContentDirectory1, public Kivo::UPnP::GENA::StateProvider
{
public:
    using ObjectEntry = ContentDevice::ObjectEntry;

    static const std::string DIDL_NAMESPACE;
    static const std::string DC_NAMESPACE;
    static const std::string UPNP_NAMESPACE;
    static const std::string DC_PREFIX;
    static const std::string UPNP_PREFIX;
    static const std::string DIDL_LITE;
    static const std::string CONTAINER;
    static const std::string ITEM;
    static const std::string RES;
    // The most entries one Browse answer holds, whatever was asked for (a
    // requested count of 0 asks for all).
    static const Kivo::UInt32 MAX_RETURNED;

    // serverAddress: host and port of the HTTP server, used in resource
    // URLs; mediaPath: the absolute media folder.
    ContentDirectory1Impl(const std::string& serverAddress, const std::string& mediaPath);
    ~ContentDirectory1Impl() override;

    void browse(const std::string& objectID, const std::string& browseFlag, const std::string& filter,
                Kivo::UInt32 startingIndex, Kivo::UInt32 requestedCount, const std::string& sortCriteria,
                std::string& result, Kivo::UInt32& numberReturned, Kivo::UInt32& totalMatches,
                Kivo::UInt32& updateID) override;
    void createObject(const std::string& containerID, const std::string& elements, std::string& objectID,
                      std::string& result) override;
    void createReference(const std::string& containerID, const std::string& objectID,
                         std::string& newID) override;
    void deleteResource(const Kivo::URI& resourceURI) override;
    void destroyObject(const std::string& objectID) override;
    void exportResource(const Kivo::URI& sourceURI, const Kivo::URI& destinationURI,
                        Kivo::UInt32& transferID) override;
    void getSearchCapabilities(std::string& searchCaps) override;
    void getSortCapabilities(std::string& sortCaps) override;
    void getSystemUpdateID(Kivo::UInt32& id) override;
    void getTransferProgress(Kivo::UInt32 transferID, std::string& transferStatus,
                             std::string& transferLength, std::string& transferTotal) override;
    void importResource(const Kivo::URI& sourceURI, const Kivo::URI& destinationURI,
                        Kivo::UInt32& transferID) override;
    void search(const std::string& containerID, const std::string& searchCriteria, const std::string& filter,
                Kivo::UInt32 startingIndex, Kivo::UInt32 requestedCount, const std::string& sortCriteria,
                std::string& result, Kivo::UInt32& numberReturned, Kivo::UInt32& totalMatches,
                Kivo::UInt32& updateID) override;
    void stopTransferResource(Kivo::UInt32 transferID) override;
    void updateObject(const std::string& objectID, const std::string& currentTagValue,
                      const std::string& newTagValue) override;

    std::vector<std::pair<std::string, std::string>> provideState() override;

    // The URL path of a file under the media folder, percent-encoded.
    std::string resourcePath(const std::string& path) const;

private:
    const ObjectEntry& findObject(const std::string& objectID);
    // The object id of a path: the hexadecimal MD5 digest of its text.
    static std::string objectIdOf(const std::string& path);
    const ObjectEntry& addObject(const std::string& path, const ObjectEntry& parent);
    // addObject for the entry at index of a listing, once per listing: the
    // object is kept with the listing for its later answers.
    const ObjectEntry& listedObject(const FolderListings::Listing& listing, std::size_t index,
                                    const ObjectEntry& parent);
    void browseMetadata(const ObjectEntry& info, std::string& result, Kivo::UInt32& numberReturned,
                        Kivo::UInt32& totalMatches, Kivo::UInt32& updateID);
    void browseDirectChildren(const ObjectEntry& info, Kivo::UInt32 startingIndex,
                              Kivo::UInt32 requestedCount, std::string& result, Kivo::UInt32& numberReturned,
                              Kivo::UInt32& totalMatches, Kivo::UInt32& updateID);
    // The path of an object below the media folder, "" for the root.
    std::string relativeOf(const ObjectEntry& entry) const;
    // The listing of the folder of entry, open at folder beneath root. It
    // shows a directory or a regular file that is not hidden and a link
    // that leads to one beneath the media folder, so that everything
    // listed is also served; the verdict on a link is kept with the
    // listing, and checked again for each answer that shows it.
    std::shared_ptr<const FolderListings::Listing> listingOf(const MediaRoot& root, int folder,
                                                             const ObjectEntry& entry);
    // The media values of one extension, looked up once per answer: a
    // folder holds many files of few kinds.
    struct MediaValues
    {
        std::string upnpClass;
        std::string protocolInfo;
    };
    using MediaValueCache = std::map<std::string, MediaValues>;
    // Writes a directory as a container, a file as an item; the fourth
    // protocol-info field of a file's resource is its DLNA features with
    // dlnaFeatures, "*" otherwise. status is the entry's file's; folder its
    // descriptor, for a directory.
    void writeObject(DIDLWriter& writer, const ObjectEntry& entry, const MediaRoot& root,
                     const struct stat& status, int folder, bool dlnaFeatures, MediaValueCache& values);

    std::string _serverAddress;
    std::string _mediaPath;
    // What the paths of the root's entries begin with.
    std::string _mediaPrefix;
    FolderListings _listings;
    // Found by hashing: a Browse looks up every object it writes.
    std::unordered_map<std::string, ObjectEntry> _objects;
    Kivo::FastMutex _mutex;
    Kivo::Logger& _logger;
};

} // namespace ContentDevice
} // namespace RUdOV

#endif
