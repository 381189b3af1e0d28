#ifndef KIVO_XML_ATTRIBUTES_H
#define KIVO_XML_ATTRIBUTES_H

#include "kivo/xml/xmlstring.h"

namespace Kivo
{
namespace XML
{

// Read-only view of the attribute list of one start tag. Indexes run from
// 0 to getLength() - 1 in the order the attributes were added.
class Attributes
{
public:
    // -1 when no attribute has the name.
    virtual int getIndex(const XMLString& namespaceURI, const XMLString& localName) const = 0;
    virtual int getIndex(const XMLString& qname) const = 0;
    virtual int getLength() const = 0;
    virtual const XMLString& getLocalName(int i) const = 0;
    virtual const XMLString& getQName(int i) const = 0;
    virtual const XMLString& getType(const XMLString& namespaceURI, const XMLString& localName) const = 0;
    virtual const XMLString& getType(const XMLString& qname) const = 0;
    virtual const XMLString& getType(int i) const = 0;
    virtual const XMLString& getValue(const XMLString& namespaceURI, const XMLString& localName) const = 0;
    virtual const XMLString& getValue(const XMLString& qname) const = 0;
    virtual const XMLString& getValue(int i) const = 0;
    virtual const XMLString& getURI(int i) const = 0;
    virtual ~Attributes() = default;
};

} // namespace XML
} // namespace Kivo

#endif
