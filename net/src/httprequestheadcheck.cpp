#include "httprequestheadcheck.h"

#include "httpbodylength.h"
#include "httpheadreader.h"

#include "kivo/stringfunctions.h"

#include <algorithm>
#include <cstring>

namespace Kivo
{
namespace Net
{

HTTPResponse::HTTPStatus checkRequestHead(const HTTPRequest& request, RequestFraming& framing)
{
    // The reader has checked "HTTP/" digits ["." digits]; only "1.x" is
    // served, and the version must have its minor digit.
    // Nearly every request says "HTTP/1.1", which passes at once.
    const std::string& version = request.getVersion();
    const bool is11 = HeadReader::isText(version, "HTTP/1.1");
    const bool http11 = is11 || !HeadReader::isText(version, "HTTP/1.0");
    if (!is11)
    {
        const std::string::size_type dot = version.find('.');
        if (dot == std::string::npos || dot + 1 == version.size())
            return HTTPResponse::HTTP_BAD_REQUEST;
        if (version.compare(0, dot, "HTTP/1") != 0)
            return HTTPResponse::HTTP_VERSION_NOT_SUPPORTED;
    }

    int hosts = 0;
    int codings = 0;
    bool hasLength = false;
    Int64 length = 0;
    for (const auto& field : request)
    {
        const std::string& name = field.first;
        if (name.empty() ||
            std::any_of(name.begin(), name.end(), [](char c) { return c == ' ' || c == '\t'; }) ||
            std::memchr(field.second.data(), '\0', field.second.size()))
            return HTTPResponse::HTTP_BAD_REQUEST;
        // Lengths first: they tell most names apart without their letters.
        const auto is = [&name](const std::string& known)
        { return NameValueCollection::ILess::equal(name, known); };
        if (is(HTTPRequest::HOST))
        {
            ++hosts;
        }
        else if (is(HTTPMessage::CONTENT_LENGTH))
        {
            Int64 fieldLength = 0;
            if (!parseBodyLength(field.second, fieldLength) || (hasLength && fieldLength != length))
                return HTTPResponse::HTTP_BAD_REQUEST;
            hasLength = true;
            length = fieldLength;
        }
        else if (is(HTTPMessage::TRANSFER_ENCODING))
        {
            if (icompare(field.second, HTTPMessage::CHUNKED_TRANSFER_ENCODING) != 0)
                return HTTPResponse::HTTP_BAD_REQUEST;
            ++codings;
        }
    }
    if (hosts > 1 || (http11 && hosts == 0))
        return HTTPResponse::HTTP_BAD_REQUEST;
    // Chunked is the only coding a request body may have here, once, and
    // it leaves no room for a length; an HTTP/1.0 peer knows no codings.
    if (codings > 1 || (codings == 1 && (hasLength || !http11)))
        return HTTPResponse::HTTP_BAD_REQUEST;
    framing.chunked = codings == 1;
    framing.length = length;
    return HTTPResponse::HTTP_OK;
}

} // namespace Net
} // namespace Kivo
