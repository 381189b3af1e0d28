/*
 * Defines the constructors and destructors of both mutex classes as defaulted.
 */
#include "kivo/mutex.h"

namespace Kivo {

Mutex::Mutex() = default;
Mutex::~Mutex() = default;

FastMutex::FastMutex() = default;
FastMutex::~FastMutex() = default;

} // namespace Kivo
