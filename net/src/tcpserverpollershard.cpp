// The TCP server poller's shards: the connections waiting on the descriptors
// of each, and the heap of their deadlines.

#include "tcpserverpoller.h"

namespace Kivo
{
namespace Net
{

// Grows the table on demand, so a descriptor met for the first time gets an empty slot. With 8
// shards, say, descriptors 32 to 39 all map to index 4, so they must belong to different shards or
// they would share a slot.
TCPServerPoller::Slot& TCPServerPoller::Shard::slot(int fd)
{
    const std::size_t index = std::size_t(fd / SHARDS);
    if (index >= slots.size())
        slots.resize(index + 1);
    return slots[index];
}

// Leaves the table as it is and gives null past its end. A slot that is found may still hold no
// connection, so callers check pConnection as well.
TCPServerPoller::Slot* TCPServerPoller::Shard::find(int fd)
{
    const std::size_t index = std::size_t(fd / SHARDS);
    return index < slots.size() ? &slots[index] : nullptr;
}

void TCPServerPoller::Shard::park(int fd, std::unique_ptr<TCPServerConnection> pConnection, Deadline deadline,
                                  std::uint32_t serial, bool sending)
{
    Slot& parked = slot(fd);
    // A connection put in place of a parked one is not counted again, because take() counts a slot
    // off once.
    if (!parked.pConnection)
        ++waiting;
    parked.pConnection = std::move(pConnection);
    parked.fd = fd;
    parked.deadline = deadline;
    parked.serial = serial;
    parked.sending = sending;
}

std::unique_ptr<TCPServerConnection> TCPServerPoller::Shard::take(int fd, std::uint32_t serial)
{
    Slot* pSlot = find(fd);
    // The serial of an earlier wait no longer matches, so a late deadline cannot take the
    // connection out of a newer wait. EDGE_TRIGGERED_SERIAL matches whichever wait is current.
    if (!pSlot || !pSlot->pConnection || (serial != EDGE_TRIGGERED_SERIAL && pSlot->serial != serial))
        return nullptr;
    --waiting;
    // The move leaves the slot's pointer null, which marks the slot as free. The heap entry stays
    // behind until it falls due or is pruned.
    return std::move(pSlot->pConnection);
}

bool TCPServerPoller::Shard::sendingOn(int fd)
{
    const Slot* pSlot = find(fd);
    return pSlot && pSlot->pConnection && pSlot->sending;
}

// The connection must be parked first: a rebuild in pruneDeadlines() reads the deadlines from the
// slots, so one pushed for an empty slot would be lost.
void TCPServerPoller::Shard::addDeadline(const Due& due)
{
    deadlines.push(due);
    Slot& parked = slot(due.fd);
    parked.dueQueued = true;
    parked.dueSerial = due.serial;
    parked.dueWhen = due.when;
    pruneDeadlines();
    updateEarliest();
}

void TCPServerPoller::Shard::takeDue(Deadline::TimeVal now,
                                     std::vector<std::unique_ptr<TCPServerConnection>>& expired,
                                     std::vector<std::unique_ptr<TCPServerConnection>>& stalled,
                                     std::vector<int>& fds)
{
    while (!deadlines.empty() && deadlines.top().when.value() <= now)
    {
        const Due due = deadlines.top();
        deadlines.pop();
        Slot* pSlot = find(due.fd);
        if (pSlot && pSlot->dueQueued && pSlot->dueSerial == due.serial)
            pSlot->dueQueued = false;
        // A later wait that took the entry over ends later: it goes back in
        // the heap at its own deadline (none when it has no limit).
        if (pSlot && pSlot->pConnection && pSlot->serial == due.serial && pSlot->deadline.value() > now)
        {
            if (!pSlot->deadline.isNever())
            {
                const Due later{pSlot->deadline, due.fd, due.serial};
                deadlines.push(later);
                pSlot->dueQueued = true;
                pSlot->dueSerial = later.serial;
                pSlot->dueWhen = later.when;
            }
            continue;
        }
        // Asked before take(), which empties the slot and would turn the answer to false.
        const bool forOutput = sendingOn(due.fd);
        if (auto pConnection = take(due.fd, due.serial))
        {
            // The list holds pairs: the descriptor, then the epoll descriptor of its lane.
            fds.push_back(due.fd);
            fds.push_back(pSlot->laneFd);
            (forOutput ? stalled : expired).push_back(std::move(pConnection));
        }
    }
    updateEarliest();
}

void TCPServerPoller::Shard::pruneDeadlines()
{
    // Entries of finished waits pile up in the heap. With 10 connections waiting, it is rebuilt
    // from the slots once it holds more than 84 entries.
    if (deadlines.size() <= 2 * std::size_t(waiting) + 64)
        return;
    std::vector<Due> live;
    live.reserve(std::size_t(waiting));
    for (Slot& parked : slots)
    {
        parked.dueQueued = bool(parked.pConnection);
        if (parked.pConnection)
        {
            live.push_back(Due{parked.deadline, parked.fd, parked.serial});
            parked.dueSerial = parked.serial;
            parked.dueWhen = parked.deadline;
        }
    }
    deadlines = decltype(deadlines)(std::greater<Due>(), std::move(live));
}

void TCPServerPoller::Shard::updateEarliest()
{
    // The top entry may belong to a wait that is already over, so this time can be earlier than
    // the next live deadline.
    earliest = deadlines.empty() ? Deadline::never().value() : deadlines.top().when.value();
}

} // namespace Net
} // namespace Kivo
