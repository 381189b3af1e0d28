#ifndef KIVO_OPTIONAL_H
#define KIVO_OPTIONAL_H

#include "kivo/exception.h"

#include <utility>

namespace Kivo
{

// A value that may be left unspecified, as an optional element or attribute
// of a document is. A default constructed Optional holds nothing; reading
// the value of an unspecified Optional throws NullValueException instead of
// handing out a default the document never gave.
template <class C> class Optional
{
public:
    Optional() : _value(), _isSpecified(false) {}
    Optional(const C& value) : _value(value), _isSpecified(true) {}
    Optional(C&& value) : _value(std::move(value)), _isSpecified(true) {}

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

    void swap(Optional& other) noexcept
    {
        using std::swap;
        swap(_value, other._value);
        swap(_isSpecified, other._isSpecified);
    }

    // Throws NullValueException when no value was specified.
    const C& value() const
    {
        if (!_isSpecified)
            throw NullValueException("Optional value not specified");
        return _value;
    }
    C& value()
    {
        if (!_isSpecified)
            throw NullValueException("Optional value not specified");
        return _value;
    }
    // The value, or deflt when none was specified.
    const C& value(const C& deflt) const { return _isSpecified ? _value : deflt; }

    bool isSpecified() const { return _isSpecified; }

    // Forgets the value.
    void clear()
    {
        _value = C();
        _isSpecified = false;
    }

    // Two unspecified values are equal; a specified one equals only a
    // specified one with an equal value.
    bool operator==(const Optional& other) const
    {
        return _isSpecified == other._isSpecified && (!_isSpecified || _value == other._value);
    }
    bool operator!=(const Optional& other) const { return !(*this == other); }

private:
    C _value;
    bool _isSpecified;
};

template <class C> inline void swap(Optional<C>& a, Optional<C>& b) noexcept
{
    a.swap(b);
}

} // namespace Kivo

#endif
