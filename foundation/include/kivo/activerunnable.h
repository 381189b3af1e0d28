#ifndef KIVO_ACTIVERUNNABLE_H
#define KIVO_ACTIVERUNNABLE_H

#include "kivo/activeresult.h"
#include "kivo/autoptr.h"
#include "kivo/refcountedobject.h"
#include "kivo/reportederrors.h"
#include "kivo/runnable.h"

#include <exception>

namespace Kivo
{

// One queued active call. run() releases one reference to the object when
// it ends: whoever starts it takes that reference for it.
class ActiveRunnableBase : public Runnable, public RefCountedObject
{
public:
    using Ptr = AutoPtr<ActiveRunnableBase>;
};

// Calls a member function with a copy of its argument and stores the
// returned value or the exception in the shared result. A call dropped
// before it ran (cancelled, or its dispatcher stopped) completes its result
// with the failure "active method cancelled" when it goes, so no waiter
// blocks for ever.
template <class ResultType, class ArgType, class OwnerType> class ActiveRunnable : public ActiveRunnableBase
{
public:
    using Callback = ResultType (OwnerType::*)(const ArgType&);
    using ActiveResultType = ActiveResult<ResultType>;

    ActiveRunnable(OwnerType* pOwner, Callback method, const ArgType& arg, const ActiveResultType& result)
        : _pOwner(pOwner), _method(method), _arg(arg), _result(result), _ran(false)
    {
        KIVO_ASSERT_NOT_NULL(pOwner);
    }

    void run() override
    {
        ActiveRunnableBase::Ptr guard(this, false); // the reference taken for this run
        _ran = true;
        try
        {
            _result.data(new ResultType((_pOwner->*_method)(_arg)));
        }
        catch (const Exception& exc)
        {
            _result.error(exc);
        }
        catch (const std::exception& exc)
        {
            _result.error(exc.what());
        }
        catch (...)
        {
            _result.error("unknown exception");
        }
        _result.notify();
    }

protected:
    ~ActiveRunnable() override
    {
        if (_ran)
            return;
        try
        {
            _result.error("active method cancelled");
        }
        catch (...)
        {
            // The result is being abandoned; the waiter is woken below either way.
            reportCurrentException();
        }
        _result.notify();
    }

private:
    OwnerType* _pOwner;
    Callback _method;
    ArgType _arg;
    ActiveResultType _result;
    bool _ran;
};

} // namespace Kivo

#endif
