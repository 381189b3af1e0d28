// The light when its interface's address changes under it (a new lease,
// another network): it withdraws what it announced at the old location and
// announces itself at the new one, and answers searches with that, so a
// control point that finds it afterwards reaches it. In a network
// namespace the test makes, on a veth interface whose address the test
// changes.

#include "kivo/net/multicastsocket.h"
#include "kivo/net/networkinterface.h"
#include "kivo/net/socketaddress.h"
#include "kivo/testsupport/externaltool.h"
#include "kivo/testsupport/networknamespaces.h"
#include "kivo/testsupport/peerprocess.h"
#include "kivo/testsupport/temporarydirectory.h"
#include "kivo/testsupport/waituntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace addresschange
{

const std::string DEVICE_TYPE = "urn:schemas-upnp-org:device:DimmableLight:1";
const std::string GROUP = "239.255.255.250";
const std::string OLD_ADDRESS = "198.18.2.1";
const std::string NEW_ADDRESS = "198.18.2.7";

std::string locationAt(const std::string& address)
{
    return "LOCATION: http://" + address + ":8000/upnp/rootdevice.xml";
}

// Every SSDP datagram that reaches the group on the interface, from
// construction to destruction.
class GroupRecorder
{
public:
    explicit GroupRecorder(const std::string& interfaceName)
        : _socket(Kivo::Net::SocketAddress(Kivo::Net::IPAddress(), 1900), true), _stopping(false)
    {
        _socket.joinGroup(Kivo::Net::IPAddress(GROUP), Kivo::Net::NetworkInterface::forName(interfaceName));
        _thread = std::thread(
            [this]
            {
                char buffer[4096];
                while (!_stopping)
                {
                    if (!_socket.poll(Kivo::Timespan(0, 100000), Kivo::Net::Socket::SELECT_READ))
                        continue;
                    Kivo::Net::SocketAddress sender;
                    const int n = _socket.receiveFrom(buffer, sizeof(buffer), sender);
                    std::lock_guard<std::mutex> lock(_mutex);
                    _seen.emplace_back(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
                }
            });
    }
    ~GroupRecorder()
    {
        _stopping = true;
        _thread.join();
    }
    GroupRecorder(const GroupRecorder&) = delete;
    GroupRecorder& operator=(const GroupRecorder&) = delete;

    // The indices of the datagrams from the index'th on that hold every
    // text.
    std::vector<std::size_t> holding(std::size_t from, const std::vector<std::string>& texts)
    {
        std::lock_guard<std::mutex> lock(_mutex);
        std::vector<std::size_t> found;
        for (std::size_t i = from; i < _seen.size(); ++i)
        {
            bool all = true;
            for (const std::string& text : texts)
                all = all && _seen[i].find(text) != std::string::npos;
            if (all)
                found.push_back(i);
        }
        return found;
    }
    std::size_t count()
    {
        std::lock_guard<std::mutex> lock(_mutex);
        return _seen.size();
    }

private:
    Kivo::Net::MulticastSocket _socket;
    std::atomic<bool> _stopping;
    std::mutex _mutex;
    std::vector<std::string> _seen;
    std::thread _thread;
};

// Searches for the light over the interface and returns the first answer
// (empty when none comes within 3 s).
std::string search(const std::string& interfaceName)
{
    Kivo::Net::MulticastSocket socket(Kivo::Net::SocketAddress(Kivo::Net::IPAddress(), 0));
    socket.setInterface(Kivo::Net::NetworkInterface::forName(interfaceName));
    socket.setLoopback(true);
    const std::string request =
        "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\nMAN: \"ssdp:discover\"\r\n"
        "MX: 1\r\nST: " +
        DEVICE_TYPE + "\r\n\r\n";
    socket.sendTo(request.data(), static_cast<int>(request.size()), Kivo::Net::SocketAddress(GROUP, 1900));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    char buffer[4096];
    while (std::chrono::steady_clock::now() < end)
    {
        if (!socket.poll(Kivo::Timespan(0, 100000), Kivo::Net::Socket::SELECT_READ))
            continue;
        Kivo::Net::SocketAddress sender;
        const int n = socket.receiveFrom(buffer, sizeof(buffer), sender);
        const std::string answer(buffer, static_cast<std::size_t>(n > 0 ? n : 0));
        if (answer.compare(0, 12, "HTTP/1.1 200") == 0)
            return answer;
    }
    return "";
}

TEST(LampDemo, AnAddressChangeIsAnnouncedWithByeByeAndAlive)
{
    if (!Kivo::Test::haveCommand("ip"))
        GTEST_SKIP() << "ip is not installed";
    Kivo::Test::TemporaryDirectory directory("kivo-lampdemo-address");
    const std::string program = directory.file("lampdemo");
    std::filesystem::copy_file(LAMPDEMO, program);
    directory.writeFile("lampdemo.properties", "upnp.interface = kt0\n"
                                               "http.port = 8000\n"
                                               "upnp.device.uuid = 3f2a1b0c-9d8e-4f7a-b6c5-d4e3f2a1b0c9\n"
                                               "upnp.device.friendlyName = Moving light\n"
                                               "upnp.device.manufacturer = Kivo\n"
                                               "upnp.device.manufacturerURL = http://example.org/\n"
                                               "upnp.device.modelDescription = A light for tests\n"
                                               "upnp.device.modelName = lampdemo\n");
    const std::string reason = Kivo::Test::inMulticastNamespace(
        [&]
        {
            Kivo::Test::runCommand("ip link add kt0 type veth peer name kt1 && ip addr add " + OLD_ADDRESS +
                                   "/24 dev kt0 && ip link set kt1 up && ip link set kt0 up multicast on && "
                                   "ip route replace 224.0.0.0/4 dev kt0 src " +
                                   OLD_ADDRESS);
            GroupRecorder group("kt0");
            Kivo::Test::PeerProcess light({program}, 60);
            // The well-behaved case first: announced and found where it is.
            ASSERT_TRUE(Kivo::Test::waitUntil(
                [&] {
                    return !group.holding(0, {"ssdp:alive", locationAt(OLD_ADDRESS)}).empty();
                },
                std::chrono::milliseconds(10000)))
                << light.output();
            EXPECT_NE(std::string::npos, search("kt0").find(locationAt(OLD_ADDRESS)));

            const std::size_t before = group.count();
            // As a DHCP client does when its lease brings another address.
            Kivo::Test::runCommand("ip addr del " + OLD_ADDRESS + "/24 dev kt0 && ip addr add " +
                                   NEW_ADDRESS + "/24 dev kt0 && ip route replace 224.0.0.0/4 dev kt0 src " +
                                   NEW_ADDRESS);
            EXPECT_TRUE(Kivo::Test::waitUntil(
                [&]
                {
                    return !group.holding(before, {"ssdp:byebye", DEVICE_TYPE}).empty() &&
                           !group.holding(before, {"ssdp:alive", locationAt(NEW_ADDRESS)}).empty();
                },
                std::chrono::milliseconds(5000)))
                << light.output();
            // Withdrawn before it is announced anew, and never again at the
            // old location once announced at the new one.
            const std::vector<std::size_t> byebye = group.holding(before, {"ssdp:byebye"});
            const std::vector<std::size_t> alive =
                group.holding(before, {"ssdp:alive", locationAt(NEW_ADDRESS)});
            if (!byebye.empty() && !alive.empty())
            {
                EXPECT_LT(byebye.front(), alive.front());
                EXPECT_TRUE(group.holding(alive.front(), {"ssdp:alive", locationAt(OLD_ADDRESS)}).empty());
            }
            EXPECT_NE(std::string::npos, search("kt0").find(locationAt(NEW_ADDRESS)));
            EXPECT_EQ(0, light.stop()) << light.output();
        });
    if (!reason.empty())
        GTEST_SKIP() << reason;
}

} // namespace addresschange
