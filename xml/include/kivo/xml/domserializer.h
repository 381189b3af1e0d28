#ifndef KIVO_XML_DOMSERIALIZER_H
#define KIVO_XML_DOMSERIALIZER_H

#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/xmlreader.h"

#include <climits>
#include <cstddef>

namespace Kivo
{
namespace XML
{

class Element;
class DeclHandler;
class LexicalHandler;
class Node;

// A reader whose input is a DOM tree: serialize walks a node and its
// subtree and fires the events a parser would fire for the same content,
// each to its handler when one is set. Namespace declarations held as
// attributes are reported as attributes; no prefix mapping events are
// produced. CDATA data that holds "]]>" is reported as several sections
// split inside it, as a document must write it. It has no features, cannot
// parse text, and never calls the entity resolver, the error handler or the
// declaration handler.
class DOMSerializer : public XMLReader
{
public:
    DOMSerializer();
    ~DOMSerializer() override;

    void setEntityResolver(EntityResolver* pResolver) override;
    EntityResolver* getEntityResolver() const override;
    void setDTDHandler(DTDHandler* pDTDHandler) override;
    DTDHandler* getDTDHandler() const override;
    void setContentHandler(ContentHandler* pContentHandler) override;
    ContentHandler* getContentHandler() const override;
    void setErrorHandler(ErrorHandler* pErrorHandler) override;
    ErrorHandler* getErrorHandler() const override;
    // Always raise: SAXNotSupportedException for the namespace features,
    // SAXNotRecognizedException for any other.
    void setFeature(const XMLString& featureId, bool state) override;
    bool getFeature(const XMLString& featureId) const override;
    // The lexical and declaration handler properties, as pointers only.
    void setProperty(const XMLString& propertyId, void* value) override;
    void setProperty(const XMLString& propertyId, const XMLString& value) override;
    void* getProperty(const XMLString& propertyId) const override;
    // Raise XMLException: the serializer reads no text.
    void parse(const XMLString& systemId) override;
    void parse(InputSource* pSource) override;
    void parseMemoryNP(const char* xml, std::size_t size) override;

    // Reports the node and everything below it; a document also reports its
    // document type. Exceptions of the handlers pass through.
    void serialize(const Node* pNode);

    // A handler that takes a whole node at once: where it says it takes
    // trees for the handlers set, serialize hands it the node, and it does
    // what the events for the node would have it do, at less cost.
    class TreeHandler
    {
    public:
        virtual bool takesTrees(const ContentHandler* pContentHandler, const DTDHandler* pDTDHandler,
                                const LexicalHandler* pLexicalHandler) const = 0;
        virtual void handleTree(const Node* pNode) = 0;

    protected:
        virtual ~TreeHandler() = default;
    };

    // The length of a text as an event's int; raises
    // InvalidArgumentException for a text longer than an int holds.
    static int eventLength(std::size_t length)
    {
        if (length > static_cast<std::size_t>(INT_MAX))
            throwTooLong();
        return static_cast<int>(length);
    }

    // Calls section(begin, end) for each CDATA section the data is reported
    // as, by the offsets of its text. A section cannot hold "]]>", but a
    // node can: adjacent sections merge when a document is built, and
    // "]]]]><![CDATA[>" is how a document writes "]]>" in CDATA. Such data
    // is several sections, split between the brackets and the ">".
    template <class Section> static void forEachCDATASection(const XMLString& data, Section section)
    {
        XMLString::size_type begin = 0;
        do
        {
            XMLString::size_type end = data.find("]]>", begin, 3);
            end = end == XMLString::npos ? data.size() : end + 2;
            section(begin, end);
            begin = end;
        } while (begin < data.size());
    }

private:
    [[noreturn]] static void throwTooLong();

    DOMSerializer(const DOMSerializer&) = delete;
    DOMSerializer& operator=(const DOMSerializer&) = delete;

    // Reports what comes before a node's children and returns the first
    // child to walk into (null when there is none to report).
    const Node* reportStart(const Node* pNode);
    // Reports what comes after a node's children.
    void reportEnd(const Node* pNode);
    void reportStartElement(const Element* pElement);
    void reportCDATASection(const XMLString& data);

    EntityResolver* _pEntityResolver;
    DTDHandler* _pDTDHandler;
    ContentHandler* _pContentHandler;
    ErrorHandler* _pErrorHandler;
    DeclHandler* _pDeclHandler;
    LexicalHandler* _pLexicalHandler;
    // The attributes of the element being reported.
    AttributesImpl _attributes;
};

} // namespace XML
} // namespace Kivo

#endif
