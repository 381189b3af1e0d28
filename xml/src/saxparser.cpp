/*
 * Puts the SAX reader interface in front of a parser engine that does the actual work. Handlers,
 * encodings and entity settings go straight to the engine, while the two namespace flags stay here
 * until a parse begins. Each parse entry point reaches setupParse before the engine runs, and
 * there the flags select the engine's namespace strategy. Sources with a stream of their own are
 * parsed directly; others are opened by system id through a resolver local to the call.
 */
#include "kivo/xml/saxparser.h"

#include "kivo/xml/entityresolverimpl.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/namespacestrategy.h"
#include "kivo/xml/saxexception.h"

namespace Kivo
{
namespace XML
{

const XMLString SAXParser::FEATURE_PARTIAL_READS = "http://www.kivo-libs.org/features/enable-partial-reads";

// The mode -1 equals none of the modes 0 to 2, so the first parse is sure to install a strategy.
SAXParser::SAXParser() : _namespaces(true), _namespacePrefixes(false), _strategyMode(-1) {}

SAXParser::SAXParser(const XMLString& encoding)
    : _engine(encoding), _namespaces(true), _namespacePrefixes(false), _strategyMode(-1)
{
}

SAXParser::~SAXParser() = default;

void SAXParser::setEncoding(const XMLString& encoding)
{
    _engine.setEncoding(encoding);
}

const XMLString& SAXParser::getEncoding() const
{
    return _engine.getEncoding();
}

void SAXParser::addEncoding(const XMLString& name, TextEncoding* pEncoding)
{
    _engine.addEncoding(name, pEncoding);
}

void SAXParser::setEntityResolver(EntityResolver* pResolver)
{
    _engine.setEntityResolver(pResolver);
}

EntityResolver* SAXParser::getEntityResolver() const
{
    return _engine.getEntityResolver();
}

void SAXParser::setDTDHandler(DTDHandler* pDTDHandler)
{
    _engine.setDTDHandler(pDTDHandler);
}

DTDHandler* SAXParser::getDTDHandler() const
{
    return _engine.getDTDHandler();
}

void SAXParser::setContentHandler(ContentHandler* pContentHandler)
{
    _engine.setContentHandler(pContentHandler);
}

ContentHandler* SAXParser::getContentHandler() const
{
    return _engine.getContentHandler();
}

void SAXParser::setErrorHandler(ErrorHandler* pErrorHandler)
{
    _engine.setErrorHandler(pErrorHandler);
}

ErrorHandler* SAXParser::getErrorHandler() const
{
    return _engine.getErrorHandler();
}

// The namespace flags are only stored, so a change takes effect at the next parse; the other
// accepted features are passed to the engine at once.
void SAXParser::setFeature(const XMLString& featureId, bool state)
{
    if (featureId == XMLReader::FEATURE_VALIDATION || featureId == XMLReader::FEATURE_STRING_INTERNING)
        throw SAXNotSupportedException(XMLReader::FEATURE_VALIDATION);
    else if (featureId == XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES)
        _engine.setExternalGeneralEntities(state);
    else if (featureId == XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES)
        _engine.setExternalParameterEntities(state);
    else if (featureId == XMLReader::FEATURE_NAMESPACES)
        _namespaces = state;
    else if (featureId == XMLReader::FEATURE_NAMESPACE_PREFIXES)
        _namespacePrefixes = state;
    else if (featureId == FEATURE_PARTIAL_READS)
        _engine.setEnablePartialReads(state);
    else
        throw SAXNotRecognizedException(featureId);
}

bool SAXParser::getFeature(const XMLString& featureId) const
{
    if (featureId == XMLReader::FEATURE_VALIDATION || featureId == XMLReader::FEATURE_STRING_INTERNING)
        throw SAXNotSupportedException(XMLReader::FEATURE_VALIDATION);
    else if (featureId == XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES)
        return _engine.getExternalGeneralEntities();
    else if (featureId == XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES)
        return _engine.getExternalParameterEntities();
    else if (featureId == XMLReader::FEATURE_NAMESPACES)
        return _namespaces;
    else if (featureId == XMLReader::FEATURE_NAMESPACE_PREFIXES)
        return _namespacePrefixes;
    else if (featureId == FEATURE_PARTIAL_READS)
        return _engine.getEnablePartialReads();
    else
        throw SAXNotRecognizedException(featureId);
}

// No property takes a string, so each call throws: not supported for the two handler properties,
// not recognized for the rest.
void SAXParser::setProperty(const XMLString& propertyId, const XMLString& /*value*/)
{
    if (propertyId == XMLReader::PROPERTY_DECLARATION_HANDLER ||
        propertyId == XMLReader::PROPERTY_LEXICAL_HANDLER)
        throw SAXNotSupportedException(std::string("property does not take a string value: ") + propertyId);
    throw SAXNotRecognizedException(propertyId);
}

// The cast from void* adjusts no address, so the caller must have converted the pointer from
// exactly DeclHandler* or LexicalHandler*. A pointer to a class with several bases, passed without
// that step, could end up at the wrong base.
void SAXParser::setProperty(const XMLString& propertyId, void* value)
{
    if (propertyId == XMLReader::PROPERTY_DECLARATION_HANDLER)
        _engine.setDeclHandler(static_cast<DeclHandler*>(value));
    else if (propertyId == XMLReader::PROPERTY_LEXICAL_HANDLER)
        _engine.setLexicalHandler(static_cast<LexicalHandler*>(value));
    else
        throw SAXNotRecognizedException(propertyId);
}

void* SAXParser::getProperty(const XMLString& propertyId) const
{
    if (propertyId == XMLReader::PROPERTY_DECLARATION_HANDLER)
        return _engine.getDeclHandler();
    if (propertyId == XMLReader::PROPERTY_LEXICAL_HANDLER)
        return _engine.getLexicalHandler();
    throw SAXNotSupportedException(propertyId);
}

void SAXParser::parse(InputSource* pSource)
{
    // Either stream is enough to parse from; with neither, only the system id is left to find the
    // input by. pSource itself must not be null.
    if (pSource->getByteStream() || pSource->getCharacterStream())
    {
        setupParse();
        _engine.parse(pSource);
    }
    else
    {
        parse(pSource->getSystemId());
    }
}

void SAXParser::parse(const XMLString& systemId)
{
    setupParse();
    EntityResolverImpl entityResolver;
    // This local resolver opens the main document; the one given to setEntityResolver is not
    // consulted here.
    InputSource* pSource = entityResolver.resolveEntity(nullptr, systemId);
    if (!pSource)
        throw XMLException("Cannot resolve system identifier", systemId);
    try
    {
        _engine.parse(pSource);
    }
    catch (...)
    {
        // The source goes back to its resolver on failure as well as on success, and must do so
        // before the exception leaves, since the resolver ends with this call.
        entityResolver.releaseInputSource(pSource);
        throw;
    }
    entityResolver.releaseInputSource(pSource);
}

void SAXParser::parseMemoryNP(const char* xml, std::size_t size)
{
    setupParse();
    _engine.parse(xml, size);
}

void SAXParser::parseString(const std::string& xml)
{
    parseMemoryNP(xml.data(), xml.size());
}

void SAXParser::setupParse()
{
    // Namespaces off gives 0 whatever the prefix flag says; on gives 1 without prefixes and 2 with
    // them. The defaults, true and false, give 1.
    const int mode = _namespaces ? (_namespacePrefixes ? 2 : 1) : 0;
    // An unchanged mode keeps the strategy already installed.
    if (mode == _strategyMode)
        return;
    _strategyMode = mode;
    _engine.useOwnStrategy(mode);
}

} // namespace XML
} // namespace Kivo
