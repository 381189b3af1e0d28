#ifndef KIVO_TESTSUPPORT_MULTICASTNAMESPACE_H
#define KIVO_TESTSUPPORT_MULTICASTNAMESPACE_H

#include "kivo/testsupport/externaltool.h"

#include <sched.h>
#include <stdexcept>
#include <string>

namespace Kivo
{
namespace Test
{

// Moves the calling thread into a network namespace of its own whose
// loopback interface carries multicast, so multicast traffic never leaves
// the test; returns why it could not, or "". Sockets created on the thread
// afterwards, and processes started from it, belong to the namespace.
inline std::string enterMulticastNamespace()
{
    if (!haveCommand("ip"))
        return "the ip tool is not installed";
    if (::unshare(CLONE_NEWNET) != 0)
        return "cannot create a network namespace (needs root)";
    try
    {
        // Without src, datagrams to the group would leave from 0.0.0.0.
        runCommand("ip link set lo up multicast on && "
                   "ip route add 224.0.0.0/4 dev lo src 127.0.0.1");
    }
    catch (const std::exception& exc)
    {
        return exc.what();
    }
    return "";
}

} // namespace Test
} // namespace Kivo

#endif
