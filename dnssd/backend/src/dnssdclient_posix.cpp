/*
 * Forwards the DNS-SD client calls to a shared library that is loaded at run time, so the program
 * can run even where that library is absent. Each wrapper passes its arguments to call() or
 * callVoid(), which asks the one Library object for the function's address; the first request
 * loads the library, and addresses are cached from then on. Where no address can be had, the
 * wrapper returns a fixed result, such as NOT_RUNNING, or does nothing, and leaves the caller's
 * variables untouched. Changing the library name drops the library and all cached addresses.
 */
#include "kivo/dnssd/backend/dnssdclient.h"

#include "kivo/mutex.h"
#include "kivo/scopedlock.h"

#include <dlfcn.h>

#include <cstdlib>

namespace Kivo
{
namespace DNSSD
{
namespace Bonjour
{

namespace
{

// The functions of the client library, by the index of their public name.
enum Function
{
    FN_REGISTER,
    FN_ADD_RECORD,
    FN_UPDATE_RECORD,
    FN_REMOVE_RECORD,
    FN_BROWSE,
    FN_RESOLVE,
    FN_ENUMERATE_DOMAINS,
    FN_QUERY_RECORD,
    FN_GET_ADDR_INFO,
    FN_REF_SOCK_FD,
    FN_PROCESS_RESULT,
    FN_REF_DEALLOCATE,
    FN_TXT_CREATE,
    FN_TXT_DEALLOCATE,
    FN_TXT_SET_VALUE,
    FN_TXT_GET_LENGTH,
    FN_TXT_GET_BYTES_PTR,
    FN_TXT_GET_COUNT,
    FN_TXT_GET_ITEM_AT_INDEX,
    FN_COUNT
};

// The order must match Function, as symbol() uses the enum value as index: FN_BROWSE is 4 and
// entry 4 is "DNSServiceBrowse". A swap would still compile but call the wrong function through
// the wrong type.
const char* const FUNCTION_NAMES[FN_COUNT] = {
    "DNSServiceRegister",    "DNSServiceAddRecord", "DNSServiceUpdateRecord",     "DNSServiceRemoveRecord",
    "DNSServiceBrowse",      "DNSServiceResolve",   "DNSServiceEnumerateDomains", "DNSServiceQueryRecord",
    "DNSServiceGetAddrInfo", "DNSServiceRefSockFD", "DNSServiceProcessResult",    "DNSServiceRefDeallocate",
    "TXTRecordCreate",       "TXTRecordDeallocate", "TXTRecordSetValue",          "TXTRecordGetLength",
    "TXTRecordGetBytesPtr",  "TXTRecordGetCount",   "TXTRecordGetItemAtIndex"};

const char* const DEFAULT_LIBRARY = "libdns_sd.so.1";
const char* const LIBRARY_VARIABLE = "KIVO_DNSSD_LIBRARY";

// The loaded library and the addresses looked up so far. A failed load is
// remembered, so a missing library costs one attempt, not one per call.
class Library
{
public:
    // The environment is read here once; a later change to it does not affect name(). clear()
    // gives the remaining members their first values.
    Library() : _name(DNSSDClient::defaultLibraryName()) { clear(); }

    ~Library() { unload(); }

    void setName(const std::string& name)
    {
        Kivo::ScopedLock<Kivo::FastMutex> lock(_mutex);
        // Addresses from the old library are invalid once it is closed, so they go with it. This
        // also forgets a failed load, so setting even the same name again allows a new attempt.
        unload();
        _name = name;
    }

    std::string name()
    {
        Kivo::ScopedLock<Kivo::FastMutex> lock(_mutex);
        return _name;
    }

    bool available()
    {
        Kivo::ScopedLock<Kivo::FastMutex> lock(_mutex);
        return load();
    }

    // The address of the function, or null when it cannot be had.
    void* symbol(Function fn)
    {
        Kivo::ScopedLock<Kivo::FastMutex> lock(_mutex);
        // _looked is separate from _symbols because null is an answer worth remembering too: a
        // function the library lacks is searched for once.
        if (!_looked[fn])
        {
            _symbols[fn] = load() ? ::dlsym(_handle, FUNCTION_NAMES[fn]) : nullptr;
            _looked[fn] = true;
        }
        return _symbols[fn];
    }

private:
    // Takes no lock, like unload() and clear(); locking is left to the public methods that call
    // them.
    bool load()
    {
        if (!_tried)
        {
            // RTLD_NOW makes a library with unresolved symbols fail here instead of in a later
            // call; RTLD_LOCAL keeps its symbols from being used by libraries loaded after it.
            _handle = ::dlopen(_name.c_str(), RTLD_NOW | RTLD_LOCAL);
            _tried = true;
        }
        return _handle != nullptr;
    }

    void unload()
    {
        if (_handle)
            ::dlclose(_handle);
        clear();
    }

    void clear()
    {
        _handle = nullptr;
        _tried = false;
        for (int i = 0; i < FN_COUNT; ++i)
        {
            _symbols[i] = nullptr;
            _looked[i] = false;
        }
    }

    Kivo::FastMutex _mutex;
    std::string _name;
    void* _handle;
    bool _tried;
    void* _symbols[FN_COUNT];
    bool _looked[FN_COUNT];
};

Library& library()
{
    // Built on first use, so calls made during static initialization of other files work; the
    // language makes this construction thread-safe.
    static Library lib;
    return lib;
}

// Calls the library function fn of type F with the arguments, or returns the
// stand-in result when the function is not there.
template <class F, class R, class... A> R call(Function fn, R fallback, A... args)
{
    // symbol() has released its lock by the time it returns, so a callback run inside
    // DNSServiceProcessResult() can call other wrappers without blocking on it.
    void* p = library().symbol(fn);
    if (!p)
        return fallback;
    // The compiler cannot check F against the real function, so F has to repeat the library's own
    // signature exactly. R is deduced from fallback, which therefore needs the function's return
    // type.
    return reinterpret_cast<F>(p)(args...);
}

template <class F, class... A> void callVoid(Function fn, A... args)
{
    void* p = library().symbol(fn);
    if (p)
        reinterpret_cast<F>(p)(args...);
}

const DNSServiceErrorType NOT_RUNNING = DNSSDClient::SERVICE_NOT_RUNNING;

} // namespace

std::string DNSSDClient::defaultLibraryName()
{
    // Not honoured in a set-user-id or set-group-id process, where the
    // environment belongs to another user and would choose the code we load.
    const char* name = ::secure_getenv(LIBRARY_VARIABLE);
    // An empty variable counts as unset and gives the default name.
    return name && *name ? std::string(name) : std::string(DEFAULT_LIBRARY);
}

// Call this while no ref is in use: a ref made by the old library means nothing to the new one,
// and no thread may be inside a library function when the library is closed.
void DNSSDClient::setLibraryName(const std::string& name)
{
    library().setName(name);
}

std::string DNSSDClient::libraryName()
{
    return library().name();
}

bool DNSSDClient::isAvailable()
{
    return library().available();
}

// Asked separately because a library can load and yet lack this function; DNSServiceGetAddrInfo()
// then returns NOT_RUNNING although other calls work.
bool DNSSDClient::providesAddressInfo()
{
    return library().symbol(FN_GET_ADDR_INFO) != nullptr;
}

// The port is forwarded as given, so the caller must already have it in network byte order. When
// the library is missing, *sdRef is not written, so the caller should set it to null first.
DNSServiceErrorType DNSServiceRegister(DNSServiceRef* sdRef, DNSServiceFlags flags,
                                       std::uint32_t interfaceIndex, const char* name, const char* regtype,
                                       const char* domain, const char* host, std::uint16_t port,
                                       std::uint16_t txtLen, const void* txtRecord,
                                       DNSServiceRegisterReply callBack, void* context)
{
    typedef DNSServiceErrorType (*F)(DNSServiceRef*, DNSServiceFlags, std::uint32_t, const char*, const char*,
                                     const char*, const char*, std::uint16_t, std::uint16_t, const void*,
                                     DNSServiceRegisterReply, void*);
    return call<F>(FN_REGISTER, NOT_RUNNING, sdRef, flags, interfaceIndex, name, regtype, domain, host, port,
                   txtLen, txtRecord, callBack, context);
}

DNSServiceErrorType DNSServiceAddRecord(DNSServiceRef sdRef, DNSRecordRef* recordRef, DNSServiceFlags flags,
                                        std::uint16_t rrtype, std::uint16_t rdlen, const void* rdata,
                                        std::uint32_t ttl)
{
    typedef DNSServiceErrorType (*F)(DNSServiceRef, DNSRecordRef*, DNSServiceFlags, std::uint16_t,
                                     std::uint16_t, const void*, std::uint32_t);
    return call<F>(FN_ADD_RECORD, NOT_RUNNING, sdRef, recordRef, flags, rrtype, rdlen, rdata, ttl);
}

DNSServiceErrorType DNSServiceUpdateRecord(DNSServiceRef sdRef, DNSRecordRef recordRef, DNSServiceFlags flags,
                                           std::uint16_t rdlen, const void* rdata, std::uint32_t ttl)
{
    typedef DNSServiceErrorType (*F)(DNSServiceRef, DNSRecordRef, DNSServiceFlags, std::uint16_t, const void*,
                                     std::uint32_t);
    return call<F>(FN_UPDATE_RECORD, NOT_RUNNING, sdRef, recordRef, flags, rdlen, rdata, ttl);
}

DNSServiceErrorType DNSServiceRemoveRecord(DNSServiceRef sdRef, DNSRecordRef recordRef, DNSServiceFlags flags)
{
    typedef DNSServiceErrorType (*F)(DNSServiceRef, DNSRecordRef, DNSServiceFlags);
    return call<F>(FN_REMOVE_RECORD, NOT_RUNNING, sdRef, recordRef, flags);
}

DNSServiceErrorType DNSServiceBrowse(DNSServiceRef* sdRef, DNSServiceFlags flags,
                                     std::uint32_t interfaceIndex, const char* regtype, const char* domain,
                                     DNSServiceBrowseReply callBack, void* context)
{
    typedef DNSServiceErrorType (*F)(DNSServiceRef*, DNSServiceFlags, std::uint32_t, const char*, const char*,
                                     DNSServiceBrowseReply, void*);
    return call<F>(FN_BROWSE, NOT_RUNNING, sdRef, flags, interfaceIndex, regtype, domain, callBack, context);
}

DNSServiceErrorType DNSServiceResolve(DNSServiceRef* sdRef, DNSServiceFlags flags,
                                      std::uint32_t interfaceIndex, const char* name, const char* regtype,
                                      const char* domain, DNSServiceResolveReply callBack, void* context)
{
    typedef DNSServiceErrorType (*F)(DNSServiceRef*, DNSServiceFlags, std::uint32_t, const char*, const char*,
                                     const char*, DNSServiceResolveReply, void*);
    return call<F>(FN_RESOLVE, NOT_RUNNING, sdRef, flags, interfaceIndex, name, regtype, domain, callBack,
                   context);
}

DNSServiceErrorType DNSServiceEnumerateDomains(DNSServiceRef* sdRef, DNSServiceFlags flags,
                                               std::uint32_t interfaceIndex,
                                               DNSServiceDomainEnumReply callBack, void* context)
{
    typedef DNSServiceErrorType (*F)(DNSServiceRef*, DNSServiceFlags, std::uint32_t,
                                     DNSServiceDomainEnumReply, void*);
    return call<F>(FN_ENUMERATE_DOMAINS, NOT_RUNNING, sdRef, flags, interfaceIndex, callBack, context);
}

DNSServiceErrorType DNSServiceQueryRecord(DNSServiceRef* sdRef, DNSServiceFlags flags,
                                          std::uint32_t interfaceIndex, const char* fullName,
                                          std::uint16_t rrtype, std::uint16_t rrclass,
                                          DNSServiceQueryRecordReply callBack, void* context)
{
    typedef DNSServiceErrorType (*F)(DNSServiceRef*, DNSServiceFlags, std::uint32_t, const char*,
                                     std::uint16_t, std::uint16_t, DNSServiceQueryRecordReply, void*);
    return call<F>(FN_QUERY_RECORD, NOT_RUNNING, sdRef, flags, interfaceIndex, fullName, rrtype, rrclass,
                   callBack, context);
}

DNSServiceErrorType DNSServiceGetAddrInfo(DNSServiceRef* sdRef, DNSServiceFlags flags,
                                          std::uint32_t interfaceIndex, DNSServiceProtocol protocol,
                                          const char* hostname, DNSServiceGetAddrInfoReply callBack,
                                          void* context)
{
    typedef DNSServiceErrorType (*F)(DNSServiceRef*, DNSServiceFlags, std::uint32_t, DNSServiceProtocol,
                                     const char*, DNSServiceGetAddrInfoReply, void*);
    return call<F>(FN_GET_ADDR_INFO, NOT_RUNNING, sdRef, flags, interfaceIndex, protocol, hostname, callBack,
                   context);
}

int DNSServiceRefSockFD(DNSServiceRef sdRef)
{
    // The fallback is -1 because 0 is a valid descriptor; a caller has to test for it before
    // polling.
    return call<int (*)(DNSServiceRef)>(FN_REF_SOCK_FD, -1, sdRef);
}

// The callbacks given when a ref was created run inside this call, on the calling thread. It can
// block until the daemon has sent something, so it is meant to be called when the ref's socket is
// readable.
DNSServiceErrorType DNSServiceProcessResult(DNSServiceRef sdRef)
{
    return call<DNSServiceErrorType (*)(DNSServiceRef)>(FN_PROCESS_RESULT, NOT_RUNNING, sdRef);
}

void DNSServiceRefDeallocate(DNSServiceRef sdRef)
{
    callVoid<void (*)(DNSServiceRef)>(FN_REF_DEALLOCATE, sdRef);
}

// Without the library *txtRecord stays as it was, possibly uninitialized, so it may then be passed
// only to the other TXTRecord wrappers, which ignore it.
void TXTRecordCreate(TXTRecordRef* txtRecord, std::uint16_t bufferLen, void* buffer)
{
    callVoid<void (*)(TXTRecordRef*, std::uint16_t, void*)>(FN_TXT_CREATE, txtRecord, bufferLen, buffer);
}

void TXTRecordDeallocate(TXTRecordRef* txtRecord)
{
    callVoid<void (*)(TXTRecordRef*)>(FN_TXT_DEALLOCATE, txtRecord);
}

// valueSize is one byte, so a longer value must be refused before the call: a length of 256 would
// arrive as 0. A null value stores the key without "=".
DNSServiceErrorType TXTRecordSetValue(TXTRecordRef* txtRecord, const char* key, std::uint8_t valueSize,
                                      const void* value)
{
    typedef DNSServiceErrorType (*F)(TXTRecordRef*, const char*, std::uint8_t, const void*);
    return call<F>(FN_TXT_SET_VALUE, NOT_RUNNING, txtRecord, key, valueSize, value);
}

std::uint16_t TXTRecordGetLength(const TXTRecordRef* txtRecord)
{
    // The cast makes R std::uint16_t; a plain 0 would make it int.
    return call<std::uint16_t (*)(const TXTRecordRef*)>(FN_TXT_GET_LENGTH, std::uint16_t(0), txtRecord);
}

const void* TXTRecordGetBytesPtr(const TXTRecordRef* txtRecord)
{
    return call<const void* (*)(const TXTRecordRef*)>(FN_TXT_GET_BYTES_PTR, static_cast<const void*>(nullptr),
                                                      txtRecord);
}

std::uint16_t TXTRecordGetCount(std::uint16_t txtLen, const void* txtRecord)
{
    return call<std::uint16_t (*)(std::uint16_t, const void*)>(FN_TXT_GET_COUNT, std::uint16_t(0), txtLen,
                                                               txtRecord);
}

// On success *value points into txtRecord instead of at a copy, so it is valid only as long as
// that buffer. The key is copied, and keyBufLen must leave room for its terminator.
DNSServiceErrorType TXTRecordGetItemAtIndex(std::uint16_t txtLen, const void* txtRecord,
                                            std::uint16_t itemIndex, std::uint16_t keyBufLen, char* key,
                                            std::uint8_t* valueLen, const void** value)
{
    typedef DNSServiceErrorType (*F)(std::uint16_t, const void*, std::uint16_t, std::uint16_t, char*,
                                     std::uint8_t*, const void**);
    return call<F>(FN_TXT_GET_ITEM_AT_INDEX, NOT_RUNNING, txtLen, txtRecord, itemIndex, keyBufLen, key,
                   valueLen, value);
}

} // namespace Bonjour
} // namespace DNSSD
} // namespace Kivo
