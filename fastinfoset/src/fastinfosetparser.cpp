#include "kivo/fastinfoset/fastinfosetparser.h"

#include "attributelist.h"

#include "kivo/bugcheck.h"
#include "kivo/fastinfoset/bitstreamreader.h"
#include "kivo/fastinfoset/decoder.h"
#include "kivo/fastinfoset/fastinfosetwriter.h"
#include "kivo/fastinfoset/fiscontenthandler.h"
#include "kivo/fastinfoset/fisdocumenthandler.h"
#include "kivo/fastinfoset/fisexception.h"
#include "kivo/fastinfoset/nullencoding.h"
#include "kivo/fastinfoset/nullrefencoding.h"
#include "kivo/xml/contenthandler.h"
#include "kivo/xml/dtdhandler.h"
#include "kivo/xml/entityresolverimpl.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/lexicalhandler.h"
#include "kivo/xml/saxexception.h"
#include "kivo/xml/shorttext.h"
#include "kivo/xml/xmlwriter.h"

#include <memory>

namespace Kivo
{
namespace FastInfoset
{

using Kivo::XML::XMLReader;

const std::string FastInfosetParser::EMPTY_STRING;
const std::string FastInfosetParser::XMLNS("xmlns");

namespace
{

const char* const END_OF_CHILDREN = "Unexpected end of stream while parsing element children";
const char* const END_OF_ELEMENT = "Unexpected end of stream while parsing element";
// The octets the whole-octet readers may look at before they check a length.
const unsigned FAST_LOOKAHEAD = 8;

// Out of line, so that the readers below stay small enough to be inline.
[[noreturn, gnu::noinline, gnu::cold]] void throwEndOfStream(const char* message)
{
    throw FISParseException(message);
}

template <class T> inline T readBits(BitStreamReader& reader, int bits, const char* message)
{
    T value = 0;
    if (!reader.read(value, bits))
        throwEndOfStream(message);
    return value;
}

inline bool readBit(BitStreamReader& reader, const char* message)
{
    bool value = false;
    if (!reader.read(value))
        throwEndOfStream(message);
    return value;
}

// Table indexes are mostly small: the short form of an integer starting at
// bit 2, 3 or 4 of an octet (a clear first bit, then the value less one) is
// read here; every other form is left to the decoder.
inline void readIndex(BitStreamReader& reader, unsigned& value)
{
    int pos = reader.bitPos();
    if (pos >= 1 && pos <= 3)
    {
        int bits = 8 - pos;
        unsigned char field = 0;
        if (reader.peek(field, bits) && (field >> (bits - 1)) == 0)
        {
            reader.skip(bits);
            value = field + 1u;
            return;
        }
    }
    Decoder::integer(reader, value);
}

// The forms of a table index starting at bit 2, 3 or 4 of an octet that
// take up to three octets: the bits of the first octet that belong to the
// index, then per form the end of its discriminant values, the mask of the
// value bits in the first octet and the offset. Forms a reader leaves to the
// general decoder end where the previous one ends.
struct IndexForms
{
    unsigned mask;
    unsigned oneEnd;
    unsigned twoEnd;
    unsigned twoMask;
    unsigned twoOffset;
    unsigned threeEnd;
    unsigned threeMask;
    unsigned threeOffset;
};

// At bit 2 the three-octet form would overlap a literal qualified name.
const IndexForms INDEX_AT_BIT2 = {0x7F, 0x40, 0x60, 0x1F, 65, 0x60, 0, 0};
const IndexForms INDEX_AT_BIT3 = {0x3F, 0x20, 0x28, 7, 33, 0x30, 7, 2081};
const IndexForms INDEX_AT_BIT4 = {0x1F, 0x10, 0x14, 3, 17, 0x18, 3, 1041};

// Reads an index from whole octets and moves p past it; zero means another
// form (p unchanged).
inline unsigned readIndex(const IndexForms& f, const unsigned char*& p)
{
    unsigned a = p[0] & f.mask;
    unsigned value = 0;
    if (a < f.oneEnd)
    {
        p += 1;
        return a + 1;
    }
    if (a < f.twoEnd)
    {
        value = (((a & f.twoMask) << 8) | p[1]) + f.twoOffset;
        p += 2;
    }
    else if (a < f.threeEnd)
    {
        value = (((a & f.threeMask) << 16) | (static_cast<unsigned>(p[1]) << 8) | p[2]) + f.threeOffset;
        p += 3;
    }
    return value;
}

// The forms of an octet string length starting at bit 5 or 7: the bits of
// the first octet that belong to it, the end of the one-octet values, the
// value that announces an 8-bit length and the offsets of the 8-bit and
// 32-bit forms.
struct LengthForms
{
    unsigned mask;
    unsigned shortEnd;
    unsigned mediumTag;
    unsigned mediumOffset;
    unsigned longOffset;
};

const LengthForms LENGTH_AT_BIT2 = {0x7F, 64, 64, 65, 321};
const LengthForms LENGTH_AT_BIT5 = {0x0F, 8, 8, 9, 265};
const LengthForms LENGTH_AT_BIT7 = {0x03, 2, 2, 3, 259};

// Reads a length from whole octets (the first five at most) and moves p
// past it; 64 bits wide, so the largest form plus its offset cannot wrap.
inline UInt64 readLength(const LengthForms& f, const unsigned char*& p)
{
    unsigned a = p[0] & f.mask;
    UInt64 length = 0;
    if (a < f.shortEnd)
    {
        length = a + 1;
        p += 1;
    }
    else if (a == f.mediumTag)
    {
        length = p[1] + UInt64(f.mediumOffset);
        p += 2;
    }
    else
    {
        length = ((UInt64(p[1]) << 24) | (UInt64(p[2]) << 16) | (UInt64(p[3]) << 8) | p[4]) + f.longOffset;
        p += 5;
    }
    return length;
}

// Skips up to eight bits, all of which must be there.
inline void skipBits(BitStreamReader& reader, int bits, const char* message)
{
    readBits<unsigned char>(reader, bits, message);
}

// An identifying string read from whole octets: a table index, or the text
// of a literal (text not null).
struct IdentifyingString
{
    const unsigned char* text = nullptr;
    unsigned length = 0;
    unsigned index = 0;
};

// Reads an identifying string at q, at the start of an octet: '1' and a
// table index at bit 2, or '0' and an octet string length at bit 2 and the
// octets. False (q unchanged) for a form left to the general reader, or
// where fewer than FAST_LOOKAHEAD octets or the string's are before end.
inline bool readIdentifying(const unsigned char*& q, const unsigned char* end, IdentifyingString& s)
{
    if (static_cast<std::size_t>(end - q) < FAST_LOOKAHEAD)
        return false;
    const unsigned char* r = q;
    if ((*r & 0x80) != 0)
    {
        s.text = nullptr;
        s.index = readIndex(INDEX_AT_BIT2, r);
        if (s.index == 0)
            return false;
    }
    else
    {
        UInt64 length = readLength(LENGTH_AT_BIT2, r);
        if (static_cast<UInt64>(end - r) < length)
            return false;
        s.text = r;
        s.length = static_cast<unsigned>(length);
        r += length;
    }
    q = r;
    return true;
}

} // namespace

// Called for every item read: defined first so that it is inlined.
inline void FastInfosetParser::checkPosition(BitStreamReader& reader, int pos1, int pos2, const char* message)
{
    int pos = reader.bitPos();
    if (pos != pos1 && pos != pos2)
        throw FISEncodingException(message);
}

inline const std::string& FastInfosetParser::stringAt(DocumentVocabulary::ID id, unsigned index) const
{
    const std::string* pEntry = _vocabulary.vocabulary(id).entry(index);
    if (!pEntry)
        throw FISParseException("String index out of range", std::to_string(index));
    return *pEntry;
}

FastInfosetParser::FastInfosetParser(const DocumentVocabulary& vocabulary)
    : _pEntityResolver(nullptr), _pDTDHandler(nullptr), _pContentHandler(nullptr), _pErrorHandler(nullptr),
      _pDeclarationHandler(nullptr), _pLexicalHandler(nullptr), _pDocumentHandler(nullptr),
      _pFISContentHandler(nullptr), _namespacePrefixes(true), _fetchExternalVocabularies(false),
      _vocabulary(vocabulary), _externalVocabulary(vocabulary), _pLiteralEncoding(new NullEncoding),
      _pReferenceEncoding(new NullRefEncoding(EMPTY_STRING)), _pAttributes(new AttributeList)
{
}

FastInfosetParser::FastInfosetParser(DocumentVocabulary::VocabularyImpl impl)
    : _pEntityResolver(nullptr), _pDTDHandler(nullptr), _pContentHandler(nullptr), _pErrorHandler(nullptr),
      _pDeclarationHandler(nullptr), _pLexicalHandler(nullptr), _pDocumentHandler(nullptr),
      _pFISContentHandler(nullptr), _namespacePrefixes(true), _fetchExternalVocabularies(false),
      _vocabulary(impl), _externalVocabulary(DocumentVocabulary::DONT_INITIALIZE),
      _pLiteralEncoding(new NullEncoding), _pReferenceEncoding(new NullRefEncoding(EMPTY_STRING)),
      _pAttributes(new AttributeList)
{
    // The vocabulary is made fresh in place rather than copied from a fresh
    // one; without a URI the external vocabulary is never read, so it gets
    // no tables. The buffers for text grow as the documents need: most
    // text is read in place.
}

FastInfosetParser::FastInfosetParser(const FastInfosetParser& other)
    : _pEntityResolver(other._pEntityResolver), _pDTDHandler(other._pDTDHandler),
      _pContentHandler(other._pContentHandler), _pErrorHandler(other._pErrorHandler),
      _pDeclarationHandler(other._pDeclarationHandler), _pLexicalHandler(other._pLexicalHandler),
      _pDocumentHandler(other._pDocumentHandler), _pFISContentHandler(other._pFISContentHandler),
      _namespacePrefixes(other._namespacePrefixes),
      _fetchExternalVocabularies(other._fetchExternalVocabularies), _vocabulary(other._vocabulary),
      _externalVocabulary(other._externalVocabulary), _text(other._text), _literal(other._literal),
      _pLiteralEncoding(other._pLiteralEncoding), _pReferenceEncoding(other._pReferenceEncoding),
      _pAttributes(new AttributeList)
{
}

FastInfosetParser& FastInfosetParser::operator=(const FastInfosetParser& other)
{
    if (this != &other)
    {
        _pEntityResolver = other._pEntityResolver;
        _pDTDHandler = other._pDTDHandler;
        _pContentHandler = other._pContentHandler;
        _pErrorHandler = other._pErrorHandler;
        _pDeclarationHandler = other._pDeclarationHandler;
        _pLexicalHandler = other._pLexicalHandler;
        _pDocumentHandler = other._pDocumentHandler;
        _pFISContentHandler = other._pFISContentHandler;
        _namespacePrefixes = other._namespacePrefixes;
        _fetchExternalVocabularies = other._fetchExternalVocabularies;
        _vocabulary = other._vocabulary;
        _externalVocabulary = other._externalVocabulary;
        _text = other._text;
        _literal = other._literal;
        _pLiteralEncoding = other._pLiteralEncoding;
        _pReferenceEncoding = other._pReferenceEncoding;
    }
    return *this;
}

FastInfosetParser::~FastInfosetParser() = default;

// Configuration

void FastInfosetParser::setContentHandler(Kivo::XML::ContentHandler* pContentHandler)
{
    _pContentHandler = pContentHandler;
    _pFISContentHandler = dynamic_cast<FISContentHandler*>(pContentHandler);
}

void FastInfosetParser::setFeature(const std::string& featureId, bool state)
{
    if (featureId == XMLReader::FEATURE_NAMESPACES)
    {
        if (!state)
            throw Kivo::XML::SAXNotSupportedException(featureId, "namespace support cannot be disabled");
    }
    else if (featureId == XMLReader::FEATURE_NAMESPACE_PREFIXES)
        _namespacePrefixes = state;
    else
        throw Kivo::XML::SAXNotRecognizedException(featureId);
}

bool FastInfosetParser::getFeature(const std::string& featureId) const
{
    if (featureId == XMLReader::FEATURE_NAMESPACES)
        return true;
    if (featureId == XMLReader::FEATURE_NAMESPACE_PREFIXES)
        return _namespacePrefixes;
    throw Kivo::XML::SAXNotRecognizedException(featureId);
}

void FastInfosetParser::setProperty(const std::string& propertyId, void* value)
{
    if (propertyId == XMLReader::PROPERTY_DECLARATION_HANDLER)
        _pDeclarationHandler = value;
    else if (propertyId == XMLReader::PROPERTY_LEXICAL_HANDLER)
        _pLexicalHandler = static_cast<Kivo::XML::LexicalHandler*>(value);
    else
        throw Kivo::XML::SAXNotRecognizedException(propertyId);
}

void FastInfosetParser::setProperty(const std::string& propertyId, const std::string&)
{
    if (propertyId == XMLReader::PROPERTY_DECLARATION_HANDLER ||
        propertyId == XMLReader::PROPERTY_LEXICAL_HANDLER)
        throw Kivo::XML::SAXNotSupportedException("property does not take a string value: " + propertyId);
    throw Kivo::XML::SAXNotRecognizedException(propertyId);
}

void* FastInfosetParser::getProperty(const std::string& propertyId) const
{
    if (propertyId == XMLReader::PROPERTY_DECLARATION_HANDLER)
        return _pDeclarationHandler;
    if (propertyId == XMLReader::PROPERTY_LEXICAL_HANDLER)
        return _pLexicalHandler;
    throw Kivo::XML::SAXNotRecognizedException(propertyId);
}

void FastInfosetParser::initialize(FastInfosetWriter* pWriter)
{
    if (!pWriter)
        return;
    setContentHandler(pWriter);
    setDocumentHandler(pWriter);
    setDTDHandler(pWriter);
    setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<Kivo::XML::LexicalHandler*>(pWriter));
}

void FastInfosetParser::initialize(Kivo::XML::XMLWriter* pWriter)
{
    if (!pWriter)
        return;
    setContentHandler(pWriter);
    setDTDHandler(pWriter);
    setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<Kivo::XML::LexicalHandler*>(pWriter));
    setDocumentHandler(dynamic_cast<FISDocumentHandler*>(static_cast<Kivo::XML::ContentHandler*>(pWriter)));
}

// Entry points

void FastInfosetParser::parse(const std::string& systemId)
{
    Kivo::XML::EntityResolverImpl resolver;
    Kivo::XML::InputSource* pSource = resolver.resolveEntity(nullptr, systemId);
    if (!pSource)
        throw FISParseException("Cannot resolve system identifier", systemId);
    try
    {
        parse(pSource);
    }
    catch (...)
    {
        // Rethrown: the source is only given back first.
        resolver.releaseInputSource(pSource);
        throw;
    }
    resolver.releaseInputSource(pSource);
}

void FastInfosetParser::parse(Kivo::XML::InputSource* pSource)
{
    std::istream* pStream = pSource->getByteStream();
    if (!pStream)
        pStream = pSource->getCharacterStream();
    if (!pStream)
    {
        parse(pSource->getSystemId());
        return;
    }
    BitStreamReader reader(*pStream);
    parseDocument(reader);
}

void FastInfosetParser::parseMemoryNP(const char* data, std::size_t size)
{
    if (size > (1u << 28) - 1)
        throw FISException("Document too large for a memory parse");
    BitStreamReader reader(data, static_cast<unsigned>(size));
    parseDocument(reader);
}

// Document

void FastInfosetParser::parseDocument(BitStreamReader& reader)
{
    if (!_externalVocabulary.getURI().empty())
        _vocabulary = _externalVocabulary;
    Decoder::documentPreHeader(reader, _literal);
    if (_pDocumentHandler)
        _pDocumentHandler->setWriteXMLDeclaration(!_literal.empty());
    Decoder::OpenHeaderParts parts =
        Decoder::documentHeader(reader, _vocabulary, _pDocumentHandler, _fetchExternalVocabularies);
    if (_pDocumentHandler)
        _pDocumentHandler->setDocumentVocabulary(_vocabulary);

    const char* const END_OF_HEADER = "Unexpected end of stream while parsing document header";
    if (parts.hasNotations)
    {
        for (;;)
        {
            unsigned char id = readBits<unsigned char>(reader, 6, END_OF_HEADER);
            if (id != 0x30)
            {
                // Only the terminator (1111 00) ends the list of notations.
                if (id != 60)
                    throw FISParseException("Invalid notation in document header");
                skipBits(reader, 2, END_OF_HEADER);
                break;
            }
            parseNotation(reader);
        }
    }
    if (parts.hasUnparsedEntities)
    {
        for (;;)
        {
            unsigned char id = readBits<unsigned char>(reader, 7, END_OF_HEADER);
            if (id != 0x68)
            {
                // Only the terminator (1111 000) ends the list of entities.
                if (id != 120)
                    throw FISParseException("Invalid unparsed entity in document header");
                skipBits(reader, 1, END_OF_HEADER);
                break;
            }
            parseUnparsedEntity(reader);
        }
    }
    if (parts.hasCharacterEncodingScheme)
    {
        skipBits(reader, 1, END_OF_HEADER);
        std::string scheme;
        Decoder::nonEmptyOctetString(reader, scheme);
    }
    if (parts.isStandalone)
        skipBits(reader, 8, END_OF_HEADER);
    if (parts.hasVersion)
    {
        std::string version;
        parseNonIdentifyingStringOrIndexXML(reader, DocumentVocabulary::OTHER_STRING, version);
    }

    if (_pContentHandler)
        _pContentHandler->startDocument();
    parseChildren(reader);
    if (_pContentHandler)
        _pContentHandler->endDocument();
}

// Children are read in a loop over an explicit stack of open elements, so
// a deeply nested document cannot exhaust the call stack. At an octet
// boundary with a few octets buffered, the common items are read whole
// from the buffer; everything else, and every malformed item, goes through
// the general readers below, which report the errors.
void FastInfosetParser::parseChildren(BitStreamReader& reader)
{
    // Names are resolved per document: the tables start anew with each.
    // The records stay, marked unresolved, so that their qualified names
    // keep their room; so does the stack of open elements.
    forgetNames(_elementNames);
    forgetNames(_attributeNames);
    // The tables stay while the children are read: only entries are added.
    _pAttributeValues = &_vocabulary.vocabulary(DocumentVocabulary::ATTRIBUTE_VALUE);
    _pCharacterChunks = &_vocabulary.vocabulary(DocumentVocabulary::CHARACTER_CONTENT_CHUNK);
    OpenElements& open = _open;
    // The room a deeply nested document took is not kept.
    const std::size_t MAX_KEPT_DEPTH = 4096;
    if (open.elements.capacity() > MAX_KEPT_DEPTH || open.prefixes.capacity() > MAX_KEPT_DEPTH)
        open = OpenElements();
    open.elements.clear();
    open.prefixes.clear();
    // After a terminator and its padding the next octet starts a child,
    // never another terminator.
    bool childNext = false;
    for (;;)
    {
        int pos = reader.bitPos();
        if ((pos == 0 || pos == 4) && reader.buffer(FAST_LOOKAHEAD))
        {
            // The common items are read over a cursor into the buffered
            // octets, which stays in registers across the handler's calls;
            // the reader learns where it ended when the cursor runs short
            // or an item is left to the general readers.
            const unsigned char* p = reader.octets();
            const unsigned char* const end = reader.octetsEnd();
            bool half = pos == 4;
            bool synced = false;
            bool general = false;
            do
            {
                if (half)
                {
                    // A second terminator, or padding.
                    if ((*p & 0x0F) != 0x0F)
                        childNext = true;
                    else if (open.elements.empty())
                    {
                        reader.consume(p);
                        reader.skip(4);
                        return; // the document's terminator, left for the caller
                    }
                    else
                        endElement(open);
                    ++p;
                    half = false;
                    continue;
                }
                const unsigned char code = *p;
                if (code < 0x80)
                    general = !parseElementFast(reader, p, end, half, synced, open);
                else if (code < 0xC0)
                    general = !parseCharacterChunkFast(p, end);
                else if (code >= 0xF0 && !childNext && !open.elements.empty())
                {
                    endElement(open);
                    half = true;
                    continue;
                }
                else
                    general = true;
                if (!general)
                    childNext = false;
            } while (!general && !synced && static_cast<std::size_t>(end - p) >= FAST_LOOKAHEAD);
            if (!synced)
            {
                reader.consume(p);
                if (half)
                    reader.skip(4);
            }
            if (!general)
                continue;
        }
        if (childNext)
        {
            childNext = false;
            parseChild(reader, open);
            continue;
        }
        unsigned char code = 0;
        if (!reader.peek(code, 4))
            throw FISParseException(END_OF_CHILDREN);
        if (code != 0x0F)
        {
            parseChild(reader, open);
            continue;
        }
        if (open.elements.empty())
            return; // the document's terminator, left for the caller
        reader.skip(4);
        endElement(open);
    }
}

void FastInfosetParser::forgetNames(std::vector<NameRecord>& records)
{
    // Past this many a document's records are not kept for the next, nor
    // the room of a long qualified name: what a reused parser holds between
    // documents stays small, whatever names the last one had.
    const std::size_t MAX_KEPT_RECORDS = 1024;
    const std::size_t MAX_KEPT_NAME_ROOM = 64;
    if (records.size() > MAX_KEPT_RECORDS)
        records.resize(MAX_KEPT_RECORDS);
    for (NameRecord& record : records)
    {
        record.name.pLocalName = nullptr;
        if (record.qname.capacity() > MAX_KEPT_NAME_ROOM)
            std::string().swap(record.qname);
    }
}

// Inline: its callers read most of the elements.
[[gnu::always_inline]] inline void FastInfosetParser::startElement(OpenElements& open, unsigned name,
                                                                   unsigned prefixes)
{
    const NameRecord& record = _elementNames[name];
    if (_pContentHandler)
        _pContentHandler->startElement(*record.name.pUri, *record.name.pLocalName,
                                       _namespacePrefixes ? record.qname : EMPTY_STRING, *_pAttributes);
    open.elements.push_back(OpenElement{name, prefixes, _namespacePrefixes});
}

// Inline in the loop over children, which runs it for most items: a call
// there cost a 1 KB document a tenth more instructions.
[[gnu::always_inline]] inline void FastInfosetParser::endElement(OpenElements& open)
{
    const OpenElement& element = open.elements.back();
    const NameRecord& record = _elementNames[element.name];
    std::size_t first = open.prefixes.size() - element.prefixes;
    if (_pContentHandler)
    {
        _pContentHandler->endElement(*record.name.pUri, *record.name.pLocalName,
                                     element.qualified ? record.qname : EMPTY_STRING);
        for (std::size_t i = first; i < open.prefixes.size(); ++i)
            _pContentHandler->endPrefixMapping(*open.prefixes[i]);
    }
    open.prefixes.resize(first);
    open.elements.pop_back();
}

void FastInfosetParser::parseChild(BitStreamReader& reader, OpenElements& open)
{
    reader.skipToByteStart();
    unsigned char code = 0;
    if (!reader.peek(code, 8))
        throw FISParseException(END_OF_CHILDREN);
    if (code < 0x80)
    {
        reader.skip(1);
        parseElement(reader, open);
    }
    else if (code < 0xC0)
    {
        reader.skip(2);
        parseCharacterChunk(reader);
    }
    else if (code < 0xE0)
    {
        reader.skip(6);
        unsigned char id = static_cast<unsigned char>(code >> 2);
        if (id == 0x31)
            parseDocumentTypeDeclaration(reader);
        else if (id == 0x32)
            parseUnexpandedEntityReference(reader);
        else
            throw FISEncodingException("Invalid child element");
    }
    else if (code == 0xE1)
    {
        reader.skip(8);
        parseProcessingInstruction(reader);
    }
    else if (code == 0xE2)
    {
        reader.skip(8);
        parseComment(reader);
    }
    else
        throw FISEncodingException("Parse error: unknown element child code");
}

void FastInfosetParser::parseElement(BitStreamReader& reader, OpenElements& open)
{
    checkPosition(reader, 1, 1, "Illegal startposition for an Element value");
    bool hasAttributes = readBit(reader, END_OF_ELEMENT);
    std::size_t prefixes = open.prefixes.size();
    unsigned char six = 0;
    if (!reader.peek(six, 6))
        throw FISParseException(END_OF_ELEMENT);
    if (six == 0x38)
    {
        reader.skip(6);
        for (;;)
        {
            unsigned char id = readBits<unsigned char>(reader, 4, END_OF_ELEMENT);
            if (id == 0x0F)
                break;
            skipBits(reader, 2, END_OF_ELEMENT);
            parseNamespaceAttribute(reader, open);
        }
        skipBits(reader, 6, END_OF_ELEMENT);
    }
    unsigned name = parseQualifiedNameOrIndex(reader, true);
    qualifiedName(true, name);
    _pAttributes->clear();
    if (hasAttributes)
        parseAttributes(reader);
    startElement(open, name, static_cast<unsigned>(open.prefixes.size() - prefixes));
}

void FastInfosetParser::parseAttributes(BitStreamReader& reader)
{
    for (;;)
    {
        if (reader.bitPos() == 0 && reader.buffer(FAST_LOOKAHEAD) && *reader.octets() < 0x80)
        {
            const unsigned char* p = reader.octets();
            if (parseAttributeFast(p, reader.octetsEnd()))
            {
                reader.consume(p);
                continue;
            }
        }
        if (readBit(reader, END_OF_ELEMENT))
        {
            skipBits(reader, 3, END_OF_ELEMENT);
            return;
        }
        parseAttribute(reader);
    }
}

// Inline in the loop over children, which runs it for most items: a call
// there cost a 1 KB document a tenth more instructions.
[[gnu::always_inline]] inline bool FastInfosetParser::parseElementFast(BitStreamReader& reader,
                                                                       const unsigned char*& p,
                                                                       const unsigned char* end, bool& half,
                                                                       bool& synced, OpenElements& open)
{
    // '0', the attribute flag and a name index at bit 3, or a literal name
    // there (no namespace attributes).
    const unsigned char* q = p;
    bool hasAttributes = (q[0] & 0x40) != 0;
    unsigned name = 0;
    if ((q[0] & 0x3C) == 0x3C)
    {
        if (!parseLiteralNameFast(q, end, true, nullptr, name))
            return false;
        qualifiedName(true, name);
    }
    else
    {
        name = readIndex(INDEX_AT_BIT3, q);
        if (name == 0 || !findName(true, name))
            return false;
    }
    p = q;
    _pAttributes->clear();
    if (hasAttributes)
    {
        for (;;)
        {
            if (static_cast<std::size_t>(end - p) >= FAST_LOOKAHEAD)
            {
                if (*p >= 0x80)
                {
                    // The terminator of the attributes.
                    half = true;
                    break;
                }
                if (parseAttributeFast(p, end))
                    continue;
            }
            reader.consume(p);
            parseAttributes(reader);
            synced = true;
            break;
        }
    }
    startElement(open, name, 0);
    return true;
}

bool FastInfosetParser::parseAttributeFast(const unsigned char*& p, const unsigned char* end)
{
    // '0' and a name index at bit 2, then the value: '1' and a value index
    // at bit 2, or '0', the add-to-table flag, the UTF-8 format and an octet
    // string length at bit 5.
    // A literal name ('0', then '1111 0', the prefix and namespace flags)
    // is taken only with a value read here too, since adding the name to
    // the table cannot be undone.
    const unsigned char* q = p;
    const NameRecord* pName = nullptr;
    if ((*q & 0xFC) == 0x78)
    {
        unsigned index = 0;
        if (!parseLiteralNameFast(q, end, false, &FastInfosetParser::attributeValueReadable, index))
            return false;
        pName = &qualifiedName(false, index);
    }
    else
    {
        unsigned index = readIndex(INDEX_AT_BIT2, q);
        pName = index == 0 ? nullptr : findName(false, index);
    }
    if (!pName || !parseAttributeValueFast(q, end, *pName))
        return false;
    p = q;
    return true;
}

bool FastInfosetParser::attributeValueReadable(const unsigned char* q, const unsigned char* end) const
{
    // What parseAttributeValueFast reads.
    if (static_cast<std::size_t>(end - q) < FAST_LOOKAHEAD)
        return false;
    unsigned char code = *q;
    if ((code & 0x80) != 0)
    {
        unsigned value = readIndex(INDEX_AT_BIT2, q);
        return value != 0 && _pAttributeValues->entry(value);
    }
    if ((code & 0x30) != 0)
        return false;
    UInt64 length = readLength(LENGTH_AT_BIT5, q);
    return static_cast<UInt64>(end - q) >= length;
}

bool FastInfosetParser::parseLiteralNameFast(const unsigned char*& p, const unsigned char* end, bool element,
                                             bool (FastInfosetParser::*followReadable)(const unsigned char*,
                                                                                       const unsigned char*)
                                                 const,
                                             unsigned& name)
{
    // The parts are read first and the tables changed only once the whole
    // name (and what must follow it) is known to be readable here, in the
    // order the general reader changes them.
    Vocabulary<std::string>& prefixes = _vocabulary.vocabulary(DocumentVocabulary::PREFIX);
    Vocabulary<std::string>& uris = _vocabulary.vocabulary(DocumentVocabulary::NAMESPACE_NAME);
    Vocabulary<std::string>& localNames = _vocabulary.vocabulary(DocumentVocabulary::LOCAL_NAME);
    const unsigned char* q = p;
    const bool hasPrefix = (*q & 0x02) != 0;
    const bool hasUri = (*q & 0x01) != 0;
    ++q;
    auto read = [&q, end](IdentifyingString& part, const Vocabulary<std::string>& table)
    { return readIdentifying(q, end, part) && (part.text || table.entry(part.index)); };
    IdentifyingString prefix;
    IdentifyingString uri;
    IdentifyingString localName;
    if ((hasPrefix && !read(prefix, prefixes)) || (hasUri && !read(uri, uris)) ||
        !read(localName, localNames))
        return false;
    if (followReadable && !(this->*followReadable)(q, end))
        return false;
    auto take = [this](const IdentifyingString& part, Vocabulary<std::string>& table,
                       DocumentVocabulary::ID id, UInt32& index) -> const std::string*
    {
        index = part.index;
        if (part.text)
        {
            bool found = false;
            index = table.addText(reinterpret_cast<const char*>(part.text), part.length, found);
        }
        const std::string* pEntry = table.entry(index);
        return pEntry ? pEntry : &stringAt(id, index); // stringAt raises as the general reader does
    };
    QualifiedNameEntry entry;
    const std::string* pPrefix =
        hasPrefix ? take(prefix, prefixes, DocumentVocabulary::PREFIX, entry.prefixId) : prefixes.entry(0);
    const std::string* pUri =
        hasUri ? take(uri, uris, DocumentVocabulary::NAMESPACE_NAME, entry.namespaceId) : uris.entry(0);
    const std::string* pLocalName =
        take(localName, localNames, DocumentVocabulary::LOCAL_NAME, entry.localNameId);
    bool found = false;
    name = (element ? _vocabulary.elementVocabulary() : _vocabulary.attributeVocabulary()).add(entry, found);
    if (name != 0 && pPrefix && pUri)
        recordName(element ? _elementNames : _attributeNames, name, pPrefix, pUri, pLocalName);
    p = q;
    return true;
}

bool FastInfosetParser::parseAttributeValueFast(const unsigned char*& p, const unsigned char* end,
                                                const NameRecord& name)
{
    const unsigned char* q = p;
    unsigned char code = *q;
    if ((code & 0x80) != 0)
    {
        unsigned value = readIndex(INDEX_AT_BIT2, q);
        const std::string* pValue = value == 0 ? nullptr : _pAttributeValues->entry(value);
        if (!pValue)
            return false;
        _pAttributes->add(*name.name.pUri, *name.name.pLocalName);
        _pAttributes->setLastValue(*pValue);
        p = q;
        return true;
    }
    if ((code & 0x30) != 0)
        return false;
    UInt64 length = readLength(LENGTH_AT_BIT5, q);
    if (static_cast<UInt64>(end - q) < length)
        return false;
    const char* text = reinterpret_cast<const char*>(q);
    p = q + length;
    if ((code & 0x40) != 0)
    {
        // A value added to the table is reported from its entry.
        Vocabulary<std::string>& table = *_pAttributeValues;
        bool found = false;
        if (const std::string* pEntry =
                table.entry(table.addText(text, static_cast<std::size_t>(length), found)))
        {
            _pAttributes->add(*name.name.pUri, *name.name.pLocalName);
            _pAttributes->setLastValue(*pEntry);
            return true;
        }
    }
    std::string& value = _pAttributes->addKeepingRoom(*name.name.pUri, *name.name.pLocalName);
    Kivo::XML::assignShortText(value, text, static_cast<std::size_t>(length));
    return true;
}

void FastInfosetParser::parseAttribute(BitStreamReader& reader)
{
    checkPosition(reader, 1, 1, "Illegal startposition for a Attribute value");
    const NameRecord& name = qualifiedName(false, parseQualifiedNameOrIndex(reader, false));
    if (reader.bitPos() == 0 && reader.buffer(FAST_LOOKAHEAD))
    {
        const unsigned char* p = reader.octets();
        if (parseAttributeValueFast(p, reader.octetsEnd(), name))
        {
            reader.consume(p);
            return;
        }
    }
    std::string& value = _pAttributes->add(*name.name.pUri, *name.name.pLocalName);
    // A value from the table is reported in place, not copied.
    const std::string* pEntry =
        parseNonIdentifyingStringOrIndexXML(reader, DocumentVocabulary::ATTRIBUTE_VALUE, value, true);
    if (pEntry)
        _pAttributes->setLastValue(*pEntry);
}

void FastInfosetParser::parseNamespaceAttribute(BitStreamReader& reader, OpenElements& open)
{
    checkPosition(reader, 6, 6, "Illegal startposition for a NamespaceAttribute value");
    const char* const END = "Unexpected end of stream while parsing namespace attribute";
    bool hasPrefix = readBit(reader, END);
    bool hasUri = readBit(reader, END);
    const std::string& prefix =
        parseCondIdentifyingStringOrIndex(reader, hasPrefix, DocumentVocabulary::PREFIX);
    const std::string& uri =
        parseCondIdentifyingStringOrIndex(reader, hasUri, DocumentVocabulary::NAMESPACE_NAME);
    open.prefixes.push_back(&prefix);
    if (_pContentHandler)
        _pContentHandler->startPrefixMapping(prefix, uri);
}

unsigned FastInfosetParser::parseQualifiedNameOrIndex(BitStreamReader& reader, bool element)
{
    checkPosition(reader, 1, 2, "Illegal startposition for a parseQualifiedNameOrIndex value");
    bool hasPrefix = false;
    bool hasNamespace = false;
    // A literal name where its kind starts it (an element's at bit 3, an
    // attribute's at bit 2): its marker and both flags fill the rest of the
    // octet, read at once.
    const unsigned char marker = element ? 0x3C : 0x78;
    if (reader.bitPos() == (element ? 2 : 1) && reader.buffer(1) && (*reader.octets() & marker) == marker)
    {
        const unsigned char* p = reader.octets();
        hasPrefix = (*p & 0x02) != 0;
        hasNamespace = (*p & 0x01) != 0;
        reader.consume(p + 1);
    }
    else
    {
        unsigned char code = 0;
        if (!reader.peek(code, 4))
            throw FISParseException("Unexpected end of stream while parsing qualified name or index");
        if (code != 0x0F)
        {
            unsigned index = 0;
            readIndex(reader, index);
            return index;
        }
        reader.skip(element ? 4 : 5);
        const char* const END = "Unexpected end of stream while parsing qualified name";
        hasPrefix = readBit(reader, END);
        hasNamespace = readBit(reader, END);
    }
    // The parts of the name are resolved as they are read, so the name's
    // record is made here rather than looked up again by its indexes.
    QualifiedNameEntry entry;
    const std::string* pPrefix = _vocabulary.vocabulary(DocumentVocabulary::PREFIX).entry(0);
    const std::string* pUri = _vocabulary.vocabulary(DocumentVocabulary::NAMESPACE_NAME).entry(0);
    if (hasPrefix)
        pPrefix = &parseIdentifyingStringOrIndex(reader, DocumentVocabulary::PREFIX, &entry.prefixId);
    if (hasNamespace)
        pUri = &parseIdentifyingStringOrIndex(reader, DocumentVocabulary::NAMESPACE_NAME, &entry.namespaceId);
    const std::string& localName =
        parseIdentifyingStringOrIndex(reader, DocumentVocabulary::LOCAL_NAME, &entry.localNameId);
    bool found = false;
    unsigned index =
        (element ? _vocabulary.elementVocabulary() : _vocabulary.attributeVocabulary()).add(entry, found);
    if (index != 0 && pPrefix && pUri)
        recordName(element ? _elementNames : _attributeNames, index, pPrefix, pUri, &localName);
    return index;
}

const FastInfosetParser::NameRecord* FastInfosetParser::resolveName(bool element, unsigned index)
{
    std::vector<NameRecord>& records = element ? _elementNames : _attributeNames;
    const Vocabulary<QualifiedNameEntry>& names =
        element ? _vocabulary.elementVocabulary() : _vocabulary.attributeVocabulary();
    const QualifiedNameEntry* pEntry = names.entry(index);
    if (index == 0 || !pEntry)
        return nullptr;
    const std::string* pPrefix = _vocabulary.vocabulary(DocumentVocabulary::PREFIX).entry(pEntry->prefixId);
    const std::string* pUri =
        _vocabulary.vocabulary(DocumentVocabulary::NAMESPACE_NAME).entry(pEntry->namespaceId);
    const std::string* pLocalName =
        _vocabulary.vocabulary(DocumentVocabulary::LOCAL_NAME).entry(pEntry->localNameId);
    if (!pPrefix || !pUri || !pLocalName)
        return nullptr;
    return &recordName(records, index, pPrefix, pUri, pLocalName);
}

FastInfosetParser::NameRecord& FastInfosetParser::recordName(std::vector<NameRecord>& records, unsigned index,
                                                             const std::string* pPrefix,
                                                             const std::string* pUri,
                                                             const std::string* pLocalName)
{
    // The table holds every index up to this one: the records stay in
    // proportion to it.
    if (index >= records.size())
        records.resize(index + 1);
    NameRecord& record = records[index];
    record.name = ResolvedQualName{pPrefix, pUri, pLocalName};
    // Written over what the record held, which for a reused parser is
    // mostly the same name: the size stays and nothing is allocated.
    const std::size_t prefixSize = pPrefix->size();
    if (prefixSize == 0)
    {
        record.qname.clear();
        return record;
    }
    const std::size_t localSize = pLocalName->size();
    record.qname.resize(prefixSize + 1 + localSize);
    char* pText = &record.qname[0];
    Kivo::XML::copyShortText(pText, pPrefix->data(), prefixSize);
    pText[prefixSize] = ':';
    Kivo::XML::copyShortText(pText + prefixSize + 1, pLocalName->data(), localSize);
    return record;
}

const FastInfosetParser::NameRecord& FastInfosetParser::qualifiedName(bool element, unsigned index)
{
    if (const NameRecord* pRecord = findName(element, index))
        return *pRecord;
    const Vocabulary<QualifiedNameEntry>& names =
        element ? _vocabulary.elementVocabulary() : _vocabulary.attributeVocabulary();
    const QualifiedNameEntry* pEntry = names.entry(index);
    if (index == 0 || !pEntry)
        throw FISParseException("Qualified name index out of range", std::to_string(index));
    // The first of the three that is missing.
    stringAt(DocumentVocabulary::PREFIX, pEntry->prefixId);
    stringAt(DocumentVocabulary::NAMESPACE_NAME, pEntry->namespaceId);
    stringAt(DocumentVocabulary::LOCAL_NAME, pEntry->localNameId);
    throw FISParseException("Qualified name not resolved", std::to_string(index));
}

// Strings

const std::string& FastInfosetParser::parseIdentifyingStringOrIndex(BitStreamReader& reader,
                                                                    DocumentVocabulary::ID id,
                                                                    unsigned* pIndex)
{
    checkPosition(reader, 0, 0, "Illegal startposition for an parseIdentifyingStringOrIndex");
    if (reader.buffer(FAST_LOOKAHEAD))
    {
        // '1' and a table index at bit 2, or '0' and an octet string length
        // at bit 2, read whole from the buffer; anything else (an index not
        // in the table, a string past the buffer) goes the general way.
        const unsigned char* p = reader.octets();
        if ((*p & 0x80) != 0)
        {
            unsigned index = readIndex(INDEX_AT_BIT2, p);
            const std::string* pEntry = index == 0 ? nullptr : _vocabulary.vocabulary(id).entry(index);
            if (pEntry)
            {
                reader.consume(p);
                if (pIndex)
                    *pIndex = index;
                return *pEntry;
            }
        }
        else
        {
            UInt64 length = readLength(LENGTH_AT_BIT2, p);
            if (static_cast<UInt64>(reader.octetsEnd() - p) >= length)
            {
                const char* text = reinterpret_cast<const char*>(p);
                reader.consume(p + length);
                Vocabulary<std::string>& table = _vocabulary.vocabulary(id);
                bool found = false;
                unsigned index = table.addText(text, static_cast<std::size_t>(length), found);
                if (pIndex)
                    *pIndex = index;
                if (const std::string* pEntry = table.entry(index))
                    return *pEntry;
                return stringAt(id, index);
            }
        }
    }
    bool isIndex = readBit(reader, "Unexpected end of stream while parsing identifying string or index");
    unsigned index = 0;
    if (isIndex)
        readIndex(reader, index);
    else
    {
        Decoder::nonEmptyOctetString(reader, _literal);
        bool found = false;
        index = _vocabulary.vocabulary(id).add(_literal, found);
    }
    if (pIndex)
        *pIndex = index;
    return stringAt(id, index);
}

const std::string& FastInfosetParser::parseCondIdentifyingStringOrIndex(BitStreamReader& reader, bool present,
                                                                        DocumentVocabulary::ID id)
{
    return present ? parseIdentifyingStringOrIndex(reader, id) : EMPTY_STRING;
}

const std::string* FastInfosetParser::parseNonIdentifyingStringOrIndexXML(BitStreamReader& reader,
                                                                          DocumentVocabulary::ID id,
                                                                          std::string& value,
                                                                          bool byReference)
{
    checkPosition(reader, 0, 2, "Illegal startposition for a NonIdentifyingStringOrIndex value");
    if (readBit(reader, "Unexpected end of stream while parsing non identifying string or index"))
    {
        unsigned index = 0;
        readIndex(reader, index);
        const std::string& entry = stringAt(id, index);
        if (byReference)
            return &entry;
        value = entry;
        return nullptr;
    }
    bool add = readBit(reader, "Unexpected end of stream while parsing encoded character string");
    checkPosition(reader, 2, 4, "Illegal startposition for an encodedCharacterString");
    Decoder::encodedCharacterString(reader, value, _vocabulary);
    if (add)
    {
        bool found = false;
        _vocabulary.vocabulary(id).add(value, found);
    }
    return nullptr;
}

Encoding::Ptr FastInfosetParser::parseNonIdentifyingStringOrIndex(BitStreamReader& reader,
                                                                  DocumentVocabulary::ID id)
{
    checkPosition(reader, 0, 2, "Illegal startposition for a NonIdentifyingStringOrIndex value");
    if (readBit(reader, "Unexpected end of stream whil parsing non identifying string or index"))
    {
        unsigned index = 0;
        readIndex(reader, index);
        _pReferenceEncoding->reset(stringAt(id, index));
        return Encoding::Ptr(_pReferenceEncoding.get(), true);
    }
    bool add = readBit(reader, "Unexpected end of stream whil parsing encoded character string");
    Encoding::Ptr pEncoding = parseEncodedCharacterString(reader);
    if (add)
    {
        bool found = false;
        _vocabulary.vocabulary(id).add(static_cast<const Encoding&>(*pEncoding).content(), found);
    }
    return pEncoding;
}

Encoding::Ptr FastInfosetParser::parseEncodedCharacterString(BitStreamReader& reader)
{
    checkPosition(reader, 2, 4, "Illegal startposition for an encodedCharacterString");
    unsigned char format = 0;
    if (!reader.peek(format, 2))
        throw FISParseException("Unexpected end of stream whil parsing encoded character string");
    if (format == DocumentVocabulary::ENCODINGALGORITHM)
    {
        reader.skip(2);
        unsigned algorithm = 0;
        Decoder::integer(reader, algorithm);
        return _vocabulary.decodings().read(static_cast<int>(algorithm), reader);
    }
    Decoder::encodedCharacterString(reader, _pLiteralEncoding->content(), _vocabulary);
    return Encoding::Ptr(_pLiteralEncoding.get(), true);
}

// Other children

// Inline in the loop over children, which runs it for most items: a call
// there cost a 1 KB document a tenth more instructions.
[[gnu::always_inline]] inline bool FastInfosetParser::parseCharacterChunkFast(const unsigned char*& p,
                                                                              const unsigned char* end)
{
    // '10', then either '1' and a table index at bit 4, or '0', the
    // add-to-table flag, the UTF-8 format and an octet string length at
    // bit 7. Literal text is reported where it lies in the input.
    const unsigned char* q = p;
    unsigned char code = *q;
    if ((code & 0x20) != 0)
    {
        unsigned index = readIndex(INDEX_AT_BIT4, q);
        const std::string* pText = index == 0 ? nullptr : _pCharacterChunks->entry(index);
        if (!pText)
            return false;
        p = q;
        if (_pContentHandler)
            _pContentHandler->characters(pText->data(), 0, static_cast<int>(pText->size()));
        return true;
    }
    if ((code & 0x0C) != 0)
        return false;
    UInt64 length = readLength(LENGTH_AT_BIT7, q);
    if (static_cast<UInt64>(end - q) < length)
        return false;
    const char* pText = reinterpret_cast<const char*>(q);
    if ((code & 0x10) != 0)
    {
        bool found = false;
        _pCharacterChunks->addText(pText, static_cast<std::size_t>(length), found);
    }
    p = q + length;
    if (_pContentHandler)
        _pContentHandler->characters(pText, 0, static_cast<int>(length));
    return true;
}

void FastInfosetParser::parseCharacterChunk(BitStreamReader& reader)
{
    checkPosition(reader, 2, 2, "Illegal startposition for a CharacterChunk value");
    // Text that is a table entry or a plain literal goes to the handler as
    // it is, without an encoding object; the four bits ahead tell: an index
    // flag, the add-to-table flag and the format of a literal.
    unsigned char lead = 0;
    if (reader.peek(lead, 4) && ((lead & 0x8) != 0 || (lead & 0x3) != DocumentVocabulary::ENCODINGALGORITHM))
    {
        const std::string* pText = &_text;
        reader.skip(1);
        if ((lead & 0x8) != 0)
        {
            unsigned index = 0;
            readIndex(reader, index);
            pText = &stringAt(DocumentVocabulary::CHARACTER_CONTENT_CHUNK, index);
        }
        else
        {
            reader.skip(1);
            Decoder::encodedCharacterString(reader, _text, _vocabulary);
            if ((lead & 0x4) != 0)
            {
                bool found = false;
                _vocabulary.vocabulary(DocumentVocabulary::CHARACTER_CONTENT_CHUNK).add(_text, found);
            }
        }
        if (_pContentHandler)
            _pContentHandler->characters(pText->data(), 0, static_cast<int>(pText->size()));
        return;
    }
    Encoding::Ptr pEncoding =
        parseNonIdentifyingStringOrIndex(reader, DocumentVocabulary::CHARACTER_CONTENT_CHUNK);
    bool cdata = _pLexicalHandler && pEncoding->type() == 10;
    if (cdata)
        _pLexicalHandler->startCDATA();
    if (_pFISContentHandler)
        pEncoding->handle(_pFISContentHandler);
    else if (_pContentHandler)
        pEncoding->handle(_pContentHandler);
    if (cdata)
        _pLexicalHandler->endCDATA();
}

void FastInfosetParser::parseComment(BitStreamReader& reader)
{
    checkPosition(reader, 0, 0, "Illegal startposition for a Comment value");
    parseNonIdentifyingStringOrIndexXML(reader, DocumentVocabulary::OTHER_STRING, _text);
    if (_pLexicalHandler)
        _pLexicalHandler->comment(_text.data(), 0, static_cast<int>(_text.size()));
}

void FastInfosetParser::parseProcessingInstruction(BitStreamReader& reader)
{
    const std::string& target = parseIdentifyingStringOrIndex(reader, DocumentVocabulary::OTHER_NCNAME);
    parseNonIdentifyingStringOrIndexXML(reader, DocumentVocabulary::OTHER_STRING, _text);
    if (_pContentHandler)
        _pContentHandler->processingInstruction(target, _text);
}

void FastInfosetParser::parseDocumentTypeDeclaration(BitStreamReader& reader)
{
    checkPosition(reader, 6, 6, "Illegal startposition for a DocumentTypeDeclaration value");
    const char* const END = "Unexpected end of stream while parsing document type declaration";
    bool hasSystem = readBit(reader, END);
    bool hasPublic = readBit(reader, END);
    const std::string& systemId =
        parseCondIdentifyingStringOrIndex(reader, hasSystem, DocumentVocabulary::OTHER_URI);
    const std::string& publicId =
        parseCondIdentifyingStringOrIndex(reader, hasPublic, DocumentVocabulary::OTHER_URI);
    if (_pLexicalHandler)
        _pLexicalHandler->startDTD(EMPTY_STRING, publicId, systemId);
    for (;;)
    {
        unsigned char stat = readBits<unsigned char>(reader, 4, END);
        if (stat == 0x0E)
        {
            skipBits(reader, 4, END);
            parseProcessingInstruction(reader);
            continue;
        }
        KIVO_ASSERT(stat == 0x0f);
        break;
    }
    if (_pLexicalHandler)
        _pLexicalHandler->endDTD();
}

void FastInfosetParser::parseNotation(BitStreamReader& reader)
{
    checkPosition(reader, 6, 6, "Illegal startposition for a Notation value");
    const char* const END = "Unexpected end of stream while parsing notation";
    bool hasSystem = readBit(reader, END);
    bool hasPublic = readBit(reader, END);
    const std::string& name = parseIdentifyingStringOrIndex(reader, DocumentVocabulary::OTHER_NCNAME);
    const std::string& systemId =
        parseCondIdentifyingStringOrIndex(reader, hasSystem, DocumentVocabulary::OTHER_URI);
    const std::string& publicId =
        parseCondIdentifyingStringOrIndex(reader, hasPublic, DocumentVocabulary::OTHER_URI);
    if (_pDTDHandler)
        _pDTDHandler->notationDecl(name, hasPublic ? &publicId : nullptr, hasSystem ? &systemId : nullptr);
}

void FastInfosetParser::parseUnparsedEntity(BitStreamReader& reader)
{
    checkPosition(reader, 7, 7, "Illegal startposition for an UnparsedEntity value");
    bool hasPublic = readBit(reader, "Unexpected end of stream while parsing unparsed entity");
    const std::string& name = parseIdentifyingStringOrIndex(reader, DocumentVocabulary::OTHER_NCNAME);
    const std::string& systemId = parseIdentifyingStringOrIndex(reader, DocumentVocabulary::OTHER_URI);
    const std::string& publicId =
        parseCondIdentifyingStringOrIndex(reader, hasPublic, DocumentVocabulary::OTHER_URI);
    const std::string& notation = parseIdentifyingStringOrIndex(reader, DocumentVocabulary::OTHER_NCNAME);
    if (_pDTDHandler)
        _pDTDHandler->unparsedEntityDecl(name, publicId.empty() ? nullptr : &publicId, systemId, notation);
}

void FastInfosetParser::parseUnexpandedEntityReference(BitStreamReader& reader)
{
    checkPosition(reader, 6, 6, "Illegal startposition for a UnexpandedEntityReference value");
    const char* const END = "Unexpected end of stream while parsing unexpanded entity reference";
    bool hasSystem = readBit(reader, END);
    bool hasPublic = readBit(reader, END);
    parseIdentifyingStringOrIndex(reader, DocumentVocabulary::OTHER_NCNAME);
    parseCondIdentifyingStringOrIndex(reader, hasSystem, DocumentVocabulary::OTHER_URI);
    parseCondIdentifyingStringOrIndex(reader, hasPublic, DocumentVocabulary::OTHER_URI);
}

} // namespace FastInfoset
} // namespace Kivo
