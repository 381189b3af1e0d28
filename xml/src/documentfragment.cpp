/*
 * Implements the parentless container that holds a group of nodes, adding a name, a type and
 * copying to the base container.
 */
#include "kivo/xml/documentfragment.h"

namespace Kivo
{
namespace XML
{

const XMLString DocumentFragment::NODE_NAME = "#document-fragment";

DocumentFragment::DocumentFragment(Document* pOwnerDocument) : AbstractContainerNode(pOwnerDocument) {}

DocumentFragment::DocumentFragment(Document* pOwnerDocument, const DocumentFragment& fragment)
    : AbstractContainerNode(pOwnerDocument, fragment)
{
}

DocumentFragment::~DocumentFragment() {}

const XMLString& DocumentFragment::nodeName() const
{
    return NODE_NAME;
}

unsigned short DocumentFragment::nodeType() const
{
    return DOCUMENT_FRAGMENT_NODE;
}

// The new fragment is made for the target document first; completeCopy then gets the deep flag and
// the same owner, so that copied children belong to that document too.
Node* DocumentFragment::copyToDocument(bool deep, Document* pOwnerDocument) const
{
    return completeCopy(new DocumentFragment(pOwnerDocument, *this), deep, pOwnerDocument);
}

} // namespace XML
} // namespace Kivo
