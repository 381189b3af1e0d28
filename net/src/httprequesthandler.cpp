#include "kivo/net/httprequesthandler.h"

namespace Kivo
{
namespace Net
{

HTTPRequestHandler::HTTPRequestHandler() {}

HTTPRequestHandler::~HTTPRequestHandler() {}

} // namespace Net
} // namespace Kivo
