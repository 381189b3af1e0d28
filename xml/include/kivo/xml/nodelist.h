#ifndef KIVO_XML_NODELIST_H
#define KIVO_XML_NODELIST_H

#include "kivo/xml/domobject.h"

namespace Kivo
{
namespace XML
{

class Node;

// An ordered collection of nodes, read from the tree at every call.
class NodeList : public DOMObject
{
public:
    // Null when index is out of range.
    virtual Node* item(unsigned long index) const = 0;
    virtual unsigned long length() const = 0;

protected:
    ~NodeList() override;
};

} // namespace XML
} // namespace Kivo

#endif
