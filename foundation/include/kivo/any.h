#ifndef KIVO_ANY_H
#define KIVO_ANY_H

#include "kivo/exception.h"

#include <type_traits>
#include <typeinfo>
#include <utility>

namespace Kivo {

// Holds one value of any copyable type, or nothing. Copying an Any copies
// the value; the value is read back only under its exact type (AnyCast,
// RefAnyCast), with no conversion of any kind: an Any holding an int cannot
// be read as long or unsigned int.
class Any
{
public:
    Any() : _pContent(nullptr) {}

    // Implicit, so that callers can pass plain values where an Any is expected.
    template <typename ValueType>
    Any(const ValueType& value) : _pContent(new Holder<ValueType>(value))
    {
    }

    Any(const Any& other) : _pContent(other._pContent ? other._pContent->clone() : nullptr) {}

    ~Any() { delete _pContent; }

    // Exchanges the holders; no value is copied.
    Any& swap(Any& other)
    {
        std::swap(_pContent, other._pContent);
        return *this;
    }

    // Copy, then swap: a failing copy leaves this object unchanged.
    Any& operator=(const Any& other)
    {
        Any(other).swap(*this);
        return *this;
    }

    bool empty() const { return _pContent == nullptr; }

    // The type of the held value; typeid(void) when empty.
    const std::type_info& type() const { return _pContent ? _pContent->type() : typeid(void); }

private:
    class Placeholder
    {
    public:
        virtual ~Placeholder() {}
        virtual const std::type_info& type() const = 0;
        virtual Placeholder* clone() const = 0;
    };

    template <typename ValueType>
    class Holder : public Placeholder
    {
        // A string literal would be an array here, which cannot be copied,
        // and as a pointer no string conversion of the format functions would read it.
        static_assert(!std::is_array_v<ValueType>, "an Any holds a std::string, not a character array");

    public:
        explicit Holder(const ValueType& value) : _held(value) {}
        const std::type_info& type() const override { return typeid(ValueType); }
        Placeholder* clone() const override { return new Holder(_held); }

        ValueType _held;
    };

    Placeholder* _pContent;

    template <typename ValueType>
    friend ValueType* AnyCast(Any*);
    template <typename ValueType>
    friend const ValueType* AnyCast(const Any*);
};

// A pointer to the held value, or null when operand is null, empty or holds
// another type.
template <typename ValueType>
ValueType* AnyCast(Any* operand)
{
    return operand && operand->type() == typeid(ValueType)
               ? &static_cast<Any::Holder<ValueType>*>(operand->_pContent)->_held
               : nullptr;
}

template <typename ValueType>
const ValueType* AnyCast(const Any* operand)
{
    return operand && operand->type() == typeid(ValueType)
               ? &static_cast<const Any::Holder<ValueType>*>(operand->_pContent)->_held
               : nullptr;
}

// A copy of the held value; throws BadCastException when the Any is empty
// or holds another type.
template <typename ValueType>
ValueType AnyCast(const Any& operand)
{
    const ValueType* result = AnyCast<ValueType>(&operand);
    if (!result)
        throw BadCastException("Failed to convert between const Any types");
    return *result;
}

// A reference to the held value, valid while the Any keeps it; throws
// BadCastException when the Any is empty or holds another type.
template <typename ValueType>
const ValueType& RefAnyCast(const Any& operand)
{
    const ValueType* result = AnyCast<ValueType>(&operand);
    if (!result)
        throw BadCastException("RefAnyCast: Failed to convert between const Any types");
    return *result;
}

} // namespace Kivo

#endif
