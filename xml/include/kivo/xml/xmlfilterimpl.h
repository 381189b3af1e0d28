#ifndef KIVO_XML_XMLFILTERIMPL_H
#define KIVO_XML_XMLFILTERIMPL_H

#include "kivo/xml/contenthandler.h"
#include "kivo/xml/dtdhandler.h"
#include "kivo/xml/entityresolver.h"
#include "kivo/xml/errorhandler.h"
#include "kivo/xml/xmlfilter.h"

namespace Kivo
{
namespace XML
{

// The pass-through filter: every event from the parent goes unchanged to
// the handler of its kind set on the filter (or nowhere when none is set).
// Concrete filters derive from it and override the events they change.
// The filter registers itself with the parent at every parse, so handlers
// may change between parses. Features and properties are the parent's: the
// lexical and declaration handler properties are passed to the parent, and
// those events do not pass through the filter. Nothing is owned.
class XMLFilterImpl : public XMLFilter,
                      public EntityResolver,
                      public DTDHandler,
                      public ContentHandler,
                      public ErrorHandler
{
public:
    XMLFilterImpl();
    explicit XMLFilterImpl(XMLReader* pParent);
    ~XMLFilterImpl() override;

    void setEntityResolver(EntityResolver* pResolver) override;
    EntityResolver* getEntityResolver() const override;
    void setDTDHandler(DTDHandler* pDTDHandler) override;
    DTDHandler* getDTDHandler() const override;
    void setContentHandler(ContentHandler* pContentHandler) override;
    ContentHandler* getContentHandler() const override;
    void setErrorHandler(ErrorHandler* pErrorHandler) override;
    ErrorHandler* getErrorHandler() const override;
    // Without a parent these raise SAXNotRecognizedException.
    void setFeature(const XMLString& featureId, bool state) override;
    bool getFeature(const XMLString& featureId) const override;
    void setProperty(const XMLString& propertyId, void* value) override;
    void setProperty(const XMLString& propertyId, const XMLString& value) override;
    void* getProperty(const XMLString& propertyId) const override;
    // Without a parent these raise NullPointerException.
    void parse(const XMLString& systemId) override;
    void parse(InputSource* pSource) override;
    void parseMemoryNP(const char* xml, std::size_t size) override;

    XMLReader* getParent() const override;
    void setParent(XMLReader* pParent) override;

    InputSource* resolveEntity(const XMLString* publicId, const XMLString& systemId) override;
    void releaseInputSource(InputSource* pSource) override;

    void notationDecl(const XMLString& name, const XMLString* publicId, const XMLString* systemId) override;
    void unparsedEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId,
                            const XMLString& notationName) override;

    void setDocumentLocator(const Locator* loc) override;
    void startDocument() override;
    void endDocument() override;
    void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                      const Attributes& attributes) override;
    void endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname) override;
    void characters(const XMLChar ch[], int start, int length) override;
    void ignorableWhitespace(const XMLChar ch[], int start, int length) override;
    void processingInstruction(const XMLString& target, const XMLString& data) override;
    void startPrefixMapping(const XMLString& prefix, const XMLString& uri) override;
    void endPrefixMapping(const XMLString& prefix) override;
    void skippedEntity(const XMLString& name) override;

    void warning(const SAXException& exc) override;
    void error(const SAXException& exc) override;
    void fatalError(const SAXException& exc) override;

protected:
    // Registers this filter with the parent as its entity resolver, DTD,
    // content and error handler.
    virtual void setupParse();

private:
    XMLFilterImpl(const XMLFilterImpl&) = delete;
    XMLFilterImpl& operator=(const XMLFilterImpl&) = delete;

    XMLReader* _pParent;
    EntityResolver* _pEntityResolver;
    DTDHandler* _pDTDHandler;
    ContentHandler* _pContentHandler;
    ErrorHandler* _pErrorHandler;
};

} // namespace XML
} // namespace Kivo

#endif
