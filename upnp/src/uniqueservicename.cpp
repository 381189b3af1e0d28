/*
 * Splits a unique service name into a UUID and an optional second URN, and joins them again as
 * text.
 */
#include "kivo/upnp/uniqueservicename.h"

#include "kivo/exception.h"

namespace Kivo
{
namespace UPnP
{

namespace
{

const std::string SEPARATOR("::");

} // namespace

UniqueServiceName::UniqueServiceName() = default;

UniqueServiceName::UniqueServiceName(const std::string& usn)
{
    // Empty text is accepted and leaves both parts empty.
    if (usn.empty())
        return;
    // In "uuid:1234::urn:a:service:b:1" the separator is found at 9, so the UUID is "uuid:1234"
    // and the URN starts at 11.
    const std::string::size_type pos = usn.find(SEPARATOR);
    if (pos == std::string::npos)
    {
        URN uuid(usn);
        if (uuid.type() != URN::URN_UUID)
            throw InvalidArgumentException("Must be a UUID URN", usn);
        _uuid.swap(uuid);
    }
    else
    {
        URN uuid(usn.substr(0, pos));
        URN urn(usn.substr(pos + SEPARATOR.size()));
        if (uuid.type() != URN::URN_UUID)
            throw InvalidArgumentException("First URN must be a UUID", usn);
        // Swapped in only after the check.
        _uuid.swap(uuid);
        _urn.swap(urn);
    }
}

UniqueServiceName::UniqueServiceName(const UUID& uuid) : _uuid(uuid) {}

UniqueServiceName::UniqueServiceName(const UUID& uuid, const URN& urn) : _uuid(uuid), _urn(urn) {}

std::string UniqueServiceName::toString() const
{
    std::string text(_uuid.toString());
    if (!_urn.empty())
    {
        text += SEPARATOR;
        text += _urn.toString();
    }
    return text;
}

} // namespace UPnP
} // namespace Kivo
