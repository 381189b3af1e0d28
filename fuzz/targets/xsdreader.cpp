// XML Schema and WSDL documents, read into the schema model.

#include "fuzzsupport.h"
#include "kivo/uri.h"
#include "kivo/xsd/parser/xsdcontenthandler.h"
#include "schemadocument.h"

#include <map>

// Loads the input through the URI that SchemaDocument gives for it; the result of loadXSD is
// discarded, so what counts is that reading runs to its end or fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Kivo;
    Fuzz::SchemaDocument document(data, size);
    Fuzz::expectingFailures(
        [&]
        {
            std::map<std::string, std::string> locations;
            (void)XSD::Parser::XSDContentHandler::loadXSD(URI(document.uri()), locations);
        });
    return 0;
}
