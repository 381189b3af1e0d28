#ifndef KIVO_FASTINFOSET_CONVERTER_H
#define KIVO_FASTINFOSET_CONVERTER_H

#include <istream>
#include <ostream>

namespace Kivo
{
namespace FastInfoset
{

// One-call conversions between XML text and Fast Infoset documents. Both
// refuse a document whose elements nest deeper than MAX_ELEMENT_DEPTH with
// an FISException, so hostile input cannot make them hold unbounded state.
class Converter
{
public:
    static const int MAX_ELEMENT_DEPTH = 10000;

    // XML text to Fast Infoset; options 0x01 or 0x80 drop whitespace-only
    // character data.
    static void convertToFIS(std::istream& xml, std::ostream& fis, int maxIndexedStringLength, int options);
    // Fast Infoset to XML text; options are those of the XML writer.
    static void convertToXML(std::istream& fis, std::ostream& xml, int options);
};

} // namespace FastInfoset
} // namespace Kivo

#endif
