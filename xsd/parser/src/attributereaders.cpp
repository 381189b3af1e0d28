/*
 * Turns the attribute text of schema elements into strings, numbers, flags and enumerators. A
 * lookup result arrives together with the map's end, and absence is settled before the entry is
 * touched, since the end iterator must not be dereferenced. Absence and unexpected text are
 * separate cases: some readers fall back for both, others for absence alone. The functions keep no
 * state between calls; strings come back as references into the caller's map or to a default.
 */
#include "attributereaders.h"

#include "kivo/numberparser.h"
#include "kivo/xsd/parser/constants.h"
#include "kivo/xsd/types/xsdexception.h"

namespace Kivo
{
namespace XSD
{
namespace Parser
{
namespace Detail
{

using Kivo::XSD::Types::AbstractAttribute;
using Kivo::XSD::Types::Any;
using Kivo::XSD::Types::AnyAttribute;

namespace
{

bool contains(const std::string& value, const std::string& word)
{
    return value.find(word) != std::string::npos;
}

// Serves both bounds; allowUnbounded keeps "unbounded" from being taken as a minimum, where it
// goes to the number parser instead. The two bounds are not compared with each other here.
unsigned parseOccurs(AttrIt end, AttrIt it, bool allowUnbounded)
{
    if (it == end || it->second.empty())
        return 1;
    // All ones is 4294967295, so a caller must test for it before counting: adding 1 to the
    // unsigned value wraps to 0.
    if (allowUnbounded && it->second == Constants::XSD_UNBOUNDED)
        return 0xFFFFFFFFu;
    return Kivo::NumberParser::parseUnsigned(it->second);
}

// A template because Any and AnyAttribute each have their own ProcessStyle; an Owner must offer
// the three enumerators used here. Unknown text ends as strict, just as absence does.
template <class Owner> typename Owner::ProcessStyle parseProcessContents(AttrIt end, AttrIt it)
{
    if (it != end)
    {
        if (it->second == Constants::XSD_LAX)
            return Owner::PROCESS_LAX;
        if (it->second == Constants::XSD_SKIP)
            return Owner::PROCESS_SKIP;
    }
    return Owner::PROCESS_STRICT;
}

} // namespace

// An attribute that is present but empty passes; nonEmptyAttribute is the one that refuses it.
const std::string& requiredAttribute(AttrIt end, AttrIt it)
{
    if (it == end)
        throw Kivo::XSD::Types::SchemaException("Mandatory attribute not found");
    return it->second;
}

const std::string& nonEmptyAttribute(const XSDContentHandler::AttributeMap& attributes,
                                     const std::string& name, const char* message)
{
    const std::string& value = stringAttribute(attributes, name);
    if (value.empty())
        throw Kivo::XSD::Types::SchemaException(message);
    return value;
}

// The result may be defaultValue itself, so the argument must outlive every use of the returned
// reference.
const std::string& optionalAttribute(AttrIt end, AttrIt it, const std::string& defaultValue)
{
    return it == end ? defaultValue : it->second;
}

const std::string& stringAttribute(const XSDContentHandler::AttributeMap& attributes, const std::string& name)
{
    return optionalAttribute(attributes.end(), attributes.find(name), Constants::XSD_EMPTY_STRING);
}

// The default counts for absence alone: with a default of true, "yes" still gives false.
bool boolAttribute(AttrIt end, AttrIt it, bool defaultValue)
{
    if (it == end)
        return defaultValue;
    return it->second == Constants::XSD_TRUE || it->second == "1";
}

bool formAttribute(AttrIt end, AttrIt it, bool defaultValue)
{
    if (it == end)
        return defaultValue;
    return it->second == Constants::XSD_QUALIFIED;
}

unsigned parseMinOccurs(AttrIt end, AttrIt it)
{
    return parseOccurs(end, it, false);
}

unsigned parseMaxOccurs(AttrIt end, AttrIt it)
{
    return parseOccurs(end, it, true);
}

Any::ProcessStyle parseAnyProcessContents(AttrIt end, AttrIt it)
{
    return parseProcessContents<Any>(end, it);
}

AnyAttribute::ProcessStyle parseAnyAttributeProcessContents(AttrIt end, AttrIt it)
{
    return parseProcessContents<AnyAttribute>(end, it);
}

// Unknown text gives defaultUsage, unlike in boolAttribute, where it gives false.
AbstractAttribute::Usage parseUse(AttrIt end, AttrIt it, AbstractAttribute::Usage defaultUsage)
{
    if (it == end)
        return defaultUsage;
    if (it->second == Constants::XSD_PROHIBITED)
        return AbstractAttribute::USAGE_PROHIBITED;
    if (it->second == Constants::XSD_REQUIRED)
        return AbstractAttribute::USAGE_REQUIRED;
    if (it->second == Constants::XSD_OPTIONAL)
        return AbstractAttribute::USAGE_OPTIONAL;
    return defaultUsage;
}

void parseBlock(AttrIt end, AttrIt it, bool& restriction, bool& extension, bool& substitution)
{
    if (it == end)
        return;
    const bool all = contains(it->second, Constants::XSD_HASHALL);
    // Each flag is assigned, not or-ed to its preset: "extension" with all three preset to true
    // leaves just extension true, and an empty value clears all three.
    restriction = all || contains(it->second, Constants::XSD_RESTRICTION);
    extension = all || contains(it->second, Constants::XSD_EXTENSION);
    substitution = all || contains(it->second, Constants::XSD_SUBSTITUTION);
}

void parseFinal(AttrIt end, AttrIt it, bool& restriction, bool& extension)
{
    bool substitution = false;
    parseBlock(end, it, restriction, extension, substitution);
}

void parseFinalDefault(AttrIt end, AttrIt it, bool& restriction, bool& extension, bool& list, bool& unionFlag)
{
    if (it == end)
    {
        // Returning here also keeps the code below from dereferencing the end iterator.
        restriction = extension = list = unionFlag = false;
        return;
    }
    parseFinal(end, it, restriction, extension);
    // parseFinal reports two flags and not whether "#all" was there, so it is looked for again.
    // "restriction list" sets restriction and list and clears the other two.
    const bool all = contains(it->second, Constants::XSD_HASHALL);
    list = all || contains(it->second, Constants::XSD_LIST);
    unionFlag = all || contains(it->second, Constants::XSD_UNION);
}

} // namespace Detail
} // namespace Parser
} // namespace XSD
} // namespace Kivo
