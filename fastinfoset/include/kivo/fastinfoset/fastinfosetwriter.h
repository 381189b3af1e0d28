#ifndef KIVO_FASTINFOSET_FASTINFOSETWRITER_H
#define KIVO_FASTINFOSET_FASTINFOSETWRITER_H

#include "kivo/fastinfoset/bitstreamwriter.h"
#include "kivo/fastinfoset/documentvocabulary.h"
#include "kivo/fastinfoset/encoding.h"
#include "kivo/fastinfoset/encodingalgorithm.h"
#include "kivo/fastinfoset/fiscontenthandler.h"
#include "kivo/fastinfoset/fisdocumenthandler.h"
#include "kivo/fastinfoset/hashvocabulary.h"
#include "kivo/fastinfoset/notation.h"
#include "kivo/fastinfoset/unparsedentity.h"
#include "kivo/xml/domserializer.h"
#include "kivo/xml/dtdhandler.h"
#include "kivo/xml/lexicalhandler.h"
#include "kivo/xml/namespacesupport.h"

#include <cstring>
#include <memory>
#include <ostream>
#include <stack>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Kivo
{

namespace XML
{
class AbstractNode;
class Attr;
class Attributes;
class Element;
class Node;
} // namespace XML

namespace FastInfoset
{

// Turns SAX events (content, lexical, DTD and typed data) into one Fast
// Infoset document per startDocument/endDocument pair. Strings and names
// are indexed in the document vocabulary; the header carries the initial
// vocabulary a reader cannot know beforehand. A DOMSerializer whose
// handlers it is hands it the tree itself, which it writes as the events
// would have it write.
class FastInfosetWriter : public FISContentHandler,
                          public Kivo::XML::LexicalHandler,
                          public Kivo::XML::DTDHandler,
                          public FISDocumentHandler,
                          public Kivo::XML::DOMSerializer::TreeHandler
{
public:
    explicit FastInfosetWriter(std::ostream& out);
    FastInfosetWriter(std::ostream& out, bool writeXMLDeclaration, const DocumentVocabulary& vocabulary);
    FastInfosetWriter(std::ostream& out, bool writeXMLDeclaration, DocumentVocabulary::VocabularyImpl impl);
    ~FastInfosetWriter() override;

    FastInfosetWriter(const FastInfosetWriter&) = delete;
    FastInfosetWriter& operator=(const FastInfosetWriter&) = delete;

    // ContentHandler
    void setDocumentLocator(const Kivo::XML::Locator* loc) override;
    void startDocument() override;
    void endDocument() override;
    void startElement(const std::string& namespaceURI, const std::string& localName, const std::string& qname,
                      const Kivo::XML::Attributes& attributes) override;
    void endElement(const std::string& namespaceURI, const std::string& localName,
                    const std::string& qname) override;
    void characters(const char ch[], int start, int length) override;
    void ignorableWhitespace(const char ch[], int start, int length) override;
    void processingInstruction(const std::string& target, const std::string& data) override;
    void startPrefixMapping(const std::string& prefix, const std::string& uri) override;
    void endPrefixMapping(const std::string& prefix) override;
    void skippedEntity(const std::string& name) override;

    // FISContentHandler: typed values become algorithm-encoded chunks;
    // consecutive values of one type share a chunk.
    void binaryData(const char* data, unsigned int size) override;
    void encodedData(const Kivo::UUID& uuid) override;
    void encodedData(double value) override;
    void encodedData(float value) override;
    void encodedData(bool value) override;
    void encodedData(Kivo::Int64 value) override;
    void encodedData(Kivo::Int32 value) override;
    void encodedData(Kivo::Int16 value) override;

    // LexicalHandler
    void startDTD(const std::string& name, const std::string& publicId, const std::string& systemId) override;
    void endDTD() override;
    void startEntity(const std::string& name) override;
    void endEntity(const std::string& name) override;
    void startCDATA() override;
    void endCDATA() override;
    void comment(const char ch[], int start, int length) override;

    // DTDHandler: declarations are kept only before startDocument, for the header.
    void notationDecl(const std::string& name, const std::string* publicId,
                      const std::string* systemId) override;
    void unparsedEntityDecl(const std::string& name, const std::string* publicId, const std::string& systemId,
                            const std::string& notationName) override;

    // FISDocumentHandler; settings take effect at the next startDocument.
    void setDocumentVocabulary(const DocumentVocabulary& vocabulary) override;
    const DocumentVocabulary& getDocumentVocabulary() const override { return _vocabulary; }
    DocumentVocabulary& getDocumentVocabulary() override { return _vocabulary; }
    void setWriteXMLDeclaration(bool flag) override { _writeXMLDeclaration = flag; }
    void setExternalVocabulary(const std::string& uri, const DocumentVocabulary& vocabulary) override;

    // DOMSerializer::TreeHandler: trees for a serializer of which the writer
    // is the content, DTD and lexical handler; an object of a class derived
    // from the writer takes none, and gets the events.
    bool takesTrees(const Kivo::XML::ContentHandler* pContentHandler,
                    const Kivo::XML::DTDHandler* pDTDHandler,
                    const Kivo::XML::LexicalHandler* pLexicalHandler) const override;
    void handleTree(const Kivo::XML::Node* pNode) override;

    void characters(const std::string& text);
    void startElement(const std::string& namespaceURI, const std::string& localName,
                      const std::string& qname);
    void emptyElement(const std::string& namespaceURI, const std::string& localName,
                      const std::string& qname);
    void emptyElement(const std::string& namespaceURI, const std::string& localName, const std::string& qname,
                      const Kivo::XML::Attributes& attributes);
    void dataElement(const std::string& namespaceURI, const std::string& localName, const std::string& qname,
                     const std::string& data, const std::string& attr1 = std::string(),
                     const std::string& value1 = std::string(), const std::string& attr2 = std::string(),
                     const std::string& value2 = std::string(), const std::string& attr3 = std::string(),
                     const std::string& value3 = std::string());
    void startFragment();
    void endFragment();

    // Strings up to this many octets are indexed (a negative limit indexes all).
    int getMaxIndexedStringLength() const { return _maxIndexedStringLength; }
    void setMaxIndexedStringLength(int length) { _maxIndexedStringLength = length; }

    // An attribute with its strings copied (the writer refers to the
    // attributes it is given in place).
    struct AttributeValue
    {
        std::string prefix;
        std::string value;
        std::string namespaceURI;
        std::string localName;
    };

private:
    enum State
    {
        UNINITIALIZED = 0,
        DOCUMENT = 1,
        ELEMENT = 2,
        CDATA = 3,
        DTD = 4
    };
    // The namespace attributes (prefix, namespace name) of the element
    // being written; the records keep the room of their strings from one
    // element, and one writer, to the next.
    struct NamespaceAttributes
    {
        struct Record
        {
            std::string first;  // the prefix
            std::string second; // the namespace name
            // The strings' indexes in their tables, found in the tables'
            // generation (0 when not known).
            mutable unsigned prefixIndex = 0;
            mutable unsigned uriIndex = 0;
            mutable UInt64 tableGeneration = 0;
        };
        std::vector<Record> records;
        std::size_t count = 0;

        bool empty() const { return count == 0; }
        void clear() { count = 0; }
        void add(const std::string& prefix, const std::string& uri)
        {
            add(prefix.data(), prefix.size(), uri);
        }
        void add(const char* prefix, std::size_t prefixLength, const std::string& uri)
        {
            if (count == records.size())
                records.emplace_back();
            // Siblings mostly declare what the one before declared: the
            // record keeps its strings and their indexes then.
            Record& record = records[count++];
            if (record.first.size() != prefixLength ||
                (prefixLength != 0 && std::memcmp(record.first.data(), prefix, prefixLength) != 0))
            {
                record.first.assign(prefix, prefixLength);
                record.tableGeneration = 0;
            }
            if (record.second != uri)
            {
                record.second = uri;
                record.tableGeneration = 0;
            }
        }
        const Record* begin() const { return records.data(); }
        const Record* end() const { return records.data() + count; }
        void swap(NamespaceAttributes& other)
        {
            records.swap(other.records);
            std::swap(count, other.count);
        }
    };

    // The events of the element start, with its attributes either from a
    // list or from the first of an element's attribute nodes; the items
    // are left in the buffer (see _writer.send()). Likewise for the ends.
    void openElement(const std::string& namespaceURI, const std::string& localName, const std::string& qname,
                     const Kivo::XML::Attributes* pAttributes, const Kivo::XML::Attr* pFirstAttr);
    void closeElement();
    // The same for the tree path, from where the events' own forms are
    // not inlined.
    void openTreeElement(const std::string& namespaceURI, const std::string& localName,
                         const std::string& qname, const Kivo::XML::Attr* pFirstAttr);
    void closeTreeElement();
    // The tree path's own bindings: while the events' bindings hold only
    // "xml" and "xmlns" (no caller mapped a prefix and no element of the
    // events declared one) and the next element's context would declare
    // nothing before it (the outermost context lists "xml" and "xmlns"),
    // the elements of a tree are written with bindings that refer to the
    // tree's strings, pushed and popped with each element, which give what
    // the events' bindings would.
    bool treeBindingsUsable() const
    {
        return !_callerMappings && _ownPrefixes.empty() && !_contextDeclares.back();
    }
    void openOwnTreeElement(const std::string& namespaceURI, const std::string& localName,
                            const std::string& qname, const Kivo::XML::Attr* pFirstAttr);
    void closeOwnTreeElement();
    struct TreeBinding;
    void resetTreeBindings();
    // The binding whose prefix the events' bindings give for uri (the
    // innermost binding of it, the least prefix of its context), or null.
    TreeBinding* treePrefixOf(const std::string& uri);
    TreeBinding* findTreePrefix(const std::string& uri);
    // The URI bound to the prefix, or null.
    const std::string* treeURIOf(const char* prefix, std::size_t length) const;
    // False when the element's context binds the prefix already.
    bool declareTreePrefix(const char* prefix, std::size_t length, const std::string& uri);
    // The prefix of a qualified name, or where it has none the prefix
    // bound to uri (empty when none); it refers to the name's octets or
    // to a binding's.
    std::string_view treeNamePrefix(const std::string& qname, const std::string& uri);
    // Declares prefix for uri where it is bound to no namespace or another one.
    void bindTreePrefix(std::string_view prefix, const std::string& uri);
    const std::string& madeTreePrefix();
    const std::string* treeTableURI(TreeBinding& binding);
    // A string holding the prefix of an element of the tree, valid until
    // the next element's.
    const std::string& treeElementPrefix(const char* prefix, std::size_t length);
    void handleOwnTreeNamespaces(const Kivo::XML::Attr* pFirstAttr, NamespaceAttributes& nsAttributes);
    void writeTreeCharacters(const char* data, std::size_t length);
    void closeCDATA();
    void writeComment(const char* data, int length);
    // The tree path: the events for a node and its subtree, as a
    // DOMSerializer reports them, without the events; startTreeNode and
    // endTreeNode take the nodes other than elements and text.
    void writeTree(const Kivo::XML::Node* pRoot);
    const Kivo::XML::AbstractNode* startTreeNode(const Kivo::XML::AbstractNode* pNode, unsigned short type);
    void endTreeNode(const Kivo::XML::AbstractNode* pNode, unsigned short type);
    void writeTreeCDATA(const std::string& data);
    void writeHeader();
    void writeInitialVocabulary(const DocumentVocabulary& initial);
    void writeRestrictedAlphabets(const DocumentRestrictedAlphabet& alphabets);
    void writeVocabulary(const Vocabulary<std::string>& table);
    void writeEncodedVocabulary(const Vocabulary<std::string>& table);
    void writeNameSurrogates(const Vocabulary<QualifiedNameEntry>& table);
    void writeNameIndex(unsigned index);
    void writeNotations();
    void writeUnparsedEntities();
    void writeElement(const std::string& prefix, const std::string& namespaceURI,
                      const std::string& localName, const NamespaceAttributes& nsAttributes);
    struct NameSlot;
    void fillNameSlot(NameSlot& slot, UInt32 hash, unsigned index, bool element);
    static bool sameName(const NameSlot& slot, const std::string& prefix, const std::string& namespaceURI,
                         const std::string& localName, const std::string* pKnownURI);
    // Records that the name in pSlot follows the name written before it.
    void followName(NameSlot* pSlot);
    // Empties the name slots; nothing points into them any more.
    void clearNameSlots();
    // Clears the name slots and finds the hash tables when the vocabulary's
    // tables were replaced.
    void refreshTables()
    {
        if (_tablesGeneration != _vocabulary.generation())
            renewTables();
    }
    void renewTables();
    // The answer of the namespace check for a namespaced attribute (its
    // qualified name and namespace): the prefix it is written with and the
    // namespace table's entry, found in the bindings' version when nothing
    // had to be declared for it; a repeated attribute such as xml:lang is
    // then written without looking its prefix and namespace up again.
    struct AttributeNamespace
    {
        UInt64 version = 0;
        std::string qname;
        std::string uri;
        std::string prefix;
        const std::string* pTableURI = nullptr;
        UInt64 tableGeneration = 0;
    };
    // An attribute of the element being written: its strings are those of
    // the Attributes given to startElement, valid until it returns; records
    // are reused from element to element so that their strings keep their room.
    struct AttributeRef
    {
        std::string prefix;
        const std::string* pNamespaceURI = nullptr;
        const std::string* pGivenLocalName = nullptr;
        const std::string* pQName = nullptr;
        const std::string* pLocalName = nullptr; // the given one, else localName
        std::string localName;                   // when the attributes give only a qualified name
        const std::string* pValue = nullptr;
        // The namespace table's entry for the namespace, when known.
        const std::string* pTableURI = nullptr;
        // The remembered answer for this attribute's names, if any.
        AttributeNamespace* pKnown = nullptr;
        // Whether the value is looked up in a hashed table, and its hash there.
        bool valueHashed = false;
        UInt32 valueHash = 0;
    };
    AttributeNamespace* knownAttributeNamespace(const std::string& qname, const std::string& uri);
    const std::string* namespaceTableEntry(const std::string& uri);
    void writeAttribute(const AttributeRef& attribute);
    // Writes the namespace attribute of the record, by the indexes it
    // keeps where they hold, and keeps them.
    void writeNamespaceAttribute(const NamespaceAttributes::Record& record);
    // Writes leadCount bits of lead and then the name or its index; returns
    // the name's slot.
    // pKnownURI, when not null, is the namespace table's entry for namespaceURI.
    NameSlot* writeQualifiedNameOrIndex(const std::string& prefix, const std::string& namespaceURI,
                                        const std::string& localName, bool element, unsigned lead,
                                        int leadCount, const std::string* pKnownURI);
    NameSlot* writeNewQualifiedName(const std::string& prefix, const std::string& namespaceURI,
                                    const std::string& localName, bool element, unsigned lead, int leadCount,
                                    NameSlot& slot, UInt32 hash);
    unsigned writeIdentifyingStringOrIndex(const std::string& value, DocumentVocabulary::ID id);
    // From bit 0: '1' and index when found, else '0' and value as a
    // non-empty octet string.
    void writeIdentifyingField(bool found, unsigned index, const std::string& value);
    void writeNonIdentifyingStringOrIndex(const std::string& value, DocumentVocabulary::ID id);
    // Writes leadCount bits of lead and then the string or its index; pHint,
    // when not null, keeps the string's entry afterwards (the string is not
    // compared with it here: see writeHintedIndex). pHash, when not null, is
    // the string's hash in a hashed table.
    struct ValueHint;
    void writeNonIdentifyingStringOrIndex(const char* data, std::size_t length, DocumentVocabulary::ID id,
                                          unsigned lead, int leadCount, ValueHint* pHint = nullptr,
                                          const UInt32* pHash = nullptr);
    // Values and text often repeat what they were in the same place last
    // time: when the string equals the entry of hint, writes leadCount bits
    // of lead and the entry's index in one field and returns true; false
    // when nothing was written.
    bool writeHintedIndex(const ValueHint& hint, const char* data, std::size_t length, unsigned lead,
                          int leadCount);
    // The index of the string in table id, added when new; pEntry is set to the table's entry.
    unsigned indexValue(DocumentVocabulary::ID id, const char* data, std::size_t length, bool& found,
                        const std::string*& pEntry, const UInt32* pHash);
    void writeCharacters(const char* data, std::size_t length);
    // The same, left in the buffer.
    void writeCharacterChunk(const char* data, std::size_t length);
    void writeNonIdentifyingStringOrIndex(const Encoding& encoding, DocumentVocabulary::ID id);
    void writeEncodedCharacterString(const std::string& value, unsigned algorithm);
    void writeEncodedCharacterString(const Encoding& encoding);
    void checkPosition(int expected1, int expected2, const char* message)
    {
        int pos = _writer.bitPos();
        if (pos != expected1 && pos != expected2)
            throwPositionError(message);
    }
    [[noreturn]] static void throwPositionError(const char* message);
    // Declares the attributes' namespaces and fills the first
    // _attributeCount records of _attributeRefs.
    // With the attributes from a list or from the first of an element's
    // attribute nodes; see handleAttributeNamespaces.
    void handleNamespaces(const Kivo::XML::Attributes* pAttributes, const Kivo::XML::Attr* pFirstAttr,
                          NamespaceAttributes& nsAttributes, bool opensContext, std::size_t ownFrom);
    // Fill the first _attributeCount records of _attributeRefs from a list
    // or from the first of an element's attribute nodes; true when any is
    // in a namespace.
    bool fillAttributeRefs(const Kivo::XML::Attributes& attributes);
    bool fillAttributeRefs(const Kivo::XML::Attr* pFirst);
    void addAttributeRef(std::size_t n, const std::string& uri, const std::string& localName,
                         const std::string& qname, const std::string& value,
                         const HashVocabulary<std::string>* pValues);
    // Declares the namespaces of the attributes in _attributeRefs. Where the
    // element's context declared nothing before its start (opensContext),
    // what it declares is the writer's own prefixes from ownFrom on.
    void handleAttributeNamespaces(bool namespaced, NamespaceAttributes& nsAttributes, bool opensContext,
                                   std::size_t ownFrom);
    std::string newPrefix();
    // False when the innermost context declared the prefix already, which
    // keeps its first binding.
    bool declarePrefix(const std::string& prefix, const std::string& uri);
    void declareOwnPrefix(const std::string& prefix, const std::string& uri);
    void undeclareOwnPrefixes();
    void pushNamespaceContext();
    void popNamespaceContext();
    void resetNamespaces();
    // The first prefix bound to uri (empty when none) and whether any is;
    // the reference stays valid until the next look-up.
    const std::string& prefixOf(const std::string& uri, bool& mapped);
    // The namespace table's entry for the URI of the last prefixOf, or null
    // when the table lacks it.
    const std::string* tableURI();
    // The URI bound to prefix, or empty; valid until the next look-up.
    const std::string& uriOf(const char* prefix, std::size_t length);
    void insertEncoding(Encoding* pEncoding);
    // Writes the typed values waiting for the next event, if any.
    void handleEncodedData()
    {
        if (!_pendingEncodings.empty())
            writePendingEncodings();
    }
    void writePendingEncodings();
    Vocabulary<QualifiedNameEntry>& getQNameVocabulary(bool element);
    bool inCDATA() const { return _states.top() == CDATA; }
    void popState();
    // The containers of the writer last destroyed on the thread, kept for
    // the next one made there: a writer made for every small document would
    // otherwise allocate them anew each time.
    struct Spare;
    void takeSpare();
    void giveSpare();

    BitStreamWriter _writer;
    bool _writeXMLDeclaration;
    DocumentVocabulary _vocabulary;
    std::stack<int, std::vector<int>> _states;
    int _prefixCounter;
    // Held apart, so that the next writer made on the thread takes it with
    // the room its bindings have.
    std::unique_ptr<Kivo::XML::NamespaceSupport> _pNamespaces;
    // Whether the bindings changed since they were made or last reset.
    bool _namespacesChanged = false;
    // The declarations made since the writer was made.
    std::size_t _declaredPrefixes = 0;
    std::vector<Encoding::Ptr> _pendingEncodings;
    std::vector<AttributeRef> _attributeRefs;
    std::string _prefix;
    std::string _elementPrefix;
    NamespaceAttributes _nsAttributes;
    std::size_t _attributeCount = 0;
    // The answers of recent namespace look-ups, each with the version of
    // the bindings it was found in: every declaration, removal or pop of a
    // context that declared something makes a new version.
    struct PrefixLookup
    {
        UInt64 version = 0;
        std::string uri;
        std::string prefix;
        bool mapped = false;
        // The namespace table's entry for uri, found in the tables' generation.
        const std::string* pTableURI = nullptr;
        UInt64 tableGeneration = 0;
    };
    static const unsigned LOOKUPS = 4;
    unsigned _nextPrefixLookup = 0;
    PrefixLookup* _pLastPrefixLookup = nullptr;
    // The namespace table's entry for the element's namespace, when known.
    const std::string* _pElementTableURI = nullptr;
    unsigned _nextUriLookup = 0;
    unsigned _nextAttributeNamespace = 0;
    // Equal versions stand for equal bindings: every change makes a new
    // one, except where it is known to give bindings a version stood for
    // before (see declarePrefix and undeclareOwnPrefixes), whose look-ups
    // then serve again.
    UInt64 _bindingsVersion = 1;
    UInt64 _lastBindingsVersion = 1;
    void newBindingsVersion() { _bindingsVersion = ++_lastBindingsVersion; }
    // Recent declarations that opened a context of their own: from the
    // bindings of version from, the prefix bound to uri gave version to.
    struct BindingStep
    {
        UInt64 from = 0;
        UInt64 to = 0;
        std::string prefix;
        std::string uri;
    };
    unsigned _nextBindingStep = 0;
    // The look-ups and steps remembered, held apart so that the next writer
    // made on the thread takes them with the room their strings have; it
    // forgets them, as its versions count from 1 again.
    struct Lookups
    {
        PrefixLookup prefixes[LOOKUPS];
        PrefixLookup uris[LOOKUPS];
        AttributeNamespace attributeNamespaces[LOOKUPS];
        BindingStep bindingSteps[LOOKUPS];

        void forget()
        {
            for (unsigned i = 0; i < LOOKUPS; ++i)
            {
                prefixes[i].version = 0;
                uris[i].version = 0;
                attributeNamespaces[i].version = 0;
                bindingSteps[i].from = 0;
            }
        }
    };
    std::unique_ptr<Lookups> _pLookups;
    // Whether each open context declares anything (and so is open in
    // _pNamespaces), innermost last.
    std::vector<unsigned char> _contextDeclares;
    // The prefixes declared by the writer itself for the open elements,
    // innermost last, and per open element where its own began.
    // With the bindings' versions before and after the element's start,
    // and whether its context was open (declared anything) before it.
    struct OwnPrefixMark
    {
        std::size_t prefixes;
        int prefixCounter;
        UInt64 versionBefore;
        UInt64 versionAfter;
        bool contextWasOpen;
    };
    std::vector<std::string> _ownPrefixes;
    std::vector<OwnPrefixMark> _ownPrefixMarks;
    // Whether a caller mapped or ended a prefix since the bindings were reset.
    bool _callerMappings = false;
    struct TreeBinding
    {
        const char* prefix;
        std::size_t prefixLength;
        const std::string* pURI;
        // The namespace table's entry for the URI, found in the tables' generation.
        const std::string* pTableURI;
        UInt64 tableGeneration;
    };
    // The tree path's bindings, outermost first ("xml" and "xmlns"), and
    // per open element of the tree where its context starts and the
    // count of made-up prefixes before it.
    struct TreeContext
    {
        std::size_t start;
        int prefixCounter;
        UInt64 versionBefore;
    };
    // Equal versions stand for equal bindings of the tree: each declaration
    // makes a new one, and the end of an element that declared some gives
    // back the version from before it. The answers of recent look-ups are
    // kept with the version they were found in, by the address of the
    // tree's strings, which stay in place while a tree is written.
    UInt64 _treeVersion = 0;
    UInt64 _lastTreeVersion = 0;
    struct TreeLookup
    {
        UInt64 version = 0;
        const std::string* pKey = nullptr;
        const std::string* pURI = nullptr;
        std::size_t binding = 0; // NO_BINDING when none
    };
    static const std::size_t NO_BINDING = ~std::size_t(0);
    static const unsigned TREE_LOOKUPS = 4;
    // prefixes: by namespace (pKey); attributes whose namespaced names
    // needed no declaration: by qualified name and namespace.
    TreeLookup _treePrefixLookups[TREE_LOOKUPS];
    TreeLookup _treeAttributeLookups[TREE_LOOKUPS];
    unsigned _nextTreePrefixLookup = 0;
    unsigned _nextTreeAttributeLookup = 0;
    std::vector<TreeBinding> _treeBindings;
    std::vector<TreeContext> _treeContexts;
    std::vector<const TreeBinding*> _treeDeclared;
    std::string _treeElementPrefixes[2];
    unsigned _nextTreeElementPrefix = 0;
    // The prefixes made up for the tree path, "ns1" first; they stay in place.
    std::vector<std::unique_ptr<std::string>> _treePrefixes;
    std::vector<Notation> _notations;
    std::vector<UnparsedEntity> _unparsedEntities;
    std::unique_ptr<DocumentVocabulary> _pExternalVocabulary; // made by setExternalVocabulary
    std::string _externalVocabularyURI;
    EncodingAlgorithm _encodings;
    int _maxIndexedStringLength;
    // A table entry and its index: the value a name was last seen with. Its
    // length and first and last eight octets are kept beside it, so that a
    // value of up to sixteen octets is compared without reading the table.
    struct ValueHint
    {
        const std::string* pValue = nullptr;
        UInt64 first = 0;
        UInt64 last = 0;
        std::size_t length = 0;
        UInt32 index = 0;

        static void words(const char* data, std::size_t length, UInt64& first, UInt64& last)
        {
            first = length <= 8 ? vocabularyShortWord(data, length) : vocabularyWord(data);
            last = length <= 8 ? 0 : vocabularyWord(data + length - 8);
        }
        bool matches(const char* data, std::size_t n) const
        {
            if (!pValue || length != n)
                return false;
            UInt64 f, l;
            words(data, n, f, l);
            return f == first && l == last && (n <= 16 || sameOctets(pValue->data(), data, n));
        }
        void set(const std::string* pEntry, UInt32 idx)
        {
            pValue = pEntry;
            index = idx;
            length = pEntry->size();
            words(pEntry->data(), length, first, last);
        }
    };
    // The name-surrogate indexes of recently written qualified names, for
    // elements and then for attributes, in slots picked by a hash of the
    // three strings, with the tables' strings to compare; index 0 marks a
    // free slot. Each slot links to the slot of the name written after it
    // last time (documents repeat their sequences of names) and an
    // attribute's slot keeps the table entry of its last value. They are
    // cleared when the vocabulary's generation changes.
    struct NameSlot
    {
        UInt32 hash = 0;
        UInt32 index = 0;
        bool element = false;
        // The local name's table entry, compared as a value hint is, mostly
        // without reading the table.
        ValueHint localName;
        const std::string* pNamespaceURI = nullptr;
        const std::string* pPrefix = nullptr;
        NameSlot* pNext = nullptr;
        ValueHint value;
        // The first and a later piece of text written right after this name,
        // and right after the end tag of an element of this name.
        ValueHint texts[4];
    };
    // Slots of each kind: a few at first, doubled (and emptied, as a cache
    // may be) once names have been put in more of them than there are
    // slots of a kind, up to the most.
    static const std::size_t FIRST_NAME_SLOTS = 16;
    static const std::size_t MAX_NAME_SLOTS = 256;
    std::size_t _nameSlotCount = FIRST_NAME_SLOTS;
    std::size_t _takenNameSlots = 0; // fills since the slots were emptied
    std::vector<NameSlot> _nameSlots;
    NameSlot* _pPreviousName = nullptr;
    // The slots of the open elements' names, innermost last (null where
    // unknown), and of the element whose end tag came after the previous name.
    std::vector<NameSlot*> _openNames;
    NameSlot* _pEndedName = nullptr;
    // The pieces of text written since the last tag.
    int _textPieces = 0;
    // The string tables that are hash tables, by ID (null for the others).
    HashVocabulary<std::string>* _hashTables[DocumentVocabulary::CHARACTER_CONTENT_CHUNK + 1] = {};
    UInt64 _tablesGeneration = 0;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
