#ifndef KIVO_SINGLETONHOLDER_H
#define KIVO_SINGLETONHOLDER_H

#include "kivo/mutex.h"

namespace Kivo {

// Creates one object of class S on first use and deletes it at static
// destruction. get() is safe from several threads: exactly one object is
// made. Keep one static holder per singleton.
template <class S>
class SingletonHolder
{
public:
    SingletonHolder() : _pS(nullptr) {}
    ~SingletonHolder() { delete _pS; }

    SingletonHolder(const SingletonHolder&) = delete;
    SingletonHolder& operator=(const SingletonHolder&) = delete;

    S* get()
    {
        FastMutex::ScopedLock lock(_m);
        if (!_pS)
            _pS = new S;
        return _pS;
    }

private:
    S* _pS;
    FastMutex _m;
};

} // namespace Kivo

#endif
