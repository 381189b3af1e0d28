// The Fast Infoset writer's tree path: a DOM node and its subtree, handed
// over by a DOMSerializer whose handlers the writer is, written with the
// octets the serializer's events would give, without the events: the
// attributes are read from the element's nodes rather than copied into a
// list, and the items go to the stream as the buffer fills rather than one
// by one.

#include "kivo/fastinfoset/fastinfosetwriter.h"

#include "kivo/xml/abstractcontainernode.h"
#include "kivo/xml/characterdata.h"
#include "kivo/xml/document.h"
#include "kivo/xml/documenttype.h"
#include "kivo/xml/element.h"
#include "kivo/xml/entity.h"
#include "kivo/xml/name.h"
#include "kivo/xml/notation.h"
#include "kivo/xml/processinginstruction.h"

#include <typeinfo>

namespace Kivo
{
namespace FastInfoset
{

using Kivo::XML::AbstractContainerNode;
using Kivo::XML::AbstractNode;
using Kivo::XML::CharacterData;
using Kivo::XML::Element;
using Kivo::XML::Node;

bool FastInfosetWriter::takesTrees(const Kivo::XML::ContentHandler* pContentHandler,
                                   const Kivo::XML::DTDHandler* pDTDHandler,
                                   const Kivo::XML::LexicalHandler* pLexicalHandler) const
{
    // The tree path writes without the events: a class derived from the
    // writer may override them, so it gets the events instead.
    return typeid(*this) == typeid(FastInfosetWriter) &&
           pContentHandler == static_cast<const Kivo::XML::ContentHandler*>(this) &&
           pDTDHandler == static_cast<const Kivo::XML::DTDHandler*>(this) &&
           pLexicalHandler == static_cast<const Kivo::XML::LexicalHandler*>(this);
}

void FastInfosetWriter::handleTree(const Node* pNode)
{
    // What is buffered goes to the stream once the node is written, and
    // also when a handler's failure cuts it short, as it would have gone
    // item by item. Bindings of the tree that a failure left open are
    // not kept.
    _treeContexts.clear();
    try
    {
        writeTree(pNode);
    }
    catch (...)
    {
        try
        {
            _writer.send();
        }
        catch (...)
        {
            // The first failure is the one reported.
        }
        throw;
    }
    _writer.send();
}

void FastInfosetWriter::writeTree(const Node* pRoot)
{
    // Every node of the DOM is an AbstractNode; the walk follows the links
    // as stored, in the order of firstChild and nextSibling, without
    // recursion (a document type, held apart, is one level more). Elements
    // and text, most of a document, are written here, the other nodes by
    // startTreeNode and endTreeNode.
    const AbstractNode* pTop = static_cast<const AbstractNode*>(pRoot);
    const AbstractNode* pNode = pTop;
    while (true)
    {
        unsigned short type = pNode->nodeType();
        const AbstractNode* pChild = nullptr;
        if (type == Node::ELEMENT_NODE)
        {
            const Element* pElement = static_cast<const Element*>(pNode);
            const Kivo::XML::Name& name = pElement->elementName();
            openTreeElement(name.namespaceURI(), name.localName(), name.qname(), pElement->firstAttribute());
            pChild = pElement->firstChildNode();
        }
        else if (type == Node::TEXT_NODE)
        {
            const std::string& data = static_cast<const CharacterData*>(pNode)->getData();
            writeTreeCharacters(
                data.data(), static_cast<std::size_t>(Kivo::XML::DOMSerializer::eventLength(data.length())));
        }
        else
            pChild = startTreeNode(pNode, type);
        if (pChild)
        {
            pNode = pChild;
            continue;
        }
        while (true)
        {
            if (type == Node::ELEMENT_NODE)
                closeTreeElement();
            else if (type != Node::TEXT_NODE)
                endTreeNode(pNode, type);
            if (pNode == pTop)
                return;
            if (const AbstractNode* pSibling = pNode->nextSiblingNode())
            {
                pNode = pSibling;
                break;
            }
            pNode = pNode->parentContainer();
            type = pNode->nodeType();
        }
    }
}

const AbstractNode* FastInfosetWriter::startTreeNode(const AbstractNode* pNode, unsigned short type)
{
    switch (type)
    {
    case Node::CDATA_SECTION_NODE:
        writeTreeCDATA(static_cast<const CharacterData*>(pNode)->getData());
        return nullptr;
    case Node::ENTITY_NODE:
    {
        const Kivo::XML::Entity* pEntity = static_cast<const Kivo::XML::Entity*>(pNode);
        unparsedEntityDecl(pEntity->nodeName(), &pEntity->publicId(), pEntity->systemId(),
                           pEntity->notationName());
        return nullptr;
    }
    case Node::PROCESSING_INSTRUCTION_NODE:
    {
        const auto* pPI = static_cast<const Kivo::XML::ProcessingInstruction*>(pNode);
        processingInstruction(pPI->target(), pPI->getData());
        return nullptr;
    }
    case Node::COMMENT_NODE:
    {
        const std::string& data = static_cast<const CharacterData*>(pNode)->getData();
        writeComment(data.data(), Kivo::XML::DOMSerializer::eventLength(data.length()));
        return nullptr;
    }
    case Node::DOCUMENT_NODE:
        startDocument();
        if (const Kivo::XML::DocumentType* pDoctype =
                static_cast<const Kivo::XML::Document*>(pNode)->doctype())
            writeTree(pDoctype);
        return static_cast<const AbstractContainerNode*>(pNode)->firstChildNode();
    case Node::DOCUMENT_TYPE_NODE:
    {
        const auto* pDoctype = static_cast<const Kivo::XML::DocumentType*>(pNode);
        startDTD(pDoctype->name(), pDoctype->publicId(), pDoctype->systemId());
        return pDoctype->firstChildNode();
    }
    case Node::DOCUMENT_FRAGMENT_NODE:
        return static_cast<const AbstractContainerNode*>(pNode)->firstChildNode();
    case Node::NOTATION_NODE:
    {
        const auto* pNotation = static_cast<const Kivo::XML::Notation*>(pNode);
        notationDecl(pNotation->nodeName(), &pNotation->publicId(), &pNotation->systemId());
        return nullptr;
    }
    default:
        // Attributes come with their element; entity references and what
        // they hold are not written.
        return nullptr;
    }
}

void FastInfosetWriter::endTreeNode(const AbstractNode*, unsigned short type)
{
    switch (type)
    {
    case Node::DOCUMENT_NODE:
        endDocument();
        break;
    case Node::DOCUMENT_TYPE_NODE:
        endDTD();
        break;
    default:
        break;
    }
}

void FastInfosetWriter::writeTreeCDATA(const std::string& data)
{
    // Several sections where the data holds "]]>", as a DOMSerializer
    // reports it.
    Kivo::XML::DOMSerializer::forEachCDATASection(
        data,
        [&](std::string::size_type begin, std::string::size_type end)
        {
            startCDATA();
            writeTreeCharacters(data.data() + begin,
                                static_cast<std::size_t>(Kivo::XML::DOMSerializer::eventLength(end - begin)));
            closeCDATA();
        });
}

} // namespace FastInfoset
} // namespace Kivo
