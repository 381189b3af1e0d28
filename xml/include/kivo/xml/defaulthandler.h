#ifndef KIVO_XML_DEFAULTHANDLER_H
#define KIVO_XML_DEFAULTHANDLER_H

#include "kivo/xml/contenthandler.h"
#include "kivo/xml/dtdhandler.h"
#include "kivo/xml/entityresolver.h"
#include "kivo/xml/errorhandler.h"

namespace Kivo
{
namespace XML
{

// Does nothing for every event, resolves no entity and ignores every error;
// the base for handlers that want only a few events.
class DefaultHandler : public EntityResolver, public DTDHandler, public ContentHandler, public ErrorHandler
{
public:
    DefaultHandler();
    ~DefaultHandler() override;

    // Always null: the reader falls back to its own resolution.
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

    // Neither stored nor rethrown.
    void warning(const SAXException& exc) override;
    void error(const SAXException& exc) override;
    void fatalError(const SAXException& exc) override;
};

} // namespace XML
} // namespace Kivo

#endif
