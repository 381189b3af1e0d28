#ifndef KIVO_XML_XMLWRITER_H
#define KIVO_XML_XMLWRITER_H

#include "kivo/xml/contenthandler.h"
#include "kivo/xml/dtdhandler.h"
#include "kivo/xml/lexicalhandler.h"
#include "kivo/xml/name.h"
#include "kivo/xml/namespacesupport.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Kivo
{

class OutputStreamConverter;
class TextEncoding;

namespace XML
{

class AbstractNode;
class Attr;
class Attributes;
class AttributesImpl;
class Element;
class Node;

// Writes events as XML text. It can be registered as content, lexical and
// DTD handler on a reader, and offers convenience operations for writing a
// document by hand. It checks well-formedness as far as its state allows:
// text that cannot be written well-formed (control characters, "]]>" in a
// CDATA section, "--" in a comment, "?>" in a processing instruction,
// invalid UTF-8) is refused with an XMLException, and so is a failure of
// the output stream. It escapes text and attribute values, chooses and
// declares namespace prefixes (generated ones are "ns1", "ns2", ...),
// writes attributes in ascending byte order of their names, and can
// pretty-print. Input is UTF-8, whatever the output encoding; each call
// that passes text passes whole UTF-8 sequences. A character the output
// encoding cannot hold is written as '?'.
class XMLWriter : public ContentHandler, public LexicalHandler, public DTDHandler
{
public:
    enum Options
    {
        // Newline "\n" by default, and no empty-element tags from endElement.
        CANONICAL_FORM = 1,
        // startDocument writes the XML declaration.
        WRITE_DECLARATION = 2,
        // Newlines and indentation; without it the writer adds no white space.
        PRETTY_PRINT = 4,
        // With PRETTY_PRINT, every attribute on a line of its own.
        PRETTY_PRINT_ATTRIBUTES = 8
    };

    // Selects the default: "\r\n", or "\n" under CANONICAL_FORM.
    static const std::string NEWLINE_DEFAULT;
    static const std::string NEWLINE_CR;
    static const std::string NEWLINE_CRLF;
    static const std::string NEWLINE_LF;

    // Writes UTF-8 and names it "UTF-8" in the declaration.
    XMLWriter(std::ostream& str, int options);
    // Writes in textEncoding, which the caller keeps alive; encodingName is
    // what the declaration names.
    XMLWriter(std::ostream& str, int options, const std::string& encodingName, TextEncoding& textEncoding);
    // As above; a null encoding means UTF-8, named "UTF-8".
    XMLWriter(std::ostream& str, int options, const std::string& encodingName, TextEncoding* pTextEncoding);
    // Neither checks nor completes the document.
    ~XMLWriter() override;

    XMLWriter(const XMLWriter&) = delete;
    XMLWriter& operator=(const XMLWriter&) = delete;

    // An empty string selects "\r\n".
    void setNewLine(const std::string& newLine);
    const std::string& getNewLine() const;
    void setIndent(const std::string& indent);
    const std::string& getIndent() const;
    // -1 outside a document or fragment, 0 at its top level, one more for
    // each open element.
    int depth() const { return _depth; }

    void setDocumentLocator(const Locator* loc) override;
    void startDocument() override;
    void endDocument() override;
    // A fragment may hold any number of top-level elements.
    void startFragment();
    void endFragment();

    void startElement(const XMLString& namespaceURI, const XMLString& localName, const XMLString& qname,
                      const Attributes& attributes) override;
    void startElement(const XMLString& namespaceURI, const XMLString& localName, const XMLString& qname);
    void endElement(const XMLString& namespaceURI, const XMLString& localName,
                    const XMLString& qname) override;
    void emptyElement(const XMLString& namespaceURI, const XMLString& localName, const XMLString& qname);
    void emptyElement(const XMLString& namespaceURI, const XMLString& localName, const XMLString& qname,
                      const Attributes& attributes);
    // An element with text and up to three attributes; pairs with an empty
    // name are left out, and empty text gives an empty element.
    void textElement(const XMLString& namespaceURI, const XMLString& localName, const XMLString& qname,
                     const XMLString& text, const XMLString& attr1 = XMLString(),
                     const XMLString& value1 = XMLString(), const XMLString& attr2 = XMLString(),
                     const XMLString& value2 = XMLString(), const XMLString& attr3 = XMLString(),
                     const XMLString& value3 = XMLString());

    void characters(const XMLChar ch[], int start, int length) override;
    void characters(const XMLString& str);
    void ignorableWhitespace(const XMLChar ch[], int start, int length) override;
    // Writes markup the caller has already escaped; only its UTF-8 is checked.
    void rawText(const XMLString& str);
    void processingInstruction(const XMLString& target, const XMLString& data) override;
    void startPrefixMapping(const XMLString& prefix, const XMLString& namespaceURI) override;
    void endPrefixMapping(const XMLString& prefix) override;
    void skippedEntity(const XMLString& name) override;

    void startCDATA() override;
    void endCDATA() override;
    void comment(const XMLChar ch[], int start, int length) override;
    void startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId) override;
    void endDTD() override;
    void startEntity(const XMLString& name) override;
    void endEntity(const XMLString& name) override;

    void notationDecl(const XMLString& name, const XMLString* publicId, const XMLString* systemId) override;
    void unparsedEntityDecl(const XMLString& name, const XMLString* publicId, const XMLString& systemId,
                            const XMLString& notationName) override;

    // True when some open context binds a prefix (the empty one included)
    // to the URI.
    bool isNamespaceMapped(const XMLString& namespaceURI) const;
    // "ns" and the next number; declares nothing. Numbering restarts with
    // every document and fragment.
    XMLString uniquePrefix();

    // Appends text to out as a writer with UTF-8 output writes it as
    // character data or, with attributeValue, as an attribute value between
    // quotation marks: escaped and checked the same way, an XMLException
    // for what the writer would refuse (out then holds the text before it).
    // For code that writes fixed markup around values without the events.
    static void appendEscaped(std::string_view text, bool attributeValue, std::string& out);

private:
    // Writes to str from now on, the writer being between documents: a
    // DOMWriter keeps its writer, and what that has set up, from one
    // stream to the next.
    void setStream(std::ostream& str);
    // Whether the writer, between documents, holds little enough to be
    // kept on the thread for a later DOMWriter: no room grown by a deep
    // document, many attributes or long names.
    bool holdsLittle() const;
    // The document or node, its subtree and its end, written straight from
    // the tree into the buffer: the same bytes as the events a DOMSerializer
    // reports for it, without the events. The buffer goes to the stream
    // when it is full and when the node is written, also when it throws.
    void writeNode(const Node* pNode);
    void writeSubtree(const Node* pRoot);
    // The same for UTF-8 output without pretty-printing, from a node of
    // the DOM's own classes: one loop over the tree's links as stored, the
    // common nodes (elements whose names are bound, with at most one
    // attribute, text) written here into the buffer, any other as
    // writeNodeStart and writeNodeEnd write it.
    void writeTree(const AbstractNode* pRoot);
    void writeTreeElementStart(const Element* pElement);
    // "<tag" and the attributes from pFirst on, the end of the start tag
    // still open before them, when the names are plain ASCII, bound and
    // each given once (a single value also needing no escape) and the
    // buffer has room; false (nothing written) otherwise.
    bool writeTreeTag(const XMLString& tag, const Attr* pFirst);
    struct Shape;
    // The shape the attributes from pFirst on have, with their values
    // listed by place, their length in all and whether all need no escape,
    // when the names can be written so; null otherwise.
    const Shape* treeShape(const Attr* pFirst, std::size_t& valuesLength, bool& plainValues);
    // The attributes of such a tag, some of whose values need escapes,
    // into the buffer, which has room for them.
    void writeTreeAttributes(const Shape& shape);
    bool sameResolvings(const Shape& shape) const;
    void writeTreeElementEnd();
    void writeTreeText(const XMLString& data);
    void writeTreeEscapedText(const XMLString& data);
    // What the serializer reports at the start of the node and at its end;
    // returns the first child to write, if any, and sets ends when the end
    // of the node writes something.
    const Node* writeNodeStart(const Node* pNode, bool& ends);
    void writeNodeEnd(const Node* pNode);
    void writeNodeElementStart(const Element* pElement);
    // The start tag of an element whose names are all bound already and
    // that carries no namespace declaration, written without a namespace
    // context of its own; false (nothing written) for any other element.
    bool writeBoundStartTag(const Element* pElement);
    // Lists the bound names of a tree tag's attributes, several from
    // pFirst on, with their values in the order written; false when one
    // is not bound.
    bool listBoundAttributes(const Node* pFirst);
    // The start tag of an element that declares namespaces as attributes
    // ("xmlns", "xmlns:p") and whose names are all bound once they are
    // declared, with a namespace context of its own; false when the general
    // way is to write it (with the context, when pushed, left to that).
    bool writeDeclaringStartTag(const Element* pElement);
    // The same for the public calls: such a tag as above, any other through
    // writeStartElement.
    void writeStartTag(const XMLString& namespaceURI, const XMLString& localName, const XMLString& qname,
                       const Attributes& attributes);
    // The name writeStartElement would give the element when that takes a
    // binding in scope and declares nothing; null when it would not.
    const XMLString* boundTagName(const XMLString& namespaceURI, const XMLString& localName,
                                  const XMLString& qname) const;
    // The name writeStartElement would give an attribute of such a tag;
    // null when it is a declaration or its prefix is not bound to its
    // namespace.
    const XMLString* boundAttributeName(const XMLString& namespaceURI, const XMLString& localName,
                                        const XMLString& qname) const;
    // boundTagName, or with attribute boundAttributeName, of a tree's name,
    // remembered under the current bindings: elements and attributes of a
    // tree share their names.
    const XMLString* resolvedName(const Name& name, bool attribute) const;
    struct ResolvedName;
    // The same with whether the written name is plain ASCII, which needs
    // no check when written; the look-up inline, the resolving not.
    const ResolvedName& resolvedEntry(const Name& name, bool attribute) const;
    const ResolvedName& resolveEntry(const Name& name, bool attribute, std::uint64_t hash) const;
    // Adds the attribute, in name order, to the scratch list of such a tag.
    void addBoundAttribute(const XMLString* pName, const XMLString* pValue);
    // "<tag" and the listed attributes.
    void writeBoundTag(const XMLString& tag, bool namesChecked);
    void writeNodeCDATA(const XMLString& data);

    // The work of the public calls of the same names, without the hand-off
    // to the stream at their end.
    void writeCharacters(const XMLChar* begin, const XMLChar* end);
    void writeComment(const XMLChar* begin, const XMLChar* end);
    void writeProcessingInstruction(const XMLString& target, const XMLString& data);
    void writeStartCDATA();
    void writeEndCDATA();

    void writeStartElement(const XMLString& namespaceURI, const XMLString& localName, const XMLString& qname,
                           const Attributes& attributes);
    void writeEndElement();
    XMLString elementPrefix(const XMLString& namespaceURI, const XMLString& localName, const XMLString& qname,
                            std::vector<XMLString>& used);
    XMLString attributePrefix(const XMLString& namespaceURI, const XMLString& qname,
                              std::vector<XMLString>& used);
    bool bindPrefix(const XMLString& prefix, const XMLString& namespaceURI,
                    const std::vector<XMLString>& used);
    bool findBoundPrefix(const XMLString& namespaceURI, bool allowDefault, XMLString& prefix) const;
    XMLString generatePrefix(const XMLString& namespaceURI);
    bool isBound(std::string_view prefix, const XMLString& namespaceURI) const;

    // Every change of the namespace bindings goes through these, so that
    // the last answers of uriOf and prefixOf are forgotten when a binding
    // they may rest on changes: a declaration, or leaving a context that
    // declared something.
    void pushNamespaceContext();
    void popNamespaceContext();
    // listed: whether the prefix joins those the context lists as declared
    // (the tree path lists its own when it needs them).
    bool declareNamespace(const XMLString& prefix, const XMLString& namespaceURI, bool listed = true);
    void listDeclaredPrefix(std::string_view prefix);
    void startNamespaces();
    void forgetLookups(std::size_t generation);
    // NamespaceSupport's getURI and getPrefix, remembering the last few
    // answers (the last one for prefixOf): element after element asks the
    // same.
    const XMLString& uriOf(std::string_view prefix) const;
    const XMLString& prefixOf(const XMLString& namespaceURI) const;

    void closeStartTag();
    void prettyPrint();
    void writeNewLine();
    void writeIndent(int levels);
    void writeXMLDeclaration();
    void writeEscaped(const XMLChar* begin, const XMLChar* end, bool attributeValue);
    void writeExternalId(const XMLString& publicId, const XMLString& systemId);
    void writeLiteral(const XMLString& literal);
    void openInternalSubset();
    void write(const XMLChar* begin, const XMLChar* end) { write(begin, std::size_t(end - begin)); }
    void write(const XMLString& str) { write(str.data(), str.size()); }
    void write(const char* str);
    void write(const XMLChar* data, std::size_t length)
    {
        if (length <= BUFFER_SIZE - _buffered)
        {
            copyShort(_pBuffer.get() + _buffered, data, length);
            _buffered += length;
        }
        else
            writeLarge(data, length);
    }
    // Most pieces are markup of one or two characters: copied here rather
    // than by a call.
    static void copyShort(XMLChar* p, const XMLChar* data, std::size_t length)
    {
        if (length >= 8 && length <= 16)
        {
            // Two words, overlapping: names and short texts.
            std::memcpy(p, data, 8);
            std::memcpy(p + length - 8, data + length - 8, 8);
        }
        else if (length >= 4 && length < 8)
        {
            std::memcpy(p, data, 4);
            std::memcpy(p + length - 4, data + length - 4, 4);
        }
        else if (length > 2)
            std::char_traits<XMLChar>::copy(p, data, length);
        else if (length > 0)
        {
            p[0] = data[0];
            if (length == 2)
                p[1] = data[1];
        }
    }
    // before and the name checked as writeChecked does, and with attribute
    // "=\"" after it, in one go where the buffer has room and the name
    // needs no further check.
    void writeTagName(const XMLString& before, const XMLString& name, bool attribute);
    // "</tag>".
    void writeEndTag(const XMLString& tag);
    // Flushes the buffer, then buffers the text or, when it does not fit,
    // writes it through.
    void writeLarge(const XMLChar* data, std::size_t length);
    // For strings the writer has not checked (names, identifiers): on the
    // direct path their UTF-8 is checked here, as the converter would.
    void writeChecked(const XMLString& str);
    // " name=\"value\"" in a start tag, or on a line of its own.
    void writeTagAttribute(const XMLString& name, const XMLString& value);
    // The same in one go for a value that needs no escape, where it fits
    // the buffer on the tag's line; false (nothing written) otherwise.
    // nameChecked: the name has been written, and so checked, before.
    bool writePlainAttribute(const XMLString& name, const XMLString& value, bool nameChecked);
    // Hands what the current call has written so far to the stream; every
    // public call ends with it (checkStream), also when it throws
    // (BufferFlush).
    void flushBuffer();
    void writeThrough(const XMLChar* data, std::streamsize length);
    void checkStream();

    class BufferFlush;

    // What a writer made for each message would otherwise allocate anew
    // (the buffer, the UTF-8 encoding, the namespace support, the scratch
    // lists), kept on the thread from the writer last destroyed there.
    struct SpareParts;
    void takeSpareParts(bool takeUTF8);
    void giveSpareParts();

    std::ostream* _pStr;
    std::unique_ptr<TextEncoding> _pInEncoding;
    // Set when the writer made the output encoding itself.
    std::unique_ptr<TextEncoding> _pOwnedOutEncoding;
    TextEncoding* _pOutEncoding;
    // Whether that is UTF-8, told once (the writer keeps its encoding).
    bool _utf8Out = false;
    std::unique_ptr<OutputStreamConverter> _pConverter;
    // Where the bytes go: the converter, or the target itself when the
    // output is UTF-8 and converting would only repeat the writer's own
    // checks of its input.
    std::ostream* _pOut;
    // The text of one public call, gathered here and handed to the stream
    // buffer at once.
    enum
    {
        BUFFER_SIZE = 4096
    };
    std::unique_ptr<char[]> _pBuffer;
    std::size_t _buffered;
    // Set when a write through to the stream leaves it (or the target
    // behind the converter) failed; the tree path looks at it after each
    // node rather than at the streams.
    bool _streamFailed = false;
    int _options;
    XMLString _encodingName;
    XMLString _newLine;
    int _depth;
    int _elementCount;
    bool _inFragment;
    bool _inCDATA;
    bool _inDTD;
    bool _inInternalSubset;
    bool _contentWritten;
    bool _unclosedStartTag;
    // Stacks whose entries past the count keep their storage for reuse.
    struct OpenElement
    {
        XMLString qname;
        XMLString namespaceURI;
        XMLString localName;
    };
    std::vector<OpenElement> _openElements;
    std::size_t _openElementCount = 0;
    // The element name each open start tag was written with, so that its end
    // tag names it the same way whatever was declared since.
    std::vector<XMLString> _openTags;
    std::size_t _openTagCount = 0;
    // Per open tag, how its end tag is named: from its entry in _openTags,
    // when it was written the general way with a namespace context of its
    // own, or as the qualified or local name of its open element.
    enum OpenTagKind : char
    {
        OPEN_TAG_GENERAL,
        OPEN_TAG_QNAME,
        OPEN_TAG_LOCAL_NAME
    };
    std::vector<char> _openTagKinds;
    std::unique_ptr<NamespaceSupport> _pNamespaces;
    // Per open namespace context, innermost last: whether it declared a
    // prefix, the bindings' generation when it was opened (which its end
    // returns to) and where its prefixes begin in the list of those the
    // open contexts declared (entries past the count keep their storage).
    struct Context
    {
        bool binds;
        std::size_t generation;
        std::size_t declaredStart;
    };
    std::vector<Context> _contexts;
    std::vector<XMLString> _declaredPrefixes;
    std::size_t _declaredCount = 0;
    // Set when a prefix was declared or a context ended with none of this
    // writer's open: the bindings may then differ from those of a reset.
    bool _baseContextChanged = false;
    struct URILookup
    {
        XMLString prefix;
        const XMLString* pURI = nullptr;
    };
    mutable std::array<URILookup, 4> _uriLookups;
    mutable std::size_t _nextURILookup = 0;
    mutable const XMLString* _pLastPrefix = nullptr;
    mutable XMLString _lastURIAsked;
    // The bindings in force, told by a number: what resolvedName remembers
    // holds under the same number. The bindings of a reset are always
    // BASE_GENERATION; a declaration leads from one generation to the next
    // the same way each time (the last few such steps are remembered), and
    // the end of a context returns to the generation it began in, so that
    // document after document with the same declarations finds its names'
    // look-ups again.
    static constexpr std::size_t BASE_GENERATION = 1;
    mutable std::size_t _lookupGeneration = BASE_GENERATION;
    std::size_t _lastGeneration = BASE_GENERATION;
    struct BindingStep
    {
        std::size_t from = 0;
        std::size_t to = 0;
        XMLString prefix;
        XMLString namespaceURI;
    };
    std::array<BindingStep, 8> _bindingSteps;
    std::size_t _nextBindingStep = 0;
    std::size_t bindingStep(const XMLString& prefix, const XMLString& namespaceURI);
    // Documents and fragments started: the steps and tags above are
    // remembered from the second on, so that a writer made for one
    // document does not pay for remembering what it will not meet again.
    std::size_t _documentCount = 0;
    // Counts the trees written: a name's address may be another name's in
    // a later tree, so what is remembered by address is checked against the
    // name's text once in each tree before it is used.
    std::size_t _treeCount = 0;
    mutable std::size_t _lastStamp = 0;
    struct ResolvedName
    {
        // The name's address, with the lowest bit set for an attribute.
        std::uintptr_t key = 0;
        std::size_t generation = 0;
        std::size_t tree = 0;
        // Tells this resolving from any other.
        std::size_t stamp = 0;
        const XMLString* pWritten = nullptr;
        bool ascii = false;
        // The name's parts when it was resolved.
        XMLString qname;
        XMLString namespaceURI;
        XMLString localName;
    };
    // Made with the first tree written.
    mutable std::unique_ptr<std::array<ResolvedName, 64>> _pResolvedNames;
    // Set once a text longer than this was copied into one of the writer's
    // lists or look-ups (a name's parts in all, a prefix, a URI, a tag):
    // the copy keeps its room, and such a writer leaves none of them to the
    // next one on its thread, as the length is the input's choice.
    static constexpr std::size_t LONG_TEXT = 768;
    mutable bool _longTextKept = false;
    void noteKept(std::size_t length) const { _longTextKept |= length > LONG_TEXT; }
    const ResolvedName* checkedEntry(const ResolvedName& entry, const Name& name) const;
    int _prefixCounter;
    bool _contextPushed;
    XMLString _indent;
    // Closing brackets at the end of the text of the open CDATA section, so
    // that "]]>" is refused also when it spans calls.
    int _cdataBrackets;

    // Scratch space of writeStartElement, kept so that writing element
    // after element does not allocate: which attributes declare
    // namespaces, the prefixes in use, each attribute's prefix, and the
    // names and values of what the tag will carry, written in name order.
    // Name and value point into the attributes or the namespace context
    // (both unchanged while the tag is written); a null name stands for
    // the record's own composed one.
    struct TagAttribute
    {
        const XMLString& name() const { return pName ? *pName : composedName; }

        const XMLString* pName;
        const XMLString* pValue;
        XMLString composedName;
    };
    std::vector<char> _isDeclaration;
    std::vector<XMLString> _usedPrefixes;
    std::vector<XMLString> _attributePrefixes;
    std::vector<TagAttribute> _tagAttributes;
    std::vector<std::size_t> _tagAttributeOrder;
    // General start tags that declared nothing of their own, as they were
    // written: under the same bindings, with the same prefixes declared by
    // their context, the same names and the same attribute names, a tag is
    // written the same way again (envelope after envelope of messages).
    struct WrittenAttribute
    {
        XMLString name;
        // The attribute's place, or -1 for a declaration of the context.
        int index;
        XMLString declaredURI;
    };
    struct WrittenTag
    {
        std::size_t generation = 0;
        XMLString namespaceURI;
        XMLString localName;
        XMLString qname;
        std::vector<XMLString> attributeNames;
        std::vector<XMLString> declared;
        XMLString tag;
        std::vector<WrittenAttribute> written;
    };
    std::array<WrittenTag, 4> _writtenTags;
    std::size_t _nextWrittenTag = 0;
    const WrittenTag* findWrittenTag(const XMLString& namespaceURI, const XMLString& localName,
                                     const XMLString& qname, const Attributes& attributes) const;
    void keepWrittenTag(const XMLString& namespaceURI, const XMLString& localName, const XMLString& qname,
                        const Attributes& attributes, std::size_t tagAttributeCount);
    void writeTagAttributes(const WrittenTag& written, const Attributes& attributes);

    // Scratch space of the tree path: the end tags of the open elements
    // (written name, and whether the element has a namespace context of
    // its own) and an element's attributes for the general start tag; and
    // of every path, the names and values of a bound start tag in the
    // order written.
    struct NodeTag
    {
        const XMLString* pTag;
        bool ownContext;
    };
    void writeElementEnd(const NodeTag& tag);
    std::vector<NodeTag> _nodeTags;
    // Per open node of writeTree: whether it is an element.
    std::vector<char> _treeElements;
    std::unique_ptr<AttributesImpl> _pNodeAttributes;
    struct NodeAttribute
    {
        const XMLString* pName;
        const XMLString* pValue;
    };
    std::vector<NodeAttribute> _nodeAttributes;
    // Of the last two bound tree tags that had several attributes, their
    // names as the element lists them and the order they were written in
    // (each written name with its place in that list), under the count of
    // forgotten look-ups they were resolved in: an element with the same
    // names, as record after record has, is written in that order without
    // resolving and sorting them again. Then the values of the element
    // being written, by place.
    struct ShapeEntry
    {
        const XMLString* pName;
        std::size_t position;
    };
    static constexpr std::size_t NO_SHAPE = ~std::size_t(0);
    struct Shape
    {
        std::size_t generation = NO_SHAPE;
        std::vector<const Name*> names;
        std::vector<ShapeEntry> order;
        // For writeTree: whether the written names are plain ASCII, each
        // written once, and their length in all: such a tag is written in
        // one piece.
        bool plain = false;
        std::size_t namesLength = 0;
        // For writeTree, which keeps its shapes from tree to tree: the last
        // tree that used it and the resolvings of its names it was made
        // from, which hold while each name's entry holds them.
        std::size_t tree = 0;
        std::vector<std::size_t> stamps;
    };
    std::array<Shape, 2> _shapes;
    // The shapes of writeTree, in slots chosen by their names, and the
    // names of the element being written.
    std::array<Shape, 16> _treeShapes;
    std::vector<const Name*> _shapeNames;
    std::size_t _lastShape = 0;
    // Whether the listed attributes' names have been written before.
    bool _namesChecked = false;
    std::vector<const XMLString*> _shapeValues;

    friend class DOMWriter;
};

} // namespace XML
} // namespace Kivo

#endif
