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
    // Every open node is the last child of the one below it, so the depth
    // alone describes the path.
    while (!_stack.empty())
        _stack.pop();
    if (other._stack.empty())
        return;
    _stack.push(&_root);
    while (_stack.size() < other._stack.size())
        _stack.push(&_stack.top()->_children.back());
}

void SOAPContentHandler::setDocumentLocator(const Kivo::XML::Locator*) {}

void SOAPContentHandler::clear()
{
    _root = Node();
    while (!_stack.empty())
        _stack.pop();
    _pendingPrefixes.clear();
}

void SOAPContentHandler::startDocument()
{
    clear();
    _stack.push(&_root);
}

void SOAPContentHandler::endDocument()
{
    if (!_stack.empty())
        _stack.pop();
}

void SOAPContentHandler::startElement(const Kivo::XML::XMLString& uri, const Kivo::XML::XMLString& localName,
                                      const Kivo::XML::XMLString& qname,
                                      const Kivo::XML::Attributes& attributes)
{
    if (_stack.size() > MAX_DEPTH)
        throw DeserializerException("SOAP message nested too deeply");
    Node* pParent = _stack.top();
    pParent->_children.emplace_back();
    Node* pNode = &pParent->_children.back();
    pNode->_name = localName.empty() ? qname : localName;
    KIVO_ASSERT(!pNode->_name.empty());
    pNode->_attributes.setAttributes(attributes);
    pNode->_namespace = uri;
    pNode->_textOffset = pParent->_value.size();
    pNode->_prefixes.swap(_pendingPrefixes);
    _pendingPrefixes.clear();
    _stack.push(pNode);
}

void SOAPContentHandler::endElement(const Kivo::XML::XMLString&, const Kivo::XML::XMLString&,
                                    const Kivo::XML::XMLString&)
{
    _stack.pop();
}

void SOAPContentHandler::characters(const Kivo::XML::XMLChar ch[], int start, int length)
{
    _stack.top()->_value.append(ch + start, static_cast<std::size_t>(length));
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
