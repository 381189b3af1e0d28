#ifndef KIVO_OBSERVER_H
#define KIVO_OBSERVER_H

#include "kivo/abstractobserver.h"

#include <atomic>

namespace Kivo {

// Binds a member function of a receiver to one class of notification (and
// the classes derived from it): notifications of other classes are ignored.
// The function gets the plain pointer without a reference of its own; it
// calls duplicate() on it to keep it. Once disabled, the observer calls
// nothing more; a call already under way on another thread still finishes.
template <class C, class N>
class Observer : public AbstractObserver
{
public:
    using Callback = void (C::*)(N*);

    Observer(C& object, Callback method) : _pObject(&object), _method(method) {}
    Observer(const Observer& observer)
        : AbstractObserver(observer), _pObject(observer._pObject.load()), _method(observer._method)
    {
    }
    ~Observer() override = default;

    Observer& operator=(const Observer& observer)
    {
        if (&observer != this)
        {
            _pObject = observer._pObject.load();
            _method = observer._method;
        }
        return *this;
    }

    void notify(Notification* pNf) override
    {
        C* pObject = _pObject.load();
        N* pCastNf = dynamic_cast<N*>(pNf);
        if (pObject && pCastNf)
            (pObject->*_method)(pCastNf);
    }

    bool equals(const AbstractObserver& observer) const override
    {
        const Observer* pObs = dynamic_cast<const Observer*>(&observer);
        return pObs && pObs->_pObject.load() == _pObject.load() && pObs->_method == _method;
    }

    bool accepts(Notification* pNf) const override { return dynamic_cast<N*>(pNf) != nullptr; }

    AbstractObserver* clone() const override { return new Observer(*this); }

    void disable() override { _pObject = nullptr; }

private:
    std::atomic<C*> _pObject;
    Callback _method;
};

} // namespace Kivo

#endif
