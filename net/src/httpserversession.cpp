#include "kivo/net/httpserversession.h"

namespace Kivo
{
namespace Net
{

HTTPServerSession::HTTPServerSession(const StreamSocket& socket, HTTPServerParams::Ptr pParams)
    : HTTPSession(socket, pParams->getKeepAlive()), _firstRequest(true),
      _keepAliveTimeout(pParams->getKeepAliveTimeout()),
      _maxKeepAliveRequests(pParams->getMaxKeepAliveRequests())
{
    setTimeout(pParams->getTimeout());
    this->socket().setReceiveTimeout(pParams->getTimeout());
}

HTTPServerSession::~HTTPServerSession() {}

bool HTTPServerSession::hasMoreRequests()
{
    if (!connected())
        return false;
    if (_firstRequest)
    {
        _firstRequest = false;
        // 0 (no limit) becomes -1 and stays negative.
        --_maxKeepAliveRequests;
        return socket().poll(getTimeout(), Socket::SELECT_READ);
    }
    if (_maxKeepAliveRequests != 0 && getKeepAlive())
    {
        if (_maxKeepAliveRequests > 0)
            --_maxKeepAliveRequests;
        // A pipelined request already buffered needs no wait.
        return buffered() > 0 || socket().poll(_keepAliveTimeout, Socket::SELECT_READ);
    }
    return false;
}

bool HTTPServerSession::canKeepAlive() const
{
    return _maxKeepAliveRequests != 0;
}

SocketAddress HTTPServerSession::clientAddress()
{
    return socket().peerAddress();
}

SocketAddress HTTPServerSession::serverAddress()
{
    return socket().address();
}

} // namespace Net
} // namespace Kivo
