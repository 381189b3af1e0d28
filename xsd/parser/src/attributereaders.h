#ifndef KIVO_XSD_PARSER_ATTRIBUTEREADERS_H
#define KIVO_XSD_PARSER_ATTRIBUTEREADERS_H

// Readers of attribute values for the schema handlers. Each takes the end of
// an element's attribute map and the result of looking one name up in it.

#include "kivo/xsd/parser/xsdcontenthandler.h"
#include "kivo/xsd/types/abstractattribute.h"
#include "kivo/xsd/types/any.h"
#include "kivo/xsd/types/anyattribute.h"

namespace Kivo
{
namespace XSD
{
namespace Parser
{
namespace Detail
{

using AttrIt = XSDContentHandler::AttributeMap::const_iterator;

// Throws SchemaException "Mandatory attribute not found" when absent.
const std::string& requiredAttribute(AttrIt end, AttrIt it);
const std::string& optionalAttribute(AttrIt end, AttrIt it, const std::string& defaultValue);
// The value of name in attributes, empty when absent.
const std::string& stringAttribute(const XSDContentHandler::AttributeMap& attributes,
                                   const std::string& name);
// The value of name in attributes; throws SchemaException with message when
// it is absent or empty.
const std::string& nonEmptyAttribute(const XSDContentHandler::AttributeMap& attributes,
                                     const std::string& name, const char* message);
// "true" and "1" are true, every other present value false.
bool boolAttribute(AttrIt end, AttrIt it, bool defaultValue);
// True exactly for "qualified".
bool formAttribute(AttrIt end, AttrIt it, bool defaultValue);

// Absent or empty gives 1; "unbounded" (max only) gives all ones.
unsigned parseMinOccurs(AttrIt end, AttrIt it);
unsigned parseMaxOccurs(AttrIt end, AttrIt it);
Kivo::XSD::Types::Any::ProcessStyle parseAnyProcessContents(AttrIt end, AttrIt it);
Kivo::XSD::Types::AnyAttribute::ProcessStyle parseAnyAttributeProcessContents(AttrIt end, AttrIt it);
Kivo::XSD::Types::AbstractAttribute::Usage parseUse(AttrIt end, AttrIt it,
                                                    Kivo::XSD::Types::AbstractAttribute::Usage defaultUsage);
// The words are found as substrings; "#all" sets every flag. Absent leaves
// the flags of parseBlock and parseFinal as preset, and clears those of
// parseFinalDefault.
void parseBlock(AttrIt end, AttrIt it, bool& restriction, bool& extension, bool& substitution);
void parseFinal(AttrIt end, AttrIt it, bool& restriction, bool& extension);
void parseFinalDefault(AttrIt end, AttrIt it, bool& restriction, bool& extension, bool& list,
                       bool& unionFlag);

} // namespace Detail
} // namespace Parser
} // namespace XSD
} // namespace Kivo

#endif
