/*
 * Builds the compound parts of a message, such as optional values, choices, attribute lists and
 * elements kept as XML, out of the simpler deserialize() and nullable calls. setup() comes first
 * for each stream and calls reset() before setupImpl(). Nested elements are read by recursion,
 * with a flag ahead of each one.
 */
#include "kivo/drovik/deserializer.h"

#include "kivo/drovik/drovikexception.h"

namespace Kivo
{
namespace Drovik
{

Deserializer::Deserializer() = default;

Deserializer::~Deserializer() = default;

void Deserializer::setup(std::istream& in)
{
    reset();
    setupImpl(in);
}

bool Deserializer::deserializeOptionalBegin(const std::string& name, bool isMandatory, bool& isSpecified)
{
    bool isNull = false;
    bool result = deserializeNullableBegin(name, isMandatory, isNull);
    isSpecified = !isNull;
    return result;
}

void Deserializer::deserializeOptionalEnd(const std::string& name)
{
    deserializeNullableEnd(name);
}

void Deserializer::admitElements(Kivo::UInt32, std::size_t) {}

void Deserializer::pushAttribute(const std::string&, const std::string&, bool) {}

bool Deserializer::deserializeChoiceBegin(const std::string& name, std::string& alternative)
{
    // Cleared first, so that a name missing from the input cannot leave an old alternative behind
    // and pass for a choice.
    alternative.clear();
    return deserialize(name, false, alternative) && !alternative.empty();
}

void Deserializer::deserializeChoiceEnd(const std::string&) {}

void Deserializer::pushAnyAttributes(AnyAttributes& attributes)
{
    attributes.clear();
    Kivo::UInt32 count = 0;
    // The list is a count followed by three strings per attribute: two attributes take seven
    // reads.
    deserialize(std::string(), true, count);
    for (Kivo::UInt32 i = 0; i < count; ++i)
    {
        AnyAttribute attribute;
        deserialize(std::string(), true, attribute.namespaceURI);
        deserialize(std::string(), true, attribute.name);
        deserialize(std::string(), true, attribute.value);
        attributes.push_back(attribute);
    }
}

namespace
{

// Elements kept as XML nest no deeper than this, so that a peer cannot
// exhaust the stack.
const int MAX_ANY_DEPTH = 512;

bool readAnyElement(Deserializer& deser, const std::string& name, AnyElement& element, int depth)
{
    bool present = false;
    // A false or absent flag ends a run of siblings, so an element without children is followed by
    // one such flag.
    if (!deser.deserialize(name, false, present) || !present)
        return false;
    // The outermost element has depth 0, so depth 512 is still read and an element present at 513
    // throws.
    if (depth > MAX_ANY_DEPTH)
        throw DeserializerException("Element kept as XML nested too deeply", name);
    element = AnyElement();
    deser.deserialize(name, true, element.namespaceURI);
    deser.deserialize(name, true, element.name);
    deser.deserialize(name, true, element.text);
    deser.pushAnyAttributes(element.attributes);
    AnyElement child;
    while (readAnyElement(deser, name, child, depth + 1))
    {
        element.children.push_back(std::move(child));
        child = AnyElement();
    }
    return true;
}

} // namespace

bool Deserializer::deserializeText(const std::string& name, std::string& text)
{
    return deserialize(name, true, text);
}

bool Deserializer::deserializeAnyElement(const std::string& name, AnyElement& element)
{
    return readAnyElement(*this, name, element, 0);
}

} // namespace Drovik
} // namespace Kivo
