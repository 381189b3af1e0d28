#include "kivo/fastinfoset/converter.h"

#include "kivo/fastinfoset/fastinfosetparser.h"
#include "kivo/fastinfoset/fastinfosetwriter.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/saxparser.h"
#include "kivo/xml/whitespacefilter.h"
#include "kivo/xml/xmlwriter.h"

namespace Kivo
{
namespace FastInfoset
{

using Kivo::XML::XMLReader;

void Converter::convertToFIS(std::istream& xml, std::ostream& fis, int maxIndexedStringLength, int options)
{
    // Map tables: the number of distinct strings is not bounded by a hash capacity.
    FastInfosetWriter writer(fis, false, DocumentVocabulary::VOC_MAP);
    writer.setMaxIndexedStringLength(maxIndexedStringLength);
    Kivo::XML::SAXParser parser;
    parser.setFeature(XMLReader::FEATURE_NAMESPACES, true);
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    Kivo::XML::InputSource source(xml);
    XMLReader* pReader = &parser;
    Kivo::XML::WhitespaceFilter filter(&parser);
    if (options & (0x01 | 0x80))
        pReader = &filter;
    pReader->setContentHandler(&writer);
    pReader->setDTDHandler(&writer);
    pReader->setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER,
                         static_cast<Kivo::XML::LexicalHandler*>(&writer));
    pReader->parse(&source);
}

void Converter::convertToXML(std::istream& fis, std::ostream& xml, int options)
{
    Kivo::XML::XMLWriter writer(xml, options);
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    parser.initialize(&writer);
    Kivo::XML::InputSource source(fis);
    parser.parse(&source);
}

} // namespace FastInfoset
} // namespace Kivo
