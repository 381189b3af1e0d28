#ifndef KIVO_DROVIK_TCP_SOCKETFACTORY_H
#define KIVO_DROVIK_TCP_SOCKETFACTORY_H

#include "kivo/autoptr.h"
#include "kivo/net/streamsocket.h"
#include "kivo/refcountedobject.h"
#include "kivo/uri.h"

namespace Kivo
{
namespace Drovik
{
namespace TCP
{

// Opens the socket of every client connection the connection manager makes;
// a subclass can change how client sockets are made.
class SocketFactory : public Kivo::RefCountedObject
{
public:
    using Ptr = Kivo::AutoPtr<SocketFactory>;

    SocketFactory();

    // A socket connected to the URI's host and port, TCP no-delay on.
    // Network failures (host not found, refused, time-out) pass through.
    virtual Kivo::Net::StreamSocket createSocket(const Kivo::URI& uri);

protected:
    ~SocketFactory() override;
};

} // namespace TCP
} // namespace Drovik
} // namespace Kivo

#endif
