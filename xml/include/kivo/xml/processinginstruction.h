/*
 * Holds a processing instruction as a tree node whose data can be replaced through a setter, while
 * the target has none.
 */
#ifndef KIVO_XML_PROCESSINGINSTRUCTION_H
#define KIVO_XML_PROCESSINGINSTRUCTION_H

#include "kivo/xml/abstractnode.h"

namespace Kivo
{
namespace XML
{

// A processing instruction: a target and its data.
class ProcessingInstruction : public AbstractNode
{
public:
    const XMLString& target() const { return _target; }
    // Refers to the node's own string, so a caller that needs the text after a later change or the
    // node's end must copy it.
    const XMLString& getData() const { return _data; }
    // No check and no event.
    void setData(const XMLString& data);

    const XMLString& nodeName() const override;
    const XMLString& getNodeValue() const override;
    void setNodeValue(const XMLString& value) override;
    unsigned short nodeType() const override;

protected:
    // Constructors and destructor are protected: outside code can neither create nor delete such a
    // node directly, and Document does so as a friend.
    ProcessingInstruction(Document* pOwnerDocument, const XMLString& target, const XMLString& data);
    ProcessingInstruction(Document* pOwnerDocument, const ProcessingInstruction& processingInstruction);
    ~ProcessingInstruction() override;

    Node* copyToDocument(bool deep, Document* pOwnerDocument) const override;

private:
    XMLString _target;
    XMLString _data;

    friend class Document;
};

} // namespace XML
} // namespace Kivo

#endif
