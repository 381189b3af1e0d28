#ifndef KIVO_TESTSUPPORT_LOOPBACKPEER_H
#define KIVO_TESTSUPPORT_LOOPBACKPEER_H

#include "kivo/testsupport/peerprocess.h"

#include <chrono>
#include <string>

namespace Kivo
{
namespace Test
{

// Helpers for third-party servers that a test starts on a loopback port of
// its choosing (see PeerProcess).

// The full path of a program on the search path or in the system
// directories (/usr/sbin, /sbin), where servers are installed, or "" when
// there is none.
std::string findProgram(const std::string& name);

// A TCP port on 127.0.0.1 that nothing listens on at the moment of asking.
unsigned short freeLoopbackPort();

// Whether something accepts TCP connections on 127.0.0.1:port within the
// time-out; gives up early when the peer is no longer running.
bool waitForListener(PeerProcess& peer, unsigned short port,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10));

} // namespace Test
} // namespace Kivo

#endif
