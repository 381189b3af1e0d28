#include "mediatables.h"

#include "mediafile.h"

#include "kivo/ascii.h"
#include "kivo/format.h"
#include "kivo/util/application.h"

namespace RUdOV
{
namespace ContentDevice
{

namespace
{

std::string lookUp(const std::string& pattern, const std::string& extension, const std::string& fallback)
{
    return Kivo::Util::Application::instance().config().getString(Kivo::format(pattern, extension), fallback);
}

} // namespace

std::string extensionOf(const std::string& fileName)
{
    const auto dot = fileName.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : fileName.substr(dot + 1);
    for (auto& c : extension)
        c = Kivo::Ascii::toLower(c);
    return extension;
}

std::string mimeTypeFor(const std::string& extension)
{
    return lookUp("media.mimeType.%s", extension, "application/octet-stream");
}

std::string upnpClassFor(const std::string& extension)
{
    return lookUp("media.class.%s", extension, "object.item");
}

std::string dlnaProfileFor(const std::string& extension)
{
    return lookUp("dlna.profile.%s", extension, "");
}

std::string dlnaFlagsFor(const std::string& extension)
{
    return lookUp("dlna.flags.%s", extension, "00000000");
}

std::string dlnaFeaturesFor(const std::string& extension)
{
    return Kivo::format(
        "DLNA.ORG_PN=%s;DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=%s000000000000000000000000",
        dlnaProfileFor(extension), dlnaFlagsFor(extension));
}

MediaEntryKind mediaEntryKind(const std::string& path, const std::string& mediaFolder)
{
    std::string folder = mediaFolder;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (path.compare(0, folder.size(), folder) != 0 || path.size() <= folder.size() ||
        (folder != "/" && path[folder.size()] != '/'))
        return MediaEntryKind::NONE;
    const auto start = path.find_first_not_of('/', folder.size());
    if (start == std::string::npos)
        return MediaEntryKind::NONE;
    return MediaFile(folder, path.substr(start), MediaFile::Access::LOOK).kind();
}

} // namespace ContentDevice
} // namespace RUdOV
