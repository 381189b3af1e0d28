/*
 * Holds the settings of an HTTP server, which its connections share through one reference-counted
 * object. Connections read some of them anew for each request, so a change can reach clients
 * already connected. Nothing here takes a lock, so settings are best made before the server
 * starts.
 */
#include "kivo/net/httpserverparams.h"

#include "kivo/bugcheck.h"

namespace Kivo
{
namespace Net
{

// These defaults hold until a setter is called; both names start empty.
HTTPServerParams::HTTPServerParams()
    : _timeout(60, 0), _keepAlive(true), _maxKeepAliveRequests(0), _keepAliveTimeout(15, 0),
      _requestHeadTimeout(10, 0), _sendTimeout(30, 0), _giveWayTimeout(500 * Timespan::MILLISECONDS)
{
}

HTTPServerParams::~HTTPServerParams() {}

void HTTPServerParams::setServerName(const std::string& serverName)
{
    _serverName = serverName;
}

const std::string& HTTPServerParams::getServerName() const
{
    return _serverName;
}

void HTTPServerParams::setSoftwareVersion(const std::string& softwareVersion)
{
    // While this is empty, connections send no Server field.
    _softwareVersion = softwareVersion;
}

const std::string& HTTPServerParams::getSoftwareVersion() const
{
    return _softwareVersion;
}

void HTTPServerParams::setTimeout(const Timespan& timeout)
{
    _timeout = timeout;
}

const Timespan& HTTPServerParams::getTimeout() const
{
    return _timeout;
}

void HTTPServerParams::setKeepAlive(bool keepAlive)
{
    // Allows persistence but does not force it: the request, the response and the session must
    // agree too.
    _keepAlive = keepAlive;
}

bool HTTPServerParams::getKeepAlive() const
{
    return _keepAlive;
}

void HTTPServerParams::setMaxKeepAliveRequests(int maxKeepAliveRequests)
{
    // Zero, the default, is accepted; a negative count fails the assertion.
    KIVO_ASSERT(maxKeepAliveRequests >= 0);
    _maxKeepAliveRequests = maxKeepAliveRequests;
}

int HTTPServerParams::getMaxKeepAliveRequests() const
{
    return _maxKeepAliveRequests;
}

void HTTPServerParams::setKeepAliveTimeout(const Timespan& timeout)
{
    _keepAliveTimeout = timeout;
}

const Timespan& HTTPServerParams::getKeepAliveTimeout() const
{
    return _keepAliveTimeout;
}

void HTTPServerParams::setRequestHeadTimeout(const Timespan& timeout)
{
    _requestHeadTimeout = timeout;
}

const Timespan& HTTPServerParams::getRequestHeadTimeout() const
{
    return _requestHeadTimeout;
}

void HTTPServerParams::setSendTimeout(const Timespan& timeout)
{
    // Also limits how long a file body may stall without the client taking any of it.
    _sendTimeout = timeout;
}

const Timespan& HTTPServerParams::getSendTimeout() const
{
    return _sendTimeout;
}

void HTTPServerParams::setGiveWayTimeout(const Timespan& timeout)
{
    _giveWayTimeout = timeout;
}

const Timespan& HTTPServerParams::getGiveWayTimeout() const
{
    return _giveWayTimeout;
}

} // namespace Net
} // namespace Kivo
