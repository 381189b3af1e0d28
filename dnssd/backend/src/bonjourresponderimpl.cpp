/*
 * Publishes services and records through the DNS-SD client library and reports the outcome as
 * events on a DNSSDResponder. registerService() packs the properties into a TXT record, sends the
 * request and hands the resulting ref to the event loop, whose thread runs between start() and
 * stop(). The library's answer comes back later through registerServiceCallback() to
 * onRegisterServiceReply(), which raises the success or the failure event. A register, add, update
 * or remove request that is refused at once throws a DNSSDException instead.
 */
#include "kivo/dnssd/backend/bonjourresponderimpl.h"

#include "kivo/bugcheck.h"
#include "kivo/byteorder.h"
#include "kivo/dnssd/dnssdexception.h"
#include "kivo/dnssd/dnssdresponder.h"
#include "kivo/dnssd/record.h"
#include "kivo/dnssd/service.h"
#include "kivo/exception.h"
#include "kivo/reportederrors.h"
#include "replytext.h"

#include <algorithm>
#include <vector>

namespace Kivo
{
namespace DNSSD
{
namespace Bonjour
{

namespace
{

// RFC 6763: one length byte per string, so name, "=" and value fit in 255
// bytes, and the whole record in 65535.
const std::size_t MAX_PROPERTY_SIZE = 256;
const std::size_t MAX_TXT_RECORD_SIZE = 65535;

// The property written first, as RFC 6763 recommends.
const std::string TXT_VERSION = "txtvers";

struct ErrorText
{
    int code;
    const char* text;
};

// Searched from the top by describeError(), so the order does not matter. A code that is not
// listed, such as -65546, comes out as plain "Error".
const ErrorText ERROR_TEXTS[] = {
    {-65537, "Unknown"},
    {-65538, "No such name"},
    {-65539, "No memory"},
    {-65540, "Bad parameter"},
    {-65541, "Bad reference"},
    {-65542, "Bad state"},
    {-65543, "Bad flags"},
    {-65544, "Unsupported"},
    {-65545, "Not initialized"},
    {-65547, "Already registered"},
    {-65548, "Name conflict"},
    {-65549, "Invalid"},
    {-65550, "Firewall"},
    {-65551, "Client library incompatible with daemon"},
    {-65552, "Bad interface index"},
    {-65553, "Refused"},
    {-65554, "No such record"},
    {-65555, "No auth"},
    {-65556, "No such key"},
    {-65557, "NAT traversal"},
    {-65558, "Double NAT"},
    {-65559, "Bad time"},
    {-65560, "Bad signature"},
    {-65561, "Bad key"},
    {-65562, "Transient error"},
    {-65563, "Service not running"},
    {-65564, "NAT port mapping not supported"},
    {-65565, "NAT port mapping disabled"},
    {-65566, "No router"},
    {-65567, "Polling mode"},
};

void check(DNSServiceErrorType code, const std::string& text)
{
    if (code != DNSSDClient::NO_ERROR)
        throw DNSSDException(text, BonjourResponderImpl::describeError(code), code);
}

void registerServiceCallback(DNSServiceRef sdRef, DNSServiceFlags flags, DNSServiceErrorType errorCode,
                             const char* name, const char* regtype, const char* domain, void* context)
{
    try
    {
        static_cast<BonjourResponderImpl*>(context)->onRegisterServiceReply(sdRef, flags, errorCode, name,
                                                                            regtype, domain);
    }
    catch (...)
    {
        // Nothing may propagate into the client library or the loop.
        reportCurrentException();
    }
}

// Owns a TXT record being built by the client library in our buffer.
class TXTRecordBuilder
{
public:
    explicit TXTRecordBuilder(std::size_t size) : _buffer(size)
    {
        // The size must fit in 16 bits, which createTXTRecord() checks before it makes a builder.
        // The library writes straight into _buffer, so the vector must not be resized afterwards.
        TXTRecordCreate(&_ref, static_cast<std::uint16_t>(size), _buffer.data());
    }
    ~TXTRecordBuilder() { TXTRecordDeallocate(&_ref); }

    // A copy's _ref would still point into the first object's buffer, and both destructors would
    // release the same record.
    TXTRecordBuilder(const TXTRecordBuilder&) = delete;
    TXTRecordBuilder& operator=(const TXTRecordBuilder&) = delete;

    // A null value makes a bare key ("key"); any other, even an empty one,
    // a key with "=".
    void set(const std::string& name, const std::string& value, bool bare)
    {
        DNSServiceErrorType rc = TXTRecordSetValue(
            &_ref, name.c_str(), static_cast<std::uint8_t>(value.size()), bare ? nullptr : value.c_str());
        // Without the library the registration itself reports it; any other
        // refusal would silently drop the property.
        if (rc != DNSSDClient::NO_ERROR && rc != DNSSDClient::SERVICE_NOT_RUNNING)
            throw Kivo::InvalidArgumentException("Invalid property name", name, 0);
    }

    // The record's bytes; only what lies within our buffer is taken.
    std::string bytes() const
    {
        const void* p = TXTRecordGetBytesPtr(&_ref);
        std::size_t length = std::min<std::size_t>(TXTRecordGetLength(&_ref), _buffer.size());
        // The pointer differs when the library is missing and null comes back, or when the record
        // no longer lives in _buffer; length would then not describe our bytes.
        if (p != _buffer.data())
            return std::string();
        return std::string(_buffer.data(), length);
    }

private:
    TXTRecordRef _ref;
    std::vector<char> _buffer;
};

} // namespace

BonjourResponderImpl::BonjourResponderImpl(DNSSDResponder& owner)
    : _responder(owner), _browser(_eventLoop), _running(false)
{
}

BonjourResponderImpl::~BonjourResponderImpl()
{
    // A destructor is noexcept by default, so an exception leaving it would end the process.
    try
    {
        stop();
    }
    catch (...)
    {
        reportCurrentException();
    }
}

DNSSDBrowser& BonjourResponderImpl::browser()
{
    return _browser;
}

// Returning a handle means only that the library accepted the request; whether the service is
// registered, and under which name, arrives later in onRegisterServiceReply(). The lock is held
// from the request until the ref is in the loop.
ServiceHandle BonjourResponderImpl::registerService(const Service& service, int options)
{
    EventLoop::ScopedLock lock(_eventLoop);

    std::uint32_t intf = (options & DNSSDResponder::REGISTER_LOCAL_ONLY)
                             ? DNSSDClient::INTERFACE_LOCAL_ONLY
                             : static_cast<std::uint32_t>(service.networkInterface());
    DNSServiceFlags flags = 0;
    if (options & DNSSDResponder::REGISTER_NO_AUTO_RENAME)
        flags |= DNSSDClient::FLAG_NO_AUTO_RENAME;
    if (options & DNSSDResponder::REGISTER_NOT_BROWSABLE)
        flags |= DNSSDClient::FLAG_NOT_BROWSABLE;

    // Built before the request, so that an invalid property throws while there is no ref to clean
    // up.
    std::string txt = createTXTRecord(service.properties(), service.keysWithoutValue());

    DNSServiceRef sdRef = nullptr;
    // The port goes out in network byte order: 8080, or 0x1F90, is stored as the bytes 1F 90. If
    // the client library could not be loaded, txt is empty and the call fails in check() below.
    DNSServiceErrorType rc =
        DNSServiceRegister(&sdRef, flags, intf, optionalText(service.name()), service.type().c_str(),
                           optionalText(service.domain()), optionalText(service.host()),
                           Kivo::ByteOrder::toNetwork(service.port()), static_cast<std::uint16_t>(txt.size()),
                           txt.empty() ? nullptr : txt.data(), registerServiceCallback, this);
    check(rc, "Failed to register " + service.type());
    _eventLoop.add(sdRef);
    return ServiceHandle(sdRef);
}

// The handle is reset only after remove() returns, so it keeps its value if remove() throws.
void BonjourResponderImpl::unregisterService(ServiceHandle& serviceHandle)
{
    _eventLoop.remove(serviceHandle.cast<DNSServiceRef>());
    serviceHandle.reset();
}

// The record's name is used for the error text alone; the library receives type, data and ttl and
// attaches them to the service given by the handle.
RecordHandle BonjourResponderImpl::addRecord(ServiceHandle serviceHandle, const Record& record)
{
    EventLoop::ScopedLock lock(_eventLoop);
    DNSRecordRef recordRef = nullptr;
    DNSServiceErrorType rc = DNSServiceAddRecord(serviceHandle.cast<DNSServiceRef>(), &recordRef, 0,
                                                 record.type(), record.length(), record.data(), record.ttl());
    check(rc, "Failed to add record " + record.name());
    return RecordHandle(recordRef);
}

// Replaces data and ttl only: neither name nor type is sent, so the record keeps the type it was
// added with.
void BonjourResponderImpl::updateRecord(ServiceHandle serviceHandle, RecordHandle recordHandle,
                                        const Record& record)
{
    EventLoop::ScopedLock lock(_eventLoop);
    DNSServiceErrorType rc =
        DNSServiceUpdateRecord(serviceHandle.cast<DNSServiceRef>(), recordHandle.cast<DNSRecordRef>(), 0,
                               record.length(), record.data(), record.ttl());
    check(rc, "Failed to update record " + record.name());
}

void BonjourResponderImpl::removeRecord(ServiceHandle serviceHandle, RecordHandle& recordHandle)
{
    EventLoop::ScopedLock lock(_eventLoop);
    DNSServiceErrorType rc =
        DNSServiceRemoveRecord(serviceHandle.cast<DNSServiceRef>(), recordHandle.cast<DNSRecordRef>(), 0);
    check(rc, "Failed to remove record");
    // Reached only on success, so after a failed removal the handle still refers to the record.
    recordHandle.reset();
}

void BonjourResponderImpl::start()
{
    KIVO_ASSERT(!_running);
    _eventLoopThread.start(_eventLoop);
    _running = true;
}

// Does nothing unless running, so the destructor may call it after an explicit stop(). It must not
// run on the loop's own thread, since join() would then wait for itself.
void BonjourResponderImpl::stop()
{
    if (_running)
    {
        _eventLoop.stop();
        _eventLoopThread.join();
        _eventLoop.shutdown();
        _running = false;
    }
}

void BonjourResponderImpl::onRegisterServiceReply(DNSServiceRef sdRef, DNSServiceFlags,
                                                  DNSServiceErrorType errorCode, const char* name,
                                                  const char* regtype, const char* domain)
{
    // The name comes from the reply, not the request, because the library may rename a service on
    // a conflict unless FLAG_NO_AUTO_RENAME was set. The reply carries no interface, hence the 0.
    Service service(0, replyText(name), replyText(regtype), replyText(domain));
    ServiceHandle handle(sdRef);
    if (errorCode != DNSSDClient::NO_ERROR)
    {
        Error error(0, errorCode, describeError(errorCode));
        DNSSDResponder::ErrorEventArgs args(handle, service, error);
        _responder.serviceRegistrationFailed.notify(this, args);
    }
    else
    {
        DNSSDResponder::ServiceEventArgs args(handle, service);
        _responder.serviceRegistered.notify(this, args);
    }
}

const char* BonjourResponderImpl::describeError(int code)
{
    for (const ErrorText& entry : ERROR_TEXTS)
    {
        if (entry.code == code)
            return entry.text;
    }
    return "Error";
}

std::string BonjourResponderImpl::createTXTRecord(const Kivo::Net::NameValueCollection& properties,
                                                  const Service::KeySet& keysWithoutValue)
{
    // With an empty value, a key listed in keysWithoutValue is written as "key" and any other as
    // "key="; a non-empty value is written even if its key is listed.
    const auto bare = [&](const std::string& name, const std::string& value)
    { return value.empty() && keysWithoutValue.count(name) > 0; };
    // An empty TXT record is one zero-length string, that is a single zero byte, not zero bytes.
    if (properties.empty())
        return std::string(1, '\0');

    // The first pass validates and adds up the exact size. txtvers=1 takes 1 + 7 + 1 + 1 = 10
    // bytes and a bare key color takes 1 + 5 = 6, so total would be 16.
    std::size_t total = 0;
    for (const auto& property : properties)
    {
        if (property.first.empty())
            throw Kivo::InvalidArgumentException("Empty property name is not allowed", 0);
        std::size_t size = property.first.size() + 1;
        if (!bare(property.first, property.second))
            size += property.second.size() + 1;
        // With a 4-byte key, a 250-byte value gives 5 + 251 = 256 and passes; 251 bytes give 257
        // and throw.
        if (size > MAX_PROPERTY_SIZE)
            throw Kivo::InvalidArgumentException(
                "Property too large: size of key and value together must not exceed 254 bytes", 0);
        total += size;
    }
    if (total > MAX_TXT_RECORD_SIZE)
        throw Kivo::InvalidArgumentException(
            "Too many properties: maximum TXT record size of 65535 bytes exceeded", 0);

    // The buffer has exactly the bytes counted above, so that count must match what set() writes;
    // a record that outgrew the buffer would make bytes() return an empty string.
    TXTRecordBuilder builder(total);
    auto version = properties.find(TXT_VERSION);
    if (version != properties.end())
        builder.set(version->first, version->second, bare(version->first, version->second));
    for (auto it = properties.begin(); it != properties.end(); ++it)
    {
        if (it != version)
            builder.set(it->first, it->second, bare(it->first, it->second));
    }
    return builder.bytes();
}

} // namespace Bonjour
} // namespace DNSSD
} // namespace Kivo
