/*
 * Counts the taken slots under one mutex and hands each out as a shared_ptr whose deleter counts
 * it off again.
 */
#include "tcpserveroutputslots.h"

namespace Kivo
{
namespace Net
{

TCPServerOutputSlots::TCPServerOutputSlots() : _pSlots(std::make_shared<Slots>()) {}

std::shared_ptr<void> TCPServerOutputSlots::claim(const std::string& client, int maxTotal, int maxPerClient)
{
    std::shared_ptr<Slots> pSlots = _pSlots;
    std::lock_guard<std::mutex> lock(pSlots->mutex);
    // Looked up with find, so that a refused client leaves no entry in the map.
    const auto it = pSlots->perClient.find(client);
    const int mine = it == pSlots->perClient.end() ? 0 : it->second;
    if (pSlots->total >= maxTotal || mine >= maxPerClient)
        return nullptr;
    ++pSlots->total;
    ++pSlots->perClient[client];
    // The deleter's copy of pSlots keeps the counts and their mutex alive until it has run.
    return std::shared_ptr<void>(pSlots.get(),
                                 [pSlots, client](void*)
                                 {
                                     std::lock_guard<std::mutex> lock(pSlots->mutex);
                                     --pSlots->total;
                                     // Dropping the entry at zero keeps the map to clients that
                                     // hold a slot.
                                     if (--pSlots->perClient[client] == 0)
                                         pSlots->perClient.erase(client);
                                 });
}

} // namespace Net
} // namespace Kivo
