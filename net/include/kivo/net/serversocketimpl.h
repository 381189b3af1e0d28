#ifndef KIVO_NET_SERVERSOCKETIMPL_H
#define KIVO_NET_SERVERSOCKETIMPL_H

#include "kivo/net/socketimpl.h"

namespace Kivo
{
namespace Net
{

// The implementation of a listening TCP socket; no descriptor until bind.
class ServerSocketImpl : public SocketImpl
{
public:
    ServerSocketImpl();

protected:
    ~ServerSocketImpl() override;
};

} // namespace Net
} // namespace Kivo

#endif
