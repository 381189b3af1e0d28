#ifndef KIVO_XML_DOMBUILDER_H
#define KIVO_XML_DOMBUILDER_H

#include "kivo/xml/contenthandler.h"
#include "kivo/xml/dtdhandler.h"
#include "kivo/xml/lexicalhandler.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Kivo
{
namespace XML
{

class AbstractContainerNode;
class AbstractNode;
class Document;
class InputSource;
class Name;
class NamePool;
class XMLReader;

// Builds a DOM document from the events of a reader. The builder registers
// itself with the reader as content, DTD and lexical handler when it is
// made, and keeps a cursor on the tree so that each node is appended in
// constant time. Adjacent character data of one kind (text, or the content
// of CDATA sections) becomes one node. Namespace declarations reported as
// prefix mappings are kept as xmlns attributes of the element that
// declares them, so that the document can be written out with every
// declaration in its place.
class DOMBuilder : public DTDHandler, public ContentHandler, public LexicalHandler
{
public:
    // The reader must outlive the builder. Every document shares the pool
    // when one is given (the builder holds a reference on it), and has a
    // pool of its own otherwise.
    DOMBuilder(XMLReader& xmlReader, NamePool* pNamePool = nullptr);
    // Leaves the reader's handlers as they are.
    ~DOMBuilder() override;

    // Each returns a new document that the caller must release. When the
    // reader or the tree fails, the partial document is released and the
    // exception passes on unchanged.
    virtual Document* parse(InputSource* pInputSource);
    virtual Document* parse(const XMLString& uri);
    virtual Document* parseMemoryNP(const char* xml, std::size_t size);

    // Ignored while the document has no document type.
    void notationDecl(const XMLString& name, const XMLString* publicId, const XMLString* systemId) override;
    void unparsedEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId,
                            const XMLString& notationName) override;

    void setDocumentLocator(const Locator* loc) override;
    void startDocument() override;
    void endDocument() override;
    // Raises std::bad_cast unless the attributes are an AttributesImpl.
    void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                      const Attributes& attributes) override;
    void endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname) override;
    void characters(const XMLChar ch[], int start, int length) override;
    // Kept as text, like any character data.
    void ignorableWhitespace(const XMLChar ch[], int start, int length) override;
    void processingInstruction(const XMLString& target, const XMLString& data) override;
    void startPrefixMapping(const XMLString& prefix, const XMLString& uri) override;
    void endPrefixMapping(const XMLString& prefix) override;
    // Becomes an entity reference node.
    void skippedEntity(const XMLString& name) override;

    void startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId) override;
    void endDTD() override;
    void startEntity(const XMLString& name) override;
    void endEntity(const XMLString& name) override;
    void startCDATA() override;
    void endCDATA() override;
    void comment(const XMLChar ch[], int start, int length) override;

private:
    DOMBuilder(const DOMBuilder&) = delete;
    DOMBuilder& operator=(const DOMBuilder&) = delete;

    template <class Start> Document* build(Start start);
    // Links a new node behind the last one at the current level; the tree
    // takes its own reference.
    void appendNode(AbstractNode* pNode);
    // Makes the node of the character data gathered so far, if any.
    void flushText();
    // Makes room for more characters of text.
    void growText(std::size_t more);
    // The name of the document's pool for the parts of an element or
    // attribute name. A reader passes the parts of a name that repeats in
    // the same strings, so the name last found for the local name's string
    // is compared first, before the pool hashes the parts.
    const Name& poolName(const XMLString& uri, const XMLString& localName, const XMLString& qname);

    struct Declaration
    {
        XMLString prefix;
        XMLString uri;
    };

    XMLReader& _xmlReader;
    NamePool* _pNamePool;
    Document* _pDocument;
    AbstractContainerNode* _pParent;
    AbstractNode* _pPrevious;
    bool _inCDATA;
    // The character data reported since the last node was made, and the
    // kind of node it makes (Node::TEXT_NODE or CDATA_SECTION_NODE; 0 for
    // none): a parser reports a text in pieces (at every line end and
    // entity reference), and the node is made once, at its full size.
    // The pieces are gathered in a buffer of the builder's own, which takes
    // a short piece in a few words.
    std::unique_ptr<XMLChar[]> _pText;
    std::size_t _textLength;
    std::size_t _textCapacity;
    unsigned short _textKind;
    bool _namespaces;
    // Prefix mappings reported for the next start tag.
    std::vector<Declaration> _declarations;
    // By the address of a local name's string, the pool's name last found
    // for it; cleared for every document, whose pool holds the names.
    struct NameHint
    {
        const XMLString* pLocalName;
        const Name* pName;
    };
    enum
    {
        NAME_HINTS = 32
    };
    NameHint _nameHints[NAME_HINTS];
};

} // namespace XML
} // namespace Kivo

#endif
