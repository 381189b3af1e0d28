#include "mediarequesthandler.h"

#include "mediafile.h"
#include "mediatables.h"

#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/datetimeparser.h"
#include "kivo/exception.h"
#include "kivo/format.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/numberformatter.h"
#include "kivo/path.h"
#include "kivo/stringtokenizer.h"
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

// The strong validator of the file as opened (RFC 7232 §2.3): its inode,
// size and modification time to the nanosecond, so a file rewritten or
// replaced under the same name gets another tag.
std::string entityTagOf(const struct stat& status)
{
    const auto modified = static_cast<Kivo::UInt64>(status.st_mtim.tv_sec) * 1000000000u +
                          static_cast<Kivo::UInt64>(status.st_mtim.tv_nsec);
    return "\"" + Kivo::NumberFormatter::formatHex(static_cast<Kivo::UInt64>(status.st_ino)) + "-" +
           Kivo::NumberFormatter::formatHex(static_cast<Kivo::UInt64>(status.st_size)) + "-" +
           Kivo::NumberFormatter::formatHex(modified) + "\"";
}

// An HTTP date as a time in seconds; false for anything else, which the
// conditional fields then ignore (RFC 7232 §3.3).
bool readHttpDate(const std::string& text, Kivo::Timestamp& time)
{
    Kivo::DateTime dateTime;
    int tzd = 0;
    if (text.empty() || text[0] == '"' || text.compare(0, 2, "W/") == 0 ||
        !Kivo::DateTimeParser::tryParse(text, dateTime, tzd))
        return false;
    time = dateTime.timestamp() - Kivo::Timestamp::TimeDiff(tzd) * Kivo::Timestamp::resolution();
    return true;
}

// If-None-Match: "*" or a list of tags, any of which names the file's by the
// weak comparison (RFC 7232 §3.2).
bool noneMatchNames(const std::string& list, const std::string& entityTag)
{
    const Kivo::StringTokenizer tags(list, ",",
                                     Kivo::StringTokenizer::TRIM | Kivo::StringTokenizer::IGNORE_EMPTY);
    for (const std::string& tag : tags)
    {
        if (tag == "*" || tag == entityTag || (tag.compare(0, 2, "W/") == 0 && tag.substr(2) == entityTag))
            return true;
    }
    return false;
}

// Whether the client's copy is current, so a GET or HEAD is answered 304:
// If-None-Match decides where given, otherwise If-Modified-Since (RFC 7232
// §6).
bool clientCopyIsCurrent(const Kivo::Net::HTTPServerRequest& request, const std::string& entityTag,
                         const Kivo::Timestamp& modified)
{
    if (request.has("If-None-Match"))
        return noneMatchNames(request.get("If-None-Match"), entityTag);
    Kivo::Timestamp since;
    return request.has("If-Modified-Since") && readHttpDate(request.get("If-Modified-Since"), since) &&
           modified <= since;
}

// Whether the range asked for may be served: without If-Range always; with
// it only while the file is still the one the client has part of, named by
// the same strong tag or by exactly its modification date (RFC 7233 §3.2).
// Otherwise the client gets the whole current file, never a piece of it
// to join to a piece of the old one.
bool rangeStillApplies(const Kivo::Net::HTTPServerRequest& request, const std::string& entityTag,
                       const Kivo::Timestamp& modified)
{
    if (!request.has("If-Range"))
        return true;
    const std::string& condition = request.get("If-Range");
    if (!condition.empty() && condition[0] == '"')
        return condition == entityTag;
    Kivo::Timestamp date;
    return readHttpDate(condition, date) && date == modified;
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
    const std::string entityTag = entityTagOf(file.status());
    response.set("ETag", entityTag);
    if (clientCopyIsCurrent(request, entityTag, modified))
    {
        // No body, and no length: a 304 states none but the file's own.
        response.setStatusAndReason(HTTPResponse::HTTP_NOT_MODIFIED);
        response.send();
    }
    else if (method == "HEAD")
    {
        response.setContentLength64(static_cast<Kivo::Int64>(fileSize));
        response.send();
    }
    else if (request.has("Range") && rangeStillApplies(request, entityTag, modified))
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
