#ifndef KIVO_XML_CHILDNODESLIST_H
#define KIVO_XML_CHILDNODESLIST_H

#include "kivo/xml/nodelist.h"

namespace Kivo
{
namespace XML
{

// The children of a node, live; holds a reference to the node.
class ChildNodesList : public NodeList
{
public:
    explicit ChildNodesList(const Node* pParent);

    Node* item(unsigned long index) const override;
    unsigned long length() const override;
    void autoRelease() override;

protected:
    ~ChildNodesList() override;

private:
    const Node* _pParent;
};

} // namespace XML
} // namespace Kivo

#endif
