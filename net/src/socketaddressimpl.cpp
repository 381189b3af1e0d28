/*
 * Holds one network start-up reference for as long as an address body lives.
 */
#include "kivo/net/socketaddressimpl.h"

#include "kivo/net/networkinitializer.h"

namespace Kivo
{
namespace Net
{

SocketAddressImpl::SocketAddressImpl()
{
    initializeNetwork();
}

SocketAddressImpl::~SocketAddressImpl()
{
    uninitializeNetwork();
}

} // namespace Net
} // namespace Kivo
