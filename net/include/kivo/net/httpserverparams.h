#ifndef KIVO_NET_HTTPSERVERPARAMS_H
#define KIVO_NET_HTTPSERVERPARAMS_H

#include "kivo/net/tcpserverparams.h"

#include <string>

namespace Kivo
{
namespace Net
{

// Settings of an HTTP server on top of those of its TCP server, shared by
// counted pointer between the application, the server, its connections and
// their requests. Connection threads read them without locking, so set them
// before the server starts.
class HTTPServerParams : public TCPServerParams
{
public:
    typedef AutoPtr<HTTPServerParams> Ptr;

    // No software version, timeout 60 s, keep-alive on without a request
    // limit, keep-alive timeout 15 s, request head timeout 10 s, send
    // timeout 30 s, give-way timeout 500 ms.
    HTTPServerParams();

    // A name for the application; the server itself does not use it.
    void setServerName(const std::string& serverName);
    const std::string& getServerName() const;

    // The value of the "Server" field of every response; empty: no field.
    void setSoftwareVersion(const std::string& softwareVersion);
    const std::string& getSoftwareVersion() const;

    // How long a connection waits for its first request, and the receive
    // timeout of its socket; 0: no limit.
    void setTimeout(const Timespan& timeout);
    const Timespan& getTimeout() const;

    // Whether connections may stay open for further requests at all.
    void setKeepAlive(bool keepAlive);
    bool getKeepAlive() const;

    // Requests served on one connection; 0 means no limit.
    void setMaxKeepAliveRequests(int maxKeepAliveRequests);
    int getMaxKeepAliveRequests() const;

    // How long an idle persistent connection waits for its next request;
    // it waits without holding a worker. 0: no limit.
    void setKeepAliveTimeout(const Timespan& timeout);
    const Timespan& getKeepAliveTimeout() const;

    // The most time a whole request line and header may take to arrive,
    // counted from the moment a worker takes a new connection or a further
    // request begins to arrive; 10 s by default. A client that trickles its
    // header in holds no worker while it does, and loses its connection at
    // this deadline. 0: no limit.
    void setRequestHeadTimeout(const Timespan& timeout);
    const Timespan& getRequestHeadTimeout() const;

    // How long a connection waits for a client to take more of an answer:
    // a client that reads nothing for this long loses its connection; 30 s
    // by default, 0 waits without end. While other connections wait for a
    // worker, the give-way timeout is enough.
    void setSendTimeout(const Timespan& timeout);
    const Timespan& getSendTimeout() const;

    // How long a client may take nothing of an answer while other
    // connections wait for a worker, before it loses its connection, so
    // that clients that stop reading cannot hold every worker for the send
    // timeout; 500 ms by default, 0: only the send timeout counts.
    void setGiveWayTimeout(const Timespan& timeout);
    const Timespan& getGiveWayTimeout() const;

protected:
    ~HTTPServerParams() override;

private:
    std::string _serverName;
    std::string _softwareVersion;
    Timespan _timeout;
    bool _keepAlive;
    int _maxKeepAliveRequests;
    Timespan _keepAliveTimeout;
    Timespan _requestHeadTimeout;
    Timespan _sendTimeout;
    Timespan _giveWayTimeout;
};

} // namespace Net
} // namespace Kivo

#endif
