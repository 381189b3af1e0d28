#include "kivo/dnssd/dnssdbrowser.h"

namespace Kivo
{
namespace DNSSD
{

DNSSDBrowser::DNSSDBrowser() {}

DNSSDBrowser::~DNSSDBrowser() {}

} // namespace DNSSD
} // namespace Kivo
