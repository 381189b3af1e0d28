/*
 * Offers a node's children as a list that stores nothing and walks the sibling links on each call,
 * so it follows changes to the tree.
 */
#include "kivo/xml/childnodeslist.h"

#include "kivo/bugcheck.h"
#include "kivo/xml/document.h"

namespace Kivo
{
namespace XML
{

ChildNodesList::ChildNodesList(const Node* pParent) : _pParent(pParent)
{
    KIVO_ASSERT_NOT_NULL(pParent);
    // Keeps the parent alive while the list is in use.
    _pParent->duplicate();
}

ChildNodesList::~ChildNodesList()
{
    _pParent->release();
}

// Costs one step per index, so nextSibling() is cheaper for visiting all children. Past the end
// the result is null.
Node* ChildNodesList::item(unsigned long index) const
{
    Node* pNode = _pParent->firstChild();
    for (; pNode && index > 0; --index)
        pNode = pNode->nextSibling();
    return pNode;
}

unsigned long ChildNodesList::length() const
{
    unsigned long count = 0;
    for (Node* pNode = _pParent->firstChild(); pNode; pNode = pNode->nextSibling())
        ++count;
    return count;
}

void ChildNodesList::autoRelease()
{
    Document::deferRelease(_pParent->ownerDocument(), this);
}

} // namespace XML
} // namespace Kivo
