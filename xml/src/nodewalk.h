#ifndef KIVO_XML_NODEWALK_H
#define KIVO_XML_NODEWALK_H

#include "kivo/xml/node.h"

namespace Kivo
{
namespace XML
{

// Visits the root and its subtree in document order, without recursion:
// how deep a document nests is bounded by memory, not by the machine stack.
// start(node) returns the node's first child to visit, or null; end(node)
// comes after the children.
template <class Start, class End> void walkNodes(const Node* pRoot, Start start, End end)
{
    const Node* pNode = pRoot;
    while (true)
    {
        if (const Node* pChild = start(pNode))
        {
            pNode = pChild;
            continue;
        }
        // Nothing below this node (left): end it and the ancestors whose
        // last child it was, then go on with the next sibling.
        while (true)
        {
            end(pNode);
            if (pNode == pRoot)
                return;
            if (const Node* pSibling = pNode->nextSibling())
            {
                pNode = pSibling;
                break;
            }
            pNode = pNode->parentNode();
        }
    }
}

} // namespace XML
} // namespace Kivo

#endif
