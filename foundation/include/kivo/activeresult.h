#ifndef KIVO_ACTIVERESULT_H
#define KIVO_ACTIVERESULT_H

#include "kivo/autoptr.h"
#include "kivo/bugcheck.h"
#include "kivo/event.h"
#include "kivo/exception.h"
#include "kivo/refcountedobject.h"

#include <atomic>
#include <string>

namespace Kivo {

// The shared state of one active call: the returned value or the exception
// it ended with, and a manual-reset event set when the call is over, so
// every waiter sees the completion. Shared by the caller's result and the
// queued call.
template <class ResultType>
class ActiveResultHolder : public RefCountedObject
{
public:
    ActiveResultHolder() : _pData(nullptr), _pExc(nullptr), _done(false), _available(false) {}

    ActiveResultHolder(const ActiveResultHolder&) = delete;
    ActiveResultHolder& operator=(const ActiveResultHolder&) = delete;

    // Takes ownership of the value.
    void data(ResultType* pValue)
    {
        delete _pData;
        _pData = pValue;
    }
    ResultType* data() const { return _pData; }

    void error(const Exception& exc)
    {
        Exception* pExc = exc.clone();
        delete _pExc;
        _pExc = pExc;
    }

    // Stores an UnhandledException with the message.
    void error(const std::string& message) { error(UnhandledException(message)); }

    const Exception* exception() const { return _pExc; }

    // Marks the call as over and releases every waiter; value or exception
    // must be stored first.
    void notify()
    {
        _available.store(true, std::memory_order_release);
        _done.set();
    }

    void wait() { _done.wait(); }
    bool tryWait(long milliseconds) { return _done.tryWait(milliseconds); }
    bool available() const { return _available.load(std::memory_order_acquire); }

protected:
    ~ActiveResultHolder() override
    {
        delete _pData;
        delete _pExc;
    }

private:
    ResultType* _pData;
    Exception* _pExc;
    Event _done;
    std::atomic<bool> _available;
};

// The caller's handle on the outcome of an active call. Copies share the
// holder. Read the value or the failure only after the call is over
// (available(), or a wait that returned).
template <class ResultType>
class ActiveResult
{
public:
    using ActiveResultHolderType = ActiveResultHolder<ResultType>;

    // Takes over the caller's reference; a null holder fails the null check.
    explicit ActiveResult(ActiveResultHolderType* pHolder) : _pHolder(pHolder) { KIVO_ASSERT_NOT_NULL(pHolder); }

    // Waits without limit.
    void wait() { _pHolder->wait(); }
    // Throws TimeoutException when the call is not over in time.
    void wait(long milliseconds)
    {
        if (!_pHolder->tryWait(milliseconds))
            throw TimeoutException();
    }
    // False when the call is not over in time.
    bool tryWait(long milliseconds) { return _pHolder->tryWait(milliseconds); }

    bool available() const { return _pHolder->available(); }
    // True when the call ended with an exception (or was dropped unrun).
    bool failed() const { return _pHolder->exception() != nullptr; }
    // The failure's message; empty when the call did not fail.
    std::string error() const
    {
        const Exception* pExc = _pHolder->exception();
        return pExc ? pExc->message() : std::string();
    }
    // The failure, owned by the holder; null when the call did not fail.
    const Exception* exception() const { return _pHolder->exception(); }

    // The returned value. Throws the call's exception when it failed, and
    // InvalidAccessException while the call is not over.
    ResultType& data() const
    {
        if (!available())
            throw InvalidAccessException("active result not available");
        if (const Exception* pExc = _pHolder->exception())
            pExc->rethrow();
        return *_pHolder->data();
    }

    // Used by the call that fills the result.
    void data(ResultType* pValue) { _pHolder->data(pValue); }
    void error(const Exception& exc) { _pHolder->error(exc); }
    void error(const std::string& message) { _pHolder->error(message); }
    void notify() { _pHolder->notify(); }

private:
    AutoPtr<ActiveResultHolderType> _pHolder;
};

} // namespace Kivo

#endif
