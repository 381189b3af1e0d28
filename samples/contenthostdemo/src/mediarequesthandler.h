#ifndef CONTENTHOSTDEMO_MEDIAREQUESTHANDLER_H
#define CONTENTHOSTDEMO_MEDIAREQUESTHANDLER_H

// Serves the files of the media folder under "/media/": HEAD with the
// file's headers, GET with the whole file or one byte range, with the DLNA
// header fields. Only regular files inside the media folder are served, each
// from the descriptor it was checked by (MediaFile).

#include "kivo/net/httprequesthandler.h"
#include "kivo/types.h"

#include <string>

namespace Kivo
{
namespace Net
{
class HTTPServerResponse;
}
} // namespace Kivo

namespace RUdOV
{
namespace ContentDevice
{

class MediaRequestHandler : public Kivo::Net::HTTPRequestHandler
{
public:
    explicit MediaRequestHandler(const std::string& mediaPath);
    ~MediaRequestHandler() override;

    void handleRequest(Kivo::Net::HTTPServerRequest& request,
                       Kivo::Net::HTTPServerResponse& response) override;

    // Reads one byte range of a "Range" value ("bytes=a-b", "bytes=a-",
    // "bytes=-n"; anything after it is ignored) and fits it to the file:
    // false for a value it cannot read, numbers too large, or a range that
    // holds none of the file's bytes. A last position beyond the end or a
    // suffix longer than the file is cut to the file.
    static bool parseRange(const std::string& rangeValue, Kivo::UInt64 fileSize, Kivo::UInt64& rangeStart,
                           Kivo::UInt64& rangeLength);

    // Sends the range of the open file fd (a MediaFile's descriptor) as a
    // 206 answer.
    static void sendRange(Kivo::Net::HTTPServerResponse& response, int fd, Kivo::UInt64 fileSize,
                          Kivo::UInt64 rangeStart, Kivo::UInt64 rangeLength);

private:
    std::string _mediaPath;
};

} // namespace ContentDevice
} // namespace RUdOV

#endif
