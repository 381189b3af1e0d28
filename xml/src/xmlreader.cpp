/*
 * Defines the standard SAX identifiers that callers pass to a reader's feature and property calls;
 * they are names to compare, not addresses to fetch.
 */
#include "kivo/xml/xmlreader.h"

namespace Kivo
{
namespace XML
{

const XMLString XMLReader::FEATURE_VALIDATION = "http://xml.org/sax/features/validation";
const XMLString XMLReader::FEATURE_NAMESPACES = "http://xml.org/sax/features/namespaces";
const XMLString XMLReader::FEATURE_NAMESPACE_PREFIXES = "http://xml.org/sax/features/namespace-prefixes";
const XMLString XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES =
    "http://xml.org/sax/features/external-general-entities";
const XMLString XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES =
    "http://xml.org/sax/features/external-parameter-entities";
const XMLString XMLReader::FEATURE_STRING_INTERNING = "http://xml.org/sax/features/string-interning";
// Unlike the features, which are switched by a bool, these two carry a handler object, so they go
// through the setProperty() that takes a void pointer.
const XMLString XMLReader::PROPERTY_DECLARATION_HANDLER = "http://xml.org/sax/properties/declaration-handler";
const XMLString XMLReader::PROPERTY_LEXICAL_HANDLER = "http://xml.org/sax/properties/lexical-handler";

} // namespace XML
} // namespace Kivo
