/*
 * Narrows the tag name list by namespace: walking and counting stay in the base class, and only
 * the test of a single node differs.
 */
#include "kivo/xml/elementsbytagnamelistns.h"

#include "kivo/xml/node.h"

namespace Kivo
{
namespace XML
{

ElementsByTagNameListNS::ElementsByTagNameListNS(const Node* pParent, const XMLString& namespaceURI,
                                                 const XMLString& localName)
    : ElementsByTagNameList(pParent, localName), _localName(localName), _namespaceURI(namespaceURI)
{
}

ElementsByTagNameListNS::~ElementsByTagNameListNS() {}

// Each part may be the wildcard by itself; with both, every element matches.
bool ElementsByTagNameListNS::matches(const Node* pNode) const
{
    return (_localName == WILDCARD || pNode->localName() == _localName) &&
           (_namespaceURI == WILDCARD || pNode->namespaceURI() == _namespaceURI);
}

} // namespace XML
} // namespace Kivo
