#ifndef KIVO_DELEGATE_H
#define KIVO_DELEGATE_H

#include "kivo/abstractdelegate.h"
#include "kivo/mutex.h"

#include <type_traits>

namespace Kivo {

// A delegate to a member function of a receiver object, which it does not
// own. With withSender the function takes the sender and the arguments
// (void (TObj::*)(const void*, TArgs&)), without it only the arguments.
// Two delegates are equal when they name the same receiver and function.
//
// The call runs under the delegate's own recursive mutex, which disable()
// takes too: once disabled from another thread, the receiver is not called
// again and no call is still running; the receiver itself may unsubscribe
// from inside its call.
template <class TObj, class TArgs, bool withSender = true>
class Delegate : public AbstractDelegate<TArgs>
{
public:
    using NotifyMethod =
        std::conditional_t<withSender, void (TObj::*)(const void*, TArgs&), void (TObj::*)(TArgs&)>;

    Delegate(TObj* obj, NotifyMethod method) : _receiverObject(obj), _receiverMethod(method) {}

    // Copies receiver and function; the copy has a mutex of its own.
    Delegate(const Delegate& delegate)
        : AbstractDelegate<TArgs>(delegate), _receiverObject(delegate._receiverObject),
          _receiverMethod(delegate._receiverMethod)
    {
    }

    Delegate& operator=(const Delegate& delegate)
    {
        if (&delegate != this)
        {
            Mutex::ScopedLock lock(_mutex);
            _receiverObject = delegate._receiverObject;
            _receiverMethod = delegate._receiverMethod;
        }
        return *this;
    }

    bool notify(const void* sender, TArgs& arguments) override
    {
        Mutex::ScopedLock lock(_mutex);
        if (!_receiverObject)
            return false;
        if constexpr (withSender)
            (_receiverObject->*_receiverMethod)(sender, arguments);
        else
            (_receiverObject->*_receiverMethod)(arguments);
        return true;
    }

    bool equals(const AbstractDelegate<TArgs>& other) const override
    {
        const Delegate* pOther = dynamic_cast<const Delegate*>(other.unwrap());
        return pOther && _receiverObject == pOther->_receiverObject && _receiverMethod == pOther->_receiverMethod;
    }

    AbstractDelegate<TArgs>* clone() const override { return new Delegate(*this); }

    void disable() override
    {
        Mutex::ScopedLock lock(_mutex);
        _receiverObject = nullptr;
    }

private:
    TObj* _receiverObject;
    NotifyMethod _receiverMethod;
    Mutex _mutex;
};

} // namespace Kivo

#endif
