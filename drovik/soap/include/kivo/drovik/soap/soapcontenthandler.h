#ifndef KIVO_DROVIK_SOAP_SOAPCONTENTHANDLER_H
#define KIVO_DROVIK_SOAP_SOAPCONTENTHANDLER_H

#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/contenthandler.h"

#include <stack>
#include <string>
#include <vector>

namespace Kivo
{
namespace Drovik
{
namespace SOAP
{

// Builds the element tree of a SOAP message from parser events: names,
// namespaces, attributes and the text directly inside each element.
// Elements nested deeper than MAX_DEPTH are refused, so that a peer cannot
// make the tree's recursive copy and destruction exhaust the stack.
class SOAPContentHandler : public Kivo::XML::ContentHandler
{
public:
    static constexpr std::size_t MAX_DEPTH = 512;

    // One element of the parsed document.
    struct Node
    {
        Node();
        Node(const Node& other);
        Node& operator=(const Node& other);
        ~Node();

        // The local name, or the qualified name when there is none.
        std::string _name;
        std::string _namespace;
        // All character data directly inside the element, in order.
        std::string _value;
        // How much of the parent's character data came before the element,
        // which tells the text runs of mixed content apart.
        std::size_t _textOffset = 0;
        Kivo::XML::AttributesImpl _attributes;
        std::vector<Node> _children;
        // The namespace prefixes declared on the element (prefix, URI; the
        // empty prefix for a default namespace), for texts that are QNames.
        std::vector<std::pair<std::string, std::string>> _prefixes;
    };

    SOAPContentHandler();
    SOAPContentHandler(const SOAPContentHandler& other);
    SOAPContentHandler& operator=(const SOAPContentHandler& other);
    ~SOAPContentHandler() override;

    // The document node: nameless, with the document element as its child.
    const Node& content() const { return _root; }

    void setDocumentLocator(const Kivo::XML::Locator* loc) override;
    void startDocument() override;
    void endDocument() override;
    // Throws DeserializerException beyond MAX_DEPTH.
    void startElement(const Kivo::XML::XMLString& uri, const Kivo::XML::XMLString& localName,
                      const Kivo::XML::XMLString& qname, const Kivo::XML::Attributes& attributes) override;
    void endElement(const Kivo::XML::XMLString& uri, const Kivo::XML::XMLString& localName,
                    const Kivo::XML::XMLString& qname) override;
    void characters(const Kivo::XML::XMLChar ch[], int start, int length) override;
    void ignorableWhitespace(const Kivo::XML::XMLChar ch[], int start, int length) override;
    void processingInstruction(const Kivo::XML::XMLString& target, const Kivo::XML::XMLString& data) override;
    void startPrefixMapping(const Kivo::XML::XMLString& prefix, const Kivo::XML::XMLString& uri) override;
    void endPrefixMapping(const Kivo::XML::XMLString& prefix) override;
    void skippedEntity(const Kivo::XML::XMLString& name) override;

private:
    friend class Deserializer;

    // Drops the tree and the open elements, keeping the stack's storage.
    void clear();
    // Rebuilds _stack to point into this object's own _root along the path
    // that other's stack takes through other's tree.
    void copyStack(const SOAPContentHandler& other);

    Node _root;
    std::stack<Node*, std::vector<Node*>> _stack;
    // Declarations reported ahead of the element that carries them.
    std::vector<std::pair<std::string, std::string>> _pendingPrefixes;
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
