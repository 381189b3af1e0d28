#ifndef KIVO_NULLABLE_H
#define KIVO_NULLABLE_H

#include "kivo/exception.h"

#include <utility>

namespace Kivo
{

// A value that may be explicitly null, as a nillable element of a document
// is. A default constructed Nullable is null; reading the value of a null
// Nullable throws NullValueException.
template <class C> class Nullable
{
public:
    Nullable() : _value(), _isNull(true) {}
    Nullable(const C& value) : _value(value), _isNull(false) {}
    Nullable(C&& value) : _value(std::move(value)), _isNull(false) {}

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

    void swap(Nullable& other) noexcept
    {
        using std::swap;
        swap(_value, other._value);
        swap(_isNull, other._isNull);
    }

    // Throws NullValueException when the value is null.
    const C& value() const
    {
        if (_isNull)
            throw NullValueException("Nullable value is null");
        return _value;
    }
    C& value()
    {
        if (_isNull)
            throw NullValueException("Nullable value is null");
        return _value;
    }
    // The value, or deflt when it is null.
    const C& value(const C& deflt) const { return _isNull ? deflt : _value; }

    bool isNull() const { return _isNull; }

    // Makes the value null.
    void clear()
    {
        _value = C();
        _isNull = true;
    }

    // Two null values are equal; a value equals only a non-null value that
    // compares equal.
    bool operator==(const Nullable& other) const
    {
        return _isNull == other._isNull && (_isNull || _value == other._value);
    }
    bool operator!=(const Nullable& other) const { return !(*this == other); }

private:
    C _value;
    bool _isNull;
};

template <class C> inline void swap(Nullable<C>& a, Nullable<C>& b) noexcept
{
    a.swap(b);
}

} // namespace Kivo

#endif
