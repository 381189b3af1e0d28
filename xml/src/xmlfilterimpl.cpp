/*
 * Passes requests up to a parent reader and the parent's events down to the application's
 * handlers. A parse first registers the filter as the parent's four handlers, then starts the
 * parent, whose events come back to the methods here and go on to the matching handler. Features
 * and properties go straight to the parent and are not kept here. A parent must be set before a
 * parse, while a missing handler only means that its events end here.
 */
#include "kivo/xml/xmlfilterimpl.h"

#include "kivo/bugcheck.h"
#include "kivo/xml/saxexception.h"

namespace Kivo
{
namespace XML
{

XMLFilterImpl::XMLFilterImpl() : XMLFilterImpl(nullptr) {}

XMLFilterImpl::XMLFilterImpl(XMLReader* pParent)
    : _pParent(pParent), _pEntityResolver(nullptr), _pDTDHandler(nullptr), _pContentHandler(nullptr),
      _pErrorHandler(nullptr)
{
}

// Deletes neither the parent nor the handlers: the filter does not own them, and they must outlive
// their use here.
XMLFilterImpl::~XMLFilterImpl() {}

void XMLFilterImpl::setEntityResolver(EntityResolver* pResolver)
{
    _pEntityResolver = pResolver;
}

EntityResolver* XMLFilterImpl::getEntityResolver() const
{
    return _pEntityResolver;
}

void XMLFilterImpl::setDTDHandler(DTDHandler* pDTDHandler)
{
    _pDTDHandler = pDTDHandler;
}

DTDHandler* XMLFilterImpl::getDTDHandler() const
{
    return _pDTDHandler;
}

void XMLFilterImpl::setContentHandler(ContentHandler* pContentHandler)
{
    // Kept here, not handed to the parent. Each event reads the pointer afresh, so a change in the
    // middle of a parse takes effect from the next event.
    _pContentHandler = pContentHandler;
}

ContentHandler* XMLFilterImpl::getContentHandler() const
{
    return _pContentHandler;
}

void XMLFilterImpl::setErrorHandler(ErrorHandler* pErrorHandler)
{
    _pErrorHandler = pErrorHandler;
}

ErrorHandler* XMLFilterImpl::getErrorHandler() const
{
    return _pErrorHandler;
}

void XMLFilterImpl::setFeature(const XMLString& featureId, bool state)
{
    // Without a parent every id is refused as unrecognised. With one, the setting reaches that
    // parent alone and is not repeated for a later one given to setParent().
    if (!_pParent)
        throw SAXNotRecognizedException(featureId);
    _pParent->setFeature(featureId, state);
}

bool XMLFilterImpl::getFeature(const XMLString& featureId) const
{
    if (!_pParent)
        throw SAXNotRecognizedException(featureId);
    return _pParent->getFeature(featureId);
}

void XMLFilterImpl::setProperty(const XMLString& propertyId, void* value)
{
    if (!_pParent)
        throw SAXNotRecognizedException(propertyId);
    _pParent->setProperty(propertyId, value);
}

void XMLFilterImpl::setProperty(const XMLString& propertyId, const XMLString& value)
{
    if (!_pParent)
        throw SAXNotRecognizedException(propertyId);
    _pParent->setProperty(propertyId, value);
}

void* XMLFilterImpl::getProperty(const XMLString& propertyId) const
{
    if (!_pParent)
        throw SAXNotRecognizedException(propertyId);
    return _pParent->getProperty(propertyId);
}

void XMLFilterImpl::parse(const XMLString& systemId)
{
    setupParse();
    _pParent->parse(systemId);
}

void XMLFilterImpl::parse(InputSource* pSource)
{
    setupParse();
    _pParent->parse(pSource);
}

void XMLFilterImpl::parseMemoryNP(const char* xml, std::size_t size)
{
    setupParse();
    _pParent->parseMemoryNP(xml, size);
}

XMLReader* XMLFilterImpl::getParent() const
{
    return _pParent;
}

void XMLFilterImpl::setParent(XMLReader* pParent)
{
    _pParent = pParent;
}

void XMLFilterImpl::setupParse()
{
    KIVO_ASSERT_NOT_NULL(_pParent);
    // Done anew for each parse and before the parent starts, so that a parent changed since the
    // last parse is wired too and handlers set on it directly are replaced. Nothing here undoes it
    // when the parse ends.
    _pParent->setEntityResolver(this);
    _pParent->setDTDHandler(this);
    _pParent->setContentHandler(this);
    _pParent->setErrorHandler(this);
}

InputSource* XMLFilterImpl::resolveEntity(const XMLString* publicId, const XMLString& systemId)
{
    // Null is the SAX answer for no replacement: the parent then opens systemId itself.
    return _pEntityResolver ? _pEntityResolver->resolveEntity(publicId, systemId) : nullptr;
}

void XMLFilterImpl::releaseInputSource(InputSource* pSource)
{
    // The source goes to the resolver set now, so that should still be the one that supplied it.
    // With none set, resolveEntity() gave null and there is nothing to hand back.
    if (_pEntityResolver)
        _pEntityResolver->releaseInputSource(pSource);
}

void XMLFilterImpl::notationDecl(const XMLString& name, const XMLString* publicId, const XMLString* systemId)
{
    if (_pDTDHandler)
        _pDTDHandler->notationDecl(name, publicId, systemId);
}

void XMLFilterImpl::unparsedEntityDecl(const XMLString& name, const XMLString* publicId,
                                       const XMLString& systemId, const XMLString& notationName)
{
    if (_pDTDHandler)
        _pDTDHandler->unparsedEntityDecl(name, publicId, systemId, notationName);
}

void XMLFilterImpl::setDocumentLocator(const Locator* loc)
{
    if (_pContentHandler)
        _pContentHandler->setDocumentLocator(loc);
}

void XMLFilterImpl::startDocument()
{
    if (_pContentHandler)
        _pContentHandler->startDocument();
}

void XMLFilterImpl::endDocument()
{
    if (_pContentHandler)
        _pContentHandler->endDocument();
}

void XMLFilterImpl::startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                                 const Attributes& attributes)
{
    if (_pContentHandler)
        _pContentHandler->startElement(uri, localName, qname, attributes);
}

void XMLFilterImpl::endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname)
{
    if (_pContentHandler)
        _pContentHandler->endElement(uri, localName, qname);
}

void XMLFilterImpl::characters(const XMLChar ch[], int start, int length)
{
    // The array and both numbers go on unchanged: for start 5 and length 3 the handler itself must
    // read ch[5] to ch[7].
    if (_pContentHandler)
        _pContentHandler->characters(ch, start, length);
}

void XMLFilterImpl::ignorableWhitespace(const XMLChar ch[], int start, int length)
{
    if (_pContentHandler)
        _pContentHandler->ignorableWhitespace(ch, start, length);
}

void XMLFilterImpl::processingInstruction(const XMLString& target, const XMLString& data)
{
    if (_pContentHandler)
        _pContentHandler->processingInstruction(target, data);
}

void XMLFilterImpl::startPrefixMapping(const XMLString& prefix, const XMLString& uri)
{
    if (_pContentHandler)
        _pContentHandler->startPrefixMapping(prefix, uri);
}

void XMLFilterImpl::endPrefixMapping(const XMLString& prefix)
{
    if (_pContentHandler)
        _pContentHandler->endPrefixMapping(prefix);
}

void XMLFilterImpl::skippedEntity(const XMLString& name)
{
    if (_pContentHandler)
        _pContentHandler->skippedEntity(name);
}

void XMLFilterImpl::warning(const SAXException& exc)
{
    if (_pErrorHandler)
        _pErrorHandler->warning(exc);
}

void XMLFilterImpl::error(const SAXException& exc)
{
    if (_pErrorHandler)
        _pErrorHandler->error(exc);
}

void XMLFilterImpl::fatalError(const SAXException& exc)
{
    // With no error handler even a fatal error returns normally from here, and whether the parse
    // stops is up to the parent.
    if (_pErrorHandler)
        _pErrorHandler->fatalError(exc);
}

} // namespace XML
} // namespace Kivo
