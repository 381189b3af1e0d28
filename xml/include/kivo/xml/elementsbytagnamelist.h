#ifndef KIVO_XML_ELEMENTSBYTAGNAMELIST_H
#define KIVO_XML_ELEMENTSBYTAGNAMELIST_H

#include "kivo/xml/nodelist.h"

namespace Kivo
{
namespace XML
{

// The descendant elements of a node that match a name, in document order
// (pre-order), read from the tree at every call; "*" matches any name. The
// node itself is never part of its list. Holds a reference to the node.
class ElementsByTagNameList : public NodeList
{
public:
    // Matches the qualified name.
    ElementsByTagNameList(const Node* pParent, const XMLString& name);

    Node* item(unsigned long index) const override;
    unsigned long length() const override;
    void autoRelease() override;

    static const XMLString WILDCARD;

protected:
    ~ElementsByTagNameList() override;
    virtual bool matches(const Node* pNode) const;

private:
    Node* find(const Node* pParent, unsigned long index) const;

    const Node* _pParent;
    XMLString _name;
    mutable unsigned long _count;
};

} // namespace XML
} // namespace Kivo

#endif
