#ifndef KIVO_UPNP_SSDP_MONOTONICCLOCK_H
#define KIVO_UPNP_SSDP_MONOTONICCLOCK_H

#include "kivo/timestamp.h"
#include "kivo/waittime_posix.h"

namespace Kivo
{
namespace UPnP
{
namespace SSDP
{

// The clock of every expiry and rate in discovery, in microseconds: the
// monotonic one, so that a step of the wall clock changes none of them.
// Times shown to people stay on the wall clock.
inline Timestamp::TimeVal monotonicMicroseconds()
{
    return WaitTime::monotonicMicroseconds();
}

} // namespace SSDP
} // namespace UPnP
} // namespace Kivo

#endif
