#ifndef KIVO_XML_CONTENTHANDLER_H
#define KIVO_XML_CONTENTHANDLER_H

#include "kivo/xml/xmlstring.h"

namespace Kivo
{
namespace XML
{

class Attributes;
class Locator;

// Receives the content of a document as events. Names come as namespace
// URI, local name and qualified name; which parts are filled depends on the
// producer's namespace processing. Character data is the slice
// ch[start] .. ch[start + length - 1], valid only during the call.
class ContentHandler
{
public:
    ContentHandler() = default;
    ContentHandler(const ContentHandler&) = default;
    ContentHandler& operator=(const ContentHandler&) = default;

    // Called before any other event.
    virtual void setDocumentLocator(const Locator* loc) = 0;
    virtual void startDocument() = 0;
    virtual void endDocument() = 0;
    // The attribute list is valid only during the call.
    virtual void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                              const Attributes& attributes) = 0;
    virtual void endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname) = 0;
    virtual void characters(const XMLChar ch[], int start, int length) = 0;
    virtual void ignorableWhitespace(const XMLChar ch[], int start, int length) = 0;
    virtual void processingInstruction(const XMLString& target, const XMLString& data) = 0;
    // Comes before the startElement that carries the declaration.
    virtual void startPrefixMapping(const XMLString& prefix, const XMLString& uri) = 0;
    // Comes after the matching endElement.
    virtual void endPrefixMapping(const XMLString& prefix) = 0;
    virtual void skippedEntity(const XMLString& name) = 0;

protected:
    // A handler is never deleted through this interface.
    virtual ~ContentHandler() = default;
};

} // namespace XML
} // namespace Kivo

#endif
