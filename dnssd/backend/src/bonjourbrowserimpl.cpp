/*
 * Turns browse, resolve, domain and record requests into operations of the DNS-SD client library,
 * and their replies into events. A request runs through startWatched, which starts the operation
 * and gives its reference to the event loop; the caller gets that reference as a BrowseHandle.
 * Later the loop thread lets the library call one of the static callbacks, which finds the browser
 * in its context pointer and passes the reply to the matching handler. Handlers check the error
 * code first, then build a value and notify. Resolves also keep the requested service in
 * _pendingResolves, which the loop lock guards, until the first reply or a cancel.
 */
#include "kivo/dnssd/backend/bonjourbrowserimpl.h"

#include "kivo/byteorder.h"
#include "kivo/dnssd/backend/bonjourresponderimpl.h"
#include "kivo/dnssd/backend/eventloop.h"
#include "kivo/dnssd/dnssdexception.h"
#include "kivo/reportederrors.h"
#include "replytext.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace Kivo
{
namespace DNSSD
{
namespace Bonjour
{

namespace
{

// RFC 6763 keys are at most 255 bytes, plus the terminating zero.
const std::uint16_t KEY_BUFFER_SIZE = 256;

// The record type and class of an IPv4 address.
const UInt16 TYPE_A = 1;
const UInt16 CLASS_IN = 1;

// Starts a platform operation under the loop lock and hands its reference to
// the loop, or throws the operation's exception with nothing registered.
template <class Start> DNSServiceRef startWatched(EventLoop& loop, Start start, const std::string& text)
{
    // Held from the start of the operation until the loop knows the reference. The lock is
    // recursive, so a caller such as resolve may already hold it.
    EventLoop::ScopedLock lock(loop);
    DNSServiceRef sdRef = nullptr;
    DNSServiceErrorType rc = start(&sdRef);
    if (rc != DNSSDClient::NO_ERROR)
        throw DNSSDException(text, BonjourResponderImpl::describeError(rc), rc);
    // Reached only on success, so the loop never watches a reference from a failed start.
    loop.add(sdRef);
    return sdRef;
}

// Browse and registration domains differ only in the flag and the callback.
DNSServiceRef enumerateDomains(EventLoop& loop, DNSServiceFlags which, int networkInterface,
                               DNSServiceDomainEnumReply callback, void* context, const std::string& text)
{
    return startWatched(
        loop,
        [&](DNSServiceRef* ref)
        {
            // The cast keeps the bit pattern: an interface of -1 becomes 4294967295, the value of
            // INTERFACE_LOCAL_ONLY.
            return DNSServiceEnumerateDomains(ref, which, static_cast<std::uint32_t>(networkInterface),
                                              callback, context);
        },
        text);
}

// Only the more-coming bit is passed on to event receivers; the handlers use up the others
// themselves. Flags 0x3 (add, more coming) give MORE_COMING, and 0x2 gives 0.
int eventFlags(DNSServiceFlags flags)
{
    return (flags & DNSSDClient::FLAG_MORE_COMING) ? DNSSDBrowser::MORE_COMING : 0;
}

// The callbacks given to the client library: they hand the reply to the
// browser and let nothing propagate into the library or the loop.
template <class F> void guarded(F f)
{
    // An event receiver runs inside f, so its exceptions end here too. Unwinding through the C
    // library's frames could leave its state broken or end the process.
    try
    {
        f();
    }
    catch (...)
    {
        reportCurrentException();
    }
}

// The context is the browser that started the operation, so the browser must outlive its open
// operations. The lambda may capture by reference because guarded runs it before returning.
void browseCallback(DNSServiceRef sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex,
                    DNSServiceErrorType errorCode, const char* serviceName, const char* regtype,
                    const char* replyDomain, void* context)
{
    guarded(
        [&]
        {
            static_cast<BonjourBrowserImpl*>(context)->onBrowseReply(sdRef, flags, interfaceIndex, errorCode,
                                                                     serviceName, regtype, replyDomain);
        });
}

// The port is passed on as it came, in network byte order; onResolveReply converts it.
void resolveCallback(DNSServiceRef sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex,
                     DNSServiceErrorType errorCode, const char* fullName, const char* hostTarget,
                     std::uint16_t port, std::uint16_t txtLen, const unsigned char* txtRecord, void* context)
{
    guarded(
        [&]
        {
            static_cast<BonjourBrowserImpl*>(context)->onResolveReply(
                sdRef, flags, interfaceIndex, errorCode, fullName, hostTarget, port, txtLen, txtRecord);
        });
}

// Both kinds of domain arrive with the same reply signature; the callback chosen at the start
// decides which set of events is raised.
void browseDomainsCallback(DNSServiceRef sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex,
                           DNSServiceErrorType errorCode, const char* replyDomain, void* context)
{
    guarded(
        [&]
        {
            static_cast<BonjourBrowserImpl*>(context)->onEnumerateBrowseDomainsReply(
                sdRef, flags, interfaceIndex, errorCode, replyDomain);
        });
}

void registrationDomainsCallback(DNSServiceRef sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex,
                                 DNSServiceErrorType errorCode, const char* replyDomain, void* context)
{
    guarded(
        [&]
        {
            static_cast<BonjourBrowserImpl*>(context)->onEnumerateRegistrationDomainsReply(
                sdRef, flags, interfaceIndex, errorCode, replyDomain);
        });
}

void queryRecordCallback(DNSServiceRef sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex,
                         DNSServiceErrorType errorCode, const char* fullName, std::uint16_t rrtype,
                         std::uint16_t rrclass, std::uint16_t rdlen, const void* rdata, std::uint32_t ttl,
                         void* context)
{
    guarded(
        [&]
        {
            static_cast<BonjourBrowserImpl*>(context)->onQueryRecordReply(
                sdRef, flags, interfaceIndex, errorCode, fullName, rrtype, rrclass, rdlen, rdata, ttl);
        });
}

// Differs from queryRecordCallback in its target: the record is the answer to a host resolution
// and must not appear as a recordAdded event. The record class is dropped, as the handler does not
// look at it.
void hostRecordCallback(DNSServiceRef sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex,
                        DNSServiceErrorType errorCode, const char* fullName, std::uint16_t rrtype,
                        std::uint16_t, std::uint16_t rdlen, const void* rdata, std::uint32_t ttl,
                        void* context)
{
    guarded(
        [&]
        {
            static_cast<BonjourBrowserImpl*>(context)->onHostRecordReply(
                sdRef, flags, interfaceIndex, errorCode, fullName, rrtype, rdlen, rdata, ttl);
        });
}

void resolveHostCallback(DNSServiceRef sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex,
                         DNSServiceErrorType errorCode, const char* hostname, const struct sockaddr* address,
                         std::uint32_t ttl, void* context)
{
    guarded(
        [&]
        {
            static_cast<BonjourBrowserImpl*>(context)->onResolveHostReply(sdRef, flags, interfaceIndex,
                                                                          errorCode, hostname, address, ttl);
        });
}

} // namespace

// Only a reference is kept, so the loop must outlive the browser; BonjourResponderImpl declares
// its loop before its browser for that order.
BonjourBrowserImpl::BonjourBrowserImpl(EventLoop& eventLoop) : _eventLoop(eventLoop) {}

BonjourBrowserImpl::~BonjourBrowserImpl() {}

// The lock is free again before the handle is returned, so the loop thread may raise the first
// event before the caller has stored the handle. Receivers that compare handles must allow for
// that.
BrowseHandle BonjourBrowserImpl::browse(const std::string& type, const std::string& domain, int,
                                        int networkInterface)
{
    DNSServiceRef sdRef = startWatched(
        _eventLoop,
        [&](DNSServiceRef* ref)
        {
            return DNSServiceBrowse(ref, 0, static_cast<std::uint32_t>(networkInterface), type.c_str(),
                                    optionalText(domain), browseCallback, this);
        },
        "Failed to browse for " + type);
    return BrowseHandle(sdRef);
}

BrowseHandle BonjourBrowserImpl::resolve(const Service& service, int options)
{
    // startWatched takes the lock again and gives up only its own hold on return. Without this
    // outer one, the lock would be open between the start and the entry in _pendingResolves, and a
    // quick reply would be dropped as unknown.
    EventLoop::ScopedLock lock(_eventLoop);
    // A service found on interface 3 is resolved on 3, unless RESOLVE_ANY_INTERFACE replaces it
    // with 0.
    int intf = (options & RESOLVE_ANY_INTERFACE) ? 0 : service.networkInterface();
    DNSServiceRef sdRef = startWatched(
        _eventLoop,
        [&](DNSServiceRef* ref)
        {
            return DNSServiceResolve(ref, 0, static_cast<std::uint32_t>(intf), service.name().c_str(),
                                     service.type().c_str(), service.domain().c_str(), resolveCallback, this);
        },
        "Failed to resolve " + service.name());
    // Still under the lock: no reply is processed before the entry exists.
    _pendingResolves[sdRef] = service;
    // The entry stays until onResolveReply or cancel erases it. When the start fails, the
    // exception leaves before an entry is made.
    return BrowseHandle(sdRef);
}

BrowseHandle BonjourBrowserImpl::enumerateBrowseDomains(int networkInterface)
{
    return BrowseHandle(enumerateDomains(_eventLoop, DNSSDClient::FLAG_BROWSE_DOMAINS, networkInterface,
                                         browseDomainsCallback, this, "Failed to enumerate browse domains"));
}

BrowseHandle BonjourBrowserImpl::enumerateRegistrationDomains(int networkInterface)
{
    return BrowseHandle(enumerateDomains(_eventLoop, DNSSDClient::FLAG_REGISTRATION_DOMAINS, networkInterface,
                                         registrationDomainsCallback, this,
                                         "Failed to enumerate registration domains"));
}

BrowseHandle BonjourBrowserImpl::queryRecord(const std::string& name, UInt16 type, UInt16 clazz, int options,
                                             int networkInterface)
{
    // The two options are independent and may be combined: both together give 0x400 | 0x100 =
    // 0x500. Other option bits have no effect here.
    DNSServiceFlags flags = 0;
    if (options & FORCE_MULTICAST)
        flags |= DNSSDClient::FLAG_FORCE_MULTICAST;
    if (options & LONG_LIVED_QUERY)
        flags |= DNSSDClient::FLAG_LONG_LIVED_QUERY;
    DNSServiceRef sdRef = startWatched(
        _eventLoop,
        [&](DNSServiceRef* ref)
        {
            return DNSServiceQueryRecord(ref, flags, static_cast<std::uint32_t>(networkInterface),
                                         name.c_str(), type, clazz, queryRecordCallback, this);
        },
        "Failed to query record " + name);
    return BrowseHandle(sdRef);
}

BrowseHandle BonjourBrowserImpl::resolveHost(const std::string& host, int options, int networkInterface)
{
    // Computed once for both ways of resolving, so forced multicast holds whichever one the
    // library supports.
    DNSServiceFlags flags = (options & FORCE_MULTICAST) ? DNSSDClient::FLAG_FORCE_MULTICAST : 0;
    // Where the library cannot look up addresses, the host's address record
    // is queried. Host addresses are IPv4 addresses (the only kind the
    // address type holds), so it is the A record.
    if (DNSSDClient::isAvailable() && !DNSSDClient::providesAddressInfo())
    {
        return BrowseHandle(startWatched(
            _eventLoop,
            [&](DNSServiceRef* ref)
            {
                return DNSServiceQueryRecord(ref, flags, static_cast<std::uint32_t>(networkInterface),
                                             host.c_str(), TYPE_A, CLASS_IN, hostRecordCallback, this);
            },
            "Failed to resolve host " + host));
    }
    // A library that cannot be loaded also leads here: the call then returns SERVICE_NOT_RUNNING,
    // and startWatched throws as for any failed start.
    DNSServiceRef sdRef = startWatched(
        _eventLoop,
        [&](DNSServiceRef* ref)
        {
            return DNSServiceGetAddrInfo(ref, flags, static_cast<std::uint32_t>(networkInterface), 0,
                                         host.c_str(), resolveHostCallback, this);
        },
        "Failed to resolve host " + host);
    return BrowseHandle(sdRef);
}

// Ends an operation of any kind; for one that is not a resolve, the erase finds nothing and does
// nothing. Because the lock is recursive, an event receiver on the loop thread can call this
// without blocking itself.
void BonjourBrowserImpl::cancel(BrowseHandle& browseHandle)
{
    EventLoop::ScopedLock lock(_eventLoop);
    DNSServiceRef sdRef = browseHandle.cast<DNSServiceRef>();
    _pendingResolves.erase(sdRef);
    // Only hands the reference over. The loop frees it later, since the library may be in the
    // middle of a callback for this very reference.
    _eventLoop.remove(sdRef);
    // Done last, as the reference is read from the handle above; afterwards the caller no longer
    // holds a reference that is about to be freed.
    browseHandle.reset();
}

// Shared by the failure paths of all handlers. The event's flags are 0, so an error never
// announces more replies.
void BonjourBrowserImpl::raiseError(Kivo::BasicEvent<const ErrorEventArgs>& event, DNSServiceRef sdRef,
                                    UInt32 interfaceIndex, DNSServiceErrorType errorCode)
{
    Error error(static_cast<int>(interfaceIndex), errorCode, BonjourResponderImpl::describeError(errorCode));
    // The handle serves to identify the operation. The resolve handlers have already given the
    // reference to the loop for release by now, so it must not be used for further library calls.
    ErrorEventArgs args(BrowseHandle(sdRef), 0, error);
    event.notify(this, args);
}

// Called any number of times for one browse. Unlike a resolve, neither a result nor an error makes
// this handler give the reference back; the caller ends the browse with cancel.
void BonjourBrowserImpl::onBrowseReply(DNSServiceRef sdRef, DNSServiceFlags flags, UInt32 interfaceIndex,
                                       DNSServiceErrorType errorCode, const char* serviceName,
                                       const char* regtype, const char* replyDomain)
{
    if (errorCode != DNSSDClient::NO_ERROR)
    {
        raiseError(browseFailed, sdRef, interfaceIndex, errorCode);
        return;
    }
    Service service(static_cast<int>(interfaceIndex), replyText(serviceName), replyText(regtype),
                    replyText(replyDomain));
    ServiceEventArgs args(BrowseHandle(sdRef), eventFlags(flags), service);
    // The add bit alone picks the event; a reply without it is a removal. Flags 0x1 therefore mean
    // a service removed with more replies coming.
    if (flags & DNSSDClient::FLAG_ADD)
        serviceAdded.notify(this, args);
    else
        serviceRemoved.notify(this, args);
}

void BonjourBrowserImpl::onResolveReply(DNSServiceRef sdRef, DNSServiceFlags flags, UInt32 interfaceIndex,
                                        DNSServiceErrorType errorCode, const char* fullName,
                                        const char* hostTarget, UInt16 port, UInt16 txtLen,
                                        const unsigned char* txtRecord)
{
    // Looked up before anything is erased, as both the error and the success path need the entry.
    // The loop's remove does not touch this map, so the iterator stays valid.
    auto it = _pendingResolves.find(sdRef);
    // Comes before every return and every event, so the resolve ends whatever the outcome, even
    // when a receiver throws. The release is deferred, which is why sdRef can still identify the
    // operation below.
    _eventLoop.remove(sdRef);
    if (errorCode != DNSSDClient::NO_ERROR)
    {
        if (it != _pendingResolves.end())
            _pendingResolves.erase(it);
        raiseError(resolveFailed, sdRef, interfaceIndex, errorCode);
        return;
    }
    // Without an entry there is no requested service to complete, so the result is dropped. An
    // error is reported either way.
    if (it == _pendingResolves.end())
        return;
    // Name, type and domain come from the request, because the reply carries only the full name;
    // the interface is the one that answered. The port needs converting: 8080 arrives as bytes 1F
    // 90, which a little-endian machine would read as 36895.
    Service service(static_cast<int>(interfaceIndex), it->second.name(), replyText(fullName),
                    it->second.type(), it->second.domain(), replyText(hostTarget),
                    Kivo::ByteOrder::fromNetwork(port));
    // After the last use of the entry and before the event. An entry left behind by a throwing
    // receiver could be matched with a later operation whose reference has the same address.
    _pendingResolves.erase(it);
    parseTXTRecord(txtLen, txtRecord, service.properties(), service.keysWithoutValue());
    ServiceEventArgs args(BrowseHandle(sdRef), eventFlags(flags), service);
    serviceResolved.notify(this, args);
}

// The caller supplies the three events, so browse and registration domains share one treatment of
// errors, additions and removals.
void BonjourBrowserImpl::onDomainReply(DNSServiceRef sdRef, DNSServiceFlags flags, UInt32 interfaceIndex,
                                       DNSServiceErrorType errorCode, const char* replyDomain,
                                       DomainEvent& added, DomainEvent& removed,
                                       Kivo::BasicEvent<const ErrorEventArgs>& failed)
{
    if (errorCode != DNSSDClient::NO_ERROR)
    {
        raiseError(failed, sdRef, interfaceIndex, errorCode);
        return;
    }
    // The default bit becomes part of the domain itself, not of the event flags: 0x6 is a default
    // domain added, 0x2 an ordinary one added.
    Domain domain(static_cast<int>(interfaceIndex), replyText(replyDomain),
                  (flags & DNSSDClient::FLAG_DEFAULT) != 0);
    DomainEventArgs args(BrowseHandle(sdRef), eventFlags(flags), domain);
    if (flags & DNSSDClient::FLAG_ADD)
        added.notify(this, args);
    else
        removed.notify(this, args);
}

void BonjourBrowserImpl::onEnumerateBrowseDomainsReply(DNSServiceRef sdRef, DNSServiceFlags flags,
                                                       UInt32 interfaceIndex, DNSServiceErrorType errorCode,
                                                       const char* replyDomain)
{
    onDomainReply(sdRef, flags, interfaceIndex, errorCode, replyDomain, browseDomainAdded,
                  browseDomainRemoved, browseDomainsFailed);
}

void BonjourBrowserImpl::onEnumerateRegistrationDomainsReply(DNSServiceRef sdRef, DNSServiceFlags flags,
                                                             UInt32 interfaceIndex,
                                                             DNSServiceErrorType errorCode,
                                                             const char* replyDomain)
{
    onDomainReply(sdRef, flags, interfaceIndex, errorCode, replyDomain, registrationDomainAdded,
                  registrationDomainRemoved, registrationDomainsFailed);
}

void BonjourBrowserImpl::onQueryRecordReply(DNSServiceRef sdRef, DNSServiceFlags flags, UInt32 interfaceIndex,
                                            DNSServiceErrorType errorCode, const char* fullName,
                                            UInt16 rrtype, UInt16 rrclass, UInt16 rdlen, const void* rdata,
                                            UInt32 ttl)
{
    if (errorCode != DNSSDClient::NO_ERROR)
    {
        raiseError(queryFailed, sdRef, interfaceIndex, errorCode);
        return;
    }
    // With null data the length is forced to 0, so the record never claims bytes that are not
    // there.
    Record record(static_cast<int>(interfaceIndex), replyText(fullName), rrtype, rrclass, rdata ? rdlen : 0,
                  rdata, ttl);
    RecordEventArgs args(BrowseHandle(sdRef), eventFlags(flags), record);
    if (flags & DNSSDClient::FLAG_ADD)
        recordAdded.notify(this, args);
    else
        recordRemoved.notify(this, args);
}

// Ends both kinds of host resolution: address lookups come straight from their callback, A record
// queries by way of onHostRecordReply.
void BonjourBrowserImpl::onResolveHostReply(DNSServiceRef sdRef, DNSServiceFlags flags, UInt32 interfaceIndex,
                                            DNSServiceErrorType errorCode, const char* hostname,
                                            const struct sockaddr* address, UInt32 ttl)
{
    // First, so that errors and results alike end the operation after one reply.
    _eventLoop.remove(sdRef);
    if (errorCode != DNSSDClient::NO_ERROR)
    {
        raiseError(hostResolveFailed, sdRef, interfaceIndex, errorCode);
        return;
    }
    // Stays default-constructed when the reply has no address or one that is not IPv4;
    // hostResolved is raised even then.
    Kivo::Net::IPAddress ipAddress;
    if (address && address->sa_family == AF_INET)
    {
        struct sockaddr_in sin;
        // Copied into a local structure rather than read through a cast pointer, which need not be
        // aligned for sockaddr_in.
        std::memcpy(&sin, address, sizeof(sin));
        ipAddress = Kivo::Net::IPAddress(&sin.sin_addr, sizeof(sin.sin_addr));
    }
    ResolveHostEventArgs args(BrowseHandle(sdRef), eventFlags(flags), replyText(hostname), ipAddress,
                              static_cast<int>(interfaceIndex), ttl);
    hostResolved.notify(this, args);
}

// Dresses the record up as an IPv4 socket address and lets onResolveHostReply do the rest, so
// receivers see the same events for both ways of resolving.
void BonjourBrowserImpl::onHostRecordReply(DNSServiceRef sdRef, DNSServiceFlags flags, UInt32 interfaceIndex,
                                           DNSServiceErrorType errorCode, const char* fullName, UInt16 rrtype,
                                           UInt16 rdlen, const void* rdata, UInt32 ttl)
{
    struct sockaddr_in sin;
    std::memset(&sin, 0, sizeof(sin));
    // An error skips the checks, because its record fields need not be filled in, and goes on with
    // a null address. A reply that fails the checks returns with the query still open, so a later
    // one can answer it.
    if (errorCode == DNSSDClient::NO_ERROR)
    {
        // Only an address being added ends the resolution.
        if (!(flags & DNSSDClient::FLAG_ADD) || !rdata || rrtype != TYPE_A || rdlen != sizeof(sin.sin_addr))
            return;
        sin.sin_family = AF_INET;
        // The length was checked to be exactly that of sin_addr, so the copy fits. The bytes are
        // already in network order: C0 A8 01 0A is 192.168.1.10.
        std::memcpy(&sin.sin_addr, rdata, rdlen);
    }
    onResolveHostReply(
        sdRef, flags, interfaceIndex, errorCode, fullName,
        errorCode == DNSSDClient::NO_ERROR ? reinterpret_cast<const struct sockaddr*>(&sin) : nullptr, ttl);
}

void BonjourBrowserImpl::parseTXTRecord(UInt16 length, const void* data,
                                        Kivo::Net::NameValueCollection& properties,
                                        Service::KeySet& keysWithoutValue)
{
    // A record without data adds nothing and leaves both collections as they were.
    if (!data)
        return;
    const char* begin = static_cast<const char*>(data);
    const char* end = begin + length;
    // Every item takes at least its length byte, whatever count the library reports.
    std::uint16_t count = std::min(TXTRecordGetCount(length, data), length);
    // For the six bytes 03 "a=1" 01 "b" there are two items: "a" gets the value "1"; "b" comes
    // back with a null value, so it gets an empty value and an entry in keysWithoutValue.
    for (std::uint16_t i = 0; i < count; ++i)
    {
        // Cleared anew for each item. The result code of the call below is not looked at; a call
        // that fills in nothing leaves the key empty, and the item is skipped.
        char key[KEY_BUFFER_SIZE] = {0};
        std::uint8_t valueLength = 0;
        const void* value = nullptr;
        TXTRecordGetItemAtIndex(length, data, i, KEY_BUFFER_SIZE, key, &valueLength, &value);
        // Ends the key even if the library filled the whole buffer.
        key[KEY_BUFFER_SIZE - 1] = '\0';
        if (key[0] == '\0')
            continue;
        const char* v = static_cast<const char*>(value);
        // Compares with the bytes left instead of adding to the pointer, which could run past the
        // record. In a record of six bytes, a value at offset 3 may have at most 3 bytes. A value
        // at the very end passes only with length 0, as for a final "key=".
        if (v && (v < begin || v > end || valueLength > end - v))
            continue;
        // Built from pointer and length, as the value has no terminating zero and may contain zero
        // bytes.
        properties.add(key, v ? std::string(v, valueLength) : std::string());
        if (!v)
            keysWithoutValue.insert(key);
    }
}

} // namespace Bonjour
} // namespace DNSSD
} // namespace Kivo
