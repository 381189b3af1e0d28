#ifndef KIVO_RUNNABLE_H
#define KIVO_RUNNABLE_H

#include "kivo/foundation.h"

namespace Kivo {

// Work to be done on a thread: a Thread or a thread pool calls run() on the
// thread it starts. The caller keeps the object alive until run() returns.
class Runnable
{
public:
    Runnable() = default;
    virtual ~Runnable() = default;

    virtual void run() = 0;
};

} // namespace Kivo

#endif
