#ifndef KIVO_XML_ATTRMAP_H
#define KIVO_XML_ATTRMAP_H

#include "kivo/xml/namednodemap.h"

namespace Kivo
{
namespace XML
{

class Element;

// The attributes of an element as a named node map; holds a reference to
// the element.
class AttrMap : public NamedNodeMap
{
public:
    Node* getNamedItem(const XMLString& name) const override;
    // Only attributes: anything else raises HIERARCHY_REQUEST_ERR.
    Node* setNamedItem(Node* arg) override;
    // Null when there is none.
    Node* removeNamedItem(const XMLString& name) override;
    Node* item(unsigned long index) const override;
    unsigned long length() const override;
    Node* getNamedItemNS(const XMLString& namespaceURI, const XMLString& localName) const override;
    Node* setNamedItemNS(Node* arg) override;
    Node* removeNamedItemNS(const XMLString& namespaceURI, const XMLString& localName) override;
    void autoRelease() override;

protected:
    explicit AttrMap(Element* pElement);
    ~AttrMap() override;

private:
    Element* _pElement;

    friend class Element;
};

} // namespace XML
} // namespace Kivo

#endif
