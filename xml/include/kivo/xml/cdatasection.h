#ifndef KIVO_XML_CDATASECTION_H
#define KIVO_XML_CDATASECTION_H

#include "kivo/xml/text.h"

namespace Kivo
{
namespace XML
{

// Text written as a CDATA section.
class CDATASection : public Text
{
public:
    // As Text::splitText, but the tail is a CDATA section too.
    CDATASection* splitText(unsigned long offset);

    const XMLString& nodeName() const override;
    unsigned short nodeType() const override;

protected:
    CDATASection(Document* pOwnerDocument, const XMLString& data);
    CDATASection(Document* pOwnerDocument, const XMLChar* pData, std::size_t length);
    CDATASection(Document* pOwnerDocument, const CDATASection& section);
    ~CDATASection() override;

    Node* copyToDocument(bool deep, Document* pOwnerDocument) const override;

private:
    static const XMLString NODE_NAME;

    friend class Document;
    friend class DOMBuilder;
};

} // namespace XML
} // namespace Kivo

#endif
