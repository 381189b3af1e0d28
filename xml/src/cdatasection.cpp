/*
 * Implements a text node that differs from Text in its name, its node type and the kind of node
 * that splitting and copying produce.
 */
#include "kivo/xml/cdatasection.h"

#include "kivo/xml/document.h"

namespace Kivo
{
namespace XML
{

const XMLString CDATASection::NODE_NAME = "#cdata-section";

CDATASection::CDATASection(Document* pOwnerDocument, const XMLString& data) : Text(pOwnerDocument, data) {}

CDATASection::CDATASection(Document* pOwnerDocument, const XMLChar* pData, std::size_t length)
    : Text(pOwnerDocument, pData, length)
{
}

CDATASection::CDATASection(Document* pOwnerDocument, const CDATASection& section)
    : Text(pOwnerDocument, section)
{
}

CDATASection::~CDATASection() {}

// The tail is read before insertTail() changes anything. The cast relies on insertTail() handing
// back the node it was given, which is a CDATA section.
CDATASection* CDATASection::splitText(unsigned long offset)
{
    XMLString tail = tailAt(offset);
    return static_cast<CDATASection*>(insertTail(offset, ownerDocument()->createCDATASection(tail)));
}

const XMLString& CDATASection::nodeName() const
{
    return NODE_NAME;
}

unsigned short CDATASection::nodeType() const
{
    return CDATA_SECTION_NODE;
}

// The deep flag is ignored, as there are no children to copy.
Node* CDATASection::copyToDocument(bool, Document* pOwnerDocument) const
{
    return new CDATASection(pOwnerDocument, *this);
}

} // namespace XML
} // namespace Kivo
