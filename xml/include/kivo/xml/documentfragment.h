#ifndef KIVO_XML_DOCUMENTFRAGMENT_H
#define KIVO_XML_DOCUMENTFRAGMENT_H

#include "kivo/xml/abstractcontainernode.h"

namespace Kivo
{
namespace XML
{

// A lightweight container for nodes; inserting it into a tree moves its
// children there and leaves it empty.
class DocumentFragment : public AbstractContainerNode
{
public:
    const XMLString& nodeName() const override;
    unsigned short nodeType() const override;

protected:
    explicit DocumentFragment(Document* pOwnerDocument);
    DocumentFragment(Document* pOwnerDocument, const DocumentFragment& fragment);
    ~DocumentFragment() override;
    Node* copyToDocument(bool deep, Document* pOwnerDocument) const override;

private:
    static const XMLString NODE_NAME;

    friend class Document;
};

} // namespace XML
} // namespace Kivo

#endif
