// The text of "//@" annotations read into an attribute set.

#include "fuzzsupport.h"
#include "kivo/cppparser/attributes.h"
#include "kivo/cppparser/attributesparser.h"

#include <sstream>

// Both the attribute set and the parser that fills it are local to the call, so one input's
// attributes are gone before the next input is read.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream istr(std::string(reinterpret_cast<const char*>(data), size));
    Kivo::CppParser::Attributes attributes;
    Kivo::CppParser::AttributesParser parser(attributes, istr);
    Kivo::Fuzz::expectingFailures([&] { parser.parse(); });
    return 0;
}
