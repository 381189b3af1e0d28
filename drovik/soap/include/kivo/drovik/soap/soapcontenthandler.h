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

    // An open element and how many of its children the document being
    // read has given it so far; those behind them are left from an earlier
    // document, to be used again.
    struct Open
    {
        Node* pNode;
        std::size_t children;
    };

    // Drops the tree and the open elements, keeping the stack's storage.
    // The nodes of a small tree are put aside for the next document, whose
    // elements take them over with their storage.
    void clear();
    // Rebuilds _stack to point into this object's own _root along the path
    // that other's stack takes through other's tree.
    void copyStack(const SOAPContentHandler& other);
    // Ends the open element on top of the stack: the children left from an
    // earlier document behind its own go.
    void closeTop();

    // The trees kept aside for the next document at most.
    static constexpr std::size_t MAX_KEPT_NODES = 64;
    static constexpr std::size_t MAX_KEPT_TEXT = 16384;

    Node _root;
    std::stack<Open, std::vector<Open>> _stack;
    // The children of the last document's root while no document is read.
    std::vector<Node> _keptChildren;
    // What the document read so far holds: elements and bytes of text.
    std::size_t _nodes = 0;
    std::size_t _textBytes = 0;
    // Declarations reported ahead of the element that carries them.
    std::vector<std::pair<std::string, std::string>> _pendingPrefixes;
};

} // namespace SOAP
} // namespace Drovik
} // namespace Kivo

#endif
