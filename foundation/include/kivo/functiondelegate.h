#ifndef KIVO_FUNCTIONDELEGATE_H
#define KIVO_FUNCTIONDELEGATE_H

#include "kivo/abstractdelegate.h"
#include "kivo/mutex.h"

#include <type_traits>

namespace Kivo {

// A delegate to a free (or static member) function. With withSender the
// function takes the sender and the arguments, without it only the
// arguments. Equal delegates name the same function. Calls and disable()
// are serialised as for Delegate.
template <class TArgs, bool withSender = true>
class FunctionDelegate : public AbstractDelegate<TArgs>
{
public:
    using NotifyFunction = std::conditional_t<withSender, void (*)(const void*, TArgs&), void (*)(TArgs&)>;

    explicit FunctionDelegate(NotifyFunction function) : _function(function) {}

    FunctionDelegate(const FunctionDelegate& delegate)
        : AbstractDelegate<TArgs>(delegate), _function(delegate._function)
    {
    }

    FunctionDelegate& operator=(const FunctionDelegate& delegate)
    {
        if (&delegate != this)
        {
            Mutex::ScopedLock lock(_mutex);
            _function = delegate._function;
        }
        return *this;
    }

    bool notify(const void* sender, TArgs& arguments) override
    {
        Mutex::ScopedLock lock(_mutex);
        if (!_function)
            return false;
        if constexpr (withSender)
            _function(sender, arguments);
        else
            _function(arguments);
        return true;
    }

    bool equals(const AbstractDelegate<TArgs>& other) const override
    {
        const FunctionDelegate* pOther = dynamic_cast<const FunctionDelegate*>(other.unwrap());
        return pOther && _function == pOther->_function;
    }

    AbstractDelegate<TArgs>* clone() const override { return new FunctionDelegate(*this); }

    void disable() override
    {
        Mutex::ScopedLock lock(_mutex);
        _function = nullptr;
    }

private:
    NotifyFunction _function;
    Mutex _mutex;
};

} // namespace Kivo

#endif
