#ifndef KIVO_XML_WHITESPACEFILTER_H
#define KIVO_XML_WHITESPACEFILTER_H

#include "kivo/xml/lexicalhandler.h"
#include "kivo/xml/xmlfilterimpl.h"

namespace Kivo
{
namespace XML
{

// Drops character data that is only whitespace (space, TAB, CR, LF)
// between two markup events, and all ignorable whitespace. A run of text
// that holds any other character passes in full, its leading and trailing
// whitespace included; CDATA sections always pass. Whitespace is held back
// only until the first other character of a run. The filter takes the
// lexical events itself (they are markup too) and passes them on to the
// lexical handler set through the property.
class WhitespaceFilter : public XMLFilterImpl, public LexicalHandler
{
public:
    WhitespaceFilter();
    explicit WhitespaceFilter(XMLReader* pReader);
    ~WhitespaceFilter() override;

    // The lexical-handler property is the filter's own and takes only a
    // pointer; other properties go to the parent.
    void setProperty(const XMLString& propertyId, void* value) override;
    void setProperty(const XMLString& propertyId, const XMLString& value) override;
    void* getProperty(const XMLString& propertyId) const override;

    void startDocument() override;
    void endDocument() override;
    void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                      const Attributes& attributes) override;
    void endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname) override;
    void characters(const XMLChar ch[], int start, int length) override;
    void ignorableWhitespace(const XMLChar ch[], int start, int length) override;
    void processingInstruction(const XMLString& target, const XMLString& data) override;

    void startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId) override;
    void endDTD() override;
    void startEntity(const XMLString& name) override;
    void endEntity(const XMLString& name) override;
    void startCDATA() override;
    void endCDATA() override;
    void comment(const XMLChar ch[], int start, int length) override;

protected:
    // Also registers the filter as the parent's lexical handler.
    void setupParse() override;

private:
    // Markup ends a text run: whitespace still held back is dropped.
    void resetFilter();

    LexicalHandler* _pLexicalHandler;
    XMLString _data;
    bool _filter;
};

} // namespace XML
} // namespace Kivo

#endif
