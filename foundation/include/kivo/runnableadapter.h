#ifndef KIVO_RUNNABLEADAPTER_H
#define KIVO_RUNNABLEADAPTER_H

#include "kivo/runnable.h"

namespace Kivo {

// A Runnable that calls one member function of an object, which it does
// not own; lets any object's method run on a thread or a pool.
template <class C>
class RunnableAdapter : public Runnable
{
public:
    using Callback = void (C::*)();

    RunnableAdapter(C& object, Callback method) : _pObject(&object), _method(method) {}

    void run() override { (_pObject->*_method)(); }

private:
    C* _pObject;
    Callback _method;
};

} // namespace Kivo

#endif
