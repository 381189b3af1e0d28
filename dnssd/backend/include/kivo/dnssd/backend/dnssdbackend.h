#ifndef KIVO_DNSSD_BACKEND_DNSSDBACKEND_H
#define KIVO_DNSSD_BACKEND_DNSSDBACKEND_H

namespace Kivo
{
namespace DNSSD
{

// Makes the backend over the platform's DNS-SD client library the one every
// DNSSDResponder constructed from now on uses. May be called repeatedly.
void initializeDNSSD();
// Withdraws it; responders constructed earlier keep their implementation.
void uninitializeDNSSD();

} // namespace DNSSD
} // namespace Kivo

#endif
