#ifndef KIVO_XML_TEXT_H
#define KIVO_XML_TEXT_H

#include "kivo/xml/characterdata.h"

namespace Kivo
{
namespace XML
{

// Character data of an element.
class Text : public CharacterData
{
public:
    // Cuts the data at offset and inserts the tail as a new text node right
    // after this one; returns the new node (borrowed: the parent holds it).
    // A node without parent raises HIERARCHY_REQUEST_ERR.
    Text* splitText(unsigned long offset);

    const XMLString& nodeName() const override;
    unsigned short nodeType() const override;
    XMLString collectText() const override;

protected:
    Text(Document* pOwnerDocument, const XMLString& data);
    Text(Document* pOwnerDocument, const XMLChar* pData, std::size_t length);
    Text(Document* pOwnerDocument, const Text& text);
    ~Text() override;

    Node* copyToDocument(bool deep, Document* pOwnerDocument) const override;
    // The data from offset on, after checking that a split there is allowed.
    XMLString tailAt(unsigned long offset) const;
    // Cuts the data at offset and inserts pTail (made from tailAt(offset),
    // whose reference it takes over) after this node.
    Text* insertTail(unsigned long offset, Text* pTail);

private:
    static const XMLString NODE_NAME;

    friend class Document;
    friend class DOMBuilder;
};

} // namespace XML
} // namespace Kivo

#endif
