#ifndef KIVO_SEMAPHORE_H
#define KIVO_SEMAPHORE_H

#include "kivo/exception.h"
#include "kivo/semaphore_posix.h"

namespace Kivo {

// A counting semaphore with a maximum. set() raises the count (failing at
// the maximum); wait() blocks until the count is above zero and lowers it.
class Semaphore : private SemaphoreImpl
{
public:
    // Count and maximum n.
    explicit Semaphore(int n);
    // Requires n >= 0 && max > 0 && n <= max.
    Semaphore(int n, int max);
    ~Semaphore();

    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;

    void set() { setImpl(); }
    void wait() { waitImpl(); }
    // Throws TimeoutException when the count stays zero for the whole limit.
    void wait(long milliseconds);
    // False when the count stayed zero for the whole limit.
    bool tryWait(long milliseconds) { return waitImpl(milliseconds); }
};

} // namespace Kivo

#endif
