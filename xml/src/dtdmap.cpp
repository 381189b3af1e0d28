/*
 * A live, read-only map over those children of a document type that have one given node type, such
 * as its notations. No result is stored: lookups and length() walk the child list on each call, so
 * they follow the document type as it stands. Methods that would change the map throw.
 */
#include "kivo/xml/dtdmap.h"

#include "kivo/bugcheck.h"
#include "kivo/xml/document.h"
#include "kivo/xml/documenttype.h"
#include "kivo/xml/domexception.h"

namespace Kivo
{
namespace XML
{

DTDMap::DTDMap(const DocumentType* pDocumentType, unsigned short type)
    : _pDocumentType(pDocumentType), _type(type)
{
    // autoRelease() defers the release through the owner document, so there has to be one.
    KIVO_ASSERT_NOT_NULL(pDocumentType->ownerDocument());
    // Held like the other maps hold their node, so the map cannot outlive
    // the declarations it reads.
    _pDocumentType->duplicate();
}

DTDMap::~DTDMap()
{
    _pDocumentType->release();
}

Node* DTDMap::getNamedItem(const XMLString& name) const
{
    for (Node* pNode = _pDocumentType->firstChild(); pNode; pNode = pNode->nextSibling())
    {
        if (pNode->nodeType() == _type && pNode->nodeName() == name)
            return pNode;
    }
    return nullptr;
}

Node* DTDMap::setNamedItem(Node*)
{
    throw DOMException(DOMException::NO_MODIFICATION_ALLOWED_ERR);
}

Node* DTDMap::removeNamedItem(const XMLString&)
{
    throw DOMException(DOMException::NO_MODIFICATION_ALLOWED_ERR);
}

Node* DTDMap::item(unsigned long index) const
{
    for (Node* pNode = _pDocumentType->firstChild(); pNode; pNode = pNode->nextSibling())
    {
        // The index drops only on nodes of the right type, because the type is tested first. For
        // index 1, the first match lowers it to 0 and the second is returned.
        if (pNode->nodeType() == _type && index-- == 0)
            return pNode;
    }
    return nullptr;
}

unsigned long DTDMap::length() const
{
    unsigned long count = 0;
    for (Node* pNode = _pDocumentType->firstChild(); pNode; pNode = pNode->nextSibling())
    {
        if (pNode->nodeType() == _type)
            ++count;
    }
    return count;
}

Node* DTDMap::getNamedItemNS(const XMLString&, const XMLString&) const
{
    // Namespaces play no part in this map, so this finds nothing; use getNamedItem.
    return nullptr;
}

Node* DTDMap::setNamedItemNS(Node*)
{
    throw DOMException(DOMException::NO_MODIFICATION_ALLOWED_ERR);
}

Node* DTDMap::removeNamedItemNS(const XMLString&, const XMLString&)
{
    throw DOMException(DOMException::NO_MODIFICATION_ALLOWED_ERR);
}

void DTDMap::autoRelease()
{
    Document::deferRelease(_pDocumentType->ownerDocument(), this);
}

} // namespace XML
} // namespace Kivo
