// The media server's HTTP side with curl as the client: byte ranges, paths
// that try to leave the media folder, the description documents (checked
// with xmllint), the pages and the request dispatch.

#include "mediafolder.h"
#include "mediarequesthandler.h"
#include "requesthandlerfactory.h"

#include "kivo/autoptr.h"
#include "kivo/logger.h"
#include "kivo/net/httpserver.h"
#include "kivo/net/httpserverparams.h"
#include "kivo/net/serversocket.h"
#include "kivo/net/socketaddress.h"
#include "kivo/testsupport/externaltool.h"
#include "kivo/upnp/gena/listener.h"
#include "kivo/upnp/soap/listener.h"
#include "kivo/util/timer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using Kivo::Test::runCommand;
using Kivo::Test::shellQuote;
using RUdOV::ContentDevice::MediaRequestHandler;
using RUdOV::ContentDevice::Test::MediaFolder;

namespace
{

// Runs the media server on a free local port over a temporary media folder and questions it with
// curl, started as a separate program. SetUp fixes the address that fetch builds its URLs from, so
// it has to succeed before a request can be made. fetch turns curl's header dump and body file
// into the struct below, which the tests compare with tables of expected answers. Files are
// written and checked by the same byte formula, so a served slice can be verified from its offset
// and length. Several tests change files or settings between requests while the server runs.
struct Fetched
{
    // Stays 0 if curl printed no status line.
    int status = 0;
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;

    std::string header(const std::string& name) const
    {
        auto it = headers.find(name);
        return it == headers.end() ? "<none>" : it->second;
    }
};

// The media server's HTTP server on 127.0.0.1 over a media folder.
class MediaServerHttp : public ::testing::Test
{
protected:
    // The order matters: the socket is bound first, because both listeners and the factory behind
    // the server depend on an address that is known only then. A skip returns from here before the
    // server exists.
    void SetUp() override
    {
        if (!Kivo::Test::haveCommand("curl") || !Kivo::Test::haveCommand("xmllint"))
            GTEST_SKIP() << "curl and xmllint are needed (packages curl, libxml2-utils)";
        // Each request is logged at information level; keep the run quiet.
        Kivo::Logger::get("RequestHandlerFactory").setLevel(Kivo::Message::PRIORITY_WARNING);
        auto& config = media.application.config();
        config.setString("upnp.device.friendlyName", "Test media server");
        config.setString("upnp.device.manufacturer", "Kivo");
        config.setString("upnp.device.manufacturerURL", "http://example.com/");
        config.setString("upnp.device.modelDescription", "Media server");
        config.setString("upnp.device.modelName", "contenthostdemo");
        config.setString("upnp.device.uuid", "6a1e5f3c-0d9b-4f7e-9c3a-5b2d8e1f4a70");
        // Port 0 lets the system pick a free port, so parallel runs don't collide. The real port
        // is read back from the bound socket on the next line.
        Kivo::Net::ServerSocket socket(Kivo::Net::SocketAddress("127.0.0.1", 0));
        address = socket.address().toString();
        _pSOAP = new Kivo::UPnP::SOAP::Listener(address);
        _pGENA = new Kivo::UPnP::GENA::Listener(address, _timer);
        _pServer.reset(
            new Kivo::Net::HTTPServer(new RequestHandlerFactory(media.path(), _pSOAP.get(), _pGENA.get()),
                                      socket, new Kivo::Net::HTTPServerParams));
        _pServer->start();
    }

    // Runs after a skipped SetUp too, when there is no server yet, hence the null check. The
    // server is stopped before the timer is cancelled, so requests stop coming in before the timer
    // used by the GENA listener ends.
    void TearDown() override
    {
        if (_pServer)
            _pServer->stopAll(true);
        _timer.cancel(true);
    }

    // Runs curl on a path of the server with extra options; the path is
    // sent as it stands.
    Fetched fetch(const std::string& path, const std::string& options = "")
    {
        // All fetches share this file. It is removed first because curl may create no file for an
        // answer without a body, and the previous body would then be read as this one's.
        const std::string bodyFile = media.outside().file("body");
        ::unlink(bodyFile.c_str());
        // Headers go to standard output (-D -) and the body to the file, so binary content never
        // mixes with the header text. --path-as-is keeps curl from resolving "/../" itself, which
        // would hide such paths from the server. The options go into the shell command unquoted,
        // so callers quote their values.
        const std::string head =
            runCommand("curl -s -S --max-time 10 --path-as-is -o " + shellQuote(bodyFile) + " -D - " +
                       options + " " + shellQuote("http://" + address + path));
        Fetched fetched;
        std::istringstream lines(head);
        std::string line;
        while (std::getline(lines, line))
        {
            // getline cuts at the line feed and leaves the carriage return of the HTTP line
            // ending.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.compare(0, 5, "HTTP/") == 0)
            {
                // In "HTTP/1.1 206 Partial Content" the code is the three characters from index 9.
                // Clearing the headers at each status line means that after an interim answer only
                // the fields of the last one remain.
                fetched.status = std::stoi(line.substr(9, 3));
                fetched.headers.clear();
                continue;
            }
            const auto colon = line.find(':');
            // The blank line that ends the headers has no colon and is dropped here.
            if (colon == std::string::npos)
                continue;
            std::string name = line.substr(0, colon);
            // HTTP field names ignore case, so they are folded for the exact lookup in header().
            // The cast to unsigned char is needed because tolower is undefined for negative
            // values.
            for (auto& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            fetched.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        // If curl made no file, the stream fails to open and the body comes out empty.
        std::ifstream in(bodyFile, std::ios::binary);
        std::ostringstream body;
        body << in.rdbuf();
        fetched.body = body.str();
        return fetched;
    }

    // Whether xmllint accepts the text as a well-formed document.
    void expectWellFormed(const std::string& text, const std::string& options = "")
    {
        // The stream is a temporary, closed at the end of this statement, so the text is
        // completely written before xmllint opens the file.
        std::ofstream(media.outside().file("doc.xml"), std::ios::binary) << text;
        EXPECT_NO_THROW(runCommand("xmllint --noout " + options + " " +
                                   shellQuote(media.outside().file("doc.xml")) + " 2>&1"))
            << text;
    }

    // Declared before the server and the listeners, so the folder and the configuration are
    // destroyed after them.
    MediaFolder media;
    std::string address;

private:
    // Members are destroyed in reverse order: the server goes first, then the listeners it was
    // given, and last this timer, which the GENA listener was built with. Moving the declarations
    // would change that.
    Kivo::Util::Timer _timer;
    Kivo::AutoPtr<Kivo::UPnP::SOAP::Listener> _pSOAP;
    Kivo::AutoPtr<Kivo::UPnP::GENA::Listener> _pGENA;
    std::unique_ptr<Kivo::Net::HTTPServer> _pServer;
};

// Repeats the pattern of MediaFolder::write for any slice of a file: bytesOf(500, 3) is 249, 250,
// 0, since 502 is twice 251. As 251 does not divide a buffer size such as 4096, data shifted by a
// whole buffer shows up as a mismatch. A count of 0 gives an empty string.
std::string bytesOf(std::size_t first, std::size_t count)
{
    std::string bytes;
    for (std::size_t i = first; i < first + count; ++i)
        bytes += static_cast<char>(i % 251);
    return bytes;
}

TEST_F(MediaServerHttp, RangesOfAThousandByteFile)
{
    media.write("clip.bin", 1000);
    // first and length describe the expected slice; both the Content-Length and the body are
    // derived from them. Refused ranges use 0 and 0, so they must come with an empty body.
    struct RangeCase
    {
        std::string range;
        int status;
        std::string contentRange;
        std::size_t first;
        std::size_t length;
    };
    // Both ends of a range are inclusive: "500-" runs to byte 999 and has 1000 - 500 = 500 bytes.
    // A leading dash counts from the end: "-100" starts at 1000 - 100 = 900. The number
    // 18446744073709551616 is 2 to the power of 64, one more than an unsigned 64-bit integer
    // holds, so it must be refused and not wrap around to 0.
    const std::vector<RangeCase> cases = {
        {"bytes=0-99", 206, "bytes 0-99/1000", 0, 100},
        {"bytes=500-", 206, "bytes 500-999/1000", 500, 500},
        {"bytes=-100", 206, "bytes 900-999/1000", 900, 100},
        {"bytes=0-0", 206, "bytes 0-0/1000", 0, 1},
        {"bytes=999-999", 206, "bytes 999-999/1000", 999, 1},
        // Only the first of several ranges is served.
        {"bytes=10-19,30-39", 206, "bytes 10-19/1000", 10, 10},
        // Ends beyond the file are cut to it.
        {"bytes=990-5000", 206, "bytes 990-999/1000", 990, 10},
        {"bytes=-5000", 206, "bytes 0-999/1000", 0, 1000},
        // Nothing of the file, unreadable or too large: 416 with the size.
        {"bytes=1000-", 416, "bytes */1000", 0, 0},
        {"bytes=1000-1010", 416, "bytes */1000", 0, 0},
        {"bytes=20-10", 416, "bytes */1000", 0, 0},
        {"bytes=-0", 416, "bytes */1000", 0, 0},
        {"items=0-1", 416, "bytes */1000", 0, 0},
        {"bytes", 416, "bytes */1000", 0, 0},
        {"bytes=", 416, "bytes */1000", 0, 0},
        {"bytes=x", 416, "bytes */1000", 0, 0},
        {"bytes=5", 416, "bytes */1000", 0, 0},
        {"bytes=18446744073709551616-", 416, "bytes */1000", 0, 0},
        {"bytes=0-18446744073709551616", 416, "bytes */1000", 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.range);
        const Fetched f = fetch("/media/clip.bin", "-H " + shellQuote("Range: " + c.range));
        EXPECT_EQ(c.status, f.status);
        EXPECT_EQ(c.contentRange, f.header("content-range"));
        EXPECT_EQ(std::to_string(c.length), f.header("content-length"));
        EXPECT_EQ(bytesOf(c.first, c.length), f.body);
    }

    // Without a Range field the whole file comes with 200. The transfer mode the client names is
    // sent back to it.
    const Fetched whole = fetch("/media/clip.bin", "-H 'transferMode.dlna.org: Interactive'");
    EXPECT_EQ(200, whole.status);
    EXPECT_EQ(bytesOf(0, 1000), whole.body);
    EXPECT_EQ("bytes", whole.header("accept-ranges"));
    EXPECT_EQ("Interactive", whole.header("transfermode.dlna.org"));
    // No media.mimeType.bin setting exists here, so the general binary type is expected.
    EXPECT_EQ("application/octet-stream", whole.header("content-type"));
    EXPECT_EQ("DLNA.ORG_OP=01;DLNA.ORG_CI=0;DLNA.ORG_FLAGS=" + std::string(32, '0'),
              whole.header("contentfeatures.dlna.org"));
    // A HEAD request reports the size of the file although no body follows. With no transfer mode
    // in the request, the answer names Streaming.
    const Fetched head = fetch("/media/clip.bin", "-I");
    EXPECT_EQ(200, head.status);
    EXPECT_EQ("1000", head.header("content-length"));
    EXPECT_EQ("Streaming", head.header("transfermode.dlna.org"));
}

TEST_F(MediaServerHttp, ConditionalRequestsFollowTheFileAsItChanges)
{
    media.write("clip.bin", 1000);
    const Fetched first = fetch("/media/clip.bin");
    // These checks stop the test, since the validators taken from this answer are the input of the
    // cases below.
    ASSERT_EQ(200, first.status);
    const std::string tag = first.header("etag");
    const std::string date = first.header("last-modified");
    // A leading quote means a strong tag; a weak one would begin with W/ and could not validate a
    // range.
    ASSERT_EQ('"', tag[0]);
    struct ConditionCase
    {
        std::string fields;
        int status;
        std::string body;
    };
    // The leading blank lets several results be joined into one string of curl options.
    const auto header = [](const std::string& name, const std::string& value)
    { return " -H " + shellQuote(name + ": " + value); };
    const std::string range = header("Range", "bytes=0-99");
    // A weak form of the tag is good enough for If-None-Match, also as one entry of a list, but
    // not for If-Range. When If-Range fails, the Range field is ignored and the whole file is sent
    // with 200.
    const std::vector<ConditionCase> current = {
        {header("If-None-Match", tag), 304, ""},
        {header("If-None-Match", "\"other\", W/" + tag), 304, ""},
        {header("If-None-Match", "*"), 304, ""},
        {header("If-None-Match", "\"other\""), 200, bytesOf(0, 1000)},
        {header("If-Modified-Since", date), 304, ""},
        {header("If-Modified-Since", "Fri, 04 Jan 2013 08:27:14 GMT"), 200, bytesOf(0, 1000)},
        // A date that is no date is ignored.
        {header("If-Modified-Since", "someday"), 200, bytesOf(0, 1000)},
        // If-None-Match decides where both are given.
        {header("If-None-Match", "\"other\"") + header("If-Modified-Since", date), 200, bytesOf(0, 1000)},
        {range + header("If-Range", tag), 206, bytesOf(0, 100)},
        {range + header("If-Range", date), 206, bytesOf(0, 100)},
        // A weak tag never validates a range.
        {range + header("If-Range", "W/" + tag), 200, bytesOf(0, 1000)},
    };
    for (const auto& c : current)
    {
        SCOPED_TRACE(c.fields);
        const Fetched f = fetch("/media/clip.bin", c.fields);
        EXPECT_EQ(c.status, f.status);
        EXPECT_EQ(c.body, f.body);
        // The tag is expected on 304 answers as well as on those with a body.
        EXPECT_EQ(tag, f.header("etag"));
    }
    EXPECT_EQ(304, fetch("/media/clip.bin", "-I" + header("If-None-Match", tag)).status);

    // The file changes: what the client holds is stale, so a range of the
    // new file is not served to be joined to the old one.
    media.write("clip.bin", 1200);
    // HTTP dates count whole seconds, so a file rewritten within the same second would keep its
    // Last-Modified value and the date cases would still match. Moving the modification time 60
    // seconds ahead rules that out; UTIME_OMIT leaves the access time alone.
    const struct timespec later[2] = {{0, UTIME_OMIT}, {::time(nullptr) + 60, 0}};
    ASSERT_EQ(0, ::utimensat(AT_FDCWD, media.file("clip.bin").c_str(), later, 0));
    const std::vector<ConditionCase> changed = {
        {range + header("If-Range", tag), 200, bytesOf(0, 1200)},
        {range + header("If-Range", date), 200, bytesOf(0, 1200)},
        {header("If-None-Match", tag), 200, bytesOf(0, 1200)},
        {header("If-Modified-Since", date), 200, bytesOf(0, 1200)},
    };
    for (const auto& c : changed)
    {
        SCOPED_TRACE(c.fields);
        const Fetched f = fetch("/media/clip.bin", c.fields);
        EXPECT_EQ(c.status, f.status);
        EXPECT_EQ(c.body, f.body);
        // Together with the 1200 bytes expected above, this shows that the requested range was
        // dropped and not cut from the new file.
        EXPECT_EQ("<none>", f.header("content-range"));
        EXPECT_NE(tag, f.header("etag"));
    }
}

// Calls the parser directly, so it needs neither a server nor curl. The starting values of 9
// differ from the expected results, which proves that both outputs are written. In an empty file
// even "bytes=0-" is refused, because there is no byte 0.
TEST(MediaRange, LeadingBlanksAreSkipped)
{
    Kivo::UInt64 start = 9, length = 9;
    EXPECT_TRUE(MediaRequestHandler::parseRange("  bytes=0-0", 1000, start, length));
    EXPECT_EQ(0u, start);
    EXPECT_EQ(1u, length);
    EXPECT_FALSE(MediaRequestHandler::parseRange("bytes=0-", 0, start, length));
}

TEST_F(MediaServerHttp, OnlyRegularFilesInsideTheFolderAreServed)
{
    media.mkdir("Music");
    media.write("Music/My Song.mp3", 10);
    media.write("inside.bin", 3);
    // The media folder lies directly inside this outer directory, so a single step up from it
    // reaches the file.
    media.outside().writeFile("outside.bin", "secret");
    ASSERT_EQ(0, ::symlink(media.outside().file("outside.bin").c_str(), media.file("link-out.bin").c_str()));
    ASSERT_EQ(0, ::symlink(media.outside().path().c_str(), media.file("dir-out").c_str()));
    ASSERT_EQ(0, ::symlink("inside.bin", media.file("link-in.bin").c_str()));
    // Seen from the media folder, Music/.. is the folder itself and the second .. leaves it, so
    // the link ends at the outside file although it begins with an inner directory.
    ASSERT_EQ(0, ::symlink("Music/../../outside.bin", media.file("up-out.bin").c_str()));
    // The target lies inside the folder, yet the link is refused below because it is written as an
    // absolute path.
    ASSERT_EQ(0, ::symlink(media.file("inside.bin").c_str(), media.file("absolute.bin").c_str()));
    // Opening a pipe for reading normally blocks until a writer appears, so the server has to
    // answer 404 without waiting for one.
    ASSERT_EQ(0, ::mkfifo(media.file("pipe.bin").c_str(), 0600));
    // The byte E9 followed by 01 is not valid UTF-8. File names are plain bytes, and the
    // percent-encoded request must still find this one.
    media.write("Bad \xe9\x01.bin", 4);
    media.application.config().setString("media.mimeType.mp3", "audio/mpeg");

    // 400 is for paths refused by their text: two dots in a row, even in "a..b.mp3", an encoded
    // zero byte, a backslash or a broken escape. 404 is for well-formed paths that lead to no
    // servable file. A query is not split off, so "inside.bin?x=1" is not found although
    // inside.bin exists.
    const std::vector<std::pair<std::string, int>> cases = {
        {"/media/Music/My%20Song.mp3", 200},
        {"/media/link-in.bin", 200},
        {"/media/../outside.bin", 400},
        {"/media/%2e%2e/outside.bin", 400},
        {"/media/%2E%2E/outside.bin", 400},
        {"/media/Music/..%2f..%2f../outside.bin", 400},
        {"/media/a..b.mp3", 400},
        {"/media/inside.bin%00.mp3", 400},
        {"/media/..%5coutside.bin", 400},
        {"/media/%zz", 400},
        {"/media/Bad%20%E9%01.bin", 200},
        {"/media/link-out.bin", 404},
        {"/media/up-out.bin", 404},
        {"/media/absolute.bin", 404},
        {"/media/pipe.bin", 404},
        {"/media/dir-out/outside.bin", 404},
        {"/media/Music", 404},
        {"/media/Music/", 404},
        {"/media/missing.bin", 404},
        {"/media/inside.bin?x=1", 404},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.first);
        const Fetched f = fetch(c.first);
        EXPECT_EQ(c.second, f.status);
        // Checks the body as well as the status, so that an error answer can't carry the outside
        // file's content.
        EXPECT_EQ(std::string::npos, f.body.find("secret"));
    }
    const Fetched song = fetch("/media/Music/My%20Song.mp3");
    EXPECT_EQ("audio/mpeg", song.header("content-type"));
    EXPECT_EQ(bytesOf(0, 10), song.body);
    // A wrong method gives 405 on a file that exists and 404 on one that does not, so the file's
    // existence takes precedence over the method.
    EXPECT_EQ(405, fetch("/media/inside.bin", "-X POST").status);
    EXPECT_EQ(404, fetch("/media/missing.bin", "-X POST").status);
}

TEST_F(MediaServerHttp, ServiceDescriptionsAreFixedAndValidated)
{
    struct DescriptionCase
    {
        std::string path;
        std::size_t length;
        const std::string& document;
    };
    // The sizes are pinned as numbers, so changing a description, even by one byte, means updating
    // them here.
    const std::vector<DescriptionCase> cases = {
        {"/upnp/ConnectionManager1.xml", 6324, connectionManagerDescription()},
        {"/upnp/ContentDirectory1.xml", 13547, contentDirectoryDescription()},
    };
    const std::string modified = "Fri, 04 Jan 2013 08:27:15 GMT";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.length, c.document.size());
        const Fetched f = fetch(c.path);
        EXPECT_EQ(200, f.status);
        EXPECT_EQ(std::to_string(c.length), f.header("content-length"));
        EXPECT_EQ("<none>", f.header("transfer-encoding"));
        EXPECT_EQ(modified, f.header("last-modified"));
        EXPECT_EQ("text/xml", f.header("content-type"));
        EXPECT_EQ("<none>", f.header("content-language"));
        EXPECT_EQ(c.document, f.body);
        expectWellFormed(f.body);
        // The same second and a later date both count as unchanged; one second earlier, tested
        // after this loop, brings the full document again.
        for (const auto& since : {modified, std::string("Sat, 05 Jan 2013 00:00:00 GMT")})
        {
            const Fetched cached = fetch(c.path, "-H " + shellQuote("If-Modified-Since: " + since));
            EXPECT_EQ(304, cached.status);
            EXPECT_EQ("", cached.body);
        }
        const Fetched older = fetch(c.path, "-H 'If-Modified-Since: Fri, 04 Jan 2013 08:27:14 GMT'");
        EXPECT_EQ(200, older.status);
        EXPECT_EQ(c.document, older.body);
        // The language field appears only when the client asks for a language, and it says "en"
        // whichever one was asked for.
        EXPECT_EQ("en", fetch(c.path, "-H 'Accept-Language: de'").header("content-language"));
        // Unlike for media files, where an unreadable date is ignored, it gives 500 here.
        EXPECT_EQ(500, fetch(c.path, "-H 'If-Modified-Since: someday'").status);
    }
}

// The media server serves, byte for byte, the descriptions its device
// library was generated from.
TEST_F(MediaServerHttp, ServesTheDescriptionsItsLibraryWasGeneratedFrom)
{
    for (const std::string service : {"ConnectionManager1", "ContentDirectory1"})
    {
        SCOPED_TRACE(service);
        // The directory comes from a macro that the build has to define.
        std::ifstream file(std::string(CONTENTDEVICE_SERVICE_DIR) + "/" + service + ".xml", std::ios::binary);
        std::ostringstream source;
        source << file.rdbuf();
        // A file that can't be opened reads as empty text; stopping here makes a wrong directory
        // show up as such.
        ASSERT_FALSE(source.str().empty());
        EXPECT_EQ(source.str(), fetch("/upnp/" + service + ".xml").body);
    }
}

TEST_F(MediaServerHttp, RootDescriptionPagesAndDispatch)
{
    // Settings are text, whatever markup characters they hold.
    media.application.config().setString("upnp.device.friendlyName", "A <B> & C's \"D\"");
    // The setting was changed after the server started, so this also shows that the description
    // follows the current configuration.
    const Fetched root = fetch("/upnp/rootdevice.xml");
    EXPECT_NE(std::string::npos,
              root.body.find("    <friendlyName>A &lt;B&gt; &amp; C&apos;s &quot;D&quot;</friendlyName>\n"))
        << root.body;
    EXPECT_EQ(200, root.status);
    // The base URL must carry the port picked in SetUp, or clients could not resolve the relative
    // control and event paths.
    EXPECT_NE(std::string::npos, root.body.find("  <URLBase>http://" + address + "</URLBase>\n"))
        << root.body;
    EXPECT_NE(std::string::npos,
              root.body.find("    <UDN>uuid:6a1e5f3c-0d9b-4f7e-9c3a-5b2d8e1f4a70</UDN>\n"));
    EXPECT_NE(std::string::npos,
              root.body.find(
                  "        <controlURL>/upnp-control/ContentDirectory1/ContentDirectory.1</controlURL>\n"));
    EXPECT_NE(std::string::npos, root.body.find("        <eventSubURL>/upnp-eventing/ConnectionManager1/"
                                                "ConnectionManager.1</eventSubURL>\n"));
    EXPECT_EQ(std::to_string(root.body.size()), root.header("content-length"));
    EXPECT_EQ(std::string::npos, root.body.find('\r'));
    expectWellFormed(root.body);
    EXPECT_EQ(200, fetch("/upnp/rootdevice.xml", "-X POST").status);

    const Fetched index = fetch("/");
    EXPECT_EQ(200, index.status);
    EXPECT_EQ("text/html", index.header("content-type"));
    EXPECT_NE(std::string::npos, index.body.find("<h1>Pellmark UPnP MediaServer Demo</h1>\n"));
    // The page is HTML, not XML, so xmllint needs its HTML parser.
    expectWellFormed(index.body, "--html");
    EXPECT_EQ("en", fetch("/index.html", "-H 'Accept-Language: fr'").header("content-language"));

    const std::string notFound = "<html><head><title>Not Found</title></head><body><h1>Not Found</h1></body>";
    // As with media files, a query is part of the path that is looked up, so the index page is not
    // found with one. The error page names no language even though the request asks for one.
    for (const auto& path : {"/index.html?x=1", "/upnp/", "/nothing"})
    {
        SCOPED_TRACE(path);
        const Fetched f = fetch(path, "-H 'Accept-Language: en'");
        EXPECT_EQ(404, f.status);
        EXPECT_EQ(notFound, f.body);
        EXPECT_EQ("<none>", f.header("content-language"));
    }
    // Methods and paths without a handler get 501.
    EXPECT_EQ(501, fetch("/index.html", "-X PUT").status);
    // The method decides before any file is looked up: clip.bin does not exist in this test, and
    // still the answer is not 404.
    EXPECT_EQ(501, fetch("/media/clip.bin", "-X SUBSCRIBE").status);
    // Shows that the subscription reaches a handler; which other status it gets is left open.
    EXPECT_NE(501, fetch("/upnp-eventing/ContentDirectory1/ContentDirectory.1",
                         "-X SUBSCRIBE -H 'CALLBACK: <http://127.0.0.1:9/>' -H 'NT: upnp:event'")
                       .status);

    // A missing device setting fails the root description only.
    media.application.config().remove("upnp.device.modelName");
    // Comes last because the earlier requests for the root description need the setting.
    EXPECT_EQ(500, fetch("/upnp/rootdevice.xml").status);
    EXPECT_EQ(200, fetch("/upnp/ContentDirectory1.xml").status);
}

} // namespace
