#ifndef KIVO_DNSSD_DNSSDRESPONDERIMPL_H
#define KIVO_DNSSD_DNSSDRESPONDERIMPL_H

#include "kivo/dnssd/opaquehandle.h"

namespace Kivo
{
namespace DNSSD
{

class DNSSDBrowser;
class Record;
class Service;

// The backend of one DNSSDResponder, supplied by a backend library through
// its DNSSDResponderImplFactory. See DNSSDResponder for the operations.
class DNSSDResponderImpl
{
public:
    virtual ~DNSSDResponderImpl();

    DNSSDResponderImpl(const DNSSDResponderImpl&) = delete;
    DNSSDResponderImpl& operator=(const DNSSDResponderImpl&) = delete;

    virtual DNSSDBrowser& browser() = 0;
    virtual ServiceHandle registerService(const Service& service, int options) = 0;
    virtual void unregisterService(ServiceHandle& serviceHandle) = 0;
    virtual RecordHandle addRecord(ServiceHandle serviceHandle, const Record& record) = 0;
    virtual void updateRecord(ServiceHandle serviceHandle, RecordHandle recordHandle,
                              const Record& record) = 0;
    virtual void removeRecord(ServiceHandle serviceHandle, RecordHandle& recordHandle) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;

protected:
    DNSSDResponderImpl();
};

} // namespace DNSSD
} // namespace Kivo

#endif
