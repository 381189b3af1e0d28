#ifndef KIVO_XML_COMMENT_H
#define KIVO_XML_COMMENT_H

#include "kivo/xml/characterdata.h"

namespace Kivo
{
namespace XML
{

// A comment; its text is not part of the text content.
class Comment : public CharacterData
{
public:
    const XMLString& nodeName() const override;
    unsigned short nodeType() const override;

protected:
    Comment(Document* pOwnerDocument, const XMLString& data);
    Comment(Document* pOwnerDocument, const Comment& comment);
    ~Comment() override;

    Node* copyToDocument(bool deep, Document* pOwnerDocument) const override;

private:
    static const XMLString NODE_NAME;

    friend class Document;
};

} // namespace XML
} // namespace Kivo

#endif
