/*
 * Calls initializeNetwork when an address implementation is constructed and uninitializeNetwork
 * when it is destroyed.
 */
#include "kivo/net/ipaddressimpl.h"

#include "kivo/net/networkinitializer.h"

namespace Kivo
{
namespace Net
{

IPAddressImpl::IPAddressImpl()
{
    initializeNetwork();
}

IPAddressImpl::~IPAddressImpl()
{
    uninitializeNetwork();
}

} // namespace Net
} // namespace Kivo
