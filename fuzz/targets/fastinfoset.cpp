// Fast Infoset documents from a peer, parsed into SAX events and converted
// to XML text.

#include "fuzzsupport.h"
#include "kivo/fastinfoset/converter.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Kivo::Fuzz::Input input(data, size);
    const int options = input.byte() & 0x03;
    std::istringstream fis(input.rest());
    Kivo::Fuzz::expectingFailures(
        [&]
        {
            std::ostringstream xml;
            Kivo::FastInfoset::Converter::convertToXML(fis, xml, options);
        });
    return 0;
}
