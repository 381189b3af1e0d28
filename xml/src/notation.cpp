/*
 * Implements a DOM node that carries a name, a public and a system identifier, filled in by either
 * constructor and read back through the node interface.
 */
#include "kivo/xml/notation.h"

namespace Kivo
{
namespace XML
{

Notation::Notation(Document* pOwnerDocument, const XMLString& name, const XMLString& publicId,
                   const XMLString& systemId)
    : AbstractNode(pOwnerDocument), _name(name), _publicId(publicId), _systemId(systemId)
{
}

Notation::Notation(Document* pOwnerDocument, const Notation& notation)
    : AbstractNode(pOwnerDocument, notation), _name(notation._name), _publicId(notation._publicId),
      _systemId(notation._systemId)
{
}

Notation::~Notation() {}

const XMLString& Notation::nodeName() const
{
    return _name;
}

unsigned short Notation::nodeType() const
{
    return NOTATION_NODE;
}

// The flag is ignored, so true and false give the same copy; its owner is the document passed in,
// not this node's.
Node* Notation::copyToDocument(bool, Document* pOwnerDocument) const
{
    return new Notation(pOwnerDocument, *this);
}

} // namespace XML
} // namespace Kivo
