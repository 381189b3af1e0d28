/*
 * Base of the connection factories. By default takeAccepted declines the socket, so the dispatcher
 * queues it for a worker to create the connection.
 */
#include "kivo/net/tcpserverconnectionfactory.h"

namespace Kivo
{
namespace Net
{

TCPServerConnectionFactory::TCPServerConnectionFactory() {}

TCPServerConnectionFactory::~TCPServerConnectionFactory() {}

bool TCPServerConnectionFactory::takeAccepted(const StreamSocket&,
                                              const std::shared_ptr<TCPServerDispatcher>&)
{
    return false;
}

} // namespace Net
} // namespace Kivo
