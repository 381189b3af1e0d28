#ifndef KIVO_DNSSD_DOMAIN_H
#define KIVO_DNSSD_DOMAIN_H

#include <string>

namespace Kivo
{
namespace DNSSD
{

// A browse or registration domain reported by a domain enumeration.
class Domain
{
public:
    Domain();
    Domain(int networkInterface, const std::string& name, bool isDefault);
    Domain(const Domain& domain);
    Domain& operator=(const Domain& domain);
    ~Domain();

    int networkInterface() const { return _networkInterface; }
    const std::string& name() const { return _name; }
    // True when the platform marks the domain as its default.
    bool isDefault() const { return _isDefault; }

private:
    int _networkInterface;
    std::string _name;
    bool _isDefault;
};

} // namespace DNSSD
} // namespace Kivo

#endif
