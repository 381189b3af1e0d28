/*
 * Parses XML into a Document by joining a SAX parser, kept for the life of the object, with a
 * DOMBuilder made anew for each parse. Settings go to the SAX parser, except for the whitespace
 * feature, which decides whether a filter is put between parser and builder. All parse methods end
 * in build(), which restores the parser's handlers whether the parse returns or throws. The
 * returned document belongs to the caller.
 */
#include "kivo/xml/domparser.h"

#include "kivo/xml/dombuilder.h"
#include "kivo/xml/namepool.h"
#include "kivo/xml/whitespacefilter.h"

namespace Kivo
{
namespace XML
{

namespace
{

// Puts back the handlers a reader had before a parse, so that none of the
// builder or filter of that parse stays registered after them.
class HandlerRestorer
{
public:
    explicit HandlerRestorer(XMLReader& reader)
        : _reader(reader), _pEntityResolver(reader.getEntityResolver()), _pDTDHandler(reader.getDTDHandler()),
          _pContentHandler(reader.getContentHandler()), _pErrorHandler(reader.getErrorHandler()),
          _pLexicalHandler(reader.getProperty(XMLReader::PROPERTY_LEXICAL_HANDLER))
    {
    }

    // Runs on an exception as well, so a failed parse leaves no handler pointing at a destroyed
    // builder.
    ~HandlerRestorer()
    {
        _reader.setEntityResolver(_pEntityResolver);
        _reader.setDTDHandler(_pDTDHandler);
        _reader.setContentHandler(_pContentHandler);
        _reader.setErrorHandler(_pErrorHandler);
        _reader.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, _pLexicalHandler);
    }

    HandlerRestorer(const HandlerRestorer&) = delete;
    HandlerRestorer& operator=(const HandlerRestorer&) = delete;

private:
    XMLReader& _reader;
    EntityResolver* _pEntityResolver;
    DTDHandler* _pDTDHandler;
    ContentHandler* _pContentHandler;
    ErrorHandler* _pErrorHandler;
    // Untyped because the property interface passes handlers as void*; it is given back exactly as
    // it was read.
    void* _pLexicalHandler;
};

} // namespace

const XMLString DOMParser::FEATURE_FILTER_WHITESPACE =
    "http://www.kivo-libs.org/features/no-whitespace-in-element-content";

DOMParser::DOMParser(NamePool* pNamePool) : _pNamePool(pNamePool), _filterWhitespace(false)
{
    // One pool can serve the documents of many parses. With none, each Document makes its own.
    if (_pNamePool)
        _pNamePool->duplicate();
    _saxParser.setFeature(XMLReader::FEATURE_NAMESPACES, true);
    // With prefixes on, xmlns declarations are reported as attributes too; DOMBuilder checks for
    // that and does not add them twice.
    _saxParser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
}

DOMParser::~DOMParser()
{
    if (_pNamePool)
        _pNamePool->release();
}

void DOMParser::setEncoding(const XMLString& encoding)
{
    _saxParser.setEncoding(encoding);
}

const XMLString& DOMParser::getEncoding() const
{
    return _saxParser.getEncoding();
}

void DOMParser::addEncoding(const XMLString& name, TextEncoding* pEncoding)
{
    _saxParser.addEncoding(name, pEncoding);
}

void DOMParser::setFeature(const XMLString& name, bool state)
{
    // Kept here and not passed on: build() reads it at the start of each parse, so a change
    // affects the next one.
    if (name == FEATURE_FILTER_WHITESPACE)
        _filterWhitespace = state;
    else
        _saxParser.setFeature(name, state);
}

bool DOMParser::getFeature(const XMLString& name) const
{
    if (name == FEATURE_FILTER_WHITESPACE)
        return _filterWhitespace;
    return _saxParser.getFeature(name);
}

template <class Parse> Document* DOMParser::build(Parse parse)
{
    // Must come first: the builder's constructor already replaces handlers, so they have to be
    // saved before it. Being declared first, it is also destroyed last, after builder and filter
    // are gone.
    HandlerRestorer restorer(_saxParser);
    if (_filterWhitespace)
    {
        WhitespaceFilter filter(&_saxParser);
        // The filter takes the resolver's place on the SAX parser for the
        // parse, and hands the requests on to it.
        filter.setEntityResolver(_saxParser.getEntityResolver());
        // The builder treats the filter as its reader, so events run from the SAX parser through
        // the filter to the builder. The filter is declared earlier because the builder keeps a
        // reference to it.
        DOMBuilder builder(filter, _pNamePool);
        return parse(builder);
    }
    DOMBuilder builder(_saxParser, _pNamePool);
    return parse(builder);
}

Document* DOMParser::parse(const XMLString& uri)
{
    return build([&](DOMBuilder& builder) { return builder.parse(uri); });
}

Document* DOMParser::parse(InputSource* pInputSource)
{
    return build([&](DOMBuilder& builder) { return builder.parse(pInputSource); });
}

Document* DOMParser::parseMemory(const char* xml, std::size_t size)
{
    return build([&](DOMBuilder& builder) { return builder.parseMemoryNP(xml, size); });
}

Document* DOMParser::parseString(const std::string& xml)
{
    // The size goes along, so the text is not cut at an embedded null character.
    return parseMemory(xml.data(), xml.size());
}

EntityResolver* DOMParser::getEntityResolver() const
{
    return _saxParser.getEntityResolver();
}

// Stays set across parses, since HandlerRestorer puts it back after each one.
void DOMParser::setEntityResolver(EntityResolver* pEntityResolver)
{
    _saxParser.setEntityResolver(pEntityResolver);
}

} // namespace XML
} // namespace Kivo
