#include "kivo/upnp/ssdp/httpmumessagehandler.h"

namespace Kivo
{
namespace UPnP
{
namespace SSDP
{

HTTPMUMessageHandler::HTTPMUMessageHandler() = default;

HTTPMUMessageHandler::~HTTPMUMessageHandler() = default;

} // namespace SSDP
} // namespace UPnP
} // namespace Kivo
