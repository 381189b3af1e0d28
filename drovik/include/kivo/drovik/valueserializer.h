#ifndef KIVO_DROVIK_VALUESERIALIZER_H
#define KIVO_DROVIK_VALUESERIALIZER_H

#include "kivo/drovik/serializer.h"
#include "kivo/drovik/typeserializer.h"
#include "kivo/uri.h"

#include <string>

namespace Kivo
{
namespace Drovik
{

// Writes one argument value of a generated service with one serializer
// call; a URI travels as its text.
template <class T> class ValueSerializer
{
public:
    static void serialize(const std::string& name, const T& value, Serializer& serializer)
    {
        TypeSerializer<T>::serialize(name, value, serializer);
    }
};

template <> class ValueSerializer<Kivo::URI>
{
public:
    static void serialize(const std::string& name, const Kivo::URI& value, Serializer& serializer)
    {
        serializer.serialize(name, value.toString());
    }
};

} // namespace Drovik
} // namespace Kivo

#endif
