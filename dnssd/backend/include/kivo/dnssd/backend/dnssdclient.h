#ifndef KIVO_DNSSD_BACKEND_DNSSDCLIENT_H
#define KIVO_DNSSD_BACKEND_DNSSDCLIENT_H

#include <cstdint>
#include <string>

struct sockaddr;

// The types of the platform's public dns_sd C interface, as far as the
// backend uses them. They stay in the global namespace, where the C
// interface defines them, so that a client library's callbacks and ours
// agree on them.
extern "C"
{

    typedef struct _DNSServiceRef_t* DNSServiceRef;
    typedef struct _DNSRecordRef_t* DNSRecordRef;
    typedef std::uint32_t DNSServiceFlags;
    typedef std::int32_t DNSServiceErrorType;
    typedef std::uint32_t DNSServiceProtocol;

    // The opaque state of a TXT record being built; the client library keeps
    // its buffer pointer and lengths in it.
    typedef union _TXTRecordRef_t
    {
        char bytes[16];
        void* alignment;
    } TXTRecordRef;

    typedef void (*DNSServiceRegisterReply)(DNSServiceRef sdRef, DNSServiceFlags flags,
                                            DNSServiceErrorType errorCode, const char* name,
                                            const char* regtype, const char* domain, void* context);
    typedef void (*DNSServiceBrowseReply)(DNSServiceRef sdRef, DNSServiceFlags flags,
                                          std::uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                                          const char* serviceName, const char* regtype,
                                          const char* replyDomain, void* context);
    typedef void (*DNSServiceResolveReply)(DNSServiceRef sdRef, DNSServiceFlags flags,
                                           std::uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                                           const char* fullName, const char* hostTarget, std::uint16_t port,
                                           std::uint16_t txtLen, const unsigned char* txtRecord,
                                           void* context);
    typedef void (*DNSServiceDomainEnumReply)(DNSServiceRef sdRef, DNSServiceFlags flags,
                                              std::uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                                              const char* replyDomain, void* context);
    typedef void (*DNSServiceQueryRecordReply)(DNSServiceRef sdRef, DNSServiceFlags flags,
                                               std::uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                                               const char* fullName, std::uint16_t rrtype,
                                               std::uint16_t rrclass, std::uint16_t rdlen, const void* rdata,
                                               std::uint32_t ttl, void* context);
    typedef void (*DNSServiceGetAddrInfoReply)(DNSServiceRef sdRef, DNSServiceFlags flags,
                                               std::uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                                               const char* hostname, const struct sockaddr* address,
                                               std::uint32_t ttl, void* context);
}

namespace Kivo
{
namespace DNSSD
{
namespace Bonjour
{

// The platform's DNS-SD client library, loaded by name at run time. Each
// function below calls the library function of the same name, looked up on
// its first call. When the library cannot be loaded or lacks the function,
// a fixed result stands in: SERVICE_NOT_RUNNING for an error code, -1 for a
// descriptor, 0 for a count or length, null for a pointer; the others do
// nothing.
class DNSSDClient
{
public:
    enum
    {
        NO_ERROR = 0,
        SERVICE_NOT_RUNNING = -65563
    };

    // Flags of the interface that the backend passes or reads.
    enum Flags
    {
        FLAG_MORE_COMING = 0x1,
        FLAG_ADD = 0x2,
        FLAG_DEFAULT = 0x4,
        FLAG_NO_AUTO_RENAME = 0x8,
        FLAG_BROWSE_DOMAINS = 0x40,
        FLAG_REGISTRATION_DOMAINS = 0x80,
        FLAG_LONG_LIVED_QUERY = 0x100,
        FLAG_FORCE_MULTICAST = 0x400,
        FLAG_NOT_BROWSABLE = 0x2000
    };

    // The interface index that keeps a registration on the local machine.
    static const std::uint32_t INTERFACE_LOCAL_ONLY = 0xFFFFFFFFu;

    // The file name tried when none is set: "libdns_sd.so.1", or the value
    // of the environment variable KIVO_DNSSD_LIBRARY when that is set.
    static std::string defaultLibraryName();
    // The library to use from now on: the current one is unloaded and the
    // new one loaded on the next call. Only while no operation is open.
    static void setLibraryName(const std::string& name);
    static std::string libraryName();
    // True when the library could be loaded.
    static bool isAvailable();
    // True when the library provides DNSServiceGetAddrInfo. Some client
    // libraries lack it; host names are then resolved through record queries.
    static bool providesAddressInfo();
};

DNSServiceErrorType DNSServiceRegister(DNSServiceRef* sdRef, DNSServiceFlags flags,
                                       std::uint32_t interfaceIndex, const char* name, const char* regtype,
                                       const char* domain, const char* host, std::uint16_t port,
                                       std::uint16_t txtLen, const void* txtRecord,
                                       DNSServiceRegisterReply callBack, void* context);
DNSServiceErrorType DNSServiceAddRecord(DNSServiceRef sdRef, DNSRecordRef* recordRef, DNSServiceFlags flags,
                                        std::uint16_t rrtype, std::uint16_t rdlen, const void* rdata,
                                        std::uint32_t ttl);
DNSServiceErrorType DNSServiceUpdateRecord(DNSServiceRef sdRef, DNSRecordRef recordRef, DNSServiceFlags flags,
                                           std::uint16_t rdlen, const void* rdata, std::uint32_t ttl);
DNSServiceErrorType DNSServiceRemoveRecord(DNSServiceRef sdRef, DNSRecordRef recordRef,
                                           DNSServiceFlags flags);
DNSServiceErrorType DNSServiceBrowse(DNSServiceRef* sdRef, DNSServiceFlags flags,
                                     std::uint32_t interfaceIndex, const char* regtype, const char* domain,
                                     DNSServiceBrowseReply callBack, void* context);
DNSServiceErrorType DNSServiceResolve(DNSServiceRef* sdRef, DNSServiceFlags flags,
                                      std::uint32_t interfaceIndex, const char* name, const char* regtype,
                                      const char* domain, DNSServiceResolveReply callBack, void* context);
DNSServiceErrorType DNSServiceEnumerateDomains(DNSServiceRef* sdRef, DNSServiceFlags flags,
                                               std::uint32_t interfaceIndex,
                                               DNSServiceDomainEnumReply callBack, void* context);
DNSServiceErrorType DNSServiceQueryRecord(DNSServiceRef* sdRef, DNSServiceFlags flags,
                                          std::uint32_t interfaceIndex, const char* fullName,
                                          std::uint16_t rrtype, std::uint16_t rrclass,
                                          DNSServiceQueryRecordReply callBack, void* context);
DNSServiceErrorType DNSServiceGetAddrInfo(DNSServiceRef* sdRef, DNSServiceFlags flags,
                                          std::uint32_t interfaceIndex, DNSServiceProtocol protocol,
                                          const char* hostname, DNSServiceGetAddrInfoReply callBack,
                                          void* context);
int DNSServiceRefSockFD(DNSServiceRef sdRef);
DNSServiceErrorType DNSServiceProcessResult(DNSServiceRef sdRef);
void DNSServiceRefDeallocate(DNSServiceRef sdRef);

void TXTRecordCreate(TXTRecordRef* txtRecord, std::uint16_t bufferLen, void* buffer);
void TXTRecordDeallocate(TXTRecordRef* txtRecord);
DNSServiceErrorType TXTRecordSetValue(TXTRecordRef* txtRecord, const char* key, std::uint8_t valueSize,
                                      const void* value);
std::uint16_t TXTRecordGetLength(const TXTRecordRef* txtRecord);
const void* TXTRecordGetBytesPtr(const TXTRecordRef* txtRecord);
std::uint16_t TXTRecordGetCount(std::uint16_t txtLen, const void* txtRecord);
DNSServiceErrorType TXTRecordGetItemAtIndex(std::uint16_t txtLen, const void* txtRecord,
                                            std::uint16_t itemIndex, std::uint16_t keyBufLen, char* key,
                                            std::uint8_t* valueLen, const void** value);

} // namespace Bonjour
} // namespace DNSSD
} // namespace Kivo

#endif
