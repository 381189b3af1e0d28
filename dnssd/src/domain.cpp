/*
 * A plain value whose copies own their name; the default form has interface 0, an empty name and
 * no default mark.
 */
#include "kivo/dnssd/domain.h"

namespace Kivo
{
namespace DNSSD
{

Domain::Domain() : _networkInterface(0), _isDefault(false) {}

Domain::Domain(int networkInterface, const std::string& name, bool isDefault)
    : _networkInterface(networkInterface), _name(name), _isDefault(isDefault)
{
}

Domain::Domain(const Domain& domain) = default;

Domain& Domain::operator=(const Domain& domain) = default;

Domain::~Domain() {}

} // namespace DNSSD
} // namespace Kivo
