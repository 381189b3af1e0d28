/*
 * A live list of the elements below a node that have a given name. It holds a reference on the
 * node but no results: item() and length() reset _count and walk the tree anew through find(), so
 * a loop over item() repeats the walk for each index.
 */
#include "kivo/xml/elementsbytagnamelist.h"

#include "kivo/bugcheck.h"
#include "kivo/xml/document.h"

#include <limits>

namespace Kivo
{
namespace XML
{

const XMLString ElementsByTagNameList::WILDCARD = "*";

ElementsByTagNameList::ElementsByTagNameList(const Node* pParent, const XMLString& name)
    : _pParent(pParent), _name(name), _count(0)
{
    KIVO_ASSERT_NOT_NULL(pParent);
    _pParent->duplicate();
}

ElementsByTagNameList::~ElementsByTagNameList()
{
    _pParent->release();
}

Node* ElementsByTagNameList::item(unsigned long index) const
{
    _count = 0;
    return find(_pParent, index);
}

unsigned long ElementsByTagNameList::length() const
{
    _count = 0;
    // An index no tree reaches makes find() visit everything, leaving the total in _count.
    find(_pParent, std::numeric_limits<unsigned long>::max());
    return _count;
}

bool ElementsByTagNameList::matches(const Node* pNode) const
{
    return _name == WILDCARD || pNode->nodeName() == _name;
}

Node* ElementsByTagNameList::find(const Node* pParent, unsigned long index) const
{
    // Pre-order: a match counts before the matches inside it.
    for (Node* pChild = pParent->firstChild(); pChild; pChild = pChild->nextSibling())
    {
        if (pChild->nodeType() == Node::ELEMENT_NODE && matches(pChild))
        {
            // _count runs on across the recursion: for index 2, two matches are passed over and
            // the third is returned.
            if (_count == index)
                return pChild;
            ++_count;
        }
        if (Node* pFound = find(pChild, index))
            return pFound;
    }
    return nullptr;
}

void ElementsByTagNameList::autoRelease()
{
    Document::deferRelease(_pParent->ownerDocument(), this);
}

} // namespace XML
} // namespace Kivo
