/*
 * Holds one mutex, shared by all guards, from construction until release() or destruction,
 * whichever comes first.
 */
#include "kivo/drovik/staticinitguard.h"

namespace Kivo
{
namespace Drovik
{

Kivo::FastMutex StaticInitGuard::_mutex;

StaticInitGuard::StaticInitGuard() : _pMutex(&_mutex)
{
    _pMutex->lock();
}

StaticInitGuard::~StaticInitGuard()
{
    release();
}

void StaticInitGuard::release()
{
    if (_pMutex)
    {
        _pMutex->unlock();
        // Cleared so that the destructor does not unlock a second time after an early release().
        _pMutex = nullptr;
    }
}

} // namespace Drovik
} // namespace Kivo
