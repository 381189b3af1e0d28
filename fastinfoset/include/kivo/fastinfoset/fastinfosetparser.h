#ifndef KIVO_FASTINFOSET_FASTINFOSETPARSER_H
#define KIVO_FASTINFOSET_FASTINFOSETPARSER_H

#include "kivo/autoptr.h"
#include "kivo/fastinfoset/documentvocabulary.h"
#include "kivo/fastinfoset/encoding.h"
#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/xmlreader.h"

#include <memory>
#include <string>
#include <vector>

namespace Kivo
{

namespace XML
{
class LexicalHandler;
class XMLWriter;
} // namespace XML

namespace FastInfoset
{

class AttributeList;
class BitStreamReader;
class FastInfosetWriter;
class FISContentHandler;
class FISDocumentHandler;
class NullEncoding;
class NullRefEncoding;

// Reads Fast Infoset documents and reports them as SAX events. A content
// handler that is also a FISContentHandler receives typed chunks as values.
// Every index, length and count a document carries is checked against the
// tables and the input before use; a malformed document raises the
// library's exceptions.
class FastInfosetParser : public Kivo::XML::XMLReader
{
public:
    static const std::string EMPTY_STRING;
    static const std::string XMLNS;

    explicit FastInfosetParser(const DocumentVocabulary& vocabulary);
    explicit FastInfosetParser(DocumentVocabulary::VocabularyImpl impl = DocumentVocabulary::VOC_VECTOR);
    FastInfosetParser(const FastInfosetParser& other);
    FastInfosetParser& operator=(const FastInfosetParser& other);
    ~FastInfosetParser() override;

    void setEntityResolver(Kivo::XML::EntityResolver* pResolver) override { _pEntityResolver = pResolver; }
    Kivo::XML::EntityResolver* getEntityResolver() const override { return _pEntityResolver; }
    void setDTDHandler(Kivo::XML::DTDHandler* pDTDHandler) override { _pDTDHandler = pDTDHandler; }
    Kivo::XML::DTDHandler* getDTDHandler() const override { return _pDTDHandler; }
    void setContentHandler(Kivo::XML::ContentHandler* pContentHandler) override;
    Kivo::XML::ContentHandler* getContentHandler() const override { return _pContentHandler; }
    void setErrorHandler(Kivo::XML::ErrorHandler* pErrorHandler) override { _pErrorHandler = pErrorHandler; }
    Kivo::XML::ErrorHandler* getErrorHandler() const override { return _pErrorHandler; }
    void setFeature(const std::string& featureId, bool state) override;
    bool getFeature(const std::string& featureId) const override;
    void setProperty(const std::string& propertyId, void* value) override;
    void setProperty(const std::string& propertyId, const std::string& value) override;
    void* getProperty(const std::string& propertyId) const override;
    void parse(const std::string& systemId) override;
    void parse(Kivo::XML::InputSource* pSource) override;
    void parseMemoryNP(const char* data, std::size_t size) override;

    void setDocumentHandler(FISDocumentHandler* pHandler) { _pDocumentHandler = pHandler; }
    FISDocumentHandler* getDocumentHandler() const { return _pDocumentHandler; }
    // Connects every interface of the writer, so a document is re-encoded
    // with its header settings.
    void initialize(FastInfosetWriter* pWriter);
    void initialize(Kivo::XML::XMLWriter* pWriter);
    const DocumentVocabulary& vocabulary() const { return _vocabulary; }
    // Whether a document may name an external vocabulary by URI that is
    // then opened and read (off by default: the document would choose which
    // file or network resource the reader opens). The vocabulary given to
    // the constructor is always accepted under its own URI.
    void setFetchExternalVocabularies(bool fetch) { _fetchExternalVocabularies = fetch; }
    bool getFetchExternalVocabularies() const { return _fetchExternalVocabularies; }

    struct ResolvedQualName
    {
        const std::string* pPrefix;
        const std::string* pUri;
        const std::string* pLocalName;
    };

private:
    // A resolved entry of the element or attribute name table, kept by
    // index for the document being read: the tables only grow while it is
    // read, so a resolved entry stays valid. qname is the prefixed name
    // ("" without a prefix).
    struct NameRecord
    {
        ResolvedQualName name{nullptr, nullptr, nullptr};
        std::string qname;
    };
    struct OpenElement
    {
        unsigned name;
        // The prefixes it declared: the last ones on the prefix stack.
        unsigned prefixes;
        // Whether it is reported with its prefixed name.
        bool qualified;
    };
    struct OpenElements
    {
        std::vector<OpenElement> elements;
        std::vector<const std::string*> prefixes;
    };

    void parseDocument(BitStreamReader& reader);
    void parseHeaderParts(BitStreamReader& reader);
    void parseChildren(BitStreamReader& reader);
    void parseChild(BitStreamReader& reader, OpenElements& open);
    void parseElement(BitStreamReader& reader, OpenElements& open);
    void parseAttributes(BitStreamReader& reader);
    void parseAttribute(BitStreamReader& reader);
    void parseNamespaceAttribute(BitStreamReader& reader, OpenElements& open);
    // Whole-octet readers of the common forms of an element start, an
    // attribute and a character chunk, over a cursor p into the buffered
    // octets before end, at least FAST_LOOKAHEAD of them from p on. Each
    // either reads the whole item and moves p past it or returns false
    // having read and reported nothing, and the general reader then takes
    // the item. An element start whose attributes the general reader
    // finishes sets synced: the reader holds the position, not p. One that
    // ends at bit 4 of the octet at p (after the attributes' terminator)
    // sets half.
    bool parseElementFast(BitStreamReader& reader, const unsigned char*& p, const unsigned char* end,
                          bool& half, bool& synced, OpenElements& open);
    bool parseAttributeFast(const unsigned char*& p, const unsigned char* end);
    // The value of the attribute name.
    bool parseAttributeValueFast(const unsigned char*& p, const unsigned char* end, const NameRecord& name);
    bool parseCharacterChunkFast(const unsigned char*& p, const unsigned char* end);
    // A literal qualified name at p (its flags octet, then its parts) read
    // whole into the element or attribute name table, with its record;
    // false (nothing read, no table changed) for a form left to the general
    // reader, or where followReadable, given the octets after the name, says
    // the item's rest is not readable here either.
    bool parseLiteralNameFast(const unsigned char*& p, const unsigned char* end, bool element,
                              bool (FastInfosetParser::*followReadable)(const unsigned char*,
                                                                        const unsigned char*) const,
                              unsigned& name);
    // Whether parseAttributeValueFast reads the value at q.
    bool attributeValueReadable(const unsigned char* q, const unsigned char* end) const;
    void startElement(OpenElements& open, unsigned name, unsigned prefixes);
    void endElement(OpenElements& open);
    // The index of a qualified name read as a literal (added to the table)
    // or as an index.
    unsigned parseQualifiedNameOrIndex(BitStreamReader& reader, bool element);
    // The resolved entry at index of the element (element true) or attribute
    // name table; findName returns null where qualifiedName throws.
    const NameRecord* findName(bool element, unsigned index)
    {
        const std::vector<NameRecord>& records = element ? _elementNames : _attributeNames;
        if (index < records.size() && records[index].name.pLocalName)
            return &records[index];
        return resolveName(element, index);
    }
    const NameRecord* resolveName(bool element, unsigned index);
    // Resolves the record at index of records to the three strings.
    static NameRecord& recordName(std::vector<NameRecord>& records, unsigned index,
                                  const std::string* pPrefix, const std::string* pUri,
                                  const std::string* pLocalName);
    // Marks every record unresolved, for a new document.
    static void forgetNames(std::vector<NameRecord>& records);
    const NameRecord& qualifiedName(bool element, unsigned index);
    const std::string& parseIdentifyingStringOrIndex(BitStreamReader& reader, DocumentVocabulary::ID id,
                                                     unsigned* pIndex = nullptr);
    const std::string& parseCondIdentifyingStringOrIndex(BitStreamReader& reader, bool present,
                                                         DocumentVocabulary::ID id);
    // Reads a string or a table index into value; with byReference, an index
    // returns the table entry instead of copying it (null otherwise).
    const std::string* parseNonIdentifyingStringOrIndexXML(BitStreamReader& reader, DocumentVocabulary::ID id,
                                                           std::string& value, bool byReference = false);
    Encoding::Ptr parseNonIdentifyingStringOrIndex(BitStreamReader& reader, DocumentVocabulary::ID id);
    Encoding::Ptr parseEncodedCharacterString(BitStreamReader& reader);
    void parseCharacterChunk(BitStreamReader& reader);
    void parseComment(BitStreamReader& reader);
    void parseProcessingInstruction(BitStreamReader& reader);
    void parseDocumentTypeDeclaration(BitStreamReader& reader);
    void parseNotation(BitStreamReader& reader);
    void parseUnparsedEntity(BitStreamReader& reader);
    void parseUnexpandedEntityReference(BitStreamReader& reader);
    const std::string& stringAt(DocumentVocabulary::ID id, unsigned index) const;
    static void checkPosition(BitStreamReader& reader, int pos1, int pos2, const char* message);

    Kivo::XML::EntityResolver* _pEntityResolver;
    Kivo::XML::DTDHandler* _pDTDHandler;
    Kivo::XML::ContentHandler* _pContentHandler;
    Kivo::XML::ErrorHandler* _pErrorHandler;
    void* _pDeclarationHandler;
    Kivo::XML::LexicalHandler* _pLexicalHandler;
    FISDocumentHandler* _pDocumentHandler;
    FISContentHandler* _pFISContentHandler;
    bool _namespacePrefixes;
    bool _fetchExternalVocabularies;
    DocumentVocabulary _vocabulary;
    // The constructor's vocabulary when it names an external vocabulary:
    // every document starts from it, not from what earlier documents added.
    DocumentVocabulary _externalVocabulary;
    std::string _text;
    std::string _literal;
    Kivo::AutoPtr<NullEncoding> _pLiteralEncoding;
    Kivo::AutoPtr<NullRefEncoding> _pReferenceEncoding;
    // The attributes of the element being read, reused for every element.
    std::unique_ptr<AttributeList> _pAttributes;
    std::vector<NameRecord> _elementNames;
    std::vector<NameRecord> _attributeNames;
    // The elements open in the document being read.
    OpenElements _open;
    // The tables of attribute values and of character chunks of the
    // document whose children are being read.
    Vocabulary<std::string>* _pAttributeValues = nullptr;
    Vocabulary<std::string>* _pCharacterChunks = nullptr;
};

} // namespace FastInfoset
} // namespace Kivo

#endif
