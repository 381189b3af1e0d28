#ifndef KIVO_DROVIK_TYPESERIALIZER_H
#define KIVO_DROVIK_TYPESERIALIZER_H

#include "kivo/datetime.h"
#include "kivo/datetimeformat.h"
#include "kivo/datetimeformatter.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/schematemporal.h"
#include "kivo/drovik/serializer.h"
#include "kivo/nullable.h"
#include "kivo/optional.h"
#include "kivo/sharedptr.h"
#include "kivo/timespan.h"

#include <set>
#include <string>
#include <vector>

namespace Kivo
{
namespace Drovik
{

// Writes a value of type T under a name. The primary template serves the
// sixteen scalar types by forwarding to the serializer's operation of the
// same type; generated code specialises it for its own structures.
template <class T> class TypeSerializer
{
public:
    static void serialize(const std::string& name, const T& value, Serializer& ser)
    {
        ser.serialize(name, value);
    }
};

// A sequence: its length, every element under the same name, its end.
template <class Container> class SequenceSerializer
{
public:
    static void serialize(const std::string& name, const Container& value, Serializer& ser)
    {
        // Sequence lengths are 32 bits in every format; never cut one short.
        if (value.size() > 0xFFFFFFFFu)
            throw SerializerException("sequence too long", name);
        ser.serializeSequenceBegin(name, static_cast<Kivo::UInt32>(value.size()));
        for (const auto& element : value)
            TypeSerializer<typename Container::value_type>::serialize(name, element, ser);
        ser.serializeSequenceEnd(name);
    }
};

template <class T> class TypeSerializer<std::vector<T>> : public SequenceSerializer<std::vector<T>>
{
};

// Bytes are one opaque value, not a sequence of chars.
template <> class TypeSerializer<std::vector<char>>
{
public:
    static void serialize(const std::string& name, const std::vector<char>& value, Serializer& ser)
    {
        ser.serialize(name, value);
    }
};

// A set travels as a sequence in the set's order.
template <class T> class TypeSerializer<std::set<T>> : public SequenceSerializer<std::set<T>>
{
};

// Elements kept as XML (xs:any, a member marked content=any) are written as
// they came, each under its own name; an absent one, and the end of a
// vector of them, is a null one for formats that carry no names.
template <> class TypeSerializer<AnyElement>
{
public:
    static void serialize(const std::string& name, const AnyElement& value, Serializer& ser)
    {
        ser.serializeAnyElement(name, &value);
    }
};

template <> class TypeSerializer<Kivo::Optional<AnyElement>>
{
public:
    static void serialize(const std::string& name, const Kivo::Optional<AnyElement>& value, Serializer& ser)
    {
        ser.serializeAnyElement(name, value.isSpecified() ? &value.value() : nullptr);
    }
};

template <> class TypeSerializer<std::vector<AnyElement>>
{
public:
    static void serialize(const std::string& name, const std::vector<AnyElement>& value, Serializer& ser)
    {
        for (const AnyElement& element : value)
            ser.serializeAnyElement(name, &element);
        ser.serializeAnyElement(name, nullptr);
    }
};

// A null value is marked as such; a non-null one is written as itself.
template <class T> class TypeSerializer<Kivo::Nullable<T>>
{
public:
    static void serialize(const std::string& name, const Kivo::Nullable<T>& value, Serializer& ser)
    {
        ser.serializeNullableBegin(name, value.isNull());
        if (!value.isNull())
            TypeSerializer<T>::serialize(name, value.value(), ser);
        ser.serializeNullableEnd(name);
    }
};

// A value held by shared pointer (a nillable member of a class type): a
// null pointer is written as a null value (xsi:nil in SOAP), not left out,
// so that a nil value and an absent one (an unspecified Optional around
// the pointer) stay apart.
template <class T> class TypeSerializer<Kivo::SharedPtr<T>>
{
public:
    static void serialize(const std::string& name, const Kivo::SharedPtr<T>& value, Serializer& ser)
    {
        ser.serializeNullableBegin(name, value.isNull());
        if (!value.isNull())
            TypeSerializer<T>::serialize(name, *value, ser);
        ser.serializeNullableEnd(name);
    }
};

// An unspecified value is left out where the format allows it.
template <class T> class TypeSerializer<Kivo::Optional<T>>
{
public:
    static void serialize(const std::string& name, const Kivo::Optional<T>& value, Serializer& ser)
    {
        ser.serializeOptionalBegin(name, value.isSpecified());
        if (value.isSpecified())
            TypeSerializer<T>::serialize(name, value.value(), ser);
        ser.serializeOptionalEnd(name);
    }
};

// A date and time travels as text: ISO 8601 in UTC with six fraction
// digits and the "Z" designator ("2026-12-17T17:17:08.123456Z").
template <> class TypeSerializer<Kivo::DateTime>
{
public:
    static void serialize(const std::string& name, const Kivo::DateTime& value, Serializer& ser)
    {
        ser.serialize(name, Kivo::DateTimeFormatter::format(value, Kivo::DateTimeFormat::ISO8601_FRAC_FORMAT,
                                                            Kivo::DateTimeFormatter::UTC));
    }
};

// An xs:dateTime, xs:date or xs:time value travels as the text it holds.
template <SchemaText::DateTimeForm FORM> class TypeSerializer<SchemaTemporal<FORM>>
{
public:
    static void serialize(const std::string& name, const SchemaTemporal<FORM>& value, Serializer& ser)
    {
        ser.serialize(name, value.toString());
    }
};

// A time span as its signed count of microseconds.
template <> class TypeSerializer<Kivo::Timespan>
{
public:
    static void serialize(const std::string& name, const Kivo::Timespan& value, Serializer& ser)
    {
        ser.serialize(name, Kivo::Int64(value.totalMicroseconds()));
    }
};

} // namespace Drovik
} // namespace Kivo

#endif
