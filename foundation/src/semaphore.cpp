#include "kivo/semaphore.h"

#include "kivo/bugcheck.h"

namespace Kivo {

namespace {

// Checked before the platform part is built, so a bad count is an
// assertion violation and not a platform failure.
int checkedCount(int n, int max)
{
    KIVO_ASSERT(n >= 0 && max > 0 && n <= max);
    return n;
}

} // namespace

Semaphore::Semaphore(int n) : SemaphoreImpl(checkedCount(n, n), n) {}

Semaphore::Semaphore(int n, int max) : SemaphoreImpl(checkedCount(n, max), max) {}

Semaphore::~Semaphore() = default;

void Semaphore::wait(long milliseconds)
{
    if (!waitImpl(milliseconds))
        throw TimeoutException();
}

} // namespace Kivo
