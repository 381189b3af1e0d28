#ifndef KIVO_DNSSD_SERVICE_H
#define KIVO_DNSSD_SERVICE_H

#include "kivo/net/namevaluecollection.h"
#include "kivo/types.h"

#include <set>
#include <string>

namespace Kivo
{
namespace DNSSD
{

// One DNS-SD service instance: where it lives (interface, name, type,
// domain, host and port) and its TXT properties. Applications build one from
// a type, a port and properties to register it; the backend fills the other
// fields from browse and resolve replies.
class Service
{
public:
    Service();
    Service(const std::string& type, UInt16 port, const Kivo::Net::NameValueCollection& properties);
    Service(int networkInterface, const std::string& name, const std::string& type,
            const std::string& domain);
    Service(int networkInterface, const std::string& name, const std::string& fullName,
            const std::string& type, const std::string& domain, const std::string& host, UInt16 port);
    Service(int networkInterface, const std::string& name, const std::string& fullName,
            const std::string& type, const std::string& domain, const std::string& host, UInt16 port,
            const Kivo::Net::NameValueCollection& properties);
    Service(const Service& service);
    Service& operator=(const Service& service);
    ~Service();

    // 0 stands for any interface.
    int networkInterface() const { return _networkInterface; }
    const std::string& name() const { return _name; }
    // The full DNS name of the instance, known once it has been resolved.
    const std::string& fullName() const { return _fullName; }
    // The registration type, such as "_http._tcp".
    const std::string& type() const { return _type; }
    const std::string& domain() const { return _domain; }
    const std::string& host() const { return _host; }
    // In host byte order.
    UInt16 port() const { return _port; }
    const Kivo::Net::NameValueCollection& properties() const { return _properties; }
    Kivo::Net::NameValueCollection& properties() { return _properties; }

    // The keys among the properties that stand alone in the TXT record, as
    // "key" without "=": present, with no value, where "key=" has an empty
    // one (RFC 6763 section 6.4). Such a key is also among the properties,
    // with an empty value.
    using KeySet = std::set<std::string, Kivo::Net::NameValueCollection::ILess>;
    const KeySet& keysWithoutValue() const { return _keysWithoutValue; }
    KeySet& keysWithoutValue() { return _keysWithoutValue; }

private:
    int _networkInterface;
    std::string _name;
    std::string _fullName;
    std::string _type;
    std::string _domain;
    std::string _host;
    UInt16 _port;
    Kivo::Net::NameValueCollection _properties;
    KeySet _keysWithoutValue;
};

} // namespace DNSSD
} // namespace Kivo

#endif
