#ifndef KIVO_ACTIVEMETHOD_H
#define KIVO_ACTIVEMETHOD_H

#include "kivo/activeresult.h"
#include "kivo/activerunnable.h"
#include "kivo/activestarter.h"
#include "kivo/bugcheck.h"

namespace Kivo {

// A member function of an object that runs asynchronously: calling the
// active method queues the call through the starter and returns at once
// with a result to wait on. The member function takes its argument by
// const reference and returns a value (Void when it has nothing to return).
//
//     class Compressor : public ActiveDispatcher
//     {
//     public:
//         Compressor() : compress(this, &Compressor::compressImpl) {}
//         ActiveMethod<Void, std::string, Compressor, ActiveStarter<ActiveDispatcher>> compress;
//     private:
//         Void compressImpl(const std::string& path);
//     };
template <class ResultType, class ArgType, class OwnerType, class StarterType = ActiveStarter<OwnerType>>
class ActiveMethod
{
public:
    using Callback = ResultType (OwnerType::*)(const ArgType&);
    using ActiveResultType = ActiveResult<ResultType>;
    using ActiveRunnableType = ActiveRunnable<ResultType, ArgType, OwnerType>;

    // A null owner fails the null check.
    ActiveMethod(OwnerType* pOwner, Callback method) : _pOwner(pOwner), _method(method)
    {
        KIVO_ASSERT_NOT_NULL(pOwner);
    }

    ActiveResultType operator()(const ArgType& arg)
    {
        ActiveResultType result(new ActiveResultHolder<ResultType>());
        ActiveRunnableBase::Ptr pRunnable(new ActiveRunnableType(_pOwner, _method, arg, result));
        StarterType::start(_pOwner, pRunnable);
        return result;
    }

private:
    OwnerType* _pOwner;
    Callback _method;
};

} // namespace Kivo

#endif
