#ifndef KIVO_TESTSUPPORT_WAITUNTIL_H
#define KIVO_TESTSUPPORT_WAITUNTIL_H

#include <chrono>
#include <functional>

namespace Kivo
{
namespace Test
{

// Polls the condition until it holds or the time-out passes; returns
// whether it held. Tests use this in place of fixed sleeps.
bool waitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10),
               std::chrono::milliseconds interval = std::chrono::milliseconds(1));

} // namespace Test
} // namespace Kivo

#endif
