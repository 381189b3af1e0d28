// The backend over the platform's own daemon: avahi-daemon, reached through
// its dns_sd compatibility library, runs on a private D-Bus inside a network
// namespace of the test's own, so no announcement leaves the test. Services
// registered here must reach the daemon's own tools and the other way round.
#include "eventrecorder.h"
#include "kivo/dnssd/backend/dnssdbackend.h"
#include "kivo/dnssd/backend/dnssdclient.h"
#include "kivo/dnssd/dnssdbrowser.h"
#include "kivo/dnssd/dnssdresponder.h"
#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/testsupport/waituntil.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <net/if.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Kivo::DNSSD;
using Kivo::Test::runCommand;
using Kivo::Test::shellQuote;

// The daemon's client libraries keep allocations of their own until the
// process ends; they are not ours to free.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libdns_sd.so\nleak:libavahi-client.so\nleak:libavahi-common.so\nleak:libdbus-1.so\n";
}

namespace
{

const char* const HOST = "kivopeer";
const char* const ADDRESS = "169.254.77.1";
const char* const TYPE = "_kivopeer._tcp";
// Every program started here ends by itself after this many seconds.
const char* const LIFETIME = "60";

const char* const BUS_CONFIG =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=@DIR@/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
  </policy>
</busconfig>
)";

const char* const DAEMON_CONFIG = R"([server]
host-name=kivopeer
domain-name=local
use-ipv4=yes
use-ipv6=no
allow-interfaces=kvpeer0
enable-dbus=yes
ratelimit-interval-usec=1000000
ratelimit-burst=1000
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
publish-addresses=yes
[reflector]
enable-reflector=no
)";

// A private system bus and the daemon on it, in a network namespace that
// holds only a veth pair with a link-local address. Started by start(),
// stopped by their process ids when the object goes.
class AvahiDaemon
{
public:
    ~AvahiDaemon()
    {
        for (auto it = _pids.rbegin(); it != _pids.rend(); ++it)
            ::kill(*it, SIGTERM);
    }

    // Why the daemon could not be started, or "".
    std::string start()
    {
        for (const char* tool :
             {"ip", "dbus-daemon", "avahi-daemon", "avahi-browse", "avahi-publish", "unshare"})
        {
            if (!Kivo::Test::haveCommand(tool))
                return std::string("needs ") + tool + " (avahi-daemon, avahi-utils, dbus, iproute2)";
        }
        Kivo::DNSSD::Bonjour::DNSSDClient::setLibraryName("libdns_sd.so.1");
        if (!Kivo::DNSSD::Bonjour::DNSSDClient::isAvailable())
            return "needs the dns_sd compatibility library (libavahi-compat-libdnssd1)";
        // Kept loaded to the end, so that what its libraries still hold at
        // exit can be told apart from leaks of ours.
        static void* pKeep = ::dlopen("libdns_sd.so.1", RTLD_NOW | RTLD_NODELETE);
        (void)pKeep;
        if (::unshare(CLONE_NEWNET) != 0)
            return "cannot create a network namespace (needs root)";
        try
        {
            runCommand("ip link set lo up && ip link add kvpeer0 type veth peer name kvpeer1 && "
                       "ip addr add " +
                       std::string(ADDRESS) +
                       "/16 dev kvpeer0 && ip link set kvpeer0 up && ip link set kvpeer1 up");
            std::string config = BUS_CONFIG;
            config.replace(config.find("@DIR@"), 5, _dir.path());
            _dir.writeFile("bus.conf", config);
            _dir.writeFile("avahi.conf", DAEMON_CONFIG);
            background("dbus-daemon --config-file=" + shellQuote(_dir.file("bus.conf")) +
                           " --nofork --nopidfile",
                       "bus.log");
            if (!Kivo::Test::waitUntil([&] { return ::access(_dir.file("bus").c_str(), F_OK) == 0; }))
                return "the private bus did not start";
            const std::string bus = "unix:path=" + _dir.file("bus");
            ::setenv("DBUS_SYSTEM_BUS_ADDRESS", bus.c_str(), 1);
            ::setenv("AVAHI_COMPAT_NOWARN", "1", 1);
            // The daemon's pid file and socket are at fixed places under /run:
            // it gets a /run of its own.
            background("unshare -m --propagation private sh -c " +
                           shellQuote("mount -t tmpfs kivo-run /run && mkdir -p /run/avahi-daemon && exec "
                                      "avahi-daemon -f " +
                                      shellQuote(_dir.file("avahi.conf")) +
                                      " --no-chroot --no-drop-root --no-rlimits --no-proc-title --debug"),
                       "avahi.log");
            if (!Kivo::Test::waitUntil(
                    [&] { return log("avahi.log").find("Server startup complete") != std::string::npos; }))
                return "avahi-daemon did not start: " + log("avahi.log");
        }
        catch (const std::exception& exc)
        {
            return exc.what();
        }
        return "";
    }

    // Runs a command in the background for at most the lifetime, its output
    // in a file of the directory; it is stopped with the daemon.
    void background(const std::string& command, const std::string& logName)
    {
        const std::string pid = runCommand("timeout " + std::string(LIFETIME) + " " + command + " >" +
                                           shellQuote(_dir.file(logName)) + " 2>&1 </dev/null & echo $!");
        _pids.push_back(std::stoi(pid));
    }

    void stop(pid_t pid) { ::kill(pid, SIGTERM); }

    pid_t lastPid() const { return _pids.back(); }

    std::string log(const std::string& name) const { return _dir.readFile(name); }

private:
    Kivo::Test::TemporaryDirectory _dir{"kivo-avahi"};
    std::vector<pid_t> _pids;
};

bool contains(const std::vector<std::string>& lines, const std::string& part)
{
    for (const std::string& line : lines)
    {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

// One daemon for all tests of a process.
class AvahiPeerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        _pDaemon = new AvahiDaemon;
        _skipReason = _pDaemon->start();
    }

    static void TearDownTestSuite()
    {
        delete _pDaemon;
        _pDaemon = nullptr;
    }

    void SetUp() override
    {
        if (!_skipReason.empty())
            GTEST_SKIP() << _skipReason;
        initializeDNSSD();
        _initialized = true;
    }

    void TearDown() override
    {
        if (_initialized)
            uninitializeDNSSD();
    }

    // What the daemon's own browser lists for the type, resolved.
    static std::string browseWithAvahi()
    {
        return runCommand(std::string("timeout 10 avahi-browse -rpt ") + TYPE + " 2>&1");
    }

    static bool eventually(const std::function<bool()>& condition)
    {
        return Kivo::Test::waitUntil(condition, std::chrono::seconds(10), std::chrono::milliseconds(20));
    }

    static AvahiDaemon* _pDaemon;
    static std::string _skipReason;
    bool _initialized = false;
};

AvahiDaemon* AvahiPeerTest::_pDaemon = nullptr;
std::string AvahiPeerTest::_skipReason;

} // namespace

// Registered here, seen by the daemon's browser with port and TXT; gone
// from it once unregistered.
TEST_F(AvahiPeerTest, ServicesRegisteredHereReachTheDaemon)
{
    DNSSDResponder responder;
    Kivo::Test::EventRecorder recorder;
    recorder.watch(responder);
    responder.start();

    Kivo::Net::NameValueCollection properties;
    properties.add("path", "/kivo");
    properties.add("v", "1");
    properties.add("empty", "");
    properties.add("flag", "");
    Service service(0, "Kivo Peer Test", "", TYPE, "", "", 4711, properties);
    service.keysWithoutValue().insert("flag");
    ServiceHandle handle = responder.registerService(service);
    ASSERT_TRUE(eventually([&] { return recorder.count() == 1; }));
    EXPECT_EQ("registered Kivo Peer Test|" + std::string(TYPE) + ".|local.", recorder.lines()[0]);

    const std::string prefix =
        "=;kvpeer0;IPv4;Kivo\\032Peer\\032Test;" + std::string(TYPE) + ";local;kivopeer.local;";
    std::string listed;
    ASSERT_TRUE(eventually(
        [&]
        {
            listed = browseWithAvahi();
            return listed.find(prefix) != std::string::npos;
        }))
        << listed;
    const std::string entry = listed.substr(listed.find(prefix));
    EXPECT_NE(std::string::npos, entry.find(std::string(ADDRESS) + ";4711;")) << entry;
    EXPECT_NE(std::string::npos, entry.find("\"path=/kivo\"")) << entry;
    EXPECT_NE(std::string::npos, entry.find("\"v=1\"")) << entry;
    // A key with an empty value and one without a value stay apart.
    EXPECT_NE(std::string::npos, entry.find("\"empty=\"")) << entry;
    EXPECT_NE(std::string::npos, entry.find("\"flag\"")) << entry;

    responder.unregisterService(handle);
    EXPECT_TRUE(eventually([&] { return browseWithAvahi().find(prefix) == std::string::npos; }));
    responder.stop();
}

// Published by the daemon's tool, found by our browser, resolved with its
// TXT, its host resolved to the namespace's address, and removed again.
TEST_F(AvahiPeerTest, ServicesOfTheDaemonReachOurBrowser)
{
    _pDaemon->background(std::string("avahi-publish -s 'Avahi Side' ") + TYPE + " 4712 k=v flag empty=",
                         "publish.log");
    const pid_t publisher = _pDaemon->lastPid();

    DNSSDResponder responder;
    Kivo::Test::EventRecorder recorder;
    recorder.watch(responder.browser());
    responder.start();
    BrowseHandle browse = responder.browser().browse(TYPE, "");
    ASSERT_TRUE(eventually([&] { return contains(recorder.lines(), "Avahi Side"); }))
        << _pDaemon->log("publish.log");
    std::vector<std::string> lines = recorder.lines();
    EXPECT_TRUE(contains(lines, "Avahi Side||" + std::string(TYPE) + ".|local.||0")) << lines[0];

    const int networkInterface = static_cast<int>(::if_nametoindex("kvpeer0"));
    responder.browser().resolve(Service(networkInterface, "Avahi Side", TYPE, "local."));
    ASSERT_TRUE(eventually([&] { return contains(recorder.lines(), "serviceResolved"); }));
    EXPECT_TRUE(contains(recorder.lines(), "Avahi Side|Avahi\\032Side." + std::string(TYPE) + ".local.|" +
                                               TYPE + "|local.|kivopeer.local.|4712"));
    EXPECT_NE(std::string::npos, recorder.lastProperties().find("k=v;")) << recorder.lastProperties();
    // "flag" has no value, "empty=" an empty one.
    EXPECT_NE(std::string::npos, recorder.lastProperties().find("flag;")) << recorder.lastProperties();
    EXPECT_NE(std::string::npos, recorder.lastProperties().find("empty=;")) << recorder.lastProperties();

    responder.browser().resolveHost("kivopeer.local.");
    ASSERT_TRUE(eventually([&] { return contains(recorder.lines(), "hostResolve"); }));
    EXPECT_TRUE(contains(recorder.lines(), "hostResolved h 0 kivopeer.local " + std::string(ADDRESS) + " "));

    _pDaemon->stop(publisher);
    EXPECT_TRUE(eventually([&] { return contains(recorder.lines(), "serviceRemoved h 0 "); }));
    responder.browser().cancel(browse);
    responder.stop();
    if (HasFailure())
    {
        for (const std::string& line : recorder.lines())
            ADD_FAILURE() << line;
    }
}
