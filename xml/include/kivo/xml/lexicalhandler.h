#ifndef KIVO_XML_LEXICALHANDLER_H
#define KIVO_XML_LEXICALHANDLER_H

#include "kivo/xml/xmlstring.h"

namespace Kivo
{
namespace XML
{

// Lexical detail of a document: the DTD, entity boundaries, CDATA sections
// and comments. Registered through the reader's lexical-handler property.
class LexicalHandler
{
public:
    LexicalHandler() = default;

    // Identifiers are empty when absent.
    virtual void startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId) = 0;
    virtual void endDTD() = 0;
    virtual void startEntity(const XMLString& name) = 0;
    virtual void endEntity(const XMLString& name) = 0;
    virtual void startCDATA() = 0;
    virtual void endCDATA() = 0;
    virtual void comment(const XMLChar ch[], int start, int length) = 0;

protected:
    virtual ~LexicalHandler() = default;
};

} // namespace XML
} // namespace Kivo

#endif
