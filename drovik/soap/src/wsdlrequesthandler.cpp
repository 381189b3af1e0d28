/*
 * Answers a request with the WSDL file named by the last part of its URI path. Directories in the
 * URI are dropped, and the file is looked up in the configured directory, or by its bare name when
 * none is set. If no regular file is there, the reply is a 404 page showing the path tried.
 */
#include "kivo/drovik/soap/wsdlrequesthandler.h"

#include "kivo/file.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/path.h"
#include "kivo/uri.h"

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

namespace
{

// The looked-for path goes into an HTML page; what came from the request
// must not turn into markup there.
std::string escapeHTML(const std::string& text)
{
    std::string result;
    // One pass into a separate result, so the ampersand of an entity just written is not escaped
    // again.
    for (char c : text)
    {
        switch (c)
        {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        default: result += c;
        }
    }
    return result;
}

} // namespace

WSDLRequestHandler::WSDLRequestHandler(const std::string& wsdlPath) : _wsdlPath(wsdlPath) {}

WSDLRequestHandler::~WSDLRequestHandler() = default;

void WSDLRequestHandler::handleRequest(Kivo::Net::HTTPServerRequest& request, Kivo::Net::HTTPServerResponse& response)
{
    const Kivo::URI uri(request.getURI());
    Kivo::Path requested(uri.getPath(), Kivo::Path::PATH_UNIX);
    // The query is not part of the path: /services/Calc?wsdl leads to Calc.wsdl.
    requested.setExtension("wsdl");
    const std::string fileName = requested.getFileName();

    std::string filePath = fileName;
    if (!_wsdlPath.empty())
    {
        Kivo::Path dir(_wsdlPath);
        // Makes the last part of the setting a directory even without a trailing slash; otherwise
        // setFileName() would replace that part.
        dir.makeDirectory();
        dir.setFileName(fileName);
        filePath = dir.toString();
    }
    Kivo::File file(filePath);
    if (!fileName.empty() && file.exists() && file.isFile())
    {
        response.sendFile(filePath, "text/xml");
        return;
    }
    const std::string body = "<html><head><title>WSDL Document Not Found</title></head><body>"
                             "<h1>WSDL Document Not Found</h1><p>No such file: " +
                             escapeHTML(filePath) + "</p></body></html>";
    response.setStatusAndReason(Kivo::Net::HTTPResponse::HTTP_NOT_FOUND);
    response.setChunkedTransferEncoding(false);
    // Counted after escaping, in bytes, so that it matches what is sent.
    response.setContentLength(static_cast<std::streamsize>(body.size()));
    response.send() << body;
}

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo
