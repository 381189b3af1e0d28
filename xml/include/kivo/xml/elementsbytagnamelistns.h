#ifndef KIVO_XML_ELEMENTSBYTAGNAMELISTNS_H
#define KIVO_XML_ELEMENTSBYTAGNAMELISTNS_H

#include "kivo/xml/elementsbytagnamelist.h"

namespace Kivo
{
namespace XML
{

// The same, matching namespace URI and local name ("*" for either matches
// anything).
class ElementsByTagNameListNS : public ElementsByTagNameList
{
public:
    ElementsByTagNameListNS(const Node* pParent, const XMLString& namespaceURI, const XMLString& localName);

protected:
    ~ElementsByTagNameListNS() override;
    bool matches(const Node* pNode) const override;

private:
    XMLString _localName;
    XMLString _namespaceURI;
};

} // namespace XML
} // namespace Kivo

#endif
