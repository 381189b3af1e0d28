/*
 * Answers the media server's connection actions from constants. An action first logs its name
 * through entering, then fills its output arguments. No input argument is looked at and nothing is
 * stored, so no call depends on an earlier one.
 */
#include "connectionmanager1impl.h"

namespace RUdOV
{
namespace ContentDevice
{

namespace
{

// The wildcard form of the string ContentDirectory1Impl writes for an item, which has the file's
// MIME type in the third field.
const std::string HTTP_GET_ANYTHING("http-get:*:*:*");

} // namespace

ConnectionManager1Impl::ConnectionManager1Impl() : _logger(Kivo::Logger::get("ConnectionManager1Impl")) {}

ConnectionManager1Impl::~ConnectionManager1Impl() = default;

void ConnectionManager1Impl::entering(const std::string& operation)
{
    // The text is joined before debug is called, so that cost is paid at any log level.
    _logger.debug("Entering RUdOV::ContentDevice::ConnectionManager1Impl::" + operation + "()");
}

void ConnectionManager1Impl::connectionComplete(Kivo::Int32)
{
    entering("connectionComplete");
}

void ConnectionManager1Impl::getCurrentConnectionIDs(std::string& connectionIDs)
{
    entering("getCurrentConnectionIDs");
    connectionIDs = "";
}

// The connection ID is ignored: an unknown one gets this same answer, not an exception.
void ConnectionManager1Impl::getCurrentConnectionInfo(Kivo::Int32, Kivo::Int32& rcsID,
                                                      Kivo::Int32& avTransportID, std::string& protocolInfo,
                                                      std::string& peerConnectionManager,
                                                      Kivo::Int32& peerConnectionID, std::string& direction,
                                                      std::string& status)
{
    entering("getCurrentConnectionInfo");
    rcsID = -1;
    avTransportID = -1;
    protocolInfo = HTTP_GET_ANYTHING;
    peerConnectionManager = "";
    peerConnectionID = -1;
    direction = "Output";
    status = "OK";
}

void ConnectionManager1Impl::getProtocolInfo(std::string& source, std::string& sink)
{
    entering("getProtocolInfo");
    source = HTTP_GET_ANYTHING;
    sink = "";
}

void ConnectionManager1Impl::prepareForConnection(const std::string&, const std::string&, Kivo::Int32,
                                                  const std::string&, Kivo::Int32& connectionID,
                                                  Kivo::Int32& avTransportID, Kivo::Int32& rcsID)
{
    entering("prepareForConnection");
    connectionID = 0;
    avTransportID = -1;
    rcsID = -1;
}

// The empty values are written out again here, so a change in getCurrentConnectionIDs or
// getProtocolInfo needs the same change here.
std::vector<std::pair<std::string, std::string>> ConnectionManager1Impl::provideState()
{
    return {
        {"CurrentConnectionIDs", ""}, {"SinkProtocolInfo", ""}, {"SourceProtocolInfo", HTTP_GET_ANYTHING}};
}

} // namespace ContentDevice
} // namespace RUdOV
