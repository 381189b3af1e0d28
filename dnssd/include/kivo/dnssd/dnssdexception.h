#ifndef KIVO_DNSSD_DNSSDEXCEPTION_H
#define KIVO_DNSSD_DNSSDEXCEPTION_H

#include "kivo/exception.h"

namespace Kivo
{
namespace DNSSD
{

// The platform refused to start an operation; the code is the platform's
// error code and the message names the operation, its subject and the
// code's text.
KIVO_DECLARE_EXCEPTION(DNSSDException, Kivo::RuntimeException)

} // namespace DNSSD
} // namespace Kivo

#endif
