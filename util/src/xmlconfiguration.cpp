/*
 * Keeps configuration values in a DOM tree and treats a key as a path walked from _pRootNode. The
 * load overloads end in the document or the node form, which set _pRootNode and _pDocument
 * together. Reading, writing, listing and removing first resolve the key with findNode, which
 * takes one step of the key at a time and hands it to the free functions before the class code. Of
 * these operations only setRaw lets missing nodes be created. Saving writes _pDocument, which can
 * be more than the tree below _pRootNode.
 */
#include "kivo/util/xmlconfiguration.h"

#include "configurationfile.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/numberparser.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domparser.h"
#include "kivo/xml/domwriter.h"
#include "kivo/xml/element.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/text.h"
#include "kivo/xml/xmlreader.h"
#include "kivo/xml/xmlwriter.h"

#include <map>

namespace Kivo
{
namespace Util
{

using XML::Attr;
using XML::Document;
using XML::Element;
using XML::Node;

namespace
{

using Iterator = std::string::const_iterator;

bool isElement(const Node* pNode)
{
    return pNode && pNode->nodeType() == Node::ELEMENT_NODE;
}

bool isElementNamed(const Node* pNode, const std::string& name)
{
    return isElement(pNode) && pNode->nodeName() == name;
}

// The next sibling that is an element of the same name.
Node* nextSameName(Node* pElement)
{
    Node* pSibling = pElement->nextSibling();
    while (pSibling && !isElementNamed(pSibling, pElement->nodeName()))
        pSibling = pSibling->nextSibling();
    return pSibling;
}

// Leaves the iterator on the stop character or at the end, so the caller has to step over it. A
// caller with one stop character passes it twice. Reaching the end is no error: "a[1" reads the
// same index as "a[1]".
std::string readUntil(Iterator& it, const Iterator& end, char stop1, char stop2)
{
    std::string text;
    while (it != end && *it != stop1 && *it != stop2)
        text += *it++;
    return text;
}

// Name step: the first child element of that name.
Node* findChild(const std::string& name, Node* pNode, bool create)
{
    for (Node* pChild = pNode->firstChild(); pChild; pChild = pChild->nextSibling())
    {
        if (isElementNamed(pChild, name))
            return pChild;
    }
    // An element without a name cannot be written as XML text.
    if (!create || name.empty())
        return nullptr;
    // The AutoPtr drops its reference on return, so the raw pointer handed back relies on the
    // reference held by the tree.
    AutoPtr<Element> pElement(pNode->ownerDocument()->createElement(name));
    return pNode->appendChild(pElement.get());
}

// Index step: the element index places after this one among its following
// same-name siblings; in the creating mode one more may be appended.
Node* findIndexed(int index, Node* pNode, bool create)
{
    if (!isElement(pNode))
        return nullptr;
    Node* pElement = pNode;
    int count = 1;
    // index counts down for each sibling found, so the remainder tells how far the tree falls
    // short. With two b elements, b[1] reaches 0 on the second, b[2] stops with 1 left and b[3]
    // with 2.
    while (index > 0 && pElement)
    {
        Node* pNext = nextSameName(pElement);
        if (!pNext)
            break;
        pElement = pNext;
        ++count;
        --index;
    }
    // Zero or a negative index skips the loop and yields the element itself, so b[0] and b are the
    // same node.
    if (index <= 0)
        return pElement;
    if (!create)
        return nullptr;
    // A remainder of 1 is the place right after the last sibling, which can be appended. Anything
    // more would leave a gap in the numbering.
    if (index > 1)
        throw InvalidArgumentException("Element index out of range.");
    // The root element of a document cannot have a sibling.
    Node* pParent = pNode->parentNode();
    if (!isElement(pParent))
        return nullptr;
    AutoPtr<Element> pNew(pNode->ownerDocument()->createElement(pNode->nodeName()));
    return pParent->appendChild(pNew.get());
}

// Attribute step.
Node* findAttribute(const std::string& name, Node* pNode, bool create)
{
    if (!isElement(pNode))
        return nullptr;
    Element* pElement = static_cast<Element*>(pNode);
    Attr* pAttr = pElement->getAttributeNode(name);
    if (pAttr || !create)
        return pAttr;
    AutoPtr<Attr> pNew(pNode->ownerDocument()->createAttribute(name));
    pElement->setAttributeNode(pNew.get());
    return pNew.get();
}

// Selection step: this element or a following one of the same name whose
// attribute has the value (a missing attribute counts as empty).
Node* findSelected(const std::string& name, const std::string& value, Node* pNode)
{
    if (!isElement(pNode))
        return nullptr;
    // The name step hands over the first element of its name, so the search covers the whole
    // group; after an index step it leaves out the earlier siblings. Nothing is created here, so
    // in setRaw a value without a match ends in NotFoundException.
    for (Node* pElement = pNode; pElement; pElement = nextSameName(pElement))
    {
        if (static_cast<Element*>(pElement)->getAttribute(name) == value)
            return pElement;
    }
    return nullptr;
}

} // namespace

// Holds no tree until something is loaded. findNode then has no start node, so getRaw returns
// false and setRaw throws.
XMLConfiguration::XMLConfiguration() : _separator('.') {}

XMLConfiguration::XMLConfiguration(char separator) : _separator(separator) {}

XMLConfiguration::XMLConfiguration(std::istream& istr, char separator) : _separator(separator)
{
    load(istr);
}

XMLConfiguration::XMLConfiguration(const std::string& path, char separator) : _separator(separator)
{
    load(path);
}

XMLConfiguration::XMLConfiguration(const XML::InputSource* pInputSource, char separator)
    : _separator(separator)
{
    load(pInputSource);
}

XMLConfiguration::XMLConfiguration(const XML::Document* pDocument, char separator) : _separator(separator)
{
    load(pDocument);
}

XMLConfiguration::XMLConfiguration(const XML::Node* pNode, char separator) : _separator(separator)
{
    load(pNode);
}

XMLConfiguration::~XMLConfiguration() = default;

void XMLConfiguration::load(std::istream& istr)
{
    XML::InputSource source(istr);
    load(&source);
}

void XMLConfiguration::load(const std::string& path)
{
    XML::InputSource source(path);
    load(&source);
}

void XMLConfiguration::load(const XML::InputSource* pInputSource)
{
    KIVO_ASSERT_NOT_NULL(pInputSource);
    XML::DOMParser parser;
    parser.setFeature(XML::XMLReader::FEATURE_NAMESPACES, false);
    // Drops whitespace-only text, so the indentation added by a pretty-printed save does not come
    // back as text nodes.
    parser.setFeature(XML::DOMParser::FEATURE_FILTER_WHITESPACE, true);
    AutoPtr<Document> pDocument(parser.parse(const_cast<XML::InputSource*>(pInputSource)));
    load(pDocument.get());
}

void XMLConfiguration::load(const XML::Document* pDocument)
{
    KIVO_ASSERT_NOT_NULL(pDocument);
    Document* pDoc = const_cast<Document*>(pDocument);
    // The old root goes before the old document that owns it.
    _pRootNode = AutoPtr<Node>(pDoc->documentElement(), true);
    // The second argument makes the AutoPtr take a reference of its own. The local pointer in the
    // InputSource form gives up its reference on return, and the document must outlive that.
    _pDocument = AutoPtr<Document>(pDoc, true);
}

void XMLConfiguration::load(const XML::Node* pNode)
{
    KIVO_ASSERT_NOT_NULL(pNode);
    // By the DOM rules a document has no owner document, so it needs the other overload to get
    // _pDocument set.
    if (pNode->nodeType() == Node::DOCUMENT_NODE)
    {
        load(static_cast<const Document*>(pNode));
        return;
    }
    // Keys now start at this node, while _pDocument holds the tree around it. save still writes
    // that whole document.
    _pRootNode = AutoPtr<Node>(const_cast<Node*>(pNode), true);
    _pDocument = AutoPtr<Document>(pNode->ownerDocument(), true);
}

void XMLConfiguration::loadEmpty(const std::string& rootElementName)
{
    AutoPtr<Document> pDocument(new Document);
    AutoPtr<Element> pRoot(pDocument->createElement(rootElementName));
    pDocument->appendChild(pRoot.get());
    load(pDocument.get());
}

void XMLConfiguration::save(std::ostream& ostr) const
{
    XML::DOMWriter writer;
    writer.setNewLine("\n");
    writer.setOptions(XML::XMLWriter::PRETTY_PRINT);
    save(writer, ostr);
}

void XMLConfiguration::save(const std::string& path) const
{
    XML::DOMWriter writer;
    writer.setNewLine("\n");
    writer.setOptions(XML::XMLWriter::PRETTY_PRINT);
    save(writer, path);
}

void XMLConfiguration::save(XML::DOMWriter& writer, std::ostream& ostr) const
{
    writer.writeNode(ostr, _pDocument.get());
}

void XMLConfiguration::save(XML::DOMWriter& writer, const std::string& path) const
{
    // Opened here so that every reason for failing reads as "cannot create".
    FileOutputStream ostr;
    createConfigurationFile(ostr, path);
    writer.writeNode(ostr, _pDocument.get());
    // Data may still sit in the stream's buffer, so a failed write might show up only now. Testing
    // the state before the flush could report success too early.
    ostr.flush();
    if (!ostr.good())
        throw WriteFileException(path);
}

bool XMLConfiguration::getRaw(const std::string& key, std::string& value) const
{
    const Node* pNode = findNode(key, false);
    if (!pNode)
        return false;
    value = pNode->collectText();
    return true;
}

void XMLConfiguration::setRaw(const std::string& key, const std::string& value)
{
    // Missing elements and attributes are added on the way. Null is left for a step that cannot
    // create, such as a selection without a match or an empty name.
    Node* pNode = findNode(key, true);
    if (!pNode)
        throw NotFoundException("Node not found in XMLConfiguration", key);
    if (pNode->nodeType() == Node::ATTRIBUTE_NODE)
    {
        pNode->setNodeValue(value);
        return;
    }
    // An element with child elements holds no value of its own: storing
    // one there would be lost (or mixed into the children's text) without
    // a word.
    Node* pText = nullptr;
    // The scan goes on after the first text node, because a child element further back must be
    // refused before the value changes.
    for (Node* pChild = pNode->firstChild(); pChild; pChild = pChild->nextSibling())
    {
        if (isElement(pChild))
            throw InvalidAccessException("Element with child elements has no value in XMLConfiguration", key);
        if (!pText && pChild->nodeType() == Node::TEXT_NODE)
            pText = pChild;
    }
    if (pText)
    {
        pText->setNodeValue(value);
    }
    else
    {
        AutoPtr<XML::Text> pNewText(_pDocument->createTextNode(value));
        pNode->appendChild(pNewText.get());
    }
}

// Lists the child elements under names that findNode accepts again: children b, c, b give "b",
// "c", "b[1]". The first of a name goes without an index, which means the same as [0]. The names
// are added to what range already holds.
void XMLConfiguration::enumerate(const std::string& key, std::vector<std::string>& range) const
{
    const Node* pNode = findNode(key, false);
    if (!pNode)
        return;
    std::map<std::string, int> counts;
    for (const Node* pChild = pNode->firstChild(); pChild; pChild = pChild->nextSibling())
    {
        if (!isElement(pChild))
            continue;
        const std::string& name = pChild->nodeName();
        int& count = counts[name];
        if (count == 0)
            range.push_back(name);
        else
            range.push_back(name + "[" + std::to_string(count) + "]");
        ++count;
    }
}

void XMLConfiguration::removeRaw(const std::string& key)
{
    // Looked up without creating, so removing an unknown key does not build its path first.
    Node* pNode = findNode(key, false);
    if (!pNode)
        return;
    if (pNode->nodeType() == Node::ELEMENT_NODE)
    {
        if (Node* pParent = pNode->parentNode())
            pParent->removeChild(pNode);
    }
    else if (pNode->nodeType() == Node::ATTRIBUTE_NODE)
    {
        // In the DOM an attribute has no parent node, so it is taken off through its owner
        // element.
        Attr* pAttr = static_cast<Attr*>(pNode);
        if (Element* pOwner = pAttr->ownerElement())
            pOwner->removeAttributeNode(pAttr);
    }
}

Node* XMLConfiguration::findNode(const std::string& key, bool create) const
{
    Iterator it = key.begin();
    return findNode(it, key.end(), const_cast<Node*>(_pRootNode.get()), create);
}

// Walks the key from left to right, each step starting at the node found by the one before.
// "srv[1].port" becomes findChild("srv"), findIndexed(1) and findChild("port"). An empty key
// returns the start node, and a step that finds nothing ends the loop with null.
Node* XMLConfiguration::findNode(Iterator& it, const Iterator& end, Node* pNode, bool create) const
{
    while (pNode && it != end)
    {
        if (*it != '[')
        {
            // Runs of separators count as one and leading ones vanish, so ".a..b" equals "a.b". A
            // trailing separator leaves an empty name, which matches nothing.
            while (it != end && *it == _separator)
                ++it;
            std::string name;
            while (it != end && *it != _separator && *it != '[')
                name += *it++;
            pNode = findChild(name, pNode, create);
            continue;
        }
        ++it;
        // The character after the bracket decides: "@" begins an attribute or selection step,
        // anything else is read as a number.
        if (it == end || *it != '@')
        {
            const std::string index = readUntil(it, end, ']', ']');
            if (it != end)
                ++it;
            pNode = findIndexed(NumberParser::parse(index), pNode, create);
            continue;
        }
        ++it;
        const std::string name = readUntil(it, end, ']', '=');
        if (it == end || *it == ']')
            // The key ends with an attribute; the rest is ignored.
            return findAttribute(name, pNode, create);
        ++it;
        std::string value;
        if (it != end && *it == '\'')
        {
            // Quotes let the value contain "]", as in [@n='a]b'], where the unquoted form would
            // stop after the a.
            ++it;
            value = readUntil(it, end, '\'', '\'');
            // The quote and the character after it (normally "]").
            for (int skip = 0; skip < 2 && it != end; ++skip)
                ++it;
        }
        else
        {
            value = readUntil(it, end, ']', ']');
            if (it != end)
                ++it;
        }
        pNode = findSelected(name, value, pNode);
    }
    return pNode;
}

} // namespace Util
} // namespace Kivo
