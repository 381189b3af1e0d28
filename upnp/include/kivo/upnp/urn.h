#ifndef KIVO_UPNP_URN_H
#define KIVO_UPNP_URN_H

#include <string>

namespace Kivo
{

class UUID;

namespace UPnP
{

// An identifier of the UPnP device architecture: a device instance
// (uuid:id), the root device (upnp:rootdevice), a device or service type
// (urn:domain:device:type[:version], urn:domain:service:type[:version]) or a
// service id (urn:upnp-org:serviceId:id).
//
// Parsing brings the text into one canonical form: the schemes and the
// device/service/serviceId keywords take their constant spelling and the
// domain is lower-cased, while ids, type names and the version text keep
// their case. The canonical text is kept in the object, so printing,
// comparing and ordering URNs costs one string comparison.
class URN
{
public:
    enum Type
    {
        URN_UUID = 0,
        URN_ROOT_DEVICE = 1,
        URN_DEVICE = 2,
        URN_SERVICE = 3,
        URN_SERVICEID = 4
    };

    static const std::string URN_SCHEME;
    static const std::string UUID_SCHEME;
    static const std::string UPNP_SCHEME;
    static const std::string ROOTDEVICE;
    static const std::string DEVICE;
    static const std::string SERVICE;
    static const std::string SERVICEID;
    static const std::string UPNP_ORG;
    static const std::string SCHEMAS_UPNP_ORG;

    // An empty URN: type URN_ROOT_DEVICE, every text empty, version 0.0.
    URN();
    // Parses the text. Throws InvalidArgumentException ("Not a valid URN",
    // "Unsupported scheme in URN", "Incomplete URN", "URN must contain
    // 'device' or 'service'", "Invalid version string"; the text as argument)
    // or, for a version part that is not a decimal integer, SyntaxException.
    // A text without a version gives version 0.0.
    explicit URN(const std::string& urn);
    // uuid:<the UUID's text>.
    explicit URN(const UUID& uuid);
    // upnp:rootdevice; type must be URN_ROOT_DEVICE.
    explicit URN(Type type);
    // urn:<domain>:device|service:<name>[:<version>]; type must be URN_DEVICE
    // or URN_SERVICE. The domain is lower-cased; an empty version means 1.0.
    URN(Type type, const std::string& domain, const std::string& name, const std::string& version);
    // As above in the schemas-upnp-org domain.
    URN(Type type, const std::string& name, const std::string& version);
    // urn:upnp-org:serviceId:<name>; type must be URN_SERVICEID.
    URN(Type type, const std::string& name);
    URN(const URN& urn) = default;
    ~URN() = default;

    URN& operator=(const URN& urn);
    // Parses as the constructor does; on a bad text this URN is unchanged.
    URN& operator=(const std::string& urn);
    void swap(URN& urn) noexcept;
    // Makes the URN empty.
    void clear();

    Type type() const { return _type; }
    // "uuid", "upnp", "urn", or empty for an empty URN.
    const std::string& scheme() const { return _scheme; }
    // The id of a uuid URN; empty for the other types.
    const std::string& uuid() const { return _uuid; }
    const std::string& domain() const { return _domain; }
    // The device or service type name, the service id or "rootdevice".
    const std::string& name() const { return _name; }
    // The version text as given, such as "1" or "1.0"; may be empty.
    const std::string& version() const { return _version; }
    int majorVersion() const { return _majorVersion; }
    int minorVersion() const { return _minorVersion; }
    // The canonical text; empty for an empty URN.
    const std::string& toString() const { return _text; }
    bool empty() const { return _scheme.empty(); }

    // Whether this URN satisfies a request for urn: the same identifier (type,
    // scheme, id, domain and name compared exactly) at this version or an
    // earlier one. A device of version 2 thus answers a search for version 1,
    // but not the reverse.
    bool matches(const URN& urn) const;
    // Parses urn first, so a bad text throws as the constructor does.
    bool matches(const std::string& urn) const;

    // These compare canonical texts byte by byte; a string operand is taken
    // as it is, not canonicalised.
    bool operator==(const URN& urn) const { return _text == urn._text; }
    bool operator==(const std::string& urn) const { return _text == urn; }
    bool operator!=(const URN& urn) const { return _text != urn._text; }
    bool operator!=(const std::string& urn) const { return _text != urn; }
    bool operator<(const URN& urn) const { return _text < urn._text; }
    bool operator<(const std::string& urn) const { return _text < urn; }
    bool operator<=(const URN& urn) const { return _text <= urn._text; }
    bool operator<=(const std::string& urn) const { return _text <= urn; }
    bool operator>(const URN& urn) const { return _text > urn._text; }
    bool operator>(const std::string& urn) const { return _text > urn; }
    bool operator>=(const URN& urn) const { return _text >= urn._text; }
    bool operator>=(const std::string& urn) const { return _text >= urn; }

private:
    void parse(const std::string& urn);
    // Sets the major and minor version from the version text: none gives
    // 1.0, "M" gives M.0, "M.m" gives M.m.
    void parseVersion();
    // Rebuilds the canonical text from the fields.
    void format();

    Type _type;
    std::string _scheme;
    std::string _uuid;
    std::string _domain;
    std::string _name;
    std::string _version;
    int _majorVersion;
    int _minorVersion;
    std::string _text;
};

inline void swap(URN& u1, URN& u2) noexcept
{
    u1.swap(u2);
}

} // namespace UPnP
} // namespace Kivo

#endif
