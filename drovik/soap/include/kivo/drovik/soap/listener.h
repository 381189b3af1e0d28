#ifndef KIVO_DROVIK_SOAP_LISTENER_H
#define KIVO_DROVIK_SOAP_LISTENER_H

#include "kivo/drovik/listener.h"
#include "kivo/drovik/soap/httpservertransport.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/sharedptr.h"

#include <atomic>
#include <cstddef>
#include <string>

namespace Kivo
{
namespace Net
{
class HTTPServer;
class ServerSocket;
} // namespace Net

namespace Drovik
{
namespace SOAP
{

// The server side of remote calls over SOAP: an HTTP server whose POST
// requests are served as calls on registered objects through the object
// request broker, and whose other requests get WSDL documents from a
// directory. The server is started and stopped with the listener. A
// listener made without a server only makes URIs; the application then
// routes requests to SOAPRequestHandler objects for it.
class Listener : public Kivo::Drovik::Listener
{
public:
    enum Protocol
    {
        PROTOCOL_HTTP = 0,
        PROTOCOL_HTTPS = 1
    };

    // Binds a server socket to endPoint ("host:port", backlog 64).
    Listener(const std::string& endPoint, const std::string& wsdlPath,
             Kivo::Net::HTTPServerParams::Ptr pParams);
    // Serves on a socket the caller bound; URIs are "https" for a secure one.
    Listener(const std::string& endPoint, const std::string& wsdlPath, const Kivo::Net::ServerSocket& socket,
             Kivo::Net::HTTPServerParams::Ptr pParams);
    // Runs no server of its own.
    Listener(const std::string& endPoint, Protocol protocol);

    void start() override;
    void stop() override;
    // "soap".
    const std::string& protocol() const override;
    // scheme "://" end point "/soap/" typeId "/" objectId.
    std::string createURI(const std::string& typeId, const std::string& objectId) override;
    bool handlesURI(const std::string& uri) override;
    void registerObject(Kivo::AutoPtr<RemoteObject> pRemoteObject,
                        Kivo::AutoPtr<Skeleton> pSkeleton) override;
    void unregisterObject(Kivo::AutoPtr<RemoteObject> pRemoteObject) override;

    // These settings apply to requests that arrive afterwards.
    void enableChunkedTransferEncoding(bool enable) { _chunked = enable; }
    bool isChunkedTransferEncodingEnabled() const { return _chunked; }
    // Chunked replies are gzip-compressed for clients that accept gzip.
    void enableCompression(bool enable) { _compression = enable; }
    bool isCompressionEnabled() const { return _compression; }
    // Replies shorter than this many bytes are sent uncompressed, with
    // their length; HTTPServerTransport::DEFAULT_COMPRESSION_MINIMUM unless
    // set. 0 compresses every reply.
    void setCompressionMinimumLength(std::size_t length) { _compressionMinimum = length; }
    std::size_t getCompressionMinimumLength() const { return _compressionMinimum; }
    // Replies (not faults) are sent as MTOM packages.
    void enableMTOM(bool enable) { _mtom = enable; }
    bool isMTOMEnabled() const { return _mtom; }

protected:
    ~Listener() override;

private:
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool _secure;
    Kivo::SharedPtr<Kivo::Net::HTTPServer> _pHTTPServer;
    std::atomic<bool> _chunked;
    std::atomic<bool> _compression;
    std::atomic<bool> _mtom;
    std::atomic<std::size_t> _compressionMinimum{HTTPServerTransport::DEFAULT_COMPRESSION_MINIMUM};
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
