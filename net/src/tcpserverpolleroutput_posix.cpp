// Sending the output a connection left (a file body, say) as its socket
// drains, on whichever of the TCP server's threads finds the room.

#include "tcpserverconnectionstate.h"
#include "tcpserverpoller.h"

#include "kivo/reportederrors.h"

#include <fcntl.h>
#include <sys/epoll.h>

#include <utility>

namespace Kivo
{
namespace Net
{

std::unique_ptr<TCPServerConnection>
TCPServerPoller::addOutput(std::unique_ptr<TCPServerConnection> pConnection)
{
    const int fd = TCPServerConnection::State::socketFd(*pConnection);
    if (_stopped || fd < 0)
        return nullptr;
    // A fast reader, and a small body, are done here without a hand-off.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    for (;;)
    {
        switch (TCPServerConnection::State::of(*pConnection).pOutput->sendSome(fd))
        {
        case TCPServerConnection::PendingOutput::DONE:
            finishOutput(*pConnection);
            return pConnection;
        case TCPServerConnection::PendingOutput::FAILED:
            return nullptr;
        case TCPServerConnection::PendingOutput::MORE:
            break;
        }
        pConnection = awaitRoom(std::move(pConnection));
        if (!pConnection)
            return nullptr;
    }
}

std::unique_ptr<TCPServerConnection>
TCPServerPoller::awaitRoom(std::unique_ptr<TCPServerConnection> pConnection)
{
    const int fd = TCPServerConnection::State::socketFd(*pConnection);
    startThread();
    TCPServerConnection::State& connection = TCPServerConnection::State::of(*pConnection);
    // A stall timeout of 0 sets no limit.
    const Deadline deadline = Deadline::after(Timespan(connection.outputStallTimeout));
    const std::uint32_t serial = newSerial();
    Shard& shard = shardOf(fd);
    std::lock_guard<std::mutex> lock(shard.mutex);
    if (_stopped)
        return nullptr;
    Slot& slot = shard.slot(fd);
    const bool watched = connection.inPoller && !slot.edgeTriggered && connection.sending;
    if (watched && std::exchange(slot.reportedWhileAway, false))
    {
        // Room was reported while the output went out on a thread: the
        // next send may take more at once.
        return pConnection;
    }
    shard.park(fd, std::move(pConnection), deadline, serial, true);
    if (!watched)
    {
        // Edge-triggered for room, for any wait of this output: each time
        // the client has taken some, a send can go on. Arming reports room
        // that is there already, so none is missed since the last send.
        // Input is not watched meanwhile; the connection's next wait for
        // input arms that anew.
        slot.reportedWhileAway = false;
        slot.edgeTriggered = false;
        if (!connection.inPoller)
            joinLaneOf(slot, laneForNewSocket());
        epoll_event event{};
        event.events = EPOLLOUT | EPOLLET;
        event.data.u64 = eventData(fd, EDGE_TRIGGERED_SERIAL);
        if (::epoll_ctl(slot.laneFd, connection.inPoller ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, fd, &event) < 0)
        {
            // Not watched: the output cannot be completed.
            shard.take(fd, serial);
            return nullptr;
        }
        connection.inPoller = true;
        connection.sending = true;
    }
    shard.addDeadline(Due{deadline, fd, serial});
    wakeFor(deadline);
    return nullptr;
}

void TCPServerPoller::sendOutput(std::unique_ptr<TCPServerConnection> pConnection)
{
    const int fd = TCPServerConnection::State::socketFd(*pConnection);
    while (pConnection)
    {
        switch (TCPServerConnection::State::of(*pConnection).pOutput->sendSome(fd))
        {
        case TCPServerConnection::PendingOutput::DONE:
            finishOutput(*pConnection);
            callReportingErrors([&] { _handback(std::move(pConnection), OUTPUT_SENT); });
            return;
        case TCPServerConnection::PendingOutput::FAILED:
            callReportingErrors([&] { _handback(std::move(pConnection), OUTPUT_FAILED); });
            return;
        case TCPServerConnection::PendingOutput::MORE:
            break;
        }
        pConnection = awaitRoom(std::move(pConnection));
    }
}

void TCPServerPoller::finishOutput(TCPServerConnection& connection)
{
    const int fd = TCPServerConnection::State::socketFd(connection);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    TCPServerConnection::State& state = TCPServerConnection::State::of(connection);
    state.pOutput.reset();
    state.sending = false;
}

} // namespace Net
} // namespace Kivo
