/*
 * Wraps a sockaddr_in and gives out its host, port and raw form. The port goes in and out exactly
 * as sin_port holds it, in network byte order, so converting it is up to the callers.
 */
#include "kivo/net/ipv4socketaddressimpl.h"

#include <cstring>

namespace Kivo
{
namespace Net
{

IPv4SocketAddressImpl::IPv4SocketAddressImpl()
{
    // Clearing the whole structure also gives its padding bytes a defined value.
    std::memset(&_addr, 0, sizeof(_addr));
    _addr.sin_family = AF_INET;
}

IPv4SocketAddressImpl::IPv4SocketAddressImpl(const struct sockaddr_in* addr)
{
    // The family is copied along with the rest, so af() reports whatever the given structure held.
    std::memcpy(&_addr, addr, sizeof(_addr));
}

IPv4SocketAddressImpl::IPv4SocketAddressImpl(const void* addr, UInt16 port)
{
    std::memset(&_addr, 0, sizeof(_addr));
    _addr.sin_family = AF_INET;
    std::memcpy(&_addr.sin_addr, addr, sizeof(_addr.sin_addr));
    _addr.sin_port = port;
}

IPAddress IPv4SocketAddressImpl::host() const
{
    return IPAddress(&_addr.sin_addr, sizeof(_addr.sin_addr));
}

UInt16 IPv4SocketAddressImpl::port() const
{
    return _addr.sin_port;
}

int IPv4SocketAddressImpl::length() const
{
    return sizeof(_addr);
}

const struct sockaddr* IPv4SocketAddressImpl::addr() const
{
    // Points into this object and is valid only as long as it lives.
    return reinterpret_cast<const struct sockaddr*>(&_addr);
}

int IPv4SocketAddressImpl::af() const
{
    return _addr.sin_family;
}

} // namespace Net
} // namespace Kivo
