#include "mediarequesthandler.h"

#include "mediafile.h"
#include "mediatables.h"

#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/exception.h"
#include "kivo/format.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/path.h"
#include "kivo/timestamp.h"
#include "kivo/uri.h"

#include <cctype>
#include <limits>

using Kivo::Net::HTTPResponse;

namespace RUdOV
{
namespace ContentDevice
{

namespace
{

const std::string TRANSFER_MODE("transferMode.dlna.org");

void answer(Kivo::Net::HTTPServerResponse& response, HTTPResponse::HTTPStatus status)
{
    response.setStatusAndReason(status);
    response.setContentLength(0);
    response.send();
}

// Reads decimal digits at pos into value; false when a digit would make
// the value overflow. No digit at all gives 0.
bool readNumber(const std::string& text, std::string::size_type& pos, Kivo::UInt64& value)
{
    value = 0;
    for (; pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos)
    {
        const unsigned digit = static_cast<unsigned>(text[pos] - '0');
        if (value > (std::numeric_limits<Kivo::UInt64>::max() - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

} // namespace

MediaRequestHandler::MediaRequestHandler(const std::string& mediaPath) : _mediaPath(mediaPath) {}

MediaRequestHandler::~MediaRequestHandler() = default;

void MediaRequestHandler::handleRequest(Kivo::Net::HTTPServerRequest& request,
                                        Kivo::Net::HTTPServerResponse& response)
{
    std::string decoded;
    try
    {
        Kivo::URI::decode(request.getURI(), decoded);
    }
    catch (const Kivo::SyntaxException&)
    {
        answer(response, HTTPResponse::HTTP_BAD_REQUEST);
        return;
    }
    // Names that could leave the folder or hide a second name are refused
    // before the file system sees them.
    if (decoded.find('\0') != std::string::npos || decoded.find('\\') != std::string::npos ||
        decoded.find("..") != std::string::npos)
    {
        answer(response, HTTPResponse::HTTP_BAD_REQUEST);
        return;
    }
    Kivo::Path uriPath(decoded, Kivo::Path::PATH_UNIX);
    // The path below the media folder: the URI's directories after the
    // first ("media") and its file name.
    std::string relative;
    for (int i = 1; i < uriPath.depth(); ++i)
        relative += uriPath.directory(i) + "/";
    relative += uriPath.getFileName();
    // Opened once; the descriptor is checked and sent from, so the file
    // served is the one checked, whatever its name leads to meanwhile.
    const MediaFile file(_mediaPath, relative, MediaFile::Access::READ);
    if (uriPath.depth() < 1 || uriPath.getFileName().empty() || file.kind() != MediaEntryKind::FILE)
    {
        answer(response, HTTPResponse::HTTP_NOT_FOUND);
        return;
    }
    const auto fileSize = static_cast<Kivo::UInt64>(file.status().st_size);
    const std::string extension = extensionOf(uriPath.getFileName());
    const std::string& method = request.getMethod();
    if (method != "GET" && method != "HEAD")
    {
        answer(response, HTTPResponse::HTTP_METHOD_NOT_ALLOWED);
        return;
    }
    const Kivo::Timestamp modified = Kivo::Timestamp::fromEpochTime(file.status().st_mtime);
    response.set("Last-Modified",
                 Kivo::DateTimeFormatter::format(modified, Kivo::DateTimeFormat::HTTP_FORMAT));
    response.set("Accept-Ranges", "bytes");
    response.setContentType(mimeTypeFor(extension));
    response.set("contentFeatures.dlna.org", dlnaFeaturesFor(extension));
    response.set(TRANSFER_MODE, request.get(TRANSFER_MODE, "Streaming"));
    if (method == "HEAD")
    {
        response.setContentLength64(static_cast<Kivo::Int64>(fileSize));
        response.send();
    }
    else if (request.has("Range"))
    {
        Kivo::UInt64 rangeStart = 0;
        Kivo::UInt64 rangeLength = 0;
        if (parseRange(request.get("Range"), fileSize, rangeStart, rangeLength))
            sendRange(response, file.descriptor(), fileSize, rangeStart, rangeLength);
        else
        {
            // What the file holds, so that the client can ask again.
            response.set("Content-Range", Kivo::format("bytes */%?d", fileSize));
            answer(response, HTTPResponse::HTTP_REQUESTED_RANGE_NOT_SATISFIABLE);
        }
    }
    else
        response.sendOpenFilePart(file.descriptor(), 0, fileSize);
}

bool MediaRequestHandler::parseRange(const std::string& rangeValue, Kivo::UInt64 fileSize,
                                     Kivo::UInt64& rangeStart, Kivo::UInt64& rangeLength)
{
    std::string::size_type pos = 0;
    while (pos < rangeValue.size() && std::isspace(static_cast<unsigned char>(rangeValue[pos])))
        ++pos;
    const auto equals = rangeValue.find('=', pos);
    if (equals == std::string::npos || rangeValue.compare(pos, equals - pos, "bytes") != 0 ||
        equals + 1 >= rangeValue.size())
        return false;
    pos = equals + 1;
    if (rangeValue[pos] == '-')
    {
        Kivo::UInt64 suffix = 0;
        ++pos;
        if (!readNumber(rangeValue, pos, suffix) || suffix == 0 || fileSize == 0)
            return false;
        rangeLength = suffix < fileSize ? suffix : fileSize;
        rangeStart = fileSize - rangeLength;
        return true;
    }
    if (!std::isdigit(static_cast<unsigned char>(rangeValue[pos])))
        return false;
    Kivo::UInt64 first = 0;
    if (!readNumber(rangeValue, pos, first) || pos >= rangeValue.size() || rangeValue[pos] != '-')
        return false;
    ++pos;
    if (first >= fileSize)
        return false;
    Kivo::UInt64 last = fileSize - 1;
    if (pos < rangeValue.size() && std::isdigit(static_cast<unsigned char>(rangeValue[pos])))
    {
        if (!readNumber(rangeValue, pos, last) || last < first)
            return false;
        if (last >= fileSize)
            last = fileSize - 1;
    }
    rangeStart = first;
    rangeLength = last - first + 1;
    return true;
}

void MediaRequestHandler::sendRange(Kivo::Net::HTTPServerResponse& response, int fd, Kivo::UInt64 fileSize,
                                    Kivo::UInt64 rangeStart, Kivo::UInt64 rangeLength)
{
    response.setStatusAndReason(HTTPResponse::HTTP_PARTIAL_CONTENT);
    response.setContentLength64(static_cast<Kivo::Int64>(rangeLength));
    response.set("Content-Range",
                 Kivo::format("bytes %?d-%?d/%?d", rangeStart, rangeStart + rangeLength - 1, fileSize));
    response.sendOpenFilePart(fd, rangeStart, rangeLength);
}

} // namespace ContentDevice
} // namespace RUdOV
