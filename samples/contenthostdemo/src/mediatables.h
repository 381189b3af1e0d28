#ifndef CONTENTHOSTDEMO_MEDIATABLES_H
#define CONTENTHOSTDEMO_MEDIATABLES_H

// The per-extension media values of the media server, read from the
// application's configuration at each call. The extension is what follows the
// last dot of a file name, in lower case.

#include <string>

namespace RUdOV
{
namespace ContentDevice
{

// The extension of a file name, lower-cased: "MP3" for "Song.MP3" gives "mp3".
std::string extensionOf(const std::string& fileName);

// media.mimeType.<ext>, "application/octet-stream" (the registered type of
// bytes of no known kind) when not configured.
std::string mimeTypeFor(const std::string& extension);
// media.class.<ext>, "object.item" when not configured.
std::string upnpClassFor(const std::string& extension);
// dlna.profile.<ext>, "" when not configured.
std::string dlnaProfileFor(const std::string& extension);
// dlna.flags.<ext>, "00000000" when not configured.
std::string dlnaFlagsFor(const std::string& extension);
// The DLNA fourth field of a protocol info from the profile and the flags.
std::string dlnaFeaturesFor(const std::string& extension);

// What a path below the media folder is, as MediaFile opens it there: a
// regular file (what the media handler serves), a directory, or anything
// else, links that leave the folder among them (neither served nor listed).
enum class MediaEntryKind
{
    FILE,
    FOLDER,
    NONE,
};

} // namespace ContentDevice
} // namespace RUdOV

#endif
