/*
 * Reads and writes schema types that are kept as strings. A table gives each type name its blank
 * handling and, for some, a check of the text. Reading looks up the rule, fetches the text,
 * normalizes it and then checks it; writing applies no rule at all.
 */
#include "kivo/drovik/schemastring.h"

#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/schematext.h"
#include "kivo/drovik/serializer.h"
#include "kivo/exception.h"

namespace Kivo
{
namespace Drovik
{

namespace
{

// Binds the form at compile time, giving the one-argument function that a Rule can point to.
template <SchemaText::GregorianForm FORM> bool isGregorian(const std::string& text)
{
    return SchemaText::isGregorian(text, FORM);
}

// One built-in type: its whiteSpace facet and, where it has a lexical space
// of its own, the check of it.
struct Rule
{
    const char* schemaType;
    std::string (*whiteSpace)(const std::string&);
    // Null means that any text is accepted once its blanks are normalized.
    bool (*isLexical)(const std::string&);
};

// With the text "a", tab, tab, "b", replace keeps two spaces while collapse leaves one.
const Rule RULES[] = {
    {"normalizedString", SchemaText::replace, nullptr},
    {"token", SchemaText::collapse, nullptr},
    {"language", SchemaText::collapse, nullptr},
    {"Name", SchemaText::collapse, nullptr},
    {"NCName", SchemaText::collapse, nullptr},
    {"NMTOKEN", SchemaText::collapse, nullptr},
    {"ID", SchemaText::collapse, nullptr},
    {"IDREF", SchemaText::collapse, nullptr},
    {"ENTITY", SchemaText::collapse, nullptr},
    {"anyURI", SchemaText::collapse, nullptr},
    {"duration", SchemaText::collapse, SchemaText::isDuration},
    {"gYearMonth", SchemaText::collapse, isGregorian<SchemaText::GYEARMONTH>},
    {"gYear", SchemaText::collapse, isGregorian<SchemaText::GYEAR>},
    {"gMonthDay", SchemaText::collapse, isGregorian<SchemaText::GMONTHDAY>},
    {"gDay", SchemaText::collapse, isGregorian<SchemaText::GDAY>},
    {"gMonth", SchemaText::collapse, isGregorian<SchemaText::GMONTH>},
    {"hexBinary", SchemaText::collapse, SchemaText::isHexBinary},
    {"QName", SchemaText::collapse, SchemaText::isQName},
    {"NOTATION", SchemaText::collapse, SchemaText::isQName},
};

// Names are compared exactly, case included; the result points into RULES and stays valid for the
// whole run.
const Rule* findRule(const std::string& schemaType)
{
    for (const Rule& rule : RULES)
    {
        if (schemaType == rule.schemaType)
            return &rule;
    }
    return nullptr;
}

} // namespace

bool SchemaString::holds(const std::string& schemaType)
{
    return findRule(schemaType) != nullptr;
}

void SchemaString::serialize(const std::string& name, const std::string& value, Serializer& ser)
{
    ser.serialize(name, value);
}

bool SchemaString::deserialize(const std::string& schemaType, const std::string& name, bool isMandatory,
                               Deserializer& deser, std::string& value)
{
    const Rule* pRule = findRule(schemaType);
    // An unknown type is the caller's mistake, so it is reported before anything is read.
    if (!pRule)
        throw Kivo::InvalidArgumentException("No text rule for schema type", schemaType);
    std::string text;
    if (!deser.deserialize(name, isMandatory, text))
        return false;
    std::string normalized = pRule->whiteSpace(text);
    // The check sees the normalized text, while the exception shows the text as it arrived.
    if (pRule->isLexical && !pRule->isLexical(normalized))
        throw InvalidValueException("Illegal " + schemaType + " value in " + name, text);
    // Reached only on success, so value is untouched by a missing element or an illegal one.
    value.swap(normalized);
    return true;
}

} // namespace Drovik
} // namespace Kivo
