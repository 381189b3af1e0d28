#ifndef KIVO_DNSSD_BACKEND_BONJOURBROWSERIMPL_H
#define KIVO_DNSSD_BACKEND_BONJOURBROWSERIMPL_H

#include "kivo/dnssd/backend/dnssdclient.h"
#include "kivo/dnssd/dnssdbrowser.h"

#include <map>

namespace Kivo
{
namespace DNSSD
{
namespace Bonjour
{

class EventLoop;

// The browser over the platform's DNS-SD client library. Each operation
// starts one platform operation under the loop lock and hands its reference
// to the event loop; the replies come back on the loop thread through the
// reply handlers, which turn them into values and raise the events.
class BonjourBrowserImpl : public DNSSDBrowser
{
public:
    explicit BonjourBrowserImpl(EventLoop& eventLoop);
    ~BonjourBrowserImpl() override;

    BonjourBrowserImpl(const BonjourBrowserImpl&) = delete;
    BonjourBrowserImpl& operator=(const BonjourBrowserImpl&) = delete;

    BrowseHandle browse(const std::string& type, const std::string& domain, int options = 0,
                        int networkInterface = 0) override;
    BrowseHandle resolve(const Service& service, int options = 0) override;
    BrowseHandle enumerateBrowseDomains(int networkInterface = 0) override;
    BrowseHandle enumerateRegistrationDomains(int networkInterface = 0) override;
    BrowseHandle queryRecord(const std::string& name, UInt16 type, UInt16 clazz, int options = 0,
                             int networkInterface = 0) override;
    BrowseHandle resolveHost(const std::string& host, int options = 0, int networkInterface = 0) override;
    void cancel(BrowseHandle& browseHandle) override;

    // Reply handlers: called on the loop thread, with the loop lock held, by
    // the callbacks given to the client library.
    void onBrowseReply(DNSServiceRef sdRef, DNSServiceFlags flags, UInt32 interfaceIndex,
                       DNSServiceErrorType errorCode, const char* serviceName, const char* regtype,
                       const char* replyDomain);
    // A resolve ends with its first reply.
    void onResolveReply(DNSServiceRef sdRef, DNSServiceFlags flags, UInt32 interfaceIndex,
                        DNSServiceErrorType errorCode, const char* fullName, const char* hostTarget,
                        UInt16 port, UInt16 txtLen, const unsigned char* txtRecord);
    void onEnumerateBrowseDomainsReply(DNSServiceRef sdRef, DNSServiceFlags flags, UInt32 interfaceIndex,
                                       DNSServiceErrorType errorCode, const char* replyDomain);
    void onEnumerateRegistrationDomainsReply(DNSServiceRef sdRef, DNSServiceFlags flags,
                                             UInt32 interfaceIndex, DNSServiceErrorType errorCode,
                                             const char* replyDomain);
    void onQueryRecordReply(DNSServiceRef sdRef, DNSServiceFlags flags, UInt32 interfaceIndex,
                            DNSServiceErrorType errorCode, const char* fullName, UInt16 rrtype,
                            UInt16 rrclass, UInt16 rdlen, const void* rdata, UInt32 ttl);
    // A host resolution ends with its first reply.
    void onResolveHostReply(DNSServiceRef sdRef, DNSServiceFlags flags, UInt32 interfaceIndex,
                            DNSServiceErrorType errorCode, const char* hostname,
                            const struct sockaddr* address, UInt32 ttl);
    // A reply to the A record query that resolves a host where the library
    // cannot look up addresses: the first address added, or an error, ends
    // it as a host reply would.
    void onHostRecordReply(DNSServiceRef sdRef, DNSServiceFlags flags, UInt32 interfaceIndex,
                           DNSServiceErrorType errorCode, const char* fullName, UInt16 rrtype, UInt16 rdlen,
                           const void* rdata, UInt32 ttl);

protected:
    // Appends the items of a TXT record to the properties, in record order;
    // items with an empty key are skipped. A bare key ("key", no "=") gets
    // an empty value and is added to keysWithoutValue; "key=" gets an empty
    // value only. Counts and value positions from the client library are
    // checked against the record's length.
    static void parseTXTRecord(UInt16 length, const void* data, Kivo::Net::NameValueCollection& properties,
                               Service::KeySet& keysWithoutValue);

private:
    typedef Kivo::BasicEvent<const DomainEventArgs> DomainEvent;

    void onDomainReply(DNSServiceRef sdRef, DNSServiceFlags flags, UInt32 interfaceIndex,
                       DNSServiceErrorType errorCode, const char* replyDomain, DomainEvent& added,
                       DomainEvent& removed, Kivo::BasicEvent<const ErrorEventArgs>& failed);
    void raiseError(Kivo::BasicEvent<const ErrorEventArgs>& event, DNSServiceRef sdRef, UInt32 interfaceIndex,
                    DNSServiceErrorType errorCode);

    EventLoop& _eventLoop;
    std::map<DNSServiceRef, Service> _pendingResolves;
};

} // namespace Bonjour
} // namespace DNSSD
} // namespace Kivo

#endif
