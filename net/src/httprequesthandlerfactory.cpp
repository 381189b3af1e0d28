/*
 * Gives the handler factory its constructor and destructor, both with empty bodies.
 */
#include "kivo/net/httprequesthandlerfactory.h"

namespace Kivo
{
namespace Net
{

HTTPRequestHandlerFactory::HTTPRequestHandlerFactory() {}

HTTPRequestHandlerFactory::~HTTPRequestHandlerFactory() {}

} // namespace Net
} // namespace Kivo
