#include "environment_posix.h"

#include "kivo/exception.h"
#include "kivo/mutex.h"

#include <cstdlib>
#include <cstring>
#include <ifaddrs.h>
#include <limits.h>
#include <linux/if_packet.h>
#include <net/if_arp.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace Kivo
{

namespace
{

// getenv and setenv are not safe against each other: every access to the
// environment through this class takes this lock.
FastMutex& environmentMutex()
{
    static FastMutex mutex;
    return mutex;
}

struct utsname systemName()
{
    struct utsname uts;
    if (::uname(&uts) != 0)
        throw SystemException("Cannot get OS version information");
    return uts;
}

} // namespace

std::string EnvironmentImpl::getImpl(const std::string& name)
{
    FastMutex::ScopedLock lock(environmentMutex());
    const char* value = std::getenv(name.c_str());
    if (!value)
        throw NotFoundException(name);
    return value;
}

bool EnvironmentImpl::hasImpl(const std::string& name)
{
    FastMutex::ScopedLock lock(environmentMutex());
    return std::getenv(name.c_str()) != nullptr;
}

void EnvironmentImpl::setImpl(const std::string& name, const std::string& value)
{
    FastMutex::ScopedLock lock(environmentMutex());
    // A name with '=' or NUL, or a value with NUL, would be stored cut short.
    if (name.find('\0') != std::string::npos || value.find('\0') != std::string::npos ||
        ::setenv(name.c_str(), value.c_str(), 1) != 0)
        throw SystemException("cannot set environment variable: " + name);
}

std::string EnvironmentImpl::osNameImpl()
{
    return systemName().sysname;
}

std::string EnvironmentImpl::osDisplayNameImpl()
{
    return osNameImpl();
}

std::string EnvironmentImpl::osVersionImpl()
{
    return systemName().release;
}

std::string EnvironmentImpl::osArchitectureImpl()
{
    return systemName().machine;
}

std::string EnvironmentImpl::nodeNameImpl()
{
    char name[HOST_NAME_MAX + 1];
    if (::gethostname(name, sizeof(name)) != 0)
        throw SystemException("Cannot get computer name");
    name[HOST_NAME_MAX] = '\0';
    return name;
}

void EnvironmentImpl::nodeIdImpl(NodeId& id)
{
    std::memset(id, 0, sizeof(id));
    struct ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return;
    // Link-layer entries come in interface index order; take the first
    // Ethernet one with a 6-byte address.
    for (struct ifaddrs* entry = list; entry; entry = entry->ifa_next)
    {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_PACKET)
            continue;
        const struct sockaddr_ll* link = reinterpret_cast<const struct sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_hatype == ARPHRD_ETHER && link->sll_halen == sizeof(id))
        {
            std::memcpy(id, link->sll_addr, sizeof(id));
            break;
        }
    }
    ::freeifaddrs(list);
}

unsigned EnvironmentImpl::processorCountImpl()
{
    long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? unsigned(count) : 1;
}

} // namespace Kivo
