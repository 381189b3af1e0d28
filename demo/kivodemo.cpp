// A tour of what the libraries can do so far: logging through a formatted,
// asynchronous channel, digests and identifiers, dates, a child process with
// a pipe, files and glob patterns, XML read with SAX and written back, and
// an HTTP server and client talking over the loopback interface. It runs on
// its own and stops by itself.

#include "kivo/asyncchannel.h"
#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/digestengine.h"
#include "kivo/file.h"
#include "kivo/filestream.h"
#include "kivo/formattingchannel.h"
#include "kivo/glob.h"
#include "kivo/logger.h"
#include "kivo/loggingfactory.h"
#include "kivo/md5engine.h"
#include "kivo/net/httpclientsession.h"
#include "kivo/net/httprequest.h"
#include "kivo/net/httprequesthandler.h"
#include "kivo/net/httprequesthandlerfactory.h"
#include "kivo/net/httpresponse.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/httpserverrequest.h"
#include "kivo/net/httpserverresponse.h"
#include "kivo/net/serversocket.h"
#include "kivo/path.h"
#include "kivo/pipe.h"
#include "kivo/pipestream.h"
#include "kivo/process.h"
#include "kivo/sha1engine.h"
#include "kivo/streamcopier.h"
#include "kivo/timestamp.h"
#include "kivo/uuidgenerator.h"
#include "kivo/xml/attributes.h"
#include "kivo/xml/defaulthandler.h"
#include "kivo/xml/saxparser.h"
#include "kivo/xml/xmlwriter.h"

#include <iostream>
#include <set>
#include <sstream>

using namespace Kivo;

namespace {

// Copies every SAX event into an XML writer, upper-casing element names.
class Echo : public XML::DefaultHandler
{
public:
    explicit Echo(XML::XMLWriter& writer) : _writer(writer) {}

    void startDocument() override { _writer.startDocument(); }
    void endDocument() override { _writer.endDocument(); }
    void startElement(const XML::XMLString& uri, const XML::XMLString& localName, const XML::XMLString& qname,
                      const XML::Attributes& attributes) override
    {
        _writer.startElement(uri, upper(localName), upper(qname), attributes);
    }
    void endElement(const XML::XMLString& uri, const XML::XMLString& localName,
                    const XML::XMLString& qname) override
    {
        _writer.endElement(uri, upper(localName), upper(qname));
    }
    void characters(const XML::XMLChar ch[], int start, int length) override
    {
        _writer.characters(ch, start, length);
    }

private:
    static XML::XMLString upper(XML::XMLString name)
    {
        for (auto& c : name)
        {
            if (c >= 'a' && c <= 'z')
                c = XML::XMLChar(c - 'a' + 'A');
        }
        return name;
    }

    XML::XMLWriter& _writer;
};

// Answers every request with a short greeting naming the requested path.
class GreetingHandler : public Net::HTTPRequestHandler
{
public:
    void handleRequest(Net::HTTPServerRequest& request, Net::HTTPServerResponse& response) override
    {
        std::string body = "Hello from Kivo, you asked for " + request.getURI() + "\n";
        response.setContentType("text/plain");
        response.setContentLength(std::streamsize(body.size()));
        response.send() << body;
    }
};

class GreetingFactory : public Net::HTTPRequestHandlerFactory
{
public:
    Net::HTTPRequestHandler* createRequestHandler(const Net::HTTPServerRequest&) override
    {
        return new GreetingHandler;
    }
};

void http(Logger& logger)
{
    Net::ServerSocket socket(Net::SocketAddress("127.0.0.1", 0));
    Net::HTTPServer server(new GreetingFactory, socket, new Net::HTTPServerParams);
    server.start();

    Net::HTTPClientSession session("127.0.0.1", socket.address().port());
    Net::HTTPRequest request(Net::HTTPRequest::HTTP_GET, "/tour", Net::HTTPMessage::HTTP_1_1);
    session.sendRequest(request);
    Net::HTTPResponse response;
    std::istream& body = session.receiveResponse(response);
    std::string text;
    StreamCopier::copyToString(body, text);
    logger.information("HTTP " + std::to_string(int(response.getStatus())) + " " + response.getReason() +
                       " from the server on " + socket.address().toString() + ": " +
                       text.substr(0, text.find('\n')));
    session.reset();
    server.stopAll();
}

void logging(Logger& logger)
{
    LoggingFactory& factory = LoggingFactory::defaultFactory();
    AutoPtr<Formatter> pFormatter(factory.createFormatter("PatternFormatter"));
    pFormatter->setProperty("pattern", "%H:%M:%S.%i [%p] %s: %t");
    AutoPtr<Channel> pConsole(factory.createChannel("ConsoleChannel"));
    AutoPtr<FormattingChannel> pFormatting(new FormattingChannel(pFormatter.get(), pConsole.get()));
    AutoPtr<AsyncChannel> pAsync(new AsyncChannel(pFormatting.get()));
    logger.setChannel(pAsync.get());
    logger.information("logging through a pattern formatter on an asynchronous channel");
    logger.dump("the first bytes of this program's name", "kivodemo", 8, Message::PRIORITY_INFORMATION);
}

void digestsAndIdentifiers(Logger& logger)
{
    MD5Engine md5;
    md5.update("abc");
    SHA1Engine sha1;
    sha1.update("abc");
    logger.information("MD5(\"abc\")  = " + DigestEngine::digestToHex(md5.digest()));
    logger.information("SHA1(\"abc\") = " + DigestEngine::digestToHex(sha1.digest()));
    logger.information("a random UUID: " + UUIDGenerator::defaultGenerator().createRandom().toString());
    logger.information("now (HTTP date): " + DateTimeFormatter::format(Timestamp(), DateTimeFormat::HTTP_FORMAT));
}

void childProcess(Logger& logger)
{
    Pipe outPipe;
    Process::Args args{"a child process said hello", "through a pipe"};
    ProcessHandle handle = Process::launch("/bin/echo", args, nullptr, &outPipe, nullptr);
    PipeInputStream in(outPipe);
    std::string output;
    StreamCopier::copyToString(in, output);
    int rc = handle.wait();
    logger.information("echo wrote \"" + output.substr(0, output.find('\n')) + "\" and exited with " +
                       std::to_string(rc));
}

void filesAndXml(Logger& logger)
{
    Path dir(Path::temp());
    dir.pushDirectory("kivodemo-" + std::to_string(Process::id()));
    File(dir).createDirectories();
    Path source(dir, "order.xml");
    {
        FileOutputStream out(source.toString());
        out << "<order id='7'><item qty='2'>tea</item><item qty='1'>cups</item></order>";
    }
    std::set<std::string> found;
    Glob::glob(Path(dir, "*.xml"), found);
    for (const auto& f : found)
        logger.information("glob found " + f);

    std::ostringstream written;
    XML::XMLWriter writer(written, XML::XMLWriter::WRITE_DECLARATION | XML::XMLWriter::PRETTY_PRINT);
    writer.setNewLine("\n");
    Echo echo(writer);
    XML::SAXParser parser;
    parser.setContentHandler(&echo);
    parser.parse(source.toString());
    logger.information("the document read with SAX and written back:\n" + written.str());

    File(dir).remove(true);
}

} // namespace

int main()
{
    Logger& logger = Logger::get("KivoDemo");
    try
    {
        logging(logger);
        digestsAndIdentifiers(logger);
        childProcess(logger);
        filesAndXml(logger);
        http(logger);
        logger.information("done");
    }
    catch (const Exception& exc)
    {
        logger.error(exc.displayText());
        logger.getChannel()->close();
        return 70;
    }
    logger.getChannel()->close();
    return 0;
}
