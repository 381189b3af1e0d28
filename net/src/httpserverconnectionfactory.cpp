/*
 * Makes a new HTTPServerConnection for each socket it is handed, all sharing one set of parameters
 * and one handler factory.
 */
#include "kivo/net/httpserverconnectionfactory.h"

#include "kivo/bugcheck.h"
#include "kivo/net/httpserverconnection.h"

namespace Kivo
{
namespace Net
{

HTTPServerConnectionFactory::HTTPServerConnectionFactory(HTTPServerParams::Ptr pParams,
                                                         HTTPRequestHandlerFactory::Ptr pFactory)
    : _pParams(pParams), _pFactory(pFactory)
{
    KIVO_ASSERT_NOT_NULL(pFactory);
    KIVO_ASSERT_NOT_NULL(pParams);
}

HTTPServerConnectionFactory::~HTTPServerConnectionFactory() {}

TCPServerConnection* HTTPServerConnectionFactory::createConnection(const StreamSocket& socket)
{
    // The factory keeps no pointer to the connection, so its release falls to the caller.
    return new HTTPServerConnection(socket, _pParams, _pFactory);
}

} // namespace Net
} // namespace Kivo
