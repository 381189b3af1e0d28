#ifndef KIVO_NET_HOSTENTRY_H
#define KIVO_NET_HOSTENTRY_H

#include "kivo/net/ipaddress.h"

#include <string>
#include <vector>

struct addrinfo;
struct hostent;

namespace Kivo
{
namespace Net
{

// The answer of a name look-up: canonical name, aliases and IPv4 addresses.
class HostEntry
{
public:
    typedef std::vector<std::string> AliasList;
    typedef std::vector<IPAddress> AddressList;

    HostEntry();
    // From a getaddrinfo result list: the last canonical name found and every
    // IPv4 address in list order (other families are skipped).
    explicit HostEntry(struct addrinfo* ainfo);
    // From a platform host record.
    explicit HostEntry(struct hostent* entry);
    HostEntry(const HostEntry& entry);
    HostEntry& operator=(const HostEntry& entry);
    ~HostEntry();

    void swap(HostEntry& entry);

    const std::string& name() const { return _name; }
    const AliasList& aliases() const { return _aliases; }
    const AddressList& addresses() const { return _addresses; }

private:
    std::string _name;
    AliasList _aliases;
    AddressList _addresses;
};

} // namespace Net
} // namespace Kivo

#endif
