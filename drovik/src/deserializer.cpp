#include "kivo/drovik/deserializer.h"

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
    alternative.clear();
    return deserialize(name, false, alternative) && !alternative.empty();
}

void Deserializer::deserializeChoiceEnd(const std::string&) {}

} // namespace Drovik
} // namespace Kivo
