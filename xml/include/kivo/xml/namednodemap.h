#ifndef KIVO_XML_NAMEDNODEMAP_H
#define KIVO_XML_NAMEDNODEMAP_H

#include "kivo/xml/domobject.h"

namespace Kivo
{
namespace XML
{

class Node;

// A collection of nodes reached by name (the attributes of an element, the
// entities or notations of a document type).
class NamedNodeMap : public DOMObject
{
public:
    virtual Node* getNamedItem(const XMLString& name) const = 0;
    virtual Node* setNamedItem(Node* arg) = 0;
    virtual Node* removeNamedItem(const XMLString& name) = 0;
    virtual Node* item(unsigned long index) const = 0;
    virtual unsigned long length() const = 0;
    virtual Node* getNamedItemNS(const XMLString& namespaceURI, const XMLString& localName) const = 0;
    virtual Node* setNamedItemNS(Node* arg) = 0;
    virtual Node* removeNamedItemNS(const XMLString& namespaceURI, const XMLString& localName) = 0;

protected:
    ~NamedNodeMap() override;
};

} // namespace XML
} // namespace Kivo

#endif
