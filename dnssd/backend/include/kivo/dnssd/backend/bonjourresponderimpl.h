#ifndef KIVO_DNSSD_BACKEND_BONJOURRESPONDERIMPL_H
#define KIVO_DNSSD_BACKEND_BONJOURRESPONDERIMPL_H

#include "kivo/dnssd/backend/bonjourbrowserimpl.h"
#include "kivo/dnssd/backend/dnssdclient.h"
#include "kivo/dnssd/backend/eventloop.h"
#include "kivo/dnssd/dnssdresponderimpl.h"
#include "kivo/dnssd/service.h"
#include "kivo/net/namevaluecollection.h"
#include "kivo/thread.h"

#include <string>

namespace Kivo
{
namespace DNSSD
{

class DNSSDResponder;

namespace Bonjour
{

// The responder over the platform's DNS-SD client library: registers
// services and extra records, owns the event loop and its thread, and the
// browser that shares the loop. Registration outcomes are raised as the
// owning DNSSDResponder's events on the loop thread.
class BonjourResponderImpl : public DNSSDResponderImpl
{
public:
    explicit BonjourResponderImpl(DNSSDResponder& owner);
    // Stops the loop thread and frees every open reference.
    ~BonjourResponderImpl() override;

    DNSSDBrowser& browser() override;
    ServiceHandle registerService(const Service& service, int options) override;
    void unregisterService(ServiceHandle& serviceHandle) override;
    RecordHandle addRecord(ServiceHandle serviceHandle, const Record& record) override;
    void updateRecord(ServiceHandle serviceHandle, RecordHandle recordHandle, const Record& record) override;
    void removeRecord(ServiceHandle serviceHandle, RecordHandle& recordHandle) override;
    // Runs the event loop on its thread; once.
    void start() override;
    // Ends and joins the loop thread; never from an event handler.
    void stop() override;

    // Loop thread, lock held: raises serviceRegistered or serviceRegistrationFailed.
    void onRegisterServiceReply(DNSServiceRef sdRef, DNSServiceFlags flags, DNSServiceErrorType errorCode,
                                const char* name, const char* regtype, const char* domain);

    // The text of a client library error code; "Error" for 0 and unknown codes.
    static const char* describeError(int code);

protected:
    // The bytes of the TXT record for the properties; "txtvers" first. A key
    // in keysWithoutValue is written alone ("key"), every other property
    // with "=" and its value, also an empty one ("key="). Throws
    // InvalidArgumentException for an empty name, a property over 254 bytes
    // of name and value, a record over 65535 bytes, or a property the client
    // library refuses.
    static std::string createTXTRecord(const Kivo::Net::NameValueCollection& properties,
                                       const Service::KeySet& keysWithoutValue = Service::KeySet());

private:
    DNSSDResponder& _responder;
    EventLoop _eventLoop;
    Kivo::Thread _eventLoopThread;
    BonjourBrowserImpl _browser;
    bool _running;
};

} // namespace Bonjour
} // namespace DNSSD
} // namespace Kivo

#endif
