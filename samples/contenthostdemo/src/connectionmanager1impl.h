/*
 * One object plays two roles: it answers the connection actions through ConnectionManager1 and
 * gives the service's state variables, as name and value pairs, through StateProvider. The actions
 * hand back their results through reference parameters. The only data member is a logger, so no
 * action leaves anything behind for the next.
 */
#ifndef CONTENTHOSTDEMO_CONNECTIONMANAGER1IMPL_H
#define CONTENTHOSTDEMO_CONNECTIONMANAGER1IMPL_H

// The media server's connection manager: content goes out by HTTP GET
// only and no connection state is kept, so every action answers with
// fixed values.

#include "kivo/logger.h"
#include "kivo/upnp/gena/stateprovider.h"
#include "rudov/contentdevice/connectionmanager1.h"

namespace RUdOV
{
namespace ContentDevice
{

class ConnectionManager1Impl : public ConnectionManager1, public Kivo::UPnP::GENA::StateProvider
{
public:
    ConnectionManager1Impl();
    ~ConnectionManager1Impl() override;

    void connectionComplete(Kivo::Int32 connectionID) override;
    void getCurrentConnectionIDs(std::string& connectionIDs) override;
    void getCurrentConnectionInfo(Kivo::Int32 connectionID, Kivo::Int32& rcsID, Kivo::Int32& avTransportID,
                                  std::string& protocolInfo, std::string& peerConnectionManager,
                                  Kivo::Int32& peerConnectionID, std::string& direction,
                                  std::string& status) override;
    void getProtocolInfo(std::string& source, std::string& sink) override;
    void prepareForConnection(const std::string& remoteProtocolInfo, const std::string& peerConnectionManager,
                              Kivo::Int32 peerConnectionID, const std::string& direction,
                              Kivo::Int32& connectionID, Kivo::Int32& avTransportID,
                              Kivo::Int32& rcsID) override;

    std::vector<std::pair<std::string, std::string>> provideState() override;

private:
    // Takes the bare method name; the class's scope and "()" are added to it in the debug message.
    void entering(const std::string& operation);

    // Bound once, in the constructor, to the logger named after this class; not owned here.
    Kivo::Logger& _logger;
};

} // namespace ContentDevice
} // namespace RUdOV

#endif
