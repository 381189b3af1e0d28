#ifndef KIVO_DROVIK_TYPEDESERIALIZER_H
#define KIVO_DROVIK_TYPEDESERIALIZER_H

#include "kivo/datetime.h"
#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/schematemporal.h"
#include "kivo/drovik/schematext.h"
#include "kivo/nullable.h"
#include "kivo/optional.h"
#include "kivo/sharedptr.h"
#include "kivo/timespan.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace Kivo
{
namespace Drovik
{

// Reads a value of type T under a name and returns whether it was present.
// The primary template serves the sixteen scalar types; generated code
// specialises it for its own structures.
template <class T> class TypeDeserializer
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser, T& value)
    {
        return deser.deserialize(name, isMandatory, value);
    }
};

// A sequence: elements are read under the sequence's name until one read
// answers false. An absent sequence leaves value untouched.
template <class T> class TypeDeserializer<std::vector<T>>
{
public:
    // The announced length comes from the peer: room is reserved for at
    // most this many elements up front, the rest grows with what arrives.
    static constexpr Kivo::UInt32 MAX_RESERVE = 1024;

    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser,
                            std::vector<T>& value)
    {
        Kivo::UInt32 length = 0;
        if (!deser.deserializeSequenceBegin(name, isMandatory, length))
            return false;
        deser.admitElements(length, sizeof(T));
        value.clear();
        value.reserve(std::min(length, MAX_RESERVE));
        T element{};
        while (TypeDeserializer<T>::deserialize(name, false, deser, element))
        {
            value.push_back(element);
            element = T{};
        }
        deser.deserializeSequenceEnd(name);
        return true;
    }
};

template <> class TypeDeserializer<std::vector<char>>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser,
                            std::vector<char>& value)
    {
        return deser.deserialize(name, isMandatory, value);
    }
};

// A set read from a sequence: equal elements collapse, the set is ordered.
// An absent sequence leaves value untouched.
template <class T> class TypeDeserializer<std::set<T>>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser,
                            std::set<T>& value)
    {
        Kivo::UInt32 length = 0;
        if (!deser.deserializeSequenceBegin(name, isMandatory, length))
            return false;
        // A tree node holds the element, three links and a colour.
        deser.admitElements(length, sizeof(T) + 4 * sizeof(void*));
        value.clear();
        T element{};
        while (TypeDeserializer<T>::deserialize(name, false, deser, element))
        {
            value.insert(element);
            element = T{};
        }
        deser.deserializeSequenceEnd(name);
        return true;
    }
};

// An absent or nil value reads as null; an absent one answers false.
template <class T> class TypeDeserializer<Kivo::Nullable<T>>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser,
                            Kivo::Nullable<T>& value)
    {
        bool isNull = false;
        if (!deser.deserializeNullableBegin(name, isMandatory, isNull))
        {
            value.clear();
            return false;
        }
        if (isNull)
        {
            value.clear();
            return true;
        }
        T inner{};
        if (TypeDeserializer<T>::deserialize(name, false, deser, inner))
            value = inner;
        else
            value.clear();
        deser.deserializeNullableEnd(name);
        return true;
    }
};

// A value held by shared pointer: a null value (xsi:nil in SOAP) reads as a
// null pointer and answers true; an absent one reads as a null pointer and
// answers false, so that an Optional around the pointer stays unspecified.
template <class T> class TypeDeserializer<Kivo::SharedPtr<T>>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser,
                            Kivo::SharedPtr<T>& value)
    {
        bool isNull = false;
        if (!deser.deserializeNullableBegin(name, isMandatory, isNull))
        {
            value = Kivo::SharedPtr<T>();
            return false;
        }
        if (isNull)
        {
            value = Kivo::SharedPtr<T>();
            return true;
        }
        Kivo::SharedPtr<T> inner(new T());
        if (TypeDeserializer<T>::deserialize(name, false, deser, *inner))
            value = inner;
        else
            value = Kivo::SharedPtr<T>();
        deser.deserializeNullableEnd(name);
        return true;
    }
};

// Elements kept as XML (xs:any, a member marked content=any): the next
// elements whatever their names, as many as the member holds.
template <> class TypeDeserializer<AnyElement>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser, AnyElement& value)
    {
        if (deser.deserializeAnyElement(name, value))
            return true;
        if (isMandatory)
            throw MissingParamException(name);
        return false;
    }
};

template <> class TypeDeserializer<Kivo::Optional<AnyElement>>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser,
                            Kivo::Optional<AnyElement>& value)
    {
        AnyElement element;
        value.clear();
        if (!TypeDeserializer<AnyElement>::deserialize(name, isMandatory, deser, element))
            return false;
        value = element;
        return true;
    }
};

template <> class TypeDeserializer<std::vector<AnyElement>>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser,
                            std::vector<AnyElement>& value)
    {
        value.clear();
        AnyElement element;
        while (deser.deserializeAnyElement(name, element))
        {
            value.push_back(std::move(element));
            element = AnyElement();
        }
        if (value.empty() && isMandatory)
            throw MissingParamException(name);
        return !value.empty();
    }
};

// An absent value reads as not specified and answers false.
template <class T> class TypeDeserializer<Kivo::Optional<T>>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser,
                            Kivo::Optional<T>& value)
    {
        bool isSpecified = false;
        if (!deser.deserializeOptionalBegin(name, isMandatory, isSpecified))
        {
            value.clear();
            return false;
        }
        if (isSpecified)
        {
            T inner{};
            if (TypeDeserializer<T>::deserialize(name, false, deser, inner))
                value = inner;
            else
                value.clear();
            deser.deserializeOptionalEnd(name);
        }
        else
        {
            value.clear();
        }
        return true;
    }
};

// Reads an xs:dateTime (white space collapsed, "24:00:00" as the next
// day's midnight); a zone differential in the text is applied, so the value
// is in UTC, and a text without a zone is taken as UTC. Text outside the
// lexical space, or with a year a DateTime cannot hold, throws
// InvalidValueException naming the element and leaves value untouched.
template <> class TypeDeserializer<Kivo::DateTime>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser,
                            Kivo::DateTime& value)
    {
        std::string text;
        if (!deser.deserialize(name, isMandatory, text))
            return false;
        int tzd = 0;
        bool hasZone = false;
        Kivo::DateTime parsed;
        if (!SchemaText::parseDateTime(text, SchemaText::DATETIME, parsed, tzd, hasZone))
            throw InvalidValueException("Illegal dateTime value in " + name, text);
        parsed.makeUTC(tzd);
        value = parsed;
        return true;
    }
};

// Reads an xs:dateTime, xs:date or xs:time value as written (white space
// collapsed, "24:00:00" as the next day's midnight). Text outside the
// lexical space throws InvalidValueException naming the element and
// leaves value untouched.
template <SchemaText::DateTimeForm FORM> class TypeDeserializer<SchemaTemporal<FORM>>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser,
                            SchemaTemporal<FORM>& value)
    {
        std::string text;
        if (!deser.deserialize(name, isMandatory, text))
            return false;
        if (!SchemaTemporal<FORM>::tryParse(text, value))
            throw InvalidValueException(
                std::string("Illegal ") + SchemaTemporal<FORM>::schemaTypeName() + " value in " + name, text);
        return true;
    }
};

template <> class TypeDeserializer<Kivo::Timespan>
{
public:
    static bool deserialize(const std::string& name, bool isMandatory, Deserializer& deser,
                            Kivo::Timespan& value)
    {
        Kivo::Int64 microseconds = 0;
        if (!deser.deserialize(name, isMandatory, microseconds))
            return false;
        value = Kivo::Timespan(microseconds);
        return true;
    }
};

} // namespace Drovik
} // namespace Kivo

#endif
