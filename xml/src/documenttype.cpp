/*
 * Holds a doctype's name and its two ids, with entities and notations kept as child nodes, where
 * DOMBuilder appends them during a parse.
 */
#include "kivo/xml/documenttype.h"

#include "kivo/xml/dtdmap.h"

namespace Kivo
{
namespace XML
{

DocumentType::DocumentType(Document* pOwnerDocument, const XMLString& name, const XMLString& publicId,
                           const XMLString& systemId)
    : AbstractContainerNode(pOwnerDocument), _name(name), _publicId(publicId), _systemId(systemId)
{
}

DocumentType::DocumentType(Document* pOwnerDocument, const DocumentType& documentType)
    : AbstractContainerNode(pOwnerDocument, documentType), _name(documentType._name),
      _publicId(documentType._publicId), _systemId(documentType._systemId)
{
}

DocumentType::~DocumentType() {}

// The internal subset's text is not stored, so this is empty even for a document that had one.
const XMLString& DocumentType::internalSubset() const
{
    return EMPTY_STRING;
}

// Makes a new map on each call, to be released by the caller; the node type tells it which
// children to show.
NamedNodeMap* DocumentType::entities() const
{
    return new DTDMap(this, ENTITY_NODE);
}

NamedNodeMap* DocumentType::notations() const
{
    return new DTDMap(this, NOTATION_NODE);
}

const XMLString& DocumentType::nodeName() const
{
    return _name;
}

unsigned short DocumentType::nodeType() const
{
    return DOCUMENT_TYPE_NODE;
}

// Deep and shallow requests give the same result.
Node* DocumentType::copyToDocument(bool, Document* pOwnerDocument) const
{
    return new DocumentType(pOwnerDocument, *this);
}

} // namespace XML
} // namespace Kivo
