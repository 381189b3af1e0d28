#ifndef KIVO_ATOMICCOUNTER_H
#define KIVO_ATOMICCOUNTER_H

#include "kivo/foundation.h"

#include <atomic>

namespace Kivo {

// A 32-bit signed counter whose increment, decrement and assignment are
// atomic, so counts can change from any thread without a lock.
class AtomicCounter
{
public:
    using ValueType = int;

    AtomicCounter() noexcept : _counter(0) {}
    explicit AtomicCounter(ValueType initialValue) noexcept : _counter(initialValue) {}
    AtomicCounter(const AtomicCounter& counter) noexcept : _counter(counter.value()) {}
    ~AtomicCounter() = default;

    AtomicCounter& operator=(const AtomicCounter& counter) noexcept
    {
        _counter.exchange(counter.value());
        return *this;
    }
    AtomicCounter& operator=(ValueType value) noexcept
    {
        _counter.exchange(value);
        return *this;
    }

    ValueType value() const noexcept { return _counter.load(); }
    operator ValueType() const noexcept { return value(); }

    // Prefix forms return the new value.
    ValueType operator++() noexcept { return ++_counter; }
    ValueType operator--() noexcept { return --_counter; }
    // Postfix forms return the old value.
    ValueType operator++(int) noexcept { return _counter++; }
    ValueType operator--(int) noexcept { return _counter--; }

private:
    std::atomic<ValueType> _counter;
};

} // namespace Kivo

#endif
