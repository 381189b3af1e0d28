#ifndef KIVO_DNSSD_DNSSDBROWSER_H
#define KIVO_DNSSD_DNSSDBROWSER_H

#include "kivo/basicevent.h"
#include "kivo/dnssd/domain.h"
#include "kivo/dnssd/error.h"
#include "kivo/dnssd/opaquehandle.h"
#include "kivo/dnssd/record.h"
#include "kivo/dnssd/service.h"
#include "kivo/net/ipaddress.h"

#include <string>

namespace Kivo
{
namespace DNSSD
{

// The browse side of a backend: browsing for services, resolving them,
// enumerating domains, querying records and resolving host names. Every
// operation returns its handle at once; what it finds arrives as events
// carrying that handle, raised on the backend's event thread. The values in
// the argument records are valid only during the notification.
class DNSSDBrowser
{
public:
    enum Options
    {
        // Set in an event's flags when more results of the same operation follow at once.
        MORE_COMING = 0x01,
        // resolve: on all interfaces instead of the service's own one.
        RESOLVE_ANY_INTERFACE = 0x02,
        // queryRecord, resolveHost: ask by multicast even outside the local domain.
        FORCE_MULTICAST = 0x04,
        // queryRecord: keep the query open as a long-lived query.
        LONG_LIVED_QUERY = 0x08
    };

    struct ServiceEventArgs
    {
        ServiceEventArgs(BrowseHandle h, int f, const Service& s) : browseHandle(h), flags(f), service(s) {}

        BrowseHandle browseHandle;
        int flags;
        const Service& service;
    };

    struct DomainEventArgs
    {
        DomainEventArgs(BrowseHandle h, int f, const Domain& d) : browseHandle(h), flags(f), domain(d) {}

        BrowseHandle browseHandle;
        int flags;
        const Domain& domain;
    };

    struct RecordEventArgs
    {
        RecordEventArgs(BrowseHandle h, int f, const Record& r) : browseHandle(h), flags(f), record(r) {}

        BrowseHandle browseHandle;
        int flags;
        const Record& record;
    };

    struct ResolveHostEventArgs
    {
        ResolveHostEventArgs(BrowseHandle h, int f, const std::string& hst, const Kivo::Net::IPAddress& addr,
                             int intf, UInt32 t)
            : browseHandle(h), flags(f), host(hst), address(addr), networkInterface(intf), ttl(t)
        {
        }

        BrowseHandle browseHandle;
        int flags;
        std::string host;
        Kivo::Net::IPAddress address;
        int networkInterface;
        UInt32 ttl;
    };

    struct ErrorEventArgs
    {
        ErrorEventArgs(BrowseHandle h, int f, const Error& e) : browseHandle(h), flags(f), error(e) {}

        BrowseHandle browseHandle;
        int flags;
        const Error& error;
    };

    Kivo::BasicEvent<const ErrorEventArgs> browseFailed;
    Kivo::BasicEvent<const ServiceEventArgs> serviceAdded;
    Kivo::BasicEvent<const ServiceEventArgs> serviceRemoved;
    Kivo::BasicEvent<const ErrorEventArgs> resolveFailed;
    // Carries the full name, host, port and TXT properties.
    Kivo::BasicEvent<const ServiceEventArgs> serviceResolved;
    Kivo::BasicEvent<const DomainEventArgs> browseDomainAdded;
    Kivo::BasicEvent<const DomainEventArgs> browseDomainRemoved;
    Kivo::BasicEvent<const ErrorEventArgs> browseDomainsFailed;
    Kivo::BasicEvent<const DomainEventArgs> registrationDomainAdded;
    Kivo::BasicEvent<const DomainEventArgs> registrationDomainRemoved;
    Kivo::BasicEvent<const ErrorEventArgs> registrationDomainsFailed;
    Kivo::BasicEvent<const RecordEventArgs> recordAdded;
    Kivo::BasicEvent<const RecordEventArgs> recordRemoved;
    Kivo::BasicEvent<const ErrorEventArgs> queryFailed;
    Kivo::BasicEvent<const ResolveHostEventArgs> hostResolved;
    Kivo::BasicEvent<const ErrorEventArgs> hostResolveFailed;

    DNSSDBrowser(const DNSSDBrowser&) = delete;
    DNSSDBrowser& operator=(const DNSSDBrowser&) = delete;

    // Browses for instances of a service type; an empty domain means the
    // default browse domains. No option applies to browsing. Interface 0
    // means all interfaces, here and below.
    virtual BrowseHandle browse(const std::string& type, const std::string& domain, int options = 0,
                                int networkInterface = 0) = 0;
    // Resolves a service found by browsing (its name, type, domain and
    // interface); ends by itself with the first reply.
    virtual BrowseHandle resolve(const Service& service, int options = 0) = 0;
    virtual BrowseHandle enumerateBrowseDomains(int networkInterface = 0) = 0;
    virtual BrowseHandle enumerateRegistrationDomains(int networkInterface = 0) = 0;
    virtual BrowseHandle queryRecord(const std::string& name, UInt16 type, UInt16 clazz, int options = 0,
                                     int networkInterface = 0) = 0;
    // Resolves a host name to an address; ends by itself with the first reply.
    virtual BrowseHandle resolveHost(const std::string& host, int options = 0, int networkInterface = 0) = 0;
    // Ends a running operation and resets the handle. A resolve or host
    // resolution that has answered has ended already and is not cancelled.
    virtual void cancel(BrowseHandle& browseHandle) = 0;

protected:
    DNSSDBrowser();
    virtual ~DNSSDBrowser();
};

} // namespace DNSSD
} // namespace Kivo

#endif
