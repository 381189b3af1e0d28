#ifndef KIVO_XML_XMLSTRING_H
#define KIVO_XML_XMLSTRING_H

#include "kivo/foundation.h"

#include <string>

namespace Kivo
{
namespace XML
{

// The XML library's string and character types: UTF-8 in 8-bit strings.
// Character data travels as (array, start, length); lengths and offsets
// count bytes.
using XMLChar = char;
using XMLString = std::string;

} // namespace XML
} // namespace Kivo

#endif
