#include "kivo/dnssd/dnssdresponderimpl.h"

namespace Kivo
{
namespace DNSSD
{

DNSSDResponderImpl::DNSSDResponderImpl() {}

DNSSDResponderImpl::~DNSSDResponderImpl() {}

} // namespace DNSSD
} // namespace Kivo
