#include "mediatables.h"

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

// A file without a DLNA profile has no DLNA.ORG_PN field at all: renderers
// that check the profile take an empty one for a profile they do not know.
std::string dlnaFeaturesFor(const std::string& extension)
{
    const std::string profile = dlnaProfileFor(extension);
    const std::string rest = Kivo::format(
        "DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=%s000000000000000000000000", dlnaFlagsFor(extension));
    return profile.empty() ? rest : "DLNA.ORG_PN=" + profile + ";" + rest;
}

} // namespace ContentDevice
} // namespace RUdOV
