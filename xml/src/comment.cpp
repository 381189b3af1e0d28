/*
 * Implements the comment node, leaving its text and editing to CharacterData and adding only the
 * name, the type and copying.
 */
#include "kivo/xml/comment.h"

namespace Kivo
{
namespace XML
{

const XMLString Comment::NODE_NAME = "#comment";

Comment::Comment(Document* pOwnerDocument, const XMLString& data) : CharacterData(pOwnerDocument, data) {}

Comment::Comment(Document* pOwnerDocument, const Comment& comment) : CharacterData(pOwnerDocument, comment) {}

Comment::~Comment() {}

const XMLString& Comment::nodeName() const
{
    return NODE_NAME;
}

unsigned short Comment::nodeType() const
{
    return COMMENT_NODE;
}

// Comments have no children, so deep and shallow copies are the same.
Node* Comment::copyToDocument(bool, Document* pOwnerDocument) const
{
    return new Comment(pOwnerDocument, *this);
}

} // namespace XML
} // namespace Kivo
