/*
 * A DOM node made of a target and its data, where the generic node name and value are just other
 * views of those same two strings.
 */
#include "kivo/xml/processinginstruction.h"

namespace Kivo
{
namespace XML
{

ProcessingInstruction::ProcessingInstruction(Document* pOwnerDocument, const XMLString& target,
                                             const XMLString& data)
    : AbstractNode(pOwnerDocument), _target(target), _data(data)
{
}

// Copies both strings into a node for the given document, which may differ from the source node's;
// copyToDocument relies on this.
ProcessingInstruction::ProcessingInstruction(Document* pOwnerDocument,
                                             const ProcessingInstruction& processingInstruction)
    : AbstractNode(pOwnerDocument, processingInstruction), _target(processingInstruction._target),
      _data(processingInstruction._data)
{
}

ProcessingInstruction::~ProcessingInstruction() {}

void ProcessingInstruction::setData(const XMLString& data)
{
    _data = data;
}

const XMLString& ProcessingInstruction::nodeName() const
{
    return _target;
}

const XMLString& ProcessingInstruction::getNodeValue() const
{
    return _data;
}

void ProcessingInstruction::setNodeValue(const XMLString& value)
{
    // Goes through setData so that both setters share one write path.
    setData(value);
}

unsigned short ProcessingInstruction::nodeType() const
{
    return PROCESSING_INSTRUCTION_NODE;
}

Node* ProcessingInstruction::copyToDocument(bool, Document* pOwnerDocument) const
{
    // The bool goes unused, so both values give the same copy.
    return new ProcessingInstruction(pOwnerDocument, *this);
}

} // namespace XML
} // namespace Kivo
