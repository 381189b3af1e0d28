#include "kivo/net/tcpserverconnectionfactory.h"

namespace Kivo
{
namespace Net
{

TCPServerConnectionFactory::TCPServerConnectionFactory() {}

TCPServerConnectionFactory::~TCPServerConnectionFactory() {}

} // namespace Net
} // namespace Kivo
