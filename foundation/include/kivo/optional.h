#ifndef KIVO_OPTIONAL_H
#define KIVO_OPTIONAL_H

#include "kivo/exception.h"

namespace Kivo
{

// A value that may be left out, as an optional element on the wire: a new
// one is not specified, assigning a value specifies it, clear() leaves it
// out again. Reading the value of an unspecified one throws
// NullValueException.
template <class C> class Optional
{
public:
    Optional() = default;
    Optional(const C& value) : _value(value), _isSpecified(true) {}

    Optional& operator=(const C& value)
    {
        assign(value);
        return *this;
    }

    void assign(const C& value)
    {
        _value = value;
        _isSpecified = true;
    }

    void clear()
    {
        _value = C();
        _isSpecified = false;
    }

    bool isSpecified() const { return _isSpecified; }

    const C& value() const
    {
        if (!_isSpecified)
            throw NullValueException();
        return _value;
    }

    // The value, or defaultValue when not specified.
    const C& value(const C& defaultValue) const { return _isSpecified ? _value : defaultValue; }

    bool operator==(const Optional& other) const
    {
        return _isSpecified == other._isSpecified && (!_isSpecified || _value == other._value);
    }
    bool operator!=(const Optional& other) const { return !(*this == other); }

private:
    C _value{};
    bool _isSpecified = false;
};

} // namespace Kivo

#endif
