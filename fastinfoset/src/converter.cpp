/*
 * Converts XML to Fast Infoset and back by connecting a parser for one format to a writer for the
 * other through SAX events. Both directions put a depth filter between the two, so too deep a
 * nesting stops the conversion with an exception. The work happens inside the final parse() call,
 * and the handlers must be set before it.
 */
#include "kivo/fastinfoset/converter.h"

#include "kivo/fastinfoset/fastinfosetparser.h"
#include "kivo/fastinfoset/fastinfosetwriter.h"
#include "kivo/fastinfoset/fisexception.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/saxparser.h"
#include "kivo/xml/whitespacefilter.h"
#include "kivo/xml/xmlfilterimpl.h"
#include "kivo/xml/xmlwriter.h"

#include <string>

namespace Kivo
{
namespace FastInfoset
{

using Kivo::XML::XMLReader;
using Kivo::XML::XMLString;

namespace
{

// Passes every event on and counts the open elements, refusing one that
// would nest deeper than the conversions allow.
class DepthLimitFilter : public Kivo::XML::XMLFilterImpl
{
public:
    explicit DepthLimitFilter(XMLReader* pParent) : XMLFilterImpl(pParent) {}

    void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                      const Kivo::XML::Attributes& attributes) override
    {
        // Checked before counting and before passing the event on: as many elements as the limit
        // may be open at once, and the next one throws without reaching the writer. Output for the
        // earlier events may already be written.
        if (_depth == Converter::MAX_ELEMENT_DEPTH)
            throw FISException("Elements nested deeper than the limit",
                               std::to_string(Converter::MAX_ELEMENT_DEPTH));
        ++_depth;
        XMLFilterImpl::startElement(uri, localName, qname, attributes);
    }

    void endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname) override
    {
        --_depth;
        XMLFilterImpl::endElement(uri, localName, qname);
    }

private:
    int _depth = 0;
};

} // namespace

void Converter::convertToFIS(std::istream& xml, std::ostream& fis, int maxIndexedStringLength, int options)
{
    // Map tables: the number of distinct strings is not bounded by a hash capacity.
    FastInfosetWriter writer(fis, false, DocumentVocabulary::VOC_MAP);
    writer.setMaxIndexedStringLength(maxIndexedStringLength);
    Kivo::XML::SAXParser parser;
    parser.setFeature(XMLReader::FEATURE_NAMESPACES, true);
    // With this SAX feature the namespace declarations are reported as attributes too and
    // qualified names keep their prefixes.
    parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    Kivo::XML::InputSource source(xml);
    XMLReader* pReader = &parser;
    Kivo::XML::WhitespaceFilter filter(&parser);
    // Either option bit puts the whitespace filter between parser and depth filter. Without them
    // the filter object exists but receives no events.
    if (options & (0x01 | 0x80))
        pReader = &filter;
    // Declared after the objects it points to, so it is destroyed before them.
    DepthLimitFilter limit(pReader);
    limit.setContentHandler(&writer);
    limit.setDTDHandler(&writer);
    // The cast selects the writer's LexicalHandler base, the interface this property stands for.
    limit.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<Kivo::XML::LexicalHandler*>(&writer));
    limit.parse(&source);
}

void Converter::convertToXML(std::istream& fis, std::ostream& xml, int options)
{
    Kivo::XML::XMLWriter writer(xml, options);
    FastInfosetParser parser(DocumentVocabulary::VOC_VECTOR);
    parser.initialize(&writer);
    // Wraps the parser, so the limit counts the elements as they are decoded, before the XML
    // writer sees them.
    DepthLimitFilter limit(&parser);
    limit.setContentHandler(&writer);
    limit.setDTDHandler(&writer);
    Kivo::XML::InputSource source(fis);
    limit.parse(&source);
}

} // namespace FastInfoset
} // namespace Kivo
