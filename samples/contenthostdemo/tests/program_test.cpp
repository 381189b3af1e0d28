// The contenthostdemo program itself, run inside a network namespace of
// the test's own with an interface of its own: its help, the settings it cannot
// start without, its five advertisements as gssdp-discover sees them, and
// a GUPnP control point and curl using it end to end.

#include "kivo/net/multicastsocket.h"
#include "kivo/net/networkinterface.h"
#include "kivo/net/socketaddress.h"
#include "kivo/path.h"
#include "kivo/testsupport/childprocess.h"
#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/multicastnamespace.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/testsupport/waituntil.h"
#include "kivo/timespan.h"
#include "kivo/upnp/ssdp/ssdpresponder.h"
#include "kivo/uuid.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

using Kivo::Test::runCommand;
using Kivo::Test::shellQuote;

namespace
{

// LOCATION below is built from this and from UUID's neighbours at start-up, so it has to stay
// declared first. The tests expect it back in LOCATION headers, in resource URLs and in the
// server's log.
const std::string ADDRESS = "198.18.1.1";
const std::string UUID = "3f2a7c10-5b4e-4d8a-9e61-0c7b2d9f8e14";
// Port 8000 and the path are not set in fullConfig(), so the tests that use this also check what
// the program chooses without them.
const std::string LOCATION = "http://" + ADDRESS + ":8000/upnp/rootdevice.xml";

// Runs body on a thread inside a fresh network namespace; with an
// interface "kd0" at ADDRESS carrying multicast when asked. Returns why the
// namespace could not be made, or "".
std::string inNamespace(bool withInterface, const std::function<void()>& body)
{
    // Written on the thread below and read after join(), which orders the two accesses, so it
    // needs no lock.
    std::string reason;
    // On Linux a thread can enter a network namespace by itself, so the test's main thread stays
    // where it was. Programs and threads started from body inherit the new namespace.
    std::thread thread(
        [&]
        {
            reason = Kivo::Test::enterMulticastNamespace();
            if (!reason.empty())
                return;
            // Without an interface body still runs, in a namespace that has no kd0; the "no
            // interface" case depends on that.
            if (withInterface)
            {
                // An exception that left the thread's function would end the whole test program.
                // Caught here it becomes the reason, and the caller skips the test.
                try
                {
                    // A veth pair whose far end stays in the namespace too;
                    // the group traffic goes by it, not by the loopback.
                    runCommand("ip link add kd0 type veth peer name kd1 && ip addr add " + ADDRESS +
                               "/24 dev kd0 && ip link set kd1 up && ip link set kd0 up multicast on && "
                               "ip route replace 224.0.0.0/4 dev kd0 src " +
                               ADDRESS);
                }
                catch (const std::exception& exc)
                {
                    reason = exc.what();
                    return;
                }
            }
            // A failed ASSERT inside body returns from body alone. The caller then carries on with
            // an empty reason, so its checks after the call must also fail on results that were
            // never filled in.
            body();
        });
    thread.join();
    return reason;
}

// A socket that hears the SSDP group on an interface.
Kivo::Net::MulticastSocket ssdpListener(const std::string& interfaceName)
{
    using Kivo::UPnP::SSDP::SSDPResponder;
    Kivo::Net::MulticastSocket socket(
        Kivo::Net::SocketAddress(Kivo::Net::IPAddress(), SSDPResponder::MULTICAST_PORT), true);
    socket.joinGroup(Kivo::Net::IPAddress(SSDPResponder::MULTICAST_HOST),
                     Kivo::Net::NetworkInterface::forName(interfaceName, false));
    // 200000 microseconds, that is 200 ms. received() counts a timeout as 200 ms of silence, so
    // the two numbers must change together.
    socket.setReceiveTimeout(Kivo::Timespan(0, 200000));
    return socket;
}

// The datagrams that arrive until enough holds or none has come for the
// quiet time; bounded by both.
std::vector<std::string> received(Kivo::Net::MulticastSocket& socket, std::chrono::milliseconds quiet,
                                  const std::function<bool(const std::vector<std::string>&)>& enough)
{
    // A timeout adds 200 ms of silence and a datagram sets it back to none. With quiet at 400 ms,
    // idle goes 0, 1, 2 and the loop ends when 2 * 200 is no longer below 400. Datagrams and
    // timeouts together stop at 500 turns, so steady traffic cannot hold a test for ever. As
    // enough is asked before a receive, it also sees the empty list.
    std::vector<std::string> datagrams;
    int idle = 0;
    for (int i = 0; i < 500 && !enough(datagrams) && idle * 200 < quiet.count(); ++i)
    {
        char buffer[2048];
        Kivo::Net::SocketAddress sender;
        try
        {
            const int n = socket.receiveFrom(buffer, sizeof(buffer), sender);
            // The buffer has no terminator, so the length comes from n.
            datagrams.emplace_back(buffer, static_cast<std::size_t>(n));
            idle = 0;
        }
        catch (const Kivo::TimeoutException&)
        {
            ++idle;
        }
    }
    return datagrams;
}

// For callers that want whatever comes until silence: it leaves the quiet time and the 500 turns
// as the limits.
bool never(const std::vector<std::string>&)
{
    return false;
}

// Gives a test its own folder with the media, the settings file and the program's output. A test
// writes settings with config(), passes their path to start() inside inNamespace(), and reads what
// the program printed with output().
class Program : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // GTEST_SKIP in SetUp also keeps the test's body from running. A missing tool therefore
        // shows as a skip, not as a failure in the middle of a test.
        for (const char* tool : {"ip", "curl", "gssdp-discover"})
            if (!Kivo::Test::haveCommand(tool))
                GTEST_SKIP() << tool << " is not installed";
        // Makes media and media/Music in one go. The folder Music and clip.bin are the two
        // children of the root that the browse checks count as "2 2".
        runCommand("mkdir -p " + shellQuote(dir.file("media/Music")));
        std::string content(1000, '\0');
        // Byte i holds i % 251, so a range served from the wrong offset shows: offset 100 holds
        // 100, offset 250 holds 250 and offset 251 holds 0 again. Zero bytes and bytes above 127
        // are among them, so the file is not plain text.
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>(i % 251);
        dir.writeFile("media/clip.bin", content);
    }

    // A configuration file of the lines given.
    std::string config(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const auto& line : lines)
            text += line + "\n";
        // The name is fixed, so a second call in the same test writes the same path again. The "no
        // model name" case builds this path by hand to find it in the message.
        return dir.writeFile("contenthostdemo.properties", text);
    }

    // The order matters: the first test cuts lines off by position, taking media.path as the
    // first, the UUID as the second and modelName as the last.
    std::vector<std::string> fullConfig()
    {
        return {"media.path = " + dir.file("media"),
                "upnp.device.uuid = " + UUID,
                "upnp.device.friendlyName = Test media server",
                "upnp.device.manufacturer = Kivo",
                "upnp.device.manufacturerURL = http://example.com/",
                "upnp.device.modelDescription = Media server",
                "upnp.device.modelName = contenthostdemo"};
    }

    // The lines with the one of the same key replaced by line.
    static std::vector<std::string> withSetting(std::vector<std::string> lines, const std::string& line)
    {
        // The key runs up to the first space, and the comparison includes that space. So
        // "upnp.device.manufacturer = X" replaces the manufacturer line and leaves
        // "upnp.device.manufacturerURL = ..." alone. A key that no line has is not added: the
        // lines come back as they were.
        const std::string key = line.substr(0, line.find(' '));
        for (std::string& existing : lines)
            if (existing.compare(0, key.size() + 1, key + " ") == 0)
                existing = line;
        return lines;
    }

    // Sends the program's output to the file that output() reads. It returns once the process is
    // started, without waiting for it to serve, so callers poll its description or wait for its
    // end.
    std::unique_ptr<Kivo::Test::ChildProcess> start(const std::vector<std::string>& args)
    {
        Kivo::Test::ChildProcess::Options options;
        options.outputFile = dir.file("output.txt");
        std::vector<std::string> all{CONTENTHOSTDEMO_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        return std::make_unique<Kivo::Test::ChildProcess>(all, options);
    }

    // Reads the file anew at each call, so while the program runs it gives what has been written
    // so far.
    std::string output() const { return dir.readFile("output.txt"); }

    Kivo::Test::TemporaryDirectory dir{"contenthostdemo"};
};

// Each row runs in a fresh namespace: write the row's settings, start the program, wait for it to
// end by itself, then compare its exit code and look for a piece of its output. The rows for
// options and settings expect 78, the one without an interface 70, and help 0.
TEST_F(Program, HelpAndTheSettingsItCannotStartWithout)
{
    struct StartCase
    {
        // Names the row in a failure's trace.
        std::string name;
        std::vector<std::string> config;
        bool withInterface;
        std::vector<std::string> args;
        int exitCode;
        // A part of the output, not the whole of it.
        std::string says;
    };
    const std::vector<std::string> full = fullConfig();
    // Keeps media.path alone, so the other upnp.device keys are missing too; the row asks just
    // that the message names the UUID's key.
    const std::vector<std::string> noUUID(full.begin(), full.begin() + 1);
    const std::vector<std::string> noMedia(full.begin() + 1, full.end());
    // Without a setting of its description it would start and answer the
    // description with an error; it stops before that, saying which key
    // and where it looked.
    const std::vector<std::string> noModelName(full.begin(), full.end() - 1);
    const std::string configFile = dir.file("contenthostdemo.properties");
    const std::vector<StartCase> cases = {
        {"help",
         {},
         true,
         {"/help"},
         0,
         "usage: contenthostdemo OPTIONS\nA simple UPnP MediaServer application.\n"},
        {"help says what a hang-up does", {}, true, {"/help"}, 0, "SIGHUP (its terminal closing) end"},
        {"unknown option", full, true, {"/nosuchoption"}, 78, "Unknown option specified: nosuchoption"},
        {"no device UUID", noUUID, true, {}, 78, "upnp.device.uuid is missing"},
        {"no model name",
         noModelName,
         true,
         {},
         78,
         "upnp.device.modelName is missing from the configuration: read from " + configFile},
        {"no media folder", noMedia, true, {}, 78, "media.path is missing"},
        {"relative media folder", withSetting(full, "media.path = media"), true, {}, 78, "media.path"},
        {"bad UUID", withSetting(full, "upnp.device.uuid = not-a-uuid"), true, {}, 78, "uuid"},
        {"no interface", full, false, {}, 70, "No configured Ethernet interface found"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = config(c.config);
        std::vector<std::string> args = c.args;
        // Comes after the row's own options. The help rows pass an empty settings file, so help
        // must work without a single setting.
        args.push_back("/config-file=" + file);
        const std::string reason =
            inNamespace(c.withInterface,
                        [&]
                        {
                            // Opened before the program starts, since a multicast datagram is not
                            // kept for a socket that joins later. What arrives during the run
                            // waits in the socket until received() reads it after the program's
                            // end.
                            auto socket = ssdpListener(c.withInterface ? "kd0" : "lo");
                            auto program = start(args);
                            // A program that wrongly starts serving would not end and fails here
                            // after 20 seconds. The exit code below has a meaning only once the
                            // process has ended.
                            ASSERT_TRUE(program->waitForEnd(std::chrono::seconds(20)));
                            EXPECT_EQ(c.exitCode, program->exitCode()) << output();
                            EXPECT_NE(std::string::npos, output().find(c.says)) << output();
                            // Nothing was announced.
                            EXPECT_EQ(std::vector<std::string>{},
                                      received(socket, std::chrono::milliseconds(400), never));
                        });
        if (!reason.empty())
            GTEST_SKIP() << reason;
    }
}

// The body gathers everything while the program lives: its first notices, a search, a control
// point's run, a byte range and its farewells. The checks come after the namespace's thread has
// ended.
TEST_F(Program, AdvertisesWithDefaultsAndServesAControlPointEndToEnd)
{
    if (!Kivo::Test::haveCommand("/usr/bin/python3"))
        GTEST_SKIP() << "python3 is not installed";
    const std::string file = config(fullConfig());
    std::string discovered, controlPoint, range;
    std::vector<std::string> notices, farewells;
    // Not a code the test accepts, so a body that returned early fails the check for 0 at the end.
    int exitCode = -2;
    const std::string reason = inNamespace(
        true,
        [&]
        {
            auto socket = ssdpListener("kd0");
            auto program = start({"/config-file=" + file});
            // With -f curl exits with an error on an HTTP error status too, and runCommand then
            // throws, which counts as not ready yet. The 2 second limit keeps one hanging try from
            // using up the 15 seconds.
            const bool up = Kivo::Test::waitUntil(
                [&]
                {
                    try
                    {
                        runCommand("curl -s -f --max-time 2 -o /dev/null " + shellQuote(LOCATION));
                        return true;
                    }
                    catch (const std::runtime_error&)
                    {
                        return false;
                    }
                },
                std::chrono::seconds(15), std::chrono::milliseconds(100));
            ASSERT_TRUE(up) << output();
            // Returns at the fifth datagram, or after 5 seconds without one. It comes before
            // gssdp-discover runs, whose own searches go to the same group and would otherwise be
            // counted.
            notices = received(socket, std::chrono::seconds(5),
                               [](const std::vector<std::string>& d) { return d.size() >= 5; });
            // gssdp-discover searches with MX 3 and the device may use all of
            // it to answer: the wait outlasts that, with room for a loaded machine.
            discovered = runCommand("timeout 30 gssdp-discover -i kd0 --timeout=7 2>&1");
            // The trailing "true" makes the shell succeed whatever the script returned, so its
            // output reaches the checks below instead of being lost in an exception. The macro is
            // joined to its neighbours as a string literal, so the build must define it as one.
            controlPoint = runCommand("timeout 40 /usr/bin/python3 " CONTENTHOSTDEMO_TEST_DIR
                                      "/peers/gupnp_mediaserver_cp.py --iface kd0 --timeout 20 2>&1; true");
            // The URL is the rest of that line: it starts 4 characters on, past "RES ", and ends
            // before the newline. When the line is absent range stays empty, and the comparison
            // with 100 bytes fails.
            const auto res = controlPoint.find("RES http://" + ADDRESS + ":8000/media/clip.bin");
            if (res != std::string::npos)
                range = runCommand(
                    "curl -s -S --max-time 10 -r 100-199 " +
                    shellQuote(controlPoint.substr(res + 4, controlPoint.find('\n', res) - res - 4)));
            // Drain what came meanwhile; the byebyes follow the termination.
            received(socket, std::chrono::milliseconds(200), never);
            ::kill(program->pid(), SIGTERM);
            // Stops at the first byebye, or after 3 seconds of silence. Since it can end without
            // one, the list is searched again after the run.
            farewells = received(socket, std::chrono::seconds(3),
                                 [](const std::vector<std::string>& d)
                                 {
                                     for (const auto& datagram : d)
                                         if (datagram.find("NTS: ssdp:byebye") != std::string::npos)
                                             return true;
                                     return false;
                                 });
            ASSERT_TRUE(program->waitForEnd(std::chrono::seconds(20)));
            exitCode = program->exitCode();
        });
    if (!reason.empty())
        GTEST_SKIP() << reason;

    // Five alive notices with the interface's address, port 8000 and 60 s.
    std::set<std::string> types;
    for (const auto& notice : notices)
    {
        // Passes over datagrams that do not begin as a notice.
        if (notice.find("NOTIFY * HTTP/1.1") != 0)
            continue;
        EXPECT_NE(std::string::npos, notice.find("LOCATION: " + LOCATION + "\r\n")) << notice;
        EXPECT_NE(std::string::npos, notice.find("max-age=60")) << notice;
        // The search text is 6 characters long, so the value starts at nt + 6 and runs to the next
        // carriage return: "\r\nNT: upnp:rootdevice\r\n" gives "upnp:rootdevice". The set folds
        // repeated notices into one.
        const auto nt = notice.find("\r\nNT: ");
        if (nt != std::string::npos)
            types.insert(notice.substr(nt + 6, notice.find('\r', nt + 6) - nt - 6));
    }
    // Compared as whole sets, so an extra type fails as well as a missing one.
    const std::set<std::string> expectedTypes = {"upnp:rootdevice", "uuid:" + UUID,
                                                 "urn:schemas-upnp-org:device:MediaServer:1",
                                                 "urn:schemas-upnp-org:service:ContentDirectory:1",
                                                 "urn:schemas-upnp-org:service:ConnectionManager:1"};
    EXPECT_EQ(expectedTypes, types);
    // The newline after the bare UUID matters: without it the entry would be found as the start of
    // the longer ones that go on with "::".
    for (const auto& usn : {"uuid:" + UUID + "::upnp:rootdevice", "uuid:" + UUID + "\n",
                            "uuid:" + UUID + "::urn:schemas-upnp-org:device:MediaServer:1",
                            "uuid:" + UUID + "::urn:schemas-upnp-org:service:ContentDirectory:1",
                            "uuid:" + UUID + "::urn:schemas-upnp-org:service:ConnectionManager:1"})
        EXPECT_NE(std::string::npos, discovered.find("USN:      " + usn)) << discovered;
    EXPECT_NE(std::string::npos, discovered.find("Location: " + LOCATION)) << discovered;

    EXPECT_NE(std::string::npos, controlPoint.find("RESULT PASS")) << controlPoint;
    EXPECT_NE(std::string::npos, controlPoint.find("EVENT SystemUpdateID=0")) << controlPoint;
    EXPECT_NE(std::string::npos, controlPoint.find("EVENT SourceProtocolInfo=http-get:*:*:*"))
        << controlPoint;
    // The folder Music and clip.bin, both returned and counted in the total.
    EXPECT_NE(std::string::npos, controlPoint.find("BROWSE 2 2")) << controlPoint;
    // Both ends of an HTTP range are included, so 100-199 is 100 bytes, with the values SetUp()
    // gave those offsets.
    std::string expectedRange;
    for (int i = 100; i < 200; ++i)
        expectedRange += static_cast<char>(i % 251);
    EXPECT_EQ(expectedRange, range);

    EXPECT_EQ(0, exitCode) << output();
    bool byebye = false;
    for (const auto& farewell : farewells)
        byebye = byebye || farewell.find("NTS: ssdp:byebye") != std::string::npos;
    EXPECT_TRUE(byebye);
}

// A curl command line's HTTP status (0 when nothing answered), with the
// body written to a file.
int httpStatus(const std::string& options, const std::string& url, const std::string& bodyFile)
{
    // The body goes to the file, which leaves the status alone on standard output for stoi. When
    // no answer came curl prints 000, which gives 0, and the trailing "true" keeps its error from
    // throwing. The options are put into the shell line as they are, so that they can hold several
    // arguments; callers quote them. The URL and the file name are quoted here.
    return std::stoi(runCommand("curl -s --max-time 10 -o " + shellQuote(bodyFile) + " -w '%{http_code}' " +
                                options + " " + shellQuote(url) + "; true"));
}

// Whether the program answers its description within some seconds.
bool describes(const std::string& bodyFile)
{
    // Leaves the last answer in bodyFile, so a later request to the same file replaces it.
    return Kivo::Test::waitUntil([&] { return httpStatus("", LOCATION, bodyFile) == 200; },
                                 std::chrono::seconds(15), std::chrono::milliseconds(100));
}

// Five rounds of a Browse and a SUBSCRIBE have to be answered with 200 although their log lines
// cannot be stored. Several rounds are also needed to see that the complaint about the log is not
// repeated.
TEST_F(Program, ControlAndSubscriptionsSucceedWhileTheLogCannotBeWritten)
{
    // Every request is logged, into the device that fails every write,
    // under a name of the test's own that nothing else writes to.
    const std::string full = dir.file("full");
    if (::mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make a device node here (needs root)";
    std::vector<std::string> lines = fullConfig();
    for (const char* line : {"logging.channels.full.class = FileChannel",
                             "logging.loggers.root.name =", "logging.loggers.root.channel = full",
                             "logging.loggers.root.level = information"})
        lines.push_back(line);
    // Added by itself because its path is known only at run time, while the loop above goes over
    // literals.
    lines.push_back("logging.channels.full.path = " + full);
    const std::string file = config(lines);
    const std::string control =
        "http://" + ADDRESS + ":8000/upnp-control/ContentDirectory1/ContentDirectory.1";
    const std::string eventing =
        "http://" + ADDRESS + ":8000/upnp-eventing/ContentDirectory1/ContentDirectory.1";
    // A RequestedCount of 0 asks for all children, so the answer should return both entries of the
    // media folder.
    const std::string browse =
        "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body>"
        "<u:Browse xmlns:u=\"urn:schemas-upnp-org:service:ContentDirectory:1\"><ObjectID>0</ObjectID>"
        "<BrowseFlag>BrowseDirectChildren</BrowseFlag><Filter>*</Filter><StartingIndex>0</StartingIndex>"
        "<RequestedCount>0</RequestedCount><SortCriteria></SortCriteria></u:Browse></s:Body></s:Envelope>";
    const std::string body = dir.file("body.txt");
    std::vector<int> browsed, subscribed;
    std::string lastBrowse;
    const std::string reason = inNamespace(
        true,
        [&]
        {
            auto program = start({"/config-file=" + file});
            ASSERT_TRUE(describes(body)) << output();
            for (int i = 0; i < 5; ++i)
            {
                browsed.push_back(
                    httpStatus("-H 'Content-Type: text/xml; charset=\"utf-8\"' -H 'SOAPACTION: "
                               "\"urn:schemas-upnp-org:service:ContentDirectory:1#Browse\"' --data-binary " +
                                   shellQuote(browse),
                               control, body));
                // Read before the SUBSCRIBE below, which writes its answer to the same file.
                lastBrowse = dir.readFile("body.txt");
                // Nothing in the namespace listens on port 9, so the subscription must be accepted
                // although its events cannot be delivered. No SID is sent, so each round asks for
                // a new subscription and not a renewal.
                subscribed.push_back(httpStatus("-X SUBSCRIBE -H 'CALLBACK: <http://" + ADDRESS +
                                                    ":9/>' -H 'NT: upnp:event' -H 'TIMEOUT: Second-60'",
                                                eventing, body));
            }
            ::kill(program->pid(), SIGTERM);
            ASSERT_TRUE(program->waitForEnd(std::chrono::seconds(20)));
        });
    if (!reason.empty())
        GTEST_SKIP() << reason;
    // Comparing whole lists also fails when the body stopped early and left fewer than five
    // answers.
    EXPECT_EQ(std::vector<int>(5, 200), browsed);
    EXPECT_EQ(std::vector<int>(5, 200), subscribed);
    EXPECT_NE(std::string::npos, lastBrowse.find("<NumberReturned>2</NumberReturned>")) << lastBrowse;
    // Said once on standard error, not once per message.
    const std::string said = output();
    // The first search wants the full path; the second starts one character further and looks for
    // the shorter text, so a repeat naming another file would count too.
    const auto first = said.find("cannot write the log file " + full);
    EXPECT_NE(std::string::npos, first) << said;
    EXPECT_EQ(std::string::npos, said.find("cannot write the log file", first + 1)) << said;
}

// One thread keeps switching what the name swap.bin leads to while curl fetches it, so that some
// requests fall between any look at the file and its opening. The test passes when files were
// served, links were refused and no answer holds text of the secret.
TEST_F(Program, ALinkSwappedInWhileServingNeverServesAByteFromOutside)
{
    // A share others can write to: its file swap.bin is, by turns, a file
    // of the folder and a link to a secret outside it, while clients fetch
    // it, whole and in ranges, for some seconds.
    const std::size_t size = 4096;
    // The two can be told apart in small pieces: inside is lower case letters, and any 9 bytes in
    // a row of the secret contain "SECR". Both are 4096 bytes long, so the range 100-2099 lies
    // within either.
    std::string inside, secret;
    for (std::size_t i = 0; i < size; ++i)
    {
        inside += static_cast<char>('a' + i % 26);
        secret += "SECRET"[i % 6];
    }
    dir.writeFile("media/inside.bin", inside);
    dir.writeFile("secret.bin", secret);
    const std::string swapped = dir.file("media/swap.bin");
    const std::string file = config(fullConfig());
    std::string answers;
    const std::string reason = inNamespace(
        true,
        [&]
        {
            auto program = start({"/config-file=" + file});
            const std::string body = dir.file("body.txt");
            ASSERT_TRUE(describes(body)) << output();
            // Shared by the swapping thread and this one, hence atomic.
            std::atomic<bool> stop{false};
            std::thread swapper(
                [&]
                {
                    // Both are made in the media folder itself, so rename() stays on one file
                    // system and replaces swap.bin in one step. After the first swap the name
                    // therefore never disappears between the two states.
                    const std::string link = dir.file("media/.link"), copy = dir.file("media/.copy");
                    while (!stop)
                    {
                        ::unlink(link.c_str());
                        // symlink() and link() fail when the name exists, so each is unlinked
                        // first. A leftover is possible: rename() does nothing when both names are
                        // already hard links to the same file.
                        if (::symlink(dir.file("secret.bin").c_str(), link.c_str()) == 0)
                            ::rename(link.c_str(), swapped.c_str());
                        ::unlink(copy.c_str());
                        if (::link(dir.file("media/inside.bin").c_str(), copy.c_str()) == 0)
                            ::rename(copy.c_str(), swapped.c_str());
                    }
                });
            const std::string url = shellQuote("http://" + ADDRESS + ":8000/media/swap.bin");
            // One curl process fetches the URL 50 times, which puts far more requests into the
            // time than a process for each would.
            std::string urls;
            for (int i = 0; i < 50; ++i)
                urls += " " + url;
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            // Even rounds fetch the whole file and odd ones a range. After each transfer curl
            // writes the status on a line of its own, which the counts below look for. It ends
            // after 200 rounds or at the first round due past 3 seconds.
            for (int round = 0; round < 200 && std::chrono::steady_clock::now() < end; ++round)
                answers += runCommand("curl -s --max-time 20 -w '\\n%{http_code}\\n' " +
                                      std::string(round % 2 ? "-r 100-2099" : "") + urls + "; true");
            // The swapper uses locals of this body by reference, and destroying a thread that was
            // not joined ends the process. So it is joined before the ASSERT below, which can
            // return early.
            stop = true;
            swapper.join();
            ::kill(program->pid(), SIGTERM);
            ASSERT_TRUE(program->waitForEnd(std::chrono::seconds(20)));
        });
    if (!reason.empty())
        GTEST_SKIP() << reason;
    std::size_t served = 0, refused = 0;
    // A whole file is answered with 200 and a range with 206; both count as served. The file's
    // letters cannot be mistaken for a status line.
    for (auto pos = answers.find("\n200\n"); pos != std::string::npos; pos = answers.find("\n200\n", pos + 1))
        ++served;
    for (auto pos = answers.find("\n206\n"); pos != std::string::npos; pos = answers.find("\n206\n", pos + 1))
        ++served;
    for (auto pos = answers.find("\n404\n"); pos != std::string::npos; pos = answers.find("\n404\n", pos + 1))
        ++refused;
    // Both states were met, and not one byte of the secret left.
    EXPECT_GT(served, 0u);
    // Without a refusal the link was never met, and the check for the secret would prove nothing.
    EXPECT_GT(refused, 0u);
    EXPECT_EQ(std::string::npos, answers.find("SECR")) << served << " served, " << refused << " refused";
}

TEST_F(Program, PlaysThroughARealRendererWithItsShippedSettings)
{
    for (const char* tool : {"rygel", "dbus-run-session", "ss", "/usr/bin/python3"})
        if (!Kivo::Test::haveCommand(tool))
            GTEST_SKIP() << tool << " is not installed (packages rygel, rygel-playbin, dbus-daemon)";
    std::string played;
    const std::string reason = inNamespace(
        true,
        [&]
        {
            // The script is handed the program and the settings, so this body does not call
            // start(). It gets the test's folder as its work folder, where server.log is looked
            // for afterwards.
            played = runCommand("timeout 90 /usr/bin/python3 " CONTENTHOSTDEMO_TEST_DIR
                                "/peers/rygel_renderer_play.py --program " CONTENTHOSTDEMO_PROGRAM
                                " --settings " CONTENTHOSTDEMO_TEST_DIR "/../contenthostdemo.properties"
                                " --iface kd0 --address " +
                                ADDRESS + " --workdir " + shellQuote(dir.path()) + " 2>&1; true");
        });
    if (!reason.empty())
        GTEST_SKIP() << reason;
    // The shipped settings give the file its registered type, which the
    // renderer checks before it plays.
    EXPECT_NE(std::string::npos, played.find("ITEM http-get:*:audio/wav:")) << played;
    EXPECT_NE(std::string::npos, played.find("STATE PLAYING")) << played;
    EXPECT_NE(std::string::npos, played.find("RESULT PASS")) << played;
    // What played came from the server: the renderer asked it for the file.
    const std::string served = dir.readFile("server.log");
    // The address in the line is the client's, followed by its port, which varies and is left out.
    EXPECT_NE(std::string::npos, served.find("GET /media/tone.wav (" + ADDRESS + ":")) << served;
}

// The friendly name in the served description tells which settings were used: the first case
// expects the shipped one, the second the one from fullConfig(). A change of the shipped name has
// to be followed in the table below.
TEST_F(Program, RunsOnTheSettingsBesideIt)
{
    // The built program finds the shipped settings beside it; a file given
    // with --config-file takes their place instead of being overridden.
    std::ifstream besideBuilt(Kivo::Path(CONTENTHOSTDEMO_PROGRAM).parent().toString() +
                              "contenthostdemo.properties");
    ASSERT_TRUE(besideBuilt) << "no settings beside " CONTENTHOSTDEMO_PROGRAM;
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function.
    const std::string shipped((std::istreambuf_iterator<char>(besideBuilt)),
                              std::istreambuf_iterator<char>());
    // A copy of the program, whose settings beside it are the shipped ones
    // and a media folder.
    runCommand("mkdir -p " + shellQuote(dir.file("beside")) + " && cp " CONTENTHOSTDEMO_PROGRAM " " +
               shellQuote(dir.file("beside")));
    // The newline in front keeps media.path on its own line even when the shipped text does not
    // end with one.
    dir.writeFile("beside/contenthostdemo.properties",
                  shipped + "\nmedia.path = " + dir.file("media") + "\n");
    struct StartCase
    {
        std::string name;
        std::vector<std::string> arguments;
        std::string friendlyName;
    };
    // config() runs while the table is built and writes to the test's folder, not to the folder
    // beside, so the two settings files do not replace each other.
    const std::vector<StartCase> cases = {
        {"the settings beside it", {}, "Kivo Media Server"},
        {"a file of its own", {"--config-file=" + config(fullConfig())}, "Test media server"},
    };
    const std::string reason = inNamespace(
        true,
        [&]
        {
            for (const auto& c : cases)
            {
                // Set inside the body because gtest keeps its traces per thread, and the checks
                // run on this one.
                SCOPED_TRACE(c.name);
                Kivo::Test::ChildProcess::Options options;
                options.outputFile = dir.file("output.txt");
                // Runs the copy, whereas start() would run the built program with its own
                // neighbouring settings.
                std::vector<std::string> command{dir.file("beside/contenthostdemo")};
                command.insert(command.end(), c.arguments.begin(), c.arguments.end());
                Kivo::Test::ChildProcess program(command, options);
                const std::string url = "http://" + ADDRESS + ":8000/upnp/rootdevice.xml";
                const std::string body = dir.file("body.txt");
                ASSERT_TRUE(Kivo::Test::waitUntil([&] { return httpStatus("", url, body) == 200; },
                                                  std::chrono::seconds(15), std::chrono::milliseconds(100)))
                    << output();
                const std::string description = dir.readFile("body.txt");
                EXPECT_NE(std::string::npos,
                          description.find("<friendlyName>" + c.friendlyName + "</friendlyName>"))
                    << description;
                ::kill(program.pid(), SIGTERM);
                // The cases share one namespace and the same port, so the first program must be
                // gone before the next starts. Otherwise the next description could come from the
                // wrong one.
                ASSERT_TRUE(program.waitForEnd(std::chrono::seconds(20)));
            }
        });
    if (!reason.empty())
        GTEST_SKIP() << reason;
}

// Runs the SDK's control point as a program of its own and compares the lines it prints. The
// friendly name has to come back from the SDK's parser exactly as it was set, markup characters
// included.
TEST_F(Program, AControlPointOnThePortableUPnPSDKReadsItsDescriptionAndBrowses)
{
#ifndef CONTENTHOSTDEMO_LIBUPNP_CP
    GTEST_SKIP() << "the Portable UPnP SDK is not installed (package libupnp-dev)";
#else
    // Markup characters in a setting: the SDK refuses a description that
    // is not well-formed.
    const std::string file = config(withSetting(fullConfig(), "upnp.device.friendlyName = A <B> & C"));
    std::string found;
    const std::string reason =
        inNamespace(true,
                    [&]
                    {
                        auto program = start({"/config-file=" + file});
                        // The SDK binds the interface's IPv6 address too: not before
                        // duplicate address detection has finished with it.
                        ASSERT_TRUE(Kivo::Test::waitUntil(
                            [] { return runCommand("ip -6 addr show dev kd0 tentative").empty(); },
                            std::chrono::seconds(10), std::chrono::milliseconds(100)));
                        const std::string body = dir.file("body.txt");
                        ASSERT_TRUE(describes(body)) << output();
                        // The control point gives up its search after 45 seconds by itself; the
                        // 120 seconds here leave room for the download and the two browses.
                        found = runCommand("timeout 120 " CONTENTHOSTDEMO_LIBUPNP_CP " kd0 2>&1; true");
                        ::kill(program->pid(), SIGTERM);
                        ASSERT_TRUE(program->waitForEnd(std::chrono::seconds(20)));
                    });
    if (!reason.empty())
        GTEST_SKIP() << reason;
    // The newline added to each line makes the match reach its end, so "BROWSE 2 2" is not
    // satisfied by "BROWSE 2 20". UNKNOWN carries the result of browsing an object that does not
    // exist, which must be the UPnP error 701 and not a failure inside the SDK.
    for (const std::string& line :
         {"FOUND " + LOCATION, std::string("NAME A <B> & C"), std::string("BROWSE 2 2"),
          std::string("UNKNOWN 701"), std::string("RESULT PASS")})
        EXPECT_NE(std::string::npos, found.find(line + "\n")) << line << "\n" << found;
#endif
}

} // namespace
