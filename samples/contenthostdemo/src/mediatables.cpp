#include "mediatables.h"

#include "kivo/ascii.h"
#include "kivo/format.h"
#include "kivo/util/application.h"

#include <cstdlib>
#include <memory>
#include <sys/stat.h>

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

// The real path of an existing file, "" when it cannot be resolved.
std::string realPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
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
    const std::string resolved = realPath(path);
    std::string root = realPath(mediaFolder);
    if (resolved.empty() || root.empty())
        return MediaEntryKind::NONE;
    if (root.back() != '/')
        root += '/';
    const bool inside = resolved.compare(0, root.size(), root) == 0 || resolved + '/' == root;
    struct stat status
    {
    };
    if (!inside || ::stat(resolved.c_str(), &status) != 0)
        return MediaEntryKind::NONE;
    if (S_ISREG(status.st_mode))
        return MediaEntryKind::FILE;
    return S_ISDIR(status.st_mode) ? MediaEntryKind::FOLDER : MediaEntryKind::NONE;
}

} // namespace ContentDevice
} // namespace RUdOV
