#include "kivo/drovik/soap/soapcontenthandler.h"

#include "kivo/bugcheck.h"
#include "kivo/drovik/drovikexception.h"

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

SOAPContentHandler::Node::Node() = default;

SOAPContentHandler::Node::Node(const Node& other) = default;

SOAPContentHandler::Node& SOAPContentHandler::Node::operator=(const Node& other) = default;

SOAPContentHandler::Node::~Node() = default;

SOAPContentHandler::SOAPContentHandler() = default;

SOAPContentHandler::SOAPContentHandler(const SOAPContentHandler& other) : _root(other._root)
{
    copyStack(other);
}

SOAPContentHandler& SOAPContentHandler::operator=(const SOAPContentHandler& other)
{
    if (this != &other)
    {
        _root = other._root;
        copyStack(other);
    }
    return *this;
}

SOAPContentHandler::~SOAPContentHandler() = default;

void SOAPContentHandler::copyStack(const SOAPContentHandler& other)
{
    // Every open node is the last child the document gave the one below it,
    // so the counts alone describe the path.
    while (!_stack.empty())
        _stack.pop();
    _nodes = other._nodes;
    _textBytes = other._textBytes;
    if (other._stack.empty())
        return;
    std::vector<Open> path;
    std::stack<Open, std::vector<Open>> rest = other._stack;
    while (!rest.empty())
    {
        path.push_back(rest.top());
        rest.pop();
    }
    Node* pNode = &_root;
    for (auto it = path.rbegin(); it != path.rend(); ++it)
    {
        _stack.push(Open{pNode, it->children});
        if (it + 1 != path.rend())
            pNode = &pNode->_children[it->children - 1];
    }
}

void SOAPContentHandler::setDocumentLocator(const Kivo::XML::Locator*) {}

void SOAPContentHandler::clear()
{
    // The elements a failed document left open lose the children an earlier
    // document left behind theirs, so that what is kept is what _nodes and
    // _textBytes count.
    while (!_stack.empty())
        closeTop();
    _pendingPrefixes.clear();
    if (!_root._children.empty())
    {
        _keptChildren.clear();
        if (_nodes <= MAX_KEPT_NODES && _textBytes <= MAX_KEPT_TEXT)
            _keptChildren.swap(_root._children);
    }
    _root = Node();
    _nodes = 0;
    _textBytes = 0;
}

void SOAPContentHandler::startDocument()
{
    clear();
    // The nodes of the last document serve this one: each element takes
    // over the node at its place, reset, with the storage of its strings.
    _root._children.swap(_keptChildren);
    _stack.push(Open{&_root, 0});
}

void SOAPContentHandler::closeTop()
{
    const Open& top = _stack.top();
    std::vector<Node>& children = top.pNode->_children;
    if (children.size() > top.children)
        children.erase(children.begin() + static_cast<std::ptrdiff_t>(top.children), children.end());
    _stack.pop();
}

void SOAPContentHandler::endDocument()
{
    if (!_stack.empty())
        closeTop();
}

void SOAPContentHandler::startElement(const Kivo::XML::XMLString& uri, const Kivo::XML::XMLString& localName,
                                      const Kivo::XML::XMLString& qname,
                                      const Kivo::XML::Attributes& attributes)
{
    if (_stack.size() > MAX_DEPTH)
        throw DeserializerException("SOAP message nested too deeply");
    Open& parent = _stack.top();
    std::vector<Node>& siblings = parent.pNode->_children;
    if (parent.children == siblings.size())
        siblings.emplace_back();
    Node* pNode = &siblings[parent.children];
    ++parent.children;
    ++_nodes;
    pNode->_name = localName.empty() ? qname : localName;
    KIVO_ASSERT(!pNode->_name.empty());
    pNode->_attributes.setAttributes(attributes);
    pNode->_namespace = uri;
    _textBytes += pNode->_name.size() + uri.size();
    for (int i = 0; i < attributes.getLength(); ++i)
        _textBytes += attributes.getValue(i).size();
    // A long text an earlier document left in the node goes with it.
    if (pNode->_value.capacity() > MAX_KEPT_TEXT)
        std::string().swap(pNode->_value);
    pNode->_value.clear();
    pNode->_textOffset = parent.pNode->_value.size();
    pNode->_prefixes.clear();
    pNode->_prefixes.swap(_pendingPrefixes);
    _stack.push(Open{pNode, 0});
}

void SOAPContentHandler::endElement(const Kivo::XML::XMLString&, const Kivo::XML::XMLString&,
                                    const Kivo::XML::XMLString&)
{
    closeTop();
}

void SOAPContentHandler::characters(const Kivo::XML::XMLChar ch[], int start, int length)
{
    _stack.top().pNode->_value.append(ch + start, static_cast<std::size_t>(length));
    _textBytes += static_cast<std::size_t>(length);
}

void SOAPContentHandler::ignorableWhitespace(const Kivo::XML::XMLChar[], int, int) {}

void SOAPContentHandler::processingInstruction(const Kivo::XML::XMLString&, const Kivo::XML::XMLString&) {}

void SOAPContentHandler::startPrefixMapping(const Kivo::XML::XMLString& prefix,
                                            const Kivo::XML::XMLString& uri)
{
    _pendingPrefixes.emplace_back(prefix, uri);
}

void SOAPContentHandler::endPrefixMapping(const Kivo::XML::XMLString&) {}

void SOAPContentHandler::skippedEntity(const Kivo::XML::XMLString&) {}

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo
