#ifndef KIVO_NET_PLAINSTREAMSOCKET_H
#define KIVO_NET_PLAINSTREAMSOCKET_H

#include "kivo/net/socketimpl.h"
#include "kivo/net/streamsocketimpl.h"

#include <typeinfo>

namespace Kivo
{
namespace Net
{

// Whether a socket is the system's own stream socket, whose send is the
// system's: only then may the system be asked to send for it directly (one
// send at a time, or a file by sendfile). Any other implementation (a
// secure socket, say) is what puts bytes on the wire, and sees every one.
inline bool isPlainStreamSocket(SocketImpl& impl)
{
    return typeid(impl) == typeid(StreamSocketImpl) && !impl.secure();
}

} // namespace Net
} // namespace Kivo

#endif
