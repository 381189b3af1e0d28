#ifndef KIVO_NULLABLE_H
#define KIVO_NULLABLE_H

#include "kivo/exception.h"

namespace Kivo
{

// A value that may be null, as a nillable element on the wire: a new one is
// null, assigning a value makes it non-null, clear() makes it null again.
// Reading the value of a null one throws NullValueException.
template <class C> class Nullable
{
public:
    Nullable() = default;
    Nullable(const C& value) : _value(value), _isNull(false) {}

    Nullable& operator=(const C& value)
    {
        assign(value);
        return *this;
    }

    void assign(const C& value)
    {
        _value = value;
        _isNull = false;
    }

    void clear()
    {
        _value = C();
        _isNull = true;
    }

    bool isNull() const { return _isNull; }

    const C& value() const
    {
        if (_isNull)
            throw NullValueException();
        return _value;
    }

    // The value, or defaultValue when null.
    const C& value(const C& defaultValue) const { return _isNull ? defaultValue : _value; }

    bool operator==(const Nullable& other) const
    {
        return _isNull == other._isNull && (_isNull || _value == other._value);
    }
    bool operator!=(const Nullable& other) const { return !(*this == other); }

private:
    C _value{};
    bool _isNull = true;
};

} // namespace Kivo

#endif
