#include "kivo/upnp/ssdp/httpmumessagehandlerfactory.h"

namespace Kivo
{
namespace UPnP
{
namespace SSDP
{

HTTPMUMessageHandlerFactory::HTTPMUMessageHandlerFactory() = default;

HTTPMUMessageHandlerFactory::~HTTPMUMessageHandlerFactory() = default;

} // namespace SSDP
} // namespace UPnP
} // namespace Kivo
