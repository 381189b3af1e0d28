#ifndef KIVO_XML_DOMIMPLEMENTATION_H
#define KIVO_XML_DOMIMPLEMENTATION_H

#include "kivo/xml/xmlstring.h"

namespace Kivo
{
namespace XML
{

class Document;
class DocumentType;

// What the DOM supports, and documents and document types made without a
// document. One instance exists, made on first use.
class DOMImplementation
{
public:
    DOMImplementation();
    ~DOMImplementation();

    // "xml" 1.0 and "core", "events", "mutationevents", "traversal" 2.0;
    // the feature name ignores ASCII case.
    bool hasFeature(const XMLString& feature, const XMLString& version) const;
    // A document type without owner document, owned by the caller.
    DocumentType* createDocumentType(const XMLString& name, const XMLString& publicId,
                                     const XMLString& systemId) const;
    // A document on its own name pool with a document element named
    // qualifiedName, owned by the caller.
    Document* createDocument(const XMLString& namespaceURI, const XMLString& qualifiedName,
                             DocumentType* pDoctype) const;

    static const DOMImplementation& instance();
};

} // namespace XML
} // namespace Kivo

#endif
