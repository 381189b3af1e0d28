#ifndef KIVO_NET_TCPSERVEROUTPUTSLOTS_H
#define KIVO_NET_TCPSERVEROUTPUTSLOTS_H

#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace Kivo
{
namespace Net
{

// Bounds the connections a TCP server sends pending output for (file
// bodies), in total and per client address.
class TCPServerOutputSlots
{
public:
    TCPServerOutputSlots();

    // A slot for one connection's output, held while the token lives (it may
    // outlive this object); null when maxTotal slots are taken, or
    // maxPerClient for the client.
    std::shared_ptr<void> claim(const std::string& client, int maxTotal, int maxPerClient);

private:
    struct Slots
    {
        std::mutex mutex;
        int total = 0;
        std::unordered_map<std::string, int> perClient;
    };

    std::shared_ptr<Slots> _pSlots;
};

} // namespace Net
} // namespace Kivo

#endif
