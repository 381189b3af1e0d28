#ifndef KIVO_DNSSD_DNSSDRESPONDER_H
#define KIVO_DNSSD_DNSSDRESPONDER_H

#include "kivo/basicevent.h"
#include "kivo/dnssd/error.h"
#include "kivo/dnssd/opaquehandle.h"
#include "kivo/dnssd/service.h"

namespace Kivo
{
namespace DNSSD
{

class DNSSDBrowser;
class DNSSDResponderImpl;
class DNSSDResponderImplFactory;
class Record;

// The application's entry to DNS-SD: registers services and extra records
// and hands out the browser. A thin front over the implementation that the
// registered backend factory makes; every operation forwards to it. The
// outcome of a registration arrives as serviceRegistered or
// serviceRegistrationFailed, raised on the backend's event thread with the
// implementation as sender.
class DNSSDResponder
{
public:
    enum RegistrationOptions
    {
        // For the local machine only, whatever the service's interface.
        REGISTER_LOCAL_ONLY = 0x01,
        // On a name conflict fail instead of choosing another name.
        REGISTER_NO_AUTO_RENAME = 0x02,
        // Resolvable, but not reported to browsers.
        REGISTER_NOT_BROWSABLE = 0x04
    };

    struct ServiceEventArgs
    {
        ServiceEventArgs(ServiceHandle h, const Service& s) : serviceHandle(h), service(s) {}

        ServiceHandle serviceHandle;
        const Service& service;
    };

    struct ErrorEventArgs
    {
        ErrorEventArgs(ServiceHandle h, const Service& s, const Error& e)
            : serviceHandle(h), service(s), error(e)
        {
        }

        ServiceHandle serviceHandle;
        const Service& service;
        const Error& error;
    };

    Kivo::BasicEvent<const ServiceEventArgs> serviceRegistered;
    Kivo::BasicEvent<const ErrorEventArgs> serviceRegistrationFailed;

    // Asks the registered factory for the implementation; without one throws
    // IllegalStateException "No DNSResponderImplFactory available.".
    DNSSDResponder();
    // Deletes the implementation, which stops a running backend.
    ~DNSSDResponder();

    DNSSDResponder(const DNSSDResponder&) = delete;
    DNSSDResponder& operator=(const DNSSDResponder&) = delete;

    // The same browser on every call; it lives as long as the responder.
    DNSSDBrowser& browser();
    // Starts registering the service (options: RegistrationOptions).
    ServiceHandle registerService(const Service& service, int options = 0);
    // Ends the registration with its extra records and resets the handle.
    void unregisterService(ServiceHandle& serviceHandle);
    RecordHandle addRecord(ServiceHandle serviceHandle, const Record& record);
    void updateRecord(ServiceHandle serviceHandle, RecordHandle recordHandle, const Record& record);
    // Removes an extra record and resets the handle.
    void removeRecord(ServiceHandle serviceHandle, RecordHandle& recordHandle);
    // Begins the delivery of results; operations may be started before.
    void start();
    // Ends the delivery of results; never called from an event handler.
    void stop();

    // Replaces the process-wide factory; not owned, no lock taken: called at
    // start-up and shutdown while no responder is being constructed.
    static void registerImplFactory(DNSSDResponderImplFactory& factory);
    static void unregisterImplFactory();

private:
    DNSSDResponderImpl* _pImpl;

    static DNSSDResponderImplFactory* _pImplFactory;
};

} // namespace DNSSD
} // namespace Kivo

#endif
