#ifndef KIVO_XML_DTDMAP_H
#define KIVO_XML_DTDMAP_H

#include "kivo/xml/namednodemap.h"

namespace Kivo
{
namespace XML
{

class DocumentType;

// The entities or the notations of a document type as a read-only named
// node map: every change raises NO_MODIFICATION_ALLOWED_ERR.
class DTDMap : public NamedNodeMap
{
public:
    Node* getNamedItem(const XMLString& name) const override;
    Node* setNamedItem(Node* arg) override;
    Node* removeNamedItem(const XMLString& name) override;
    Node* item(unsigned long index) const override;
    unsigned long length() const override;
    // Always null.
    Node* getNamedItemNS(const XMLString& namespaceURI, const XMLString& localName) const override;
    Node* setNamedItemNS(Node* arg) override;
    Node* removeNamedItemNS(const XMLString& namespaceURI, const XMLString& localName) override;
    void autoRelease() override;

protected:
    // The document type must have an owner document.
    DTDMap(const DocumentType* pDocumentType, unsigned short type);
    ~DTDMap() override;

private:
    const DocumentType* _pDocumentType;
    unsigned short _type;

    friend class DocumentType;
};

} // namespace XML
} // namespace Kivo

#endif
