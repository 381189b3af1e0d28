#ifndef KIVO_TESTSUPPORT_NETWORKNAMESPACES_H
#define KIVO_TESTSUPPORT_NETWORKNAMESPACES_H

#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/multicastnamespace.h"

#include <atomic>
#include <exception>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Kivo
{
namespace Test
{

// One end of a pair of namespaces: its name, its veth interface and the
// interface's address.
struct NamespaceHost
{
    std::string name;
    std::string interfaceName;
    std::string address;
};

// Two named network namespaces joined by a veth pair, 198.18.0.1/24 and
// 198.18.0.2/24 (a benchmarking range no host network uses), each with its
// loopback up and the multicast routes on its veth end, so that two
// programs see each other as two hosts and their multicast stays between
// them. The names are unique to the process and the object; the
// namespaces and the pair go with the object.
class VethNamespaces
{
public:
    VethNamespaces()
    {
        static std::atomic<int> counter(0);
        const std::string suffix = std::to_string(::getpid()) + "_" + std::to_string(counter++);
        _hosts[0] = {"kivoA" + suffix, "vA", "198.18.0.1"};
        _hosts[1] = {"kivoB" + suffix, "vB", "198.18.0.2"};
        if (!haveCommand("ip"))
        {
            _reason = "the ip tool is not installed";
            return;
        }
        try
        {
            runCommand("ip netns add " + _hosts[0].name + " 2>/dev/null");
        }
        catch (const std::exception&)
        {
            _reason = "cannot create a network namespace (needs root)";
            return;
        }
        _made = true;
        try
        {
            runCommand("ip netns add " + _hosts[1].name);
            runCommand("ip link add vA netns " + _hosts[0].name + " type veth peer name vB netns " +
                       _hosts[1].name);
            for (const NamespaceHost& host : _hosts)
            {
                const std::string in = "ip -n " + host.name + " ";
                runCommand(in + "link set lo up && " + in + "addr add " + host.address + "/24 dev " +
                           host.interfaceName + " && " + in + "link set " + host.interfaceName +
                           " up multicast on && " + in + "route add 239.0.0.0/8 dev " + host.interfaceName);
            }
        }
        catch (const std::exception& exc)
        {
            _reason = exc.what();
        }
    }

    ~VethNamespaces()
    {
        if (!_made)
            return;
        for (const NamespaceHost& host : _hosts)
            ::system(("ip netns del " + host.name + " 2>/dev/null").c_str());
    }

    VethNamespaces(const VethNamespaces&) = delete;
    VethNamespaces& operator=(const VethNamespaces&) = delete;

    // Why the namespaces could not be made, or "".
    const std::string& reason() const { return _reason; }
    const NamespaceHost& first() const { return _hosts[0]; }
    const NamespaceHost& second() const { return _hosts[1]; }

private:
    NamespaceHost _hosts[2];
    bool _made = false;
    std::string _reason;
};

// The argument vector that runs args inside the named namespace.
inline std::vector<std::string> inNamespace(const std::string& name, const std::vector<std::string>& args)
{
    std::vector<std::string> all{"ip", "netns", "exec", name};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// Moves the calling thread into the named namespace; returns why it could
// not, or "".
inline std::string enterNamespace(const std::string& name)
{
    const int fd = ::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "no network namespace " + name;
    const int result = ::setns(fd, CLONE_NEWNET);
    ::close(fd);
    return result == 0 ? "" : "cannot enter the network namespace " + name;
}

// Runs body on a thread of its own after enter() moved it into a
// namespace; returns why it could not, or "". What body throws is thrown
// here. Programs started from body run in that namespace too.
inline std::string onThreadIn(const std::function<std::string()>& enter, const std::function<void()>& body)
{
    std::string reason;
    std::exception_ptr pFailure;
    std::thread worker(
        [&]
        {
            reason = enter();
            if (!reason.empty())
                return;
            try
            {
                body();
            }
            catch (...)
            {
                pFailure = std::current_exception();
            }
        });
    worker.join();
    if (pFailure)
        std::rethrow_exception(pFailure);
    return reason;
}

// Runs body on a thread of its own inside a fresh namespace whose loopback
// carries multicast (enterMulticastNamespace).
inline std::string inMulticastNamespace(const std::function<void()>& body)
{
    return onThreadIn(&enterMulticastNamespace, body);
}

} // namespace Test
} // namespace Kivo

#endif
