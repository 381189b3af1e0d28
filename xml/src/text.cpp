/*
 * A DOM text node that can be split in two. splitText copies the tail with tailAt and creates a
 * node from it, then insertTail cuts the original and links the new node in after it. Splitting
 * "Hello world" at 5 leaves "Hello" here and puts " world" in the new node.
 */
#include "kivo/xml/text.h"

#include "kivo/autoptr.h"

#include "kivo/xml/abstractcontainernode.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domexception.h"

namespace Kivo
{
namespace XML
{

const XMLString Text::NODE_NAME = "#text";

Text::Text(Document* pOwnerDocument, const XMLString& data) : CharacterData(pOwnerDocument, data) {}

Text::Text(Document* pOwnerDocument, const XMLChar* pData, std::size_t length)
    : CharacterData(pOwnerDocument, pData, length)
{
}

Text::Text(Document* pOwnerDocument, const Text& text) : CharacterData(pOwnerDocument, text) {}

Text::~Text() {}

Text* Text::splitText(unsigned long offset)
{
    // The tail must be copied before insertTail deletes it; tailAt also checks for a parent before
    // anything changes.
    XMLString tail = tailAt(offset);
    return insertTail(offset, ownerDocument()->createTextNode(tail));
}

XMLString Text::tailAt(unsigned long offset) const
{
    if (!_pParent)
        throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);
    return substringData(offset, length() - offset);
}

// Does not check for a parent itself, so tailAt must have succeeded first.
Text* Text::insertTail(unsigned long offset, Text* pTail)
{
    // The parent ends up holding the tail's only reference.
    AutoPtr<Text> tail(pTail);
    deleteData(offset, length() - offset);
    _pParent->insertBefore(pTail, nextSibling());
    return pTail;
}

const XMLString& Text::nodeName() const
{
    return NODE_NAME;
}

unsigned short Text::nodeType() const
{
    return TEXT_NODE;
}

XMLString Text::collectText() const
{
    return getData();
}

Node* Text::copyToDocument(bool, Document* pOwnerDocument) const
{
    return new Text(pOwnerDocument, *this);
}

} // namespace XML
} // namespace Kivo
