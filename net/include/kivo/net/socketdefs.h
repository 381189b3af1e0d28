#ifndef KIVO_NET_SOCKETDEFS_H
#define KIVO_NET_SOCKETDEFS_H

// The platform's socket types, shared by the socket classes.

#include <sys/socket.h>

namespace Kivo
{
namespace Net
{

typedef int kivo_socket_t;
typedef socklen_t kivo_socklen_t;

} // namespace Net
} // namespace Kivo

// The value of a descriptor that is not open.
#define KIVO_INVALID_SOCKET (-1)

#endif
