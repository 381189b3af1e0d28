/*
 * Adds nothing of its own to the platform lock.
 */
#include "kivo/rwlock.h"

namespace Kivo {

RWLock::RWLock() = default;
RWLock::~RWLock() = default;

} // namespace Kivo
