/*
 * Constructors for the stages of knowledge about a service, from a registration request to a
 * resolved instance; what a form does not take stays empty or 0. None of them takes the keys
 * without a value, so that set starts empty and is filled through its accessor.
 */
#include "kivo/dnssd/service.h"

namespace Kivo
{
namespace DNSSD
{

Service::Service() : _networkInterface(0), _port(0) {}

// With no name or domain given, both stay empty, and interface 0 means any.
Service::Service(const std::string& type, UInt16 port, const Kivo::Net::NameValueCollection& properties)
    : _networkInterface(0), _type(type), _port(port), _properties(properties)
{
}

Service::Service(int networkInterface, const std::string& name, const std::string& type,
                 const std::string& domain)
    : _networkInterface(networkInterface), _name(name), _type(type), _domain(domain), _port(0)
{
}

Service::Service(int networkInterface, const std::string& name, const std::string& fullName,
                 const std::string& type, const std::string& domain, const std::string& host, UInt16 port)
    : _networkInterface(networkInterface), _name(name), _fullName(fullName), _type(type), _domain(domain),
      _host(host), _port(port)
{
}

Service::Service(int networkInterface, const std::string& name, const std::string& fullName,
                 const std::string& type, const std::string& domain, const std::string& host, UInt16 port,
                 const Kivo::Net::NameValueCollection& properties)
    : _networkInterface(networkInterface), _name(name), _fullName(fullName), _type(type), _domain(domain),
      _host(host), _port(port), _properties(properties)
{
}

// Memberwise, so the copy gets its own properties and its own set of keys without a value.
Service::Service(const Service& service) = default;

Service& Service::operator=(const Service& service) = default;

Service::~Service() {}

} // namespace DNSSD
} // namespace Kivo
