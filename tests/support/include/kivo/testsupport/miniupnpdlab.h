#ifndef KIVO_TESTSUPPORT_MINIUPNPDLAB_H
#define KIVO_TESTSUPPORT_MINIUPNPDLAB_H

// miniupnpd, a real Internet gateway device, run with its own
// configuration inside a network namespace the test made: a LAN side
// (veth lan0/lan1, 198.18.0.0/24) and a WAN side (veth wan0/wan0p) that
// leads nowhere. The external address it reports, 1.2.3.4, is a label no
// packet is ever sent to. It describes itself with the first versions of
// the gateway device and service types.

#include "kivo/exception.h"
#include "kivo/net/socketaddress.h"
#include "kivo/net/streamsocket.h"
#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/testsupport/waituntil.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Kivo
{
namespace Test
{
namespace Miniupnpd
{

inline const char* const MINIUPNPD = "/usr/sbin/miniupnpd";
inline const std::string CONTROL_URL = "http://198.18.0.1:5000/ctl/IPConn";

inline std::string configuration(const TemporaryDirectory& directory)
{
    return "ext_ifname=wan0\nlistening_ip=lan0\nhttp_port=5000\nenable_natpmp=no\n"
           "enable_upnp=yes\nforce_igd_desc_v1=yes\nipv6_disable=yes\nsecure_mode=no\nsystem_uptime="
           "no\nnotify_interval=30\n"
           "minissdpdsocket=" +
           directory.file("minissdpd.sock") + "\nlease_file=" + directory.file("leases") +
           "\nuuid=3e0f6a2c-1b7d-4f0e-9c3a-5d2b8e7f1a90\nfriendly_name=Test gateway\n"
           "allow 1024-65535 198.18.0.0/15 1024-65535\ndeny 0-65535 0.0.0.0/0 0-65535\n";
}

// The tables and chains miniupnpd's nftables back end writes its rules to.
inline const std::string NFT_RULES =
    "table inet filter {\n"
    "  chain forward { type filter hook forward priority 0; policy drop; jump miniupnpd; }\n"
    "  chain miniupnpd { }\n"
    "  chain prerouting { type nat hook prerouting priority -100; policy accept;"
    " jump prerouting_miniupnpd; }\n"
    "  chain postrouting { type nat hook postrouting priority 100; policy accept;"
    " jump postrouting_miniupnpd; }\n"
    "  chain prerouting_miniupnpd { }\n"
    "  chain postrouting_miniupnpd { }\n"
    "}\n";

// miniupnpd in the foreground, its output in a file; stopped by its
// process id, and killed when it does not stop in time.
class Gateway
{
public:
    explicit Gateway(const TemporaryDirectory& directory)
    {
        const std::string conf = directory.writeFile("miniupnpd.conf", configuration(directory));
        const std::string log = directory.file("miniupnpd.log");
        const std::string pidFile = directory.file("miniupnpd.pid");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<std::string> args = {MINIUPNPD, "-d", "-f", conf, "-o", "1.2.3.4", "-P", pidFile};
        std::vector<char*> argv;
        for (auto& arg : args)
            argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        if (posix_spawn(&_pid, MINIUPNPD, &actions, nullptr, argv.data(), environ) != 0)
            _pid = 0;
        posix_spawn_file_actions_destroy(&actions);
    }

    ~Gateway()
    {
        if (_pid <= 0)
            return;
        ::kill(_pid, SIGTERM);
        int status = 0;
        if (!waitUntil([&] { return ::waitpid(_pid, &status, WNOHANG) == _pid; }, std::chrono::seconds(5)))
        {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, &status, 0);
        }
    }

    Gateway(const Gateway&) = delete;
    Gateway& operator=(const Gateway&) = delete;

    bool started() const { return _pid > 0; }

    // Whether its HTTP port takes connections.
    static bool listening()
    {
        try
        {
            Kivo::Net::StreamSocket socket;
            socket.connect(Kivo::Net::SocketAddress("198.18.0.1", 5000));
            return true;
        }
        catch (const Kivo::Exception&)
        {
            return false;
        }
    }

private:
    pid_t _pid = 0;
};

inline std::string whyMiniupnpdCannotRun()
{
    if (::access(MINIUPNPD, X_OK) != 0)
        return "miniupnpd is not installed";
    if (!haveCommand("nft"))
        return "nft is not installed (nftables)";
    return "";
}

// Builds the lab's links in the calling thread's namespace, the LAN side's
// far end lan1 included, and loads the tables miniupnpd writes to.
inline void buildLinks(const TemporaryDirectory& directory)
{
    runCommand("ip link add wan0 type veth peer name wan0p && "
               "ip addr add 203.0.113.1/24 dev wan0 && ip link set wan0 up && "
               "ip link set wan0p up && ip link add lan0 type veth peer name lan1 && "
               "ip addr add 198.18.0.1/24 dev lan0 && ip addr add 198.18.0.2/24 dev lan1 && "
               "ip link set lan0 up && ip link set lan1 up && nft -f " +
               shellQuote(directory.writeFile("lab.nft", NFT_RULES)));
}

} // namespace Miniupnpd
} // namespace Test
} // namespace Kivo

#endif
