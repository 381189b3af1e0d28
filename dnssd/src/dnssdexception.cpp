#include "kivo/dnssd/dnssdexception.h"

#include <typeinfo>

namespace Kivo
{
namespace DNSSD
{

KIVO_IMPLEMENT_EXCEPTION(DNSSDException, Kivo::RuntimeException, "DNSSD Exception")

} // namespace DNSSD
} // namespace Kivo
