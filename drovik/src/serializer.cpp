/*
 * Breaks the composite parts of a message down into plain serialize() calls, so that a choice, an
 * attribute list or an element tree becomes a flat run of values. Optional values go out through
 * the nullable calls, while attributes and namespaces pushed one by one are dropped here.
 */
#include "kivo/drovik/serializer.h"

namespace Kivo
{
namespace Drovik
{

Serializer::Serializer() = default;

Serializer::~Serializer() = default;

void Serializer::setup(std::ostream& out)
{
    // Has to precede setupImpl(), or it would clear what that call has just prepared.
    reset();
    setupImpl(out);
}

void Serializer::serializeOptionalBegin(const std::string& name, bool isSpecified)
{
    serializeNullableBegin(name, !isSpecified);
}

void Serializer::serializeOptionalEnd(const std::string& name)
{
    serializeNullableEnd(name);
}

void Serializer::pushAttribute(const std::string&, const std::string&) {}

void Serializer::registerNamespace(const std::string&) {}

void Serializer::serializeChoiceBegin(const std::string& name, const std::string& alternative)
{
    serialize(name, alternative);
}

void Serializer::serializeChoiceEnd(const std::string&) {}

void Serializer::pushAnyAttributes(const AnyAttributes& attributes)
{
    // The count goes first because nothing marks the end of the list: two attributes give the
    // number 2 and then six strings.
    serialize(std::string(), static_cast<Kivo::UInt32>(attributes.size()));
    for (const AnyAttribute& attribute : attributes)
    {
        serialize(std::string(), attribute.namespaceURI);
        serialize(std::string(), attribute.name);
        serialize(std::string(), attribute.value);
    }
}

void Serializer::serializeText(const std::string& name, const std::string& text)
{
    serialize(name, text);
}

void Serializer::serializeAnyElement(const std::string& name, const AnyElement* pElement)
{
    serialize(name, pElement != nullptr);
    if (!pElement)
        return;
    serialize(name, pElement->namespaceURI);
    serialize(name, pElement->name);
    serialize(name, pElement->text);
    pushAnyAttributes(pElement->attributes);
    for (const AnyElement& child : pElement->children)
        serializeAnyElement(name, &child);
    // A false flag closes the list of children, so a leaf writes true, its three strings, its
    // attributes and then false.
    serializeAnyElement(name, nullptr);
}

} // namespace Drovik
} // namespace Kivo
