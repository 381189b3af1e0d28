#include "kivo/drovik/serializer.h"

namespace Kivo
{
namespace Drovik
{

Serializer::Serializer() = default;

Serializer::~Serializer() = default;

void Serializer::setup(std::ostream& out)
{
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

} // namespace Drovik
} // namespace Kivo
