#ifndef KIVO_UPNP_REQUESTOPENING_H
#define KIVO_UPNP_REQUESTOPENING_H

#include <initializer_list>
#include <string>
#include <utility>

namespace Kivo
{

class Logger;

namespace Net
{
class HTTPServerRequest;
class HTTPServerResponse;
} // namespace Net

namespace UPnP
{

// What every UPnP request handler (eventing and control) does first: at
// debug level it logs the method, the request target, the HTTP version and
// the sender, then "<label>: <value>" for each of the headers named (header
// name, label) that the request has; a HEAD request is then answered with
// an empty 200. Returns true when the request has been answered.
bool openRequest(Kivo::Logger& logger, Kivo::Net::HTTPServerRequest& request,
                 Kivo::Net::HTTPServerResponse& response,
                 std::initializer_list<std::pair<std::string, std::string>> loggedHeaders);

} // namespace UPnP
} // namespace Kivo

#endif
