#ifndef KIVO_DROVIK_STATICINITGUARD_H
#define KIVO_DROVIK_STATICINITGUARD_H

#include "kivo/mutex.h"

namespace Kivo
{
namespace Drovik
{

// Serialises the first-use building of the static name tables in generated
// code: one process-wide mutex, held from construction until release() or
// destruction. Never hold it across a remote call.
class StaticInitGuard
{
public:
    StaticInitGuard();
    ~StaticInitGuard();

    StaticInitGuard(const StaticInitGuard&) = delete;
    StaticInitGuard& operator=(const StaticInitGuard&) = delete;

    // Unlocks once; later calls do nothing.
    void release();

private:
    Kivo::FastMutex* _pMutex;

    static Kivo::FastMutex _mutex;
};

} // namespace Drovik
} // namespace Kivo

#endif
