/*
 * Builds a host description (name, aliases, addresses) from what the C resolver returns, either an
 * addrinfo chain or a hostent. The constructors only read those structures and do not free them,
 * so releasing them stays with the caller.
 */
#include "kivo/net/hostentry.h"

#include "kivo/bugcheck.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace Kivo
{
namespace Net
{

HostEntry::HostEntry() {}

HostEntry::HostEntry(struct addrinfo* ainfo)
{
    KIVO_ASSERT_NOT_NULL(ainfo);
    // A later canonical name replaces an earlier one, and nodes that are not IPv4 add no address.
    for (struct addrinfo* ai = ainfo; ai; ai = ai->ai_next)
    {
        if (ai->ai_canonname)
            _name.assign(ai->ai_canonname);
        if (ai->ai_addrlen && ai->ai_addr && ai->ai_addr->sa_family == AF_INET)
        {
            const struct sockaddr_in* sin = reinterpret_cast<const struct sockaddr_in*>(ai->ai_addr);
            _addresses.push_back(IPAddress(&sin->sin_addr, sizeof(sin->sin_addr)));
        }
    }
}

HostEntry::HostEntry(struct hostent* entry)
{
    KIVO_ASSERT_NOT_NULL(entry);
    _name = entry->h_name;
    if (entry->h_aliases)
    {
        // The array has no count; a null pointer marks its end.
        for (char** alias = entry->h_aliases; *alias; ++alias)
            _aliases.push_back(*alias);
    }
    if (entry->h_addr_list)
    {
        for (char** address = entry->h_addr_list; *address; ++address)
            _addresses.push_back(IPAddress(*address, entry->h_length));
    }
}

HostEntry::HostEntry(const HostEntry& entry)
    : _name(entry._name), _aliases(entry._aliases), _addresses(entry._addresses)
{
}

HostEntry& HostEntry::operator=(const HostEntry& entry)
{
    if (&entry != this)
    {
        // Copying first means an exception here leaves this object unchanged.
        HostEntry copy(entry);
        swap(copy);
    }
    return *this;
}

HostEntry::~HostEntry() {}

void HostEntry::swap(HostEntry& entry)
{
    std::swap(_name, entry._name);
    std::swap(_aliases, entry._aliases);
    std::swap(_addresses, entry._addresses);
}

} // namespace Net
} // namespace Kivo
