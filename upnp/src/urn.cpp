#include "kivo/upnp/urn.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/numberparser.h"
#include "kivo/stringfunctions.h"
#include "kivo/stringtokenizer.h"
#include "kivo/uuid.h"

#include <utility>

namespace Kivo
{
namespace UPnP
{

const std::string URN::URN_SCHEME("urn");
const std::string URN::UUID_SCHEME("uuid");
const std::string URN::UPNP_SCHEME("upnp");
const std::string URN::ROOTDEVICE("rootdevice");
const std::string URN::DEVICE("device");
const std::string URN::SERVICE("service");
const std::string URN::SERVICEID("serviceId");
const std::string URN::UPNP_ORG("upnp-org");
const std::string URN::SCHEMAS_UPNP_ORG("schemas-upnp-org");

URN::URN() : _type(URN_ROOT_DEVICE), _majorVersion(0), _minorVersion(0) {}

URN::URN(const std::string& urn) : URN()
{
    parse(urn);
}

URN::URN(const UUID& uuid) : URN()
{
    _type = URN_UUID;
    _scheme = UUID_SCHEME;
    _uuid = uuid.toString();
    format();
}

URN::URN(Type type) : URN()
{
    KIVO_ASSERT(type == URN_ROOT_DEVICE);
    _scheme = UPNP_SCHEME;
    _name = ROOTDEVICE;
    format();
}

URN::URN(Type type, const std::string& domain, const std::string& name, const std::string& version) : URN()
{
    KIVO_ASSERT(type == URN_DEVICE || type == URN_SERVICE);
    _type = type;
    _scheme = URN_SCHEME;
    _domain = toLower(domain);
    _name = name;
    _version = version;
    parseVersion();
    format();
}

URN::URN(Type type, const std::string& name, const std::string& version)
    : URN(type, SCHEMAS_UPNP_ORG, name, version)
{
}

URN::URN(Type type, const std::string& name) : URN()
{
    KIVO_ASSERT(type == URN_SERVICEID);
    _type = URN_SERVICEID;
    _scheme = URN_SCHEME;
    _domain = UPNP_ORG;
    _name = name;
    format();
}

URN& URN::operator=(const URN& urn)
{
    URN tmp(urn);
    swap(tmp);
    return *this;
}

URN& URN::operator=(const std::string& urn)
{
    URN tmp(urn);
    swap(tmp);
    return *this;
}

void URN::swap(URN& urn) noexcept
{
    using std::swap;
    swap(_type, urn._type);
    swap(_scheme, urn._scheme);
    swap(_uuid, urn._uuid);
    swap(_domain, urn._domain);
    swap(_name, urn._name);
    swap(_version, urn._version);
    swap(_majorVersion, urn._majorVersion);
    swap(_minorVersion, urn._minorVersion);
    swap(_text, urn._text);
}

void URN::clear()
{
    URN empty;
    swap(empty);
}

bool URN::matches(const URN& urn) const
{
    if (_type != urn._type || _scheme != urn._scheme || _uuid != urn._uuid || _domain != urn._domain ||
        _name != urn._name)
        return false;
    return urn._majorVersion < _majorVersion ||
           (urn._majorVersion == _majorVersion && urn._minorVersion <= _minorVersion);
}

bool URN::matches(const std::string& urn) const
{
    return matches(URN(urn));
}

// Called on an empty URN only (from the constructor), so a throw leaves no
// half-parsed object behind.
void URN::parse(const std::string& urn)
{
    // Empty tokens count: "uuid::x" has an empty id, and "urn:a:device::1" an
    // empty type name; both are refused below.
    StringTokenizer tokens(urn, ":");
    // An empty version is no version, as the canonical text then says:
    // "urn:a:service:b::" is "urn:a:service:b", version 0.0 (not the 1.0 of
    // an empty version given to a constructor), and in the domain upnp-org
    // a service id like its text.
    const std::size_t count = tokens.count() > 4 && tokens[4].empty() ? 4 : tokens.count();
    if (tokens.count() < 2)
        throw InvalidArgumentException("Not a valid URN", urn);

    if (icompare(tokens[0], UUID_SCHEME) == 0)
    {
        // A uuid URN is the id alone; what follows another colon is not part
        // of it. An empty id would be written "uuid:", which is no URN.
        if (tokens[1].empty())
            throw InvalidArgumentException("Not a valid URN", urn);
        _type = URN_UUID;
        _scheme = UUID_SCHEME;
        _uuid = tokens[1];
    }
    else if (icompare(tokens[0], UPNP_SCHEME) == 0 && icompare(tokens[1], ROOTDEVICE) == 0)
    {
        _type = URN_ROOT_DEVICE;
        _scheme = UPNP_SCHEME;
        _name = ROOTDEVICE;
    }
    else if (icompare(tokens[0], URN_SCHEME) != 0)
    {
        throw InvalidArgumentException("Unsupported scheme in URN", urn);
    }
    else if (count == 4 && tokens[1] == UPNP_ORG)
    {
        // A four-part URN in the exact domain upnp-org is a service id,
        // whatever its third part says.
        if (tokens[3].empty())
            throw InvalidArgumentException("Incomplete URN", urn);
        _type = URN_SERVICEID;
        _scheme = URN_SCHEME;
        _domain = tokens[1];
        _name = tokens[3];
    }
    else
    {
        // An empty domain or type name would vanish from the canonical text,
        // which would then name a different URN; such a text is incomplete.
        if (count < 4 || tokens[1].empty() || tokens[3].empty())
            throw InvalidArgumentException("Incomplete URN", urn);
        if (icompare(tokens[2], DEVICE) == 0)
            _type = URN_DEVICE;
        else if (icompare(tokens[2], SERVICE) == 0)
            _type = URN_SERVICE;
        else
            throw InvalidArgumentException("URN must contain 'device' or 'service'", urn);
        _scheme = URN_SCHEME;
        _domain = toLower(tokens[1]);
        _name = tokens[3];
        // A version is optional; anything after it is dropped.
        if (count > 4)
        {
            _version = tokens[4];
            parseVersion();
        }
    }
    format();
}

void URN::parseVersion()
{
    StringTokenizer parts(_version, ".", StringTokenizer::IGNORE_EMPTY | StringTokenizer::TRIM);
    switch (parts.count())
    {
    case 0:
        _majorVersion = 1;
        _minorVersion = 0;
        break;
    case 1:
        _majorVersion = NumberParser::parse(parts[0]);
        _minorVersion = 0;
        break;
    case 2:
        _majorVersion = NumberParser::parse(parts[0]);
        _minorVersion = NumberParser::parse(parts[1]);
        break;
    default:
        throw InvalidArgumentException("Invalid version string", _version);
    }
}

void URN::format()
{
    _text.clear();
    if (_scheme.empty())
        return;
    _text = _scheme;
    if (_type == URN_UUID)
    {
        _text += ':';
        _text += _uuid;
        return;
    }
    if (!_domain.empty())
    {
        _text += ':';
        _text += _domain;
    }
    const std::string* pKeyword = nullptr;
    switch (_type)
    {
    case URN_DEVICE:
        pKeyword = &DEVICE;
        break;
    case URN_SERVICE:
        pKeyword = &SERVICE;
        break;
    case URN_SERVICEID:
        pKeyword = &SERVICEID;
        break;
    default:
        break;
    }
    if (pKeyword)
    {
        _text += ':';
        _text += *pKeyword;
    }
    if (!_name.empty())
    {
        _text += ':';
        _text += _name;
    }
    if (!_version.empty())
    {
        _text += ':';
        _text += _version;
    }
}

} // namespace UPnP
} // namespace Kivo
