#include "kivo/xml/xmlwriter.h"

#include "kivo/bugcheck.h"
#include "kivo/numberformatter.h"
#include "kivo/streamconverter.h"
#include "kivo/utf8encoding.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/characterdata.h"
#include "kivo/xml/document.h"
#include "kivo/xml/documenttype.h"
#include "kivo/xml/element.h"
#include "kivo/xml/entity.h"
#include "kivo/xml/notation.h"
#include "kivo/xml/processinginstruction.h"
#include "kivo/xml/shorttext.h"
#include "kivo/xml/xmlexception.h"
#include "nodewalk.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <type_traits>

namespace Kivo
{
namespace XML
{

const std::string XMLWriter::NEWLINE_DEFAULT;
const std::string XMLWriter::NEWLINE_CR = "\r";
const std::string XMLWriter::NEWLINE_CRLF = "\r\n";
const std::string XMLWriter::NEWLINE_LF = "\n";

namespace
{

const std::string MARKUP_QUOTENC = "\"";
const std::string MARKUP_LT = "<";
const std::string MARKUP_GT = ">";
const std::string MARKUP_SLASHGT = "/>";
const std::string MARKUP_LTSLASH = "</";
const std::string MARKUP_COLON = ":";
const std::string MARKUP_EQQUOT = "=\"";
const std::string MARKUP_SPACE = " ";
const std::string MARKUP_BEGIN_CDATA = "<![CDATA[";
const std::string MARKUP_END_CDATA = "]]>";
const std::string DEFAULT_INDENT = "\t";
const std::string XMLNS = "xmlns";
const std::string XMLNS_COLON = "xmlns:";

const char* const MSG_INVALID_CHARACTER = "Invalid character token.";
const char* const MSG_INVALID_UTF8 = "Invalid UTF-8 sequence";

// The quotation mark a public or system literal goes between: the double one
// unless the literal holds it. XML has no escape inside these literals, so
// one holding both marks cannot be written.
char literalQuote(const XMLString& literal)
{
    if (literal.find('"') == XMLString::npos)
        return '"';
    if (literal.find('\'') == XMLString::npos)
        return '\'';
    throw XMLException("Identifier holds both quotation marks", literal);
}

// Refuses an external identifier that cannot be written before any of its
// declaration is.
void checkExternalId(const XMLString& publicId, const XMLString& systemId)
{
    literalQuote(publicId);
    literalQuote(systemId);
}

// How a byte of text is written: as it is, as an entity, refused (a control
// character XML does not allow), or as the lead byte of a UTF-8 sequence
// that must be decoded.
enum ByteClass : unsigned char
{
    BYTE_PLAIN,
    BYTE_ESCAPE,
    BYTE_INVALID,
    BYTE_MULTIBYTE
};

struct EscapeTable
{
    ByteClass cls[256];
    const char* entity[128];
    unsigned char entityLength[128];
};

constexpr EscapeTable makeTable(bool attributeValue)
{
    EscapeTable table{};
    for (int c = 0; c < 256; ++c)
    {
        table.cls[c] = c < 0x20 ? BYTE_INVALID : (c < 0x80 ? BYTE_PLAIN : BYTE_MULTIBYTE);
        if (c < 128)
        {
            table.entity[c] = nullptr;
            table.entityLength[c] = 0;
        }
    }
    auto escape = [&table](unsigned char c, const char* entity)
    {
        table.cls[c] = BYTE_ESCAPE;
        table.entity[c] = entity;
        table.entityLength[c] = static_cast<unsigned char>(std::char_traits<char>::length(entity));
    };
    escape('&', "&amp;");
    escape('<', "&lt;");
    escape('>', "&gt;");
    escape('"', "&quot;");
    escape('\'', "&apos;");
    // A reader turns a raw CR (and CR LF) into LF (XML 1.0 section 2.11),
    // so CR is written as a reference in text and attribute values alike.
    escape('\r', "&#xD;");
    if (attributeValue)
    {
        // Written as references so that attribute-value normalisation by a
        // reader gives the same characters back.
        escape('\t', "&#x9;");
        escape('\n', "&#xA;");
    }
    else
    {
        table.cls[static_cast<unsigned char>('\t')] = BYTE_PLAIN;
        table.cls[static_cast<unsigned char>('\n')] = BYTE_PLAIN;
    }
    return table;
}

// Made by the compiler: a look-up needs no check that a table is made.
constexpr EscapeTable TEXT_TABLE = makeTable(false);
constexpr EscapeTable ATTRIBUTE_TABLE = makeTable(true);

typedef signed char Bytes16 __attribute__((vector_size(16)));

// The bytes of v that need a look, as 0xFF in the two halves (little- or
// big-endian as the machine is): bytes from 0x80 up, control characters
// (in text, tab and line feed are written as they are) and the characters
// either table escapes. Compared sixteen at a time in a vector register.
template <bool ATTRIBUTE> [[gnu::always_inline]] inline void markedBytes(Bytes16 v, std::uint64_t halves[2])
{
    // Signed, bytes from 0x80 up are below 0x20 too.
    Bytes16 control = v < 0x20;
    if (!ATTRIBUTE)
        control &= (v != '\t') & (v != '\n');
    const Bytes16 marks = control | (v == '&') | (v == '<') | (v == '>') | (v == '"') | (v == '\'');
    std::memcpy(halves, &marks, 16);
}

// The position of the first marked byte of halves from skip on, 16 when
// there is none.
unsigned firstMarked(std::uint64_t halves[2], unsigned skip = 0)
{
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    auto from = [](unsigned bytes) { return bytes >= 8 ? 0 : ~std::uint64_t(0) >> (8 * bytes); };
    auto first = [](std::uint64_t half) { return unsigned(__builtin_clzll(half)) / 8; };
#else
    auto from = [](unsigned bytes) { return bytes >= 8 ? 0 : ~std::uint64_t(0) << (8 * bytes); };
    auto first = [](std::uint64_t half) { return unsigned(__builtin_ctzll(half)) / 8; };
#endif
    if (skip)
    {
        halves[0] &= from(skip);
        halves[1] &= from(skip > 8 ? skip - 8 : 0);
    }
    if (halves[0])
        return first(halves[0]);
    if (halves[1])
        return 8 + first(halves[1]);
    return 16;
}

// How many of the sixteen bytes at p need no look: 16 when none does, else
// the position of the first that does.
template <bool ATTRIBUTE> unsigned plainPrefix(const char* p)
{
    Bytes16 v;
    std::memcpy(&v, p, 16);
    std::uint64_t halves[2];
    markedBytes<ATTRIBUTE>(v, halves);
    return firstMarked(halves);
}

// Whether none of the n bytes at p, fewer than sixteen, needs a look. They
// are read as two overlapping words (or the first, middle and last byte),
// never beyond the text.
template <bool ATTRIBUTE> [[gnu::always_inline]] inline bool isPlainShort(const char* p, std::size_t n)
{
    std::uint64_t words[2];
    if (n >= 8)
    {
        std::memcpy(&words[0], p, 8);
        std::memcpy(&words[1], p + n - 8, 8);
    }
    else if (n >= 4)
    {
        std::uint32_t first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        words[0] = words[1] = first | (std::uint64_t(last) << 32);
    }
    else if (n > 0)
    {
        const unsigned char* q = reinterpret_cast<const unsigned char*>(p);
        words[0] = words[1] = (q[0] * 0x0101010101010101ULL) ^ ((q[0] ^ q[n / 2]) << 8) ^
                              ((std::uint64_t(q[0] ^ q[n - 1])) << 16);
    }
    else
        return true;
    Bytes16 v;
    std::memcpy(&v, words, 16);
    std::uint64_t halves[2];
    markedBytes<ATTRIBUTE>(v, halves);
    return (halves[0] | halves[1]) == 0;
}

// Whether none of the n bytes at p needs a look: short ones as above,
// longer ones sixteen at a time, the last sixteen overlapping those before.
template <bool ATTRIBUTE> inline bool isPlain(const char* p, std::size_t n)
{
    if (n < 16)
        return isPlainShort<ATTRIBUTE>(p, n);
    const char* const last = p + n - 16;
    std::uint64_t halves[2];
    for (;; p += 16)
    {
        if (p > last)
            p = last;
        Bytes16 v;
        std::memcpy(&v, p, 16);
        markedBytes<ATTRIBUTE>(v, halves);
        if (halves[0] | halves[1])
            return false;
        if (p == last)
            return true;
    }
}

// Copies the n bytes at src to dst: up to sixteen as two overlapping words,
// inline, as names and values mostly are; more by the library.
[[gnu::always_inline]] inline void copyText(XMLChar* dst, const XMLChar* src, std::size_t n)
{
    if (n > 16)
        std::memcpy(dst, src, n);
    else
        copyShortText(dst, src, n);
}

// Length of the UTF-8 sequence at p (lead byte 0x80 or above), 0 when it is
// not well-formed UTF-8 (overlong forms, surrogates and values above
// U+10FFFF included). allowed is false for U+FFFE and U+FFFF, which XML
// does not allow in a document.
int sequenceLength(const unsigned char* p, const unsigned char* end, bool& allowed)
{
    allowed = true;
    unsigned char lead = p[0];
    int length;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    else
        return 0;
    if (end - p < length)
        return 0;
    if (p[1] < low || p[1] > high)
        return 0;
    for (int i = 2; i < length; ++i)
    {
        if (p[i] < 0x80 || p[i] > 0xBF)
            return 0;
    }
    if (lead == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF))
        allowed = false;
    return length;
}

// Checks that [begin, end) is well-formed UTF-8 and, when charsOnly is
// set, holds only characters XML allows; raises otherwise.
void checkCharacters(const char* begin, const char* end, bool charsOnly)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(begin);
    const unsigned char* e = reinterpret_cast<const unsigned char*>(end);
    while (p < e)
    {
        // Runs of ASCII are fine UTF-8, and with charsOnly fine characters
        // when none is a control character: eight bytes at a time.
        auto clean = [charsOnly](const unsigned char* at)
        {
            std::uint64_t word;
            std::memcpy(&word, at, 8);
            std::uint64_t look = word;
            // The high bit of some byte is set here when a byte is below
            // 0x20 (and maybe in bytes after it, which look anyway).
            if (charsOnly)
                look |= (word - 0x2020202020202020ULL) & ~word;
            return (look & 0x8080808080808080ULL) == 0;
        };
        while (e - p >= 8 && clean(p))
            p += 8;
        // The last few as the end of the eight before the end, when the
        // text has that many.
        if (p < e && e - p < 8 && e - reinterpret_cast<const unsigned char*>(begin) >= 8 && clean(e - 8))
            p = e;
        if (p == e)
            break;
        unsigned char c = *p;
        if (c < 0x80)
        {
            if (charsOnly && c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                throw XMLException(MSG_INVALID_CHARACTER);
            ++p;
        }
        else
        {
            bool allowed;
            int length = sequenceLength(p, e, allowed);
            if (length == 0)
                throw XMLException(MSG_INVALID_UTF8);
            if (charsOnly && !allowed)
                throw XMLException(MSG_INVALID_CHARACTER);
            p += length;
        }
    }
}

void checkCharacters(const XMLString& str, bool charsOnly)
{
    checkCharacters(str.data(), str.data() + str.size(), charsOnly);
}

// Escapes [begin, end), as character data or as an attribute value,
// handing plain runs and entities to put(data, length) in order; refused
// text throws once what came before it has been handed on.
template <bool ATTRIBUTE, class Put> void escape(const XMLChar* begin, const XMLChar* end, Put&& put)
{
    const EscapeTable& table = ATTRIBUTE ? ATTRIBUTE_TABLE : TEXT_TABLE;
    const std::size_t length = std::size_t(end - begin);
    const XMLChar* run = begin;
    const XMLChar* p = begin;
    while (p < end)
    {
        // Sixteen bytes at a time up to the first that needs a look; the
        // last few as the end of the sixteen before the end, when the text
        // has that many, else one by one.
        if (end - p >= 16)
        {
            const unsigned plain = plainPrefix<ATTRIBUTE>(p);
            p += plain;
            if (plain == 16)
                continue;
        }
        else if (length >= 16)
        {
            Bytes16 v;
            std::memcpy(&v, end - 16, 16);
            std::uint64_t halves[2];
            markedBytes<ATTRIBUTE>(v, halves);
            const unsigned skip = unsigned(16 - (end - p));
            p = end - 16 + firstMarked(halves, skip);
            if (p == end)
                break;
        }
        else
        {
            while (p < end && table.cls[static_cast<unsigned char>(*p)] == BYTE_PLAIN)
                ++p;
            if (p == end)
                break;
        }
        unsigned char c = static_cast<unsigned char>(*p);
        switch (table.cls[c])
        {
        case BYTE_PLAIN:
            ++p;
            break;
        case BYTE_ESCAPE:
            put(run, std::size_t(p - run));
            put(table.entity[c], std::size_t(table.entityLength[c]));
            run = ++p;
            break;
        case BYTE_INVALID:
            // What came before the refused character stays written.
            put(run, std::size_t(p - run));
            throw XMLException(MSG_INVALID_CHARACTER);
        case BYTE_MULTIBYTE:
            // A run of characters beyond ASCII, as in most words of a
            // language written with them, is checked in one go.
            do
            {
                bool allowed = true;
                int length;
                const unsigned char* q = reinterpret_cast<const unsigned char*>(p);
                if (c >= 0xC2 && c <= 0xDF && end - p >= 2 && (q[1] & 0xC0) == 0x80)
                    length = 2;
                else
                    length = sequenceLength(q, reinterpret_cast<const unsigned char*>(end), allowed);
                if (length == 0 || !allowed)
                {
                    put(run, std::size_t(p - run));
                    throw XMLException(length == 0 ? MSG_INVALID_UTF8 : MSG_INVALID_CHARACTER);
                }
                p += length;
                c = p < end ? static_cast<unsigned char>(*p) : 0;
            } while (c >= 0x80);
            break;
        }
    }
    put(run, std::size_t(end - run));
}

// The prefix a namespace declaration attribute declares: "" for "xmlns",
// p for "xmlns:p" (or an attribute in the xmlns namespace).
bool declaredPrefix(const Attributes& attributes, int i, XMLString& prefix)
{
    const XMLString& qname = attributes.getQName(i);
    if (qname == XMLNS)
    {
        prefix.clear();
        return true;
    }
    if (qname.compare(0, XMLNS_COLON.size(), XMLNS_COLON) == 0)
    {
        prefix.assign(qname, XMLNS_COLON.size(), XMLString::npos);
        return true;
    }
    if (attributes.getURI(i) == NamespaceSupport::XMLNS_NAMESPACE)
    {
        const XMLString& localName = attributes.getLocalName(i);
        if (localName == XMLNS)
            prefix.clear();
        else
            prefix = localName;
        return true;
    }
    return false;
}

// Whether a document may bind the prefix to the URI: "xmlns" is never
// declared, "xml" and its namespace belong to each other, and only the
// default namespace may be undeclared with an empty URI.
bool isLegalBinding(const XMLString& prefix, const XMLString& uri)
{
    if (prefix == NamespaceSupport::XMLNS_NAMESPACE_PREFIX || uri == NamespaceSupport::XMLNS_NAMESPACE)
        return false;
    if ((prefix == NamespaceSupport::XML_NAMESPACE_PREFIX) != (uri == NamespaceSupport::XML_NAMESPACE))
        return false;
    return !uri.empty() || prefix.empty();
}

// Whether an attribute of the given qualified name and namespace declares a
// namespace (as declaredPrefix sees it).
bool isDeclarationName(const XMLString& qname, const XMLString& namespaceURI)
{
    const std::size_t n = qname.size();
    return (n >= 5 && std::memcmp(qname.data(), "xmlns", 5) == 0 && (n == 5 || qname[5] == ':')) ||
           namespaceURI == NamespaceSupport::XMLNS_NAMESPACE;
}

// The prefix a declaration named qname declares: empty for "xmlns", p for
// "xmlns:p"; a null view for any other name.
std::string_view declaredPrefixOf(const XMLString& qname)
{
    const std::size_t n = qname.size();
    if (n < 5 || std::memcmp(qname.data(), "xmlns", 5) != 0)
        return std::string_view();
    if (n == 5)
        return std::string_view("", 0);
    if (n > 6 && qname[5] == ':')
        return std::string_view(qname.data() + 6, n - 6);
    return std::string_view();
}

bool same(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && sameShortText(a.data(), b.data(), a.size());
}

// The prefix of a qualified name written as prefix, colon and the local
// name; empty when it is not written that way.
std::string_view boundPrefixOf(const XMLString& qname, const XMLString& localName)
{
    const std::size_t colon = qname.find(':');
    if (colon == XMLString::npos || colon == 0 || qname.size() - colon - 1 != localName.size() ||
        !sameShortText(qname.data() + colon + 1, localName.data(), localName.size()))
        return std::string_view();
    return std::string_view(qname.data(), colon);
}

// Whether the name is plain ASCII, which needs no further check. Names are
// mostly short: up to sixteen characters are read as two overlapping words.
bool isASCII(const XMLString& name)
{
    const char* p = name.data();
    const std::size_t n = name.size();
    std::uint64_t bits;
    if (n >= 8)
    {
        // Words, the last one overlapping the one before.
        std::uint64_t word;
        bits = 0;
        for (std::size_t i = 0; i + 8 <= n; i += 8)
        {
            std::memcpy(&word, p + i, 8);
            bits |= word;
        }
        std::memcpy(&word, p + n - 8, 8);
        bits |= word;
    }
    else if (n >= 4)
    {
        std::uint32_t first, last;
        std::memcpy(&first, p, 4);
        std::memcpy(&last, p + n - 4, 4);
        bits = first | last;
    }
    else if (n > 0)
    {
        // The first, the middle and the last are all of them.
        bits = static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[n / 2]) |
               static_cast<unsigned char>(p[n - 1]);
    }
    else
        return true;
    return (bits & 0x8080808080808080ULL) == 0;
}

// Whether name a comes before name b in byte order: mostly told by the
// first bytes.
bool nameBefore(const XMLString& a, const XMLString& b)
{
    if (!a.empty() && !b.empty() && a[0] != b[0])
        return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
    return a < b;
}

} // namespace

XMLWriter::XMLWriter(std::ostream& str, int options) : XMLWriter(str, options, "UTF-8", nullptr) {}

XMLWriter::XMLWriter(std::ostream& str, int options, const std::string& encodingName,
                     TextEncoding& textEncoding)
    : XMLWriter(str, options, encodingName, &textEncoding)
{
}

XMLWriter::XMLWriter(std::ostream& str, int options, const std::string& encodingName,
                     TextEncoding* pTextEncoding)
    : _pStr(&str), _pOutEncoding(pTextEncoding), _pOut(nullptr), _pBuffer(new char[BUFFER_SIZE]),
      _buffered(0), _options(options), _encodingName(encodingName), _depth(-1), _elementCount(0),
      _inFragment(false), _inCDATA(false), _inDTD(false), _inInternalSubset(false), _contentWritten(false),
      _unclosedStartTag(false), _prefixCounter(0), _contextPushed(false), _indent(DEFAULT_INDENT),
      _cdataBrackets(0)
{
    if (!_pOutEncoding)
    {
        _pOwnedOutEncoding.reset(new UTF8Encoding);
        _pOutEncoding = _pOwnedOutEncoding.get();
        _encodingName = "UTF-8";
    }
    setStream(str);
    setNewLine((options & CANONICAL_FORM) ? NEWLINE_LF : NEWLINE_DEFAULT);
}

void XMLWriter::setStream(std::ostream& str)
{
    _pStr = &str;
    // UTF-8 goes to the target itself: converting would only repeat the
    // writer's own checks of its input, so no converter is made for it.
    if (dynamic_cast<UTF8Encoding*>(_pOutEncoding))
    {
        _pConverter.reset();
        _pOut = &str;
        return;
    }
    if (!_pInEncoding)
        _pInEncoding.reset(new UTF8Encoding);
    _pConverter.reset();
    _pConverter.reset(new OutputStreamConverter(str, *_pInEncoding, *_pOutEncoding, '?'));
    _pOut = _pConverter.get();
}

XMLWriter::~XMLWriter()
{
    // Only a call that threw can leave text behind, and the stream takes
    // it then already; a stream that throws here is not the caller's
    // concern any more.
    try
    {
        flushBuffer();
    }
    catch (...)
    {
    }
}

// Hands the buffered text to the stream when a public call ends, also when
// it throws, so the stream holds the same text after every call as if each
// piece had gone to it directly. (On return checkStream has flushed
// already, and a stream that throws is reported there.)
class XMLWriter::BufferFlush
{
public:
    explicit BufferFlush(XMLWriter& writer) : _writer(writer) {}
    ~BufferFlush()
    {
        if (_writer._buffered == 0)
            return;
        try
        {
            _writer.flushBuffer();
        }
        catch (...)
        {
        }
    }
    BufferFlush(const BufferFlush&) = delete;
    BufferFlush& operator=(const BufferFlush&) = delete;

private:
    XMLWriter& _writer;
};

void XMLWriter::setNewLine(const std::string& newLine)
{
    checkCharacters(newLine, false);
    _newLine = newLine.empty() ? NEWLINE_CRLF : newLine;
}

const std::string& XMLWriter::getNewLine() const
{
    return _newLine;
}

void XMLWriter::setIndent(const std::string& indent)
{
    checkCharacters(indent, false);
    _indent = indent;
}

const std::string& XMLWriter::getIndent() const
{
    return _indent;
}

void XMLWriter::setDocumentLocator(const Locator*) {}

void XMLWriter::startDocument()
{
    BufferFlush flush(*this);
    if (_depth != -1)
        throw XMLException("Cannot start a document in another document");
    _inFragment = false;
    _depth = 0;
    _elementCount = 0;
    _inDTD = false;
    _inInternalSubset = false;
    _prefixCounter = 0;
    if (_options & WRITE_DECLARATION)
        writeXMLDeclaration();
    _contentWritten = true;
    resetNamespaces();
    pushNamespaceContext();
    checkStream();
}

void XMLWriter::endDocument()
{
    BufferFlush flush(*this);
    if (_depth > 0)
        throw XMLException("Not well-formed (at least one tag has no matching end tag)");
    if (_elementCount == 0)
        throw XMLException("No document element");
    KIVO_ASSERT(!_unclosedStartTag);
    _elementCount = 0;
    _depth = -1;
    flushBuffer();
    _pOut->flush();
    checkStream();
}

void XMLWriter::startFragment()
{
    if (_depth != -1)
        throw XMLException("Cannot start a fragment in another fragment or document");
    _inFragment = true;
    _depth = 0;
    _elementCount = 0;
    _prefixCounter = 0;
    _contentWritten = true;
    resetNamespaces();
    pushNamespaceContext();
}

void XMLWriter::endFragment()
{
    BufferFlush flush(*this);
    if (_depth > 0)
        throw XMLException("Not well-formed (at least one tag has no matching end tag)");
    _inFragment = false;
    _elementCount = 0;
    _depth = -1;
    flushBuffer();
    _pOut->flush();
    checkStream();
}

void XMLWriter::startElement(const XMLString& namespaceURI, const XMLString& localName,
                             const XMLString& qname)
{
    static const AttributesImpl noAttributes;
    startElement(namespaceURI, localName, qname, noAttributes);
}

void XMLWriter::startElement(const XMLString& namespaceURI, const XMLString& localName,
                             const XMLString& qname, const Attributes& attributes)
{
    BufferFlush flush(*this);
    if (_depth == 0 && !_inFragment && _elementCount > 0)
        throw XMLException("Not well-formed. Second root element found", qname.empty() ? localName : qname);
    closeStartTag();
    prettyPrint();
    writeStartTag(namespaceURI, localName, qname, attributes);
    // The stack keeps its entries' storage from element to element.
    // Siblings mostly share the name: compared before copied.
    if (_openElementCount == _openElements.size())
        _openElements.emplace_back();
    OpenElement& open = _openElements[_openElementCount];
    for (auto [pTo, pFrom] : {std::pair(&open.qname, &qname), std::pair(&open.namespaceURI, &namespaceURI),
                              std::pair(&open.localName, &localName)})
    {
        if (!same(*pTo, *pFrom))
            *pTo = *pFrom;
    }
    ++_openElementCount;
    _contentWritten = false;
    ++_depth;
    checkStream();
}

void XMLWriter::endElement(const XMLString& namespaceURI, const XMLString& localName, const XMLString& qname)
{
    BufferFlush flush(*this);
    if (_depth < 1)
        throw XMLException("No unclosed tag");
    // The qualified names match, or the namespaces and local names do.
    const OpenElement& open = _openElements[_openElementCount - 1];
    if (!((same(open.qname, qname) && !qname.empty()) ||
          (same(open.namespaceURI, namespaceURI) && same(open.localName, localName) && !localName.empty())))
        throw XMLException("End tag does not match start tag", qname.empty() ? localName : qname);
    --_openElementCount;
    --_depth;
    if (!_unclosedStartTag)
        prettyPrint();
    writeEndElement();
    _contentWritten = false;
    if (_depth == 0)
        writeNewLine();
    checkStream();
}

void XMLWriter::emptyElement(const XMLString& namespaceURI, const XMLString& localName,
                             const XMLString& qname)
{
    static const AttributesImpl noAttributes;
    emptyElement(namespaceURI, localName, qname, noAttributes);
}

void XMLWriter::emptyElement(const XMLString& namespaceURI, const XMLString& localName,
                             const XMLString& qname, const Attributes& attributes)
{
    BufferFlush flush(*this);
    if (_depth == 0 && _elementCount > 0)
        throw XMLException("Not well-formed. Second root element found.");
    closeStartTag();
    prettyPrint();
    writeStartTag(namespaceURI, localName, qname, attributes);
    --_openTagCount;
    _contentWritten = false;
    write(MARKUP_SLASHGT);
    _unclosedStartTag = false;
    if (_openTagKinds[_openTagCount] == OPEN_TAG_GENERAL)
        popNamespaceContext();
    checkStream();
}

void XMLWriter::textElement(const XMLString& namespaceURI, const XMLString& localName, const XMLString& qname,
                            const XMLString& text, const XMLString& attr1, const XMLString& value1,
                            const XMLString& attr2, const XMLString& value2, const XMLString& attr3,
                            const XMLString& value3)
{
    static const XMLString CDATA = "CDATA";
    AttributesImpl attributes;
    const XMLString* pairs[3][2] = {{&attr1, &value1}, {&attr2, &value2}, {&attr3, &value3}};
    for (auto& pair : pairs)
    {
        if (!pair[0]->empty())
            attributes.addAttribute(XMLString(), XMLString(), *pair[0], CDATA, *pair[1]);
    }
    if (text.empty())
        emptyElement(namespaceURI, localName, qname, attributes);
    else
    {
        startElement(namespaceURI, localName, qname, attributes);
        characters(text);
        endElement(namespaceURI, localName, qname);
    }
}

void XMLWriter::characters(const XMLChar ch[], int start, int length)
{
    BufferFlush flush(*this);
    KIVO_ASSERT(start >= 0 && length >= 0);
    if (length == 0)
        return;
    writeCharacters(ch + start, ch + start + length);
    checkStream();
}

void XMLWriter::writeCharacters(const XMLChar* begin, const XMLChar* end)
{
    if (_inCDATA)
    {
        // Check everything first, so that refused text leaves no trace.
        checkCharacters(begin, end, true);
        int brackets = _cdataBrackets;
        for (const XMLChar* p = begin; p < end; ++p)
        {
            if (*p == '>' && brackets >= 2)
                throw XMLException("Cannot write \"]]>\" in a CDATA section");
            brackets = *p == ']' ? brackets + 1 : 0;
        }
        closeStartTag();
        _contentWritten = true;
        write(begin, end);
        _cdataBrackets = brackets;
    }
    else
    {
        // Text that needs no escape (mostly the white space between tags and
        // short words) goes into the buffer with the end of the start tag
        // before it.
        const std::size_t length = std::size_t(end - begin);
        if (length < BUFFER_SIZE - _buffered && isPlain<false>(begin, length))
        {
            XMLChar* p = _pBuffer.get() + _buffered;
            if (_unclosedStartTag)
            {
                *p++ = '>';
                _unclosedStartTag = false;
            }
            copyText(p, begin, length);
            _buffered = std::size_t(p - _pBuffer.get()) + length;
            _contentWritten = true;
            return;
        }
        closeStartTag();
        _contentWritten = true;
        writeEscaped(begin, end, false);
    }
}

void XMLWriter::characters(const XMLString& str)
{
    characters(str.data(), 0, static_cast<int>(str.size()));
}

void XMLWriter::ignorableWhitespace(const XMLChar ch[], int start, int length)
{
    characters(ch, start, length);
}

void XMLWriter::rawText(const XMLString& str)
{
    BufferFlush flush(*this);
    checkCharacters(str, false);
    closeStartTag();
    if (!str.empty())
        _contentWritten = true;
    write(str);
    checkStream();
}

void XMLWriter::processingInstruction(const XMLString& target, const XMLString& data)
{
    BufferFlush flush(*this);
    writeProcessingInstruction(target, data);
    checkStream();
}

void XMLWriter::writeProcessingInstruction(const XMLString& target, const XMLString& data)
{
    checkCharacters(target, true);
    checkCharacters(data, true);
    if (target.find("?>") != XMLString::npos || data.find("?>") != XMLString::npos ||
        (!target.empty() && target.back() == '?' && data.empty()))
        throw XMLException("Cannot write \"?>\" in a processing instruction");
    closeStartTag();
    prettyPrint();
    write("<?");
    write(target);
    if (!data.empty())
    {
        write(MARKUP_SPACE);
        write(data);
    }
    write("?>");
    if (_depth == 0)
        writeNewLine();
}

void XMLWriter::startPrefixMapping(const XMLString& prefix, const XMLString& namespaceURI)
{
    if (prefix == NamespaceSupport::XML_NAMESPACE_PREFIX ||
        prefix == NamespaceSupport::XMLNS_NAMESPACE_PREFIX)
        return;
    if (!_contextPushed)
    {
        pushNamespaceContext();
        _contextPushed = true;
    }
    declareNamespace(prefix, namespaceURI);
}

void XMLWriter::endPrefixMapping(const XMLString&) {}

void XMLWriter::skippedEntity(const XMLString&) {}

void XMLWriter::startCDATA()
{
    BufferFlush flush(*this);
    writeStartCDATA();
    checkStream();
}

void XMLWriter::writeStartCDATA()
{
    if (_inCDATA)
        throw XMLException("Cannot nest CDATA sections");
    closeStartTag();
    _inCDATA = true;
    _cdataBrackets = 0;
    write(MARKUP_BEGIN_CDATA);
}

void XMLWriter::endCDATA()
{
    BufferFlush flush(*this);
    writeEndCDATA();
    checkStream();
}

void XMLWriter::writeEndCDATA()
{
    KIVO_ASSERT(_inCDATA);
    _inCDATA = false;
    write(MARKUP_END_CDATA);
}

void XMLWriter::comment(const XMLChar ch[], int start, int length)
{
    BufferFlush flush(*this);
    KIVO_ASSERT(start >= 0 && length >= 0);
    writeComment(ch + start, ch + start + length);
    checkStream();
}

void XMLWriter::writeComment(const XMLChar* begin, const XMLChar* end)
{
    checkCharacters(begin, end, true);
    // A "-" at the end would run into the closing "-->".
    if (std::search_n(begin, end, 2, '-') != end || (begin != end && end[-1] == '-'))
        throw XMLException("Cannot write \"--\" in a comment");
    closeStartTag();
    prettyPrint();
    write("<!--");
    write(begin, end);
    write("-->");
    _contentWritten = false;
}

void XMLWriter::startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId)
{
    BufferFlush flush(*this);
    checkExternalId(publicId, systemId);
    write("<!DOCTYPE ");
    writeChecked(name);
    writeExternalId(publicId, systemId);
    _inDTD = true;
    checkStream();
}

void XMLWriter::endDTD()
{
    BufferFlush flush(*this);
    KIVO_ASSERT(_inDTD);
    if (_inInternalSubset)
    {
        writeNewLine();
        write("]");
        _inInternalSubset = false;
    }
    write(MARKUP_GT);
    writeNewLine();
    _inDTD = false;
    checkStream();
}

void XMLWriter::startEntity(const XMLString&) {}

void XMLWriter::endEntity(const XMLString&) {}

void XMLWriter::notationDecl(const XMLString& name, const XMLString* publicId, const XMLString* systemId)
{
    BufferFlush flush(*this);
    if (!_inDTD)
        throw XMLException("Notation declaration not within DTD");
    checkExternalId(publicId ? *publicId : XMLString(), systemId ? *systemId : XMLString());
    openInternalSubset();
    write("<!NOTATION ");
    writeChecked(name);
    writeExternalId(publicId ? *publicId : XMLString(), systemId ? *systemId : XMLString());
    write(MARKUP_GT);
    checkStream();
}

void XMLWriter::unparsedEntityDecl(const XMLString& name, const XMLString* publicId,
                                   const XMLString& systemId, const XMLString& notationName)
{
    BufferFlush flush(*this);
    if (!_inDTD)
        throw XMLException("Entity declaration not within DTD");
    checkExternalId(publicId ? *publicId : XMLString(), systemId);
    openInternalSubset();
    write("<!ENTITY ");
    writeChecked(name);
    writeExternalId(publicId ? *publicId : XMLString(), systemId);
    if (!notationName.empty())
    {
        write(" NDATA ");
        writeChecked(notationName);
    }
    write(MARKUP_GT);
    checkStream();
}

bool XMLWriter::isNamespaceMapped(const XMLString& namespaceURI) const
{
    return _namespaces.isMapped(namespaceURI);
}

XMLString XMLWriter::uniquePrefix()
{
    XMLString prefix("ns");
    NumberFormatter::append(prefix, ++_prefixCounter);
    return prefix;
}

void XMLWriter::writeStartElement(const XMLString& namespaceURI, const XMLString& localName,
                                  const XMLString& qname, const Attributes& attributes)
{
    if (!_contextPushed)
        pushNamespaceContext();
    _contextPushed = false;
    ++_elementCount;

    // Namespace declarations given as attributes join those of
    // startPrefixMapping, so that the names below are resolved against what
    // the tag will actually declare.
    int count = attributes.getLength();
    std::vector<char>& isDeclaration = _isDeclaration;
    isDeclaration.assign(std::size_t(count), 0);
    XMLString prefix;
    for (int i = 0; i < count; ++i)
    {
        if (declaredPrefix(attributes, i, prefix))
        {
            isDeclaration[i] = 1;
            if (isLegalBinding(prefix, attributes.getValue(i)))
                declareNamespace(prefix, attributes.getValue(i));
        }
    }

    // Prefixes this tag relies on; a later declaration in the same tag must
    // not rebind them.
    std::vector<XMLString>& used = _usedPrefixes;
    used.clear();
    std::vector<XMLString>& attributePrefixes = _attributePrefixes;
    if (attributePrefixes.size() < std::size_t(count))
        attributePrefixes.resize(std::size_t(count));
    for (int i = 0; i < count; ++i)
    {
        attributePrefixes[i].clear();
        if (!isDeclaration[i] && !attributes.getLocalName(i).empty() && !attributes.getURI(i).empty())
        {
            attributePrefixes[i] = attributePrefix(attributes.getURI(i), attributes.getQName(i), used);
            used.push_back(attributePrefixes[i]);
        }
    }

    // Built in the next entry of the stack of open tags, whose storage is
    // reused; the entry counts once the tag is written.
    if (_openTags.size() <= _openTagCount)
        _openTags.resize(_openTagCount + 1);
    XMLString& tag = _openTags[_openTagCount];
    if (!localName.empty())
    {
        prefix = elementPrefix(namespaceURI, localName, qname, used);
        if (prefix.empty())
        {
            if (tag != localName)
                tag = localName;
        }
        else
            tag.assign(prefix).append(1, ':').append(localName);
    }
    else if (namespaceURI.empty() && localName.empty() && !qname.empty())
        tag = qname;
    else
        throw XMLException("Tag mismatch", qname.empty() ? localName : qname);

    // The declarations, then the attributes, each under the name it is
    // written with; records are reused from tag to tag.
    std::size_t tagAttributeCount = 0;
    auto addTagAttribute = [this, &tagAttributeCount]() -> TagAttribute&
    {
        if (tagAttributeCount == _tagAttributes.size())
            _tagAttributes.emplace_back();
        return _tagAttributes[tagAttributeCount++];
    };
    // A context that declared nothing has no prefixes to list.
    NamespaceSupport::PrefixSet declared;
    if (_contextBinds.empty() || _contextBinds.back())
        _namespaces.getDeclaredPrefixes(declared);
    for (const XMLString& declaredPrefix : declared)
    {
        TagAttribute& attribute = addTagAttribute();
        if (declaredPrefix.empty())
            attribute.pName = &XMLNS;
        else
        {
            attribute.composedName.assign(XMLNS_COLON).append(declaredPrefix);
            attribute.pName = nullptr;
        }
        attribute.pValue = &uriOf(declaredPrefix);
    }
    for (int i = 0; i < count; ++i)
    {
        if (isDeclaration[i])
            continue;
        TagAttribute& attribute = addTagAttribute();
        const XMLString& attributeLocalName = attributes.getLocalName(i);
        if (attributeLocalName.empty())
            attribute.pName = &attributes.getQName(i);
        else if (attributePrefixes[i].empty())
            attribute.pName = &attributeLocalName;
        else
        {
            attribute.composedName.assign(attributePrefixes[i]).append(1, ':').append(attributeLocalName);
            attribute.pName = nullptr;
        }
        attribute.pValue = &attributes.getValue(i);
    }
    // Written in name order; of several under one name the last one given.
    std::vector<std::size_t>& order = _tagAttributeOrder;
    order.resize(tagAttributeCount);
    for (std::size_t i = 0; i < tagAttributeCount; ++i)
        order[i] = i;
    // An insertion sort, stable: tags carry few attributes.
    for (std::size_t i = 1; i < tagAttributeCount; ++i)
    {
        const std::size_t index = order[i];
        const XMLString& name = _tagAttributes[index].name();
        std::size_t k = i;
        for (; k > 0 && name < _tagAttributes[order[k - 1]].name(); --k)
            order[k] = order[k - 1];
        order[k] = index;
    }

    writeTagName(MARKUP_LT, tag, false);
    for (std::size_t k = 0; k < tagAttributeCount; ++k)
    {
        const TagAttribute& attribute = _tagAttributes[order[k]];
        if (k + 1 < tagAttributeCount && _tagAttributes[order[k + 1]].name() == attribute.name())
            continue;
        writeTagAttribute(attribute.name(), *attribute.pValue);
    }
    _unclosedStartTag = true;
    if (_openTagKinds.size() <= _openTagCount)
        _openTagKinds.resize(_openTagCount + 1);
    _openTagKinds[_openTagCount] = OPEN_TAG_GENERAL;
    ++_openTagCount;
}

void XMLWriter::writeEndElement()
{
    if (_unclosedStartTag && !(_options & CANONICAL_FORM))
    {
        write(MARKUP_SLASHGT);
        _unclosedStartTag = false;
    }
    else
    {
        // A tag written the short way is named by the element just closed,
        // which endElement has taken off its stack.
        closeStartTag();
        switch (_openTagKinds[_openTagCount - 1])
        {
        case OPEN_TAG_GENERAL:
            writeEndTag(_openTags[_openTagCount - 1]);
            break;
        case OPEN_TAG_QNAME:
            writeEndTag(_openElements[_openElementCount].qname);
            break;
        default:
            writeEndTag(_openElements[_openElementCount].localName);
            break;
        }
    }
    --_openTagCount;
    if (_openTagKinds[_openTagCount] == OPEN_TAG_GENERAL)
        popNamespaceContext();
}

XMLString XMLWriter::elementPrefix(const XMLString& namespaceURI, const XMLString& localName,
                                   const XMLString& qname, std::vector<XMLString>& used)
{
    if (namespaceURI.empty())
    {
        // An element in no namespace inside the scope of a default
        // namespace needs that default undeclared.
        if (!isBound(XMLString(), namespaceURI) && !bindPrefix(XMLString(), namespaceURI, used))
            throw XMLException("Tag mismatch", qname.empty() ? localName : qname);
        return XMLString();
    }
    bool givenName = !qname.empty() && qname != localName;
    XMLString prefix = givenName ? Name::prefix(qname) : XMLString();
    if (!prefix.empty())
    {
        if (isBound(prefix, namespaceURI) || bindPrefix(prefix, namespaceURI, used))
            return prefix;
    }
    else
    {
        // Whatever getPrefix finds is checked, since an inner declaration may
        // have rebound it.
        const XMLString& found = prefixOf(namespaceURI);
        if (isBound(found, namespaceURI))
            return found;
    }
    if (findBoundPrefix(namespaceURI, true, prefix))
        return prefix;
    // An unprefixed name the caller chose becomes the default namespace.
    if (givenName && Name::prefix(qname).empty() && bindPrefix(XMLString(), namespaceURI, used))
        return XMLString();
    return generatePrefix(namespaceURI);
}

XMLString XMLWriter::attributePrefix(const XMLString& namespaceURI, const XMLString& qname,
                                     std::vector<XMLString>& used)
{
    // An attribute in a namespace always needs a real prefix: unprefixed
    // attributes are in no namespace, whatever the default namespace is.
    XMLString prefix = Name::prefix(qname);
    if (!prefix.empty() && (isBound(prefix, namespaceURI) || bindPrefix(prefix, namespaceURI, used)))
        return prefix;
    const XMLString& found = prefixOf(namespaceURI);
    if (!found.empty() && isBound(found, namespaceURI))
        return found;
    if (findBoundPrefix(namespaceURI, false, prefix))
        return prefix;
    return generatePrefix(namespaceURI);
}

bool XMLWriter::bindPrefix(const XMLString& prefix, const XMLString& namespaceURI,
                           const std::vector<XMLString>& used)
{
    if (std::find(used.begin(), used.end(), prefix) != used.end())
        return false;
    if (!isLegalBinding(prefix, namespaceURI))
        return false;
    return declareNamespace(prefix, namespaceURI);
}

bool XMLWriter::findBoundPrefix(const XMLString& namespaceURI, bool allowDefault, XMLString& prefix) const
{
    if (allowDefault && isBound(XMLString(), namespaceURI))
    {
        prefix.clear();
        return true;
    }
    NamespaceSupport::PrefixSet candidates;
    _namespaces.getPrefixes(namespaceURI, candidates);
    for (const XMLString& candidate : candidates)
    {
        if (isBound(candidate, namespaceURI))
        {
            prefix = candidate;
            return true;
        }
    }
    return false;
}

XMLString XMLWriter::generatePrefix(const XMLString& namespaceURI)
{
    if (!isLegalBinding("ns", namespaceURI))
        throw XMLException("Cannot declare a prefix for namespace", namespaceURI);
    for (;;)
    {
        // Skip numbers the document already uses as prefixes; each round
        // takes a new number, so this ends.
        XMLString prefix = uniquePrefix();
        if (uriOf(prefix).empty() && declareNamespace(prefix, namespaceURI))
            return prefix;
    }
}

// Answers stay valid while the bindings do: they point into the namespace
// support's maps, whose nodes survive until their binding goes (maps move
// their nodes along when the vector of contexts grows).
static_assert(std::is_nothrow_move_constructible<std::map<XMLString, XMLString>>::value,
              "a context's bindings keep their addresses when the contexts grow");

void XMLWriter::pushNamespaceContext()
{
    _namespaces.pushContext();
    _contextBinds.push_back(0);
}

void XMLWriter::popNamespaceContext()
{
    _namespaces.popContext();
    // Popping a context this writer did not push (the base one) forgets too.
    if (_contextBinds.empty() || _contextBinds.back())
        forgetLookups();
    if (!_contextBinds.empty())
        _contextBinds.pop_back();
}

bool XMLWriter::declareNamespace(const XMLString& prefix, const XMLString& namespaceURI)
{
    forgetLookups();
    if (!_contextBinds.empty())
        _contextBinds.back() = 1;
    return _namespaces.declarePrefix(prefix, namespaceURI);
}

void XMLWriter::resetNamespaces()
{
    _namespaces.reset();
    _contextBinds.clear();
    forgetLookups();
}

void XMLWriter::forgetLookups() const
{
    for (URILookup& lookup : _uriLookups)
        lookup.pURI = nullptr;
    _pLastPrefix = nullptr;
    ++_lookupGeneration;
}

const XMLString& XMLWriter::uriOf(std::string_view prefix) const
{
    for (const URILookup& lookup : _uriLookups)
    {
        if (lookup.pURI && same(lookup.prefix, prefix))
            return *lookup.pURI;
    }
    // A few prefixes take turns (the default one, "xml" of xml:lang, ...):
    // the oldest answer makes room.
    URILookup& lookup = _uriLookups[_nextURILookup];
    _nextURILookup = (_nextURILookup + 1) % _uriLookups.size();
    lookup.prefix.assign(prefix.data(), prefix.size());
    lookup.pURI = &_namespaces.getURI(lookup.prefix);
    return *lookup.pURI;
}

const XMLString& XMLWriter::prefixOf(const XMLString& namespaceURI) const
{
    if (!_pLastPrefix || namespaceURI != _lastURIAsked)
    {
        _pLastPrefix = &_namespaces.getPrefix(namespaceURI);
        _lastURIAsked = namespaceURI;
    }
    return *_pLastPrefix;
}

bool XMLWriter::isBound(std::string_view prefix, const XMLString& namespaceURI) const
{
    return same(uriOf(prefix), namespaceURI);
}

void XMLWriter::closeStartTag()
{
    if (_unclosedStartTag)
    {
        _unclosedStartTag = false;
        write(MARKUP_GT);
    }
}

void XMLWriter::prettyPrint()
{
    if ((_options & PRETTY_PRINT) && !_contentWritten)
    {
        write(_newLine);
        writeIndent(_depth);
    }
}

void XMLWriter::writeNewLine()
{
    if (_options & PRETTY_PRINT)
        write(_newLine);
}

void XMLWriter::writeIndent(int levels)
{
    for (int i = 0; i < levels; ++i)
        write(_indent);
}

void XMLWriter::writeXMLDeclaration()
{
    write("<?xml version=\"1.0\"");
    if (!_encodingName.empty())
    {
        write(" encoding=\"");
        writeChecked(_encodingName);
        write(MARKUP_QUOTENC);
    }
    write("?>");
    writeNewLine();
}

void XMLWriter::writeEscaped(const XMLChar* begin, const XMLChar* end, bool attributeValue)
{
    // Most values and pieces of text between tags are short and need no
    // escape: one look and one piece.
    const std::size_t length = std::size_t(end - begin);
    auto put = [this](const XMLChar* data, std::size_t length) { write(data, length); };
    if (attributeValue)
    {
        if (length < 16 && isPlainShort<true>(begin, length))
            write(begin, length);
        else
            escape<true>(begin, end, put);
    }
    else
    {
        if (length < 16 && isPlainShort<false>(begin, length))
            write(begin, length);
        else
            escape<false>(begin, end, put);
    }
}

void XMLWriter::appendEscaped(std::string_view text, bool attributeValue, std::string& out)
{
    auto put = [&out](const XMLChar* data, std::size_t length) { out.append(data, length); };
    if (attributeValue)
        escape<true>(text.data(), text.data() + text.size(), put);
    else
        escape<false>(text.data(), text.data() + text.size(), put);
}

void XMLWriter::writeExternalId(const XMLString& publicId, const XMLString& systemId)
{
    // A public identifier is always followed by the system literal when
    // there is one ("PUBLIC pub sys"); "SYSTEM" stands alone.
    if (!publicId.empty())
    {
        write(" PUBLIC ");
        writeLiteral(publicId);
        if (!systemId.empty())
        {
            write(MARKUP_SPACE);
            writeLiteral(systemId);
        }
    }
    else if (!systemId.empty())
    {
        write(" SYSTEM ");
        writeLiteral(systemId);
    }
}

void XMLWriter::writeLiteral(const XMLString& literal)
{
    const char quote = literalQuote(literal);
    write(&quote, 1);
    writeChecked(literal);
    write(&quote, 1);
}

void XMLWriter::openInternalSubset()
{
    if (!_inInternalSubset)
    {
        write(" [");
        _inInternalSubset = true;
    }
    if (_options & PRETTY_PRINT)
    {
        write(_newLine);
        write(_indent);
    }
}

void XMLWriter::write(const char* str)
{
    write(str, std::strlen(str));
}

void XMLWriter::writeLarge(const XMLChar* data, std::size_t length)
{
    flushBuffer();
    if (length < BUFFER_SIZE)
    {
        std::memcpy(_pBuffer.get(), data, length);
        _buffered = length;
    }
    else
        writeThrough(data, static_cast<std::streamsize>(length));
}

void XMLWriter::flushBuffer()
{
    if (_buffered == 0)
        return;
    const std::streamsize length = static_cast<std::streamsize>(_buffered);
    _buffered = 0;
    writeThrough(_pBuffer.get(), length);
}

void XMLWriter::writeThrough(const XMLChar* data, std::streamsize length)
{
    // Straight into the stream buffer: a stream's per-call sentry costs
    // more than it gives here. A short write marks the stream bad, as the
    // stream itself would, and nothing more is written to it.
    if (!_pOut->good())
        return;
    std::streambuf* pBuffer = _pOut->rdbuf();
    if (!pBuffer || pBuffer->sputn(data, length) != length)
        _pOut->setstate(std::ios::badbit);
}

void XMLWriter::writeChecked(const XMLString& str)
{
    if (_pOut != _pConverter.get() && !isASCII(str))
        checkCharacters(str, false);
    write(str);
}

inline bool XMLWriter::writePlainAttribute(const XMLString& name, const XMLString& value)
{
    // A value that needs no escape, as most do not: " name=\"value\"" into
    // the buffer in one go.
    const std::size_t nameLength = name.size();
    const std::size_t valueLength = value.size();
    if (nameLength + valueLength + 4 > BUFFER_SIZE - _buffered ||
        (_options & (PRETTY_PRINT | PRETTY_PRINT_ATTRIBUTES)) == (PRETTY_PRINT | PRETTY_PRINT_ATTRIBUTES) ||
        (_pOut != _pConverter.get() && !isASCII(name)) || !isPlain<true>(value.data(), valueLength))
        return false;
    XMLChar* p = _pBuffer.get() + _buffered;
    p[0] = ' ';
    copyText(p + 1, name.data(), nameLength);
    p += 1 + nameLength;
    p[0] = '=';
    p[1] = '"';
    copyText(p + 2, value.data(), valueLength);
    p[2 + valueLength] = '"';
    _buffered += nameLength + valueLength + 4;
    return true;
}

void XMLWriter::writeTagAttribute(const XMLString& name, const XMLString& value)
{
    if (writePlainAttribute(name, value))
        return;
    if ((_options & PRETTY_PRINT) && (_options & PRETTY_PRINT_ATTRIBUTES))
    {
        write(_newLine);
        writeIndent(_depth + 1);
        writeChecked(name);
        write(MARKUP_EQQUOT);
    }
    else
        writeTagName(MARKUP_SPACE, name, true);
    writeEscaped(value.data(), value.data() + value.size(), true);
    write(MARKUP_QUOTENC);
}

void XMLWriter::writeTagName(const XMLString& before, const XMLString& name, bool attribute)
{
    const std::size_t length = before.size() + name.size() + (attribute ? 2 : 0);
    if (length > BUFFER_SIZE - _buffered || (_pOut != _pConverter.get() && !isASCII(name)))
    {
        // Piece by piece: what comes before a name that is refused is
        // written.
        write(before);
        writeChecked(name);
        if (attribute)
            write(MARKUP_EQQUOT);
        return;
    }
    XMLChar* p = _pBuffer.get() + _buffered;
    copyShort(p, before.data(), before.size());
    p += before.size();
    copyShort(p, name.data(), name.size());
    if (attribute)
    {
        p[name.size()] = '=';
        p[name.size() + 1] = '"';
    }
    _buffered += length;
}

void XMLWriter::writeEndTag(const XMLString& tag)
{
    const std::size_t length = tag.size() + 3;
    if (length > BUFFER_SIZE - _buffered)
    {
        write(MARKUP_LTSLASH);
        write(tag);
        write(MARKUP_GT);
        return;
    }
    XMLChar* p = _pBuffer.get() + _buffered;
    p[0] = '<';
    p[1] = '/';
    copyShort(p + 2, tag.data(), tag.size());
    p[length - 1] = '>';
    _buffered += length;
}

void XMLWriter::checkStream()
{
    if (_buffered != 0)
        flushBuffer();
    if (!*_pStr)
        throw XMLException("Cannot write to the output stream");
    // The target is fine, so the converter refused its input.
    if (!*_pOut)
        throw XMLException(MSG_INVALID_UTF8);
}

void XMLWriter::writeNode(const Node* pNode)
{
    KIVO_ASSERT_NOT_NULL(pNode);
    BufferFlush flush(*this);
    const bool isFragment = pNode->nodeType() != Node::DOCUMENT_NODE;
    if (isFragment)
        startFragment();
    writeSubtree(pNode);
    if (isFragment)
        endFragment();
}

void XMLWriter::writeSubtree(const Node* pRoot)
{
    // The last node that has nothing to write at its end (text, comments
    // and the like), which walkNodes ends right after starting it.
    const Node* pLeaf = nullptr;
    walkNodes(
        pRoot,
        [this, &pLeaf](const Node* pNode)
        {
            bool ends = false;
            const Node* pChild = writeNodeStart(pNode, ends);
            if (!ends)
                pLeaf = pNode;
            // A failed stream is reported where an event would have
            // reported it.
            if (_pStr->fail() || _pOut->fail())
                checkStream();
            return pChild;
        },
        [this, &pLeaf](const Node* pNode)
        {
            if (pNode != pLeaf)
                writeNodeEnd(pNode);
        });
}

const Node* XMLWriter::writeNodeStart(const Node* pNode, bool& ends)
{
    switch (pNode->nodeType())
    {
    case Node::ELEMENT_NODE:
        writeNodeElementStart(static_cast<const Element*>(pNode));
        ends = true;
        return pNode->firstChild();
    case Node::TEXT_NODE:
    {
        const XMLString& data = static_cast<const CharacterData*>(pNode)->getData();
        if (!data.empty())
            writeCharacters(data.data(), data.data() + data.size());
        return nullptr;
    }
    case Node::CDATA_SECTION_NODE:
        writeNodeCDATA(static_cast<const CharacterData*>(pNode)->getData());
        return nullptr;
    case Node::ENTITY_NODE:
    {
        const Entity* pEntity = static_cast<const Entity*>(pNode);
        unparsedEntityDecl(pEntity->nodeName(), &pEntity->publicId(), pEntity->systemId(),
                           pEntity->notationName());
        return nullptr;
    }
    case Node::PROCESSING_INSTRUCTION_NODE:
    {
        const ProcessingInstruction* pPI = static_cast<const ProcessingInstruction*>(pNode);
        writeProcessingInstruction(pPI->target(), pPI->getData());
        return nullptr;
    }
    case Node::COMMENT_NODE:
    {
        const XMLString& data = static_cast<const CharacterData*>(pNode)->getData();
        writeComment(data.data(), data.data() + data.size());
        return nullptr;
    }
    case Node::DOCUMENT_NODE:
        startDocument();
        if (const DocumentType* pDoctype = static_cast<const Document*>(pNode)->doctype())
            writeSubtree(pDoctype);
        ends = true;
        return pNode->firstChild();
    case Node::DOCUMENT_TYPE_NODE:
    {
        const DocumentType* pDoctype = static_cast<const DocumentType*>(pNode);
        startDTD(pDoctype->name(), pDoctype->publicId(), pDoctype->systemId());
        ends = true;
        return pNode->firstChild();
    }
    case Node::DOCUMENT_FRAGMENT_NODE:
        return pNode->firstChild();
    case Node::NOTATION_NODE:
    {
        const Notation* pNotation = static_cast<const Notation*>(pNode);
        notationDecl(pNotation->nodeName(), &pNotation->publicId(), &pNotation->systemId());
        return nullptr;
    }
    default:
        // Attributes come with their element; entity references and what
        // they hold are not written.
        return nullptr;
    }
}

void XMLWriter::writeNodeEnd(const Node* pNode)
{
    switch (pNode->nodeType())
    {
    case Node::ELEMENT_NODE:
    {
        const NodeTag tag = _nodeTags.back();
        _nodeTags.pop_back();
        writeElementEnd(tag);
        break;
    }
    case Node::DOCUMENT_NODE:
        endDocument();
        break;
    case Node::DOCUMENT_TYPE_NODE:
        endDTD();
        break;
    default:
        break;
    }
}

void XMLWriter::writeNodeElementStart(const Element* pElement)
{
    const Name& name = *pElement->_pName;
    if (_depth == 0 && !_inFragment && _elementCount > 0)
        throw XMLException("Not well-formed. Second root element found",
                           name.qname().empty() ? name.localName() : name.qname());
    closeStartTag();
    prettyPrint();
    if (!writeBoundStartTag(pElement) && !writeDeclaringStartTag(pElement))
    {
        // The general way, with the attributes listed as the serializer
        // reports them.
        if (!_pNodeAttributes)
            _pNodeAttributes.reset(new AttributesImpl);
        AttributesImpl& attributes = *_pNodeAttributes;
        attributes.clear();
        for (const Node* pNode = pElement->_pFirstAttr; pNode; pNode = pNode->nextSibling())
        {
            const Attr* pAttr = static_cast<const Attr*>(pNode);
            const Name& attributeName = *pAttr->_pName;
            attributes.addReusing(attributeName.namespaceURI(), attributeName.localName(),
                                  attributeName.qname(), pAttr->getValue(), pAttr->specified());
        }
        writeStartElement(name.namespaceURI(), name.localName(), name.qname(), attributes);
        _nodeTags.push_back(NodeTag{nullptr, true});
    }
    _contentWritten = false;
    ++_depth;
}

bool XMLWriter::writeBoundStartTag(const Element* pElement)
{
    // Declarations announced for this tag need the general way.
    if (_contextPushed)
        return false;
    const XMLString* pTag = resolvedName(*pElement->_pName, false);
    if (!pTag)
        return false;
    _nodeAttributes.clear();
    for (const Node* pNode = pElement->_pFirstAttr; pNode; pNode = pNode->nextSibling())
    {
        const Attr* pAttr = static_cast<const Attr*>(pNode);
        const XMLString* pName = resolvedName(*pAttr->_pName, true);
        if (!pName)
            return false;
        addBoundAttribute(pName, &pAttr->getValue());
    }
    writeBoundTag(*pTag);
    _nodeTags.push_back(NodeTag{pTag, false});
    return true;
}

bool XMLWriter::writeDeclaringStartTag(const Element* pElement)
{
    // Declarations announced for this tag need the general way.
    if (_contextPushed)
        return false;
    // Each declaration named "xmlns" or "xmlns:p", binding what a document
    // may bind, and no prefix declared twice: the general way would write
    // what these say.
    std::size_t declarations = 0;
    for (const Node* pNode = pElement->_pFirstAttr; pNode; pNode = pNode->nextSibling())
    {
        const Name& name = *static_cast<const Attr*>(pNode)->_pName;
        if (!isDeclarationName(name.qname(), name.namespaceURI()))
            continue;
        const std::string_view prefix = declaredPrefixOf(name.qname());
        if (prefix.data() == nullptr ||
            !isLegalBinding(XMLString(prefix), static_cast<const Attr*>(pNode)->getValue()))
            return false;
        for (const Node* pOther = pElement->_pFirstAttr; pOther != pNode; pOther = pOther->nextSibling())
        {
            const Name& other = *static_cast<const Attr*>(pOther)->_pName;
            if (isDeclarationName(other.qname(), other.namespaceURI()) &&
                declaredPrefixOf(other.qname()) == prefix)
                return false;
        }
        ++declarations;
    }
    if (declarations == 0)
        return false;
    // The tag's context with its declarations, under which its names are
    // looked at; when one is not bound plainly, the general way takes the
    // tag from here (declaring the same again changes nothing).
    pushNamespaceContext();
    for (const Node* pNode = pElement->_pFirstAttr; pNode; pNode = pNode->nextSibling())
    {
        const Attr* pAttr = static_cast<const Attr*>(pNode);
        const Name& name = *pAttr->_pName;
        if (isDeclarationName(name.qname(), name.namespaceURI()))
            declareNamespace(XMLString(declaredPrefixOf(name.qname())), pAttr->getValue());
    }
    const Name& elementName = *pElement->_pName;
    const XMLString* pTag =
        boundTagName(elementName.namespaceURI(), elementName.localName(), elementName.qname());
    _nodeAttributes.clear();
    for (const Node* pNode = pElement->_pFirstAttr; pNode && pTag; pNode = pNode->nextSibling())
    {
        const Attr* pAttr = static_cast<const Attr*>(pNode);
        const Name& name = *pAttr->_pName;
        const XMLString* pName =
            isDeclarationName(name.qname(), name.namespaceURI())
                ? &name.qname()
                : boundAttributeName(name.namespaceURI(), name.localName(), name.qname());
        if (pName)
            addBoundAttribute(pName, &pAttr->getValue());
        else
            pTag = nullptr;
    }
    if (!pTag)
    {
        _contextPushed = true;
        return false;
    }
    writeBoundTag(*pTag);
    // Ended as a tag of the general way: by its written name, leaving its
    // context.
    if (_openTags.size() <= _openTagCount)
        _openTags.resize(_openTagCount + 1);
    if (_openTags[_openTagCount] != *pTag)
        _openTags[_openTagCount] = *pTag;
    if (_openTagKinds.size() <= _openTagCount)
        _openTagKinds.resize(_openTagCount + 1);
    _openTagKinds[_openTagCount] = OPEN_TAG_GENERAL;
    ++_openTagCount;
    _nodeTags.push_back(NodeTag{nullptr, true});
    return true;
}

void XMLWriter::writeStartTag(const XMLString& namespaceURI, const XMLString& localName,
                              const XMLString& qname, const Attributes& attributes)
{
    const XMLString* pTag = boundTagName(namespaceURI, localName, qname);
    if (pTag)
    {
        _nodeAttributes.clear();
        const int count = attributes.getLength();
        for (int i = 0; i < count && pTag; ++i)
        {
            const XMLString* pName =
                boundAttributeName(attributes.getURI(i), attributes.getLocalName(i), attributes.getQName(i));
            if (pName)
                addBoundAttribute(pName, &attributes.getValue(i));
            else
                pTag = nullptr;
        }
    }
    if (!pTag)
    {
        writeStartElement(namespaceURI, localName, qname, attributes);
        return;
    }
    // The tag is the qualified or the local name, which the stack of open
    // elements keeps for the end tag.
    writeBoundTag(*pTag);
    if (_openTagKinds.size() <= _openTagCount)
        _openTagKinds.resize(_openTagCount + 1);
    _openTagKinds[_openTagCount] = pTag == &qname ? OPEN_TAG_QNAME : OPEN_TAG_LOCAL_NAME;
    ++_openTagCount;
}

const XMLString* XMLWriter::boundTagName(const XMLString& namespaceURI, const XMLString& localName,
                                         const XMLString& qname) const
{
    // Declarations announced for this tag need the general way.
    if (_contextPushed)
        return nullptr;
    if (localName.empty())
        return namespaceURI.empty() && !qname.empty() ? &qname : nullptr;
    if (namespaceURI.empty())
        return isBound(std::string_view(), namespaceURI) ? &localName : nullptr;
    if (!qname.empty() && qname != localName)
    {
        std::string_view prefix = boundPrefixOf(qname, localName);
        return !prefix.empty() && isBound(prefix, namespaceURI) ? &qname : nullptr;
    }
    const XMLString& found = prefixOf(namespaceURI);
    return found.empty() && isBound(found, namespaceURI) ? &localName : nullptr;
}

const XMLString* XMLWriter::boundAttributeName(const XMLString& namespaceURI, const XMLString& localName,
                                               const XMLString& qname) const
{
    if (isDeclarationName(qname, namespaceURI))
        return nullptr;
    if (localName.empty())
        return &qname;
    if (namespaceURI.empty())
        return &localName;
    std::string_view prefix = boundPrefixOf(qname, localName);
    return !prefix.empty() && isBound(prefix, namespaceURI) ? &qname : nullptr;
}

const XMLString* XMLWriter::resolvedName(const Name& name, bool attribute) const
{
    // Two slots a name may lie in, so that the few names a document
    // repeats seldom push each other out.
    const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(&name) ^ (attribute ? 1 : 0);
    const std::uint64_t hash = std::uint64_t(key) * 0x9E3779B97F4A7C15ULL;
    const std::size_t slots = _resolvedNames.size();
    ResolvedName& first = _resolvedNames[(hash >> 58) % slots];
    ResolvedName& second = _resolvedNames[((hash >> 52) & 63) % slots];
    auto holds = [&](const ResolvedName& entry)
    { return entry.pName == &name && entry.attribute == attribute && entry.generation == _lookupGeneration; };
    if (holds(first))
        return first.pWritten;
    if (holds(second))
        return second.pWritten;
    // A slot of an earlier generation is free; else the second one goes.
    ResolvedName& entry = first.generation != _lookupGeneration ? first : second;
    entry.pWritten = attribute ? boundAttributeName(name.namespaceURI(), name.localName(), name.qname())
                               : boundTagName(name.namespaceURI(), name.localName(), name.qname());
    entry.pName = &name;
    entry.attribute = attribute;
    entry.generation = _lookupGeneration;
    return entry.pWritten;
}

inline void XMLWriter::addBoundAttribute(const XMLString* pName, const XMLString* pValue)
{
    // In name order as it goes (tags carry few attributes, mostly given in
    // order already); one given later stays behind those of the same name.
    NodeAttribute attribute{pName, pValue};
    std::size_t k = _nodeAttributes.size();
    _nodeAttributes.push_back(attribute);
    for (; k > 0 && nameBefore(*pName, *_nodeAttributes[k - 1].pName); --k)
        _nodeAttributes[k] = _nodeAttributes[k - 1];
    _nodeAttributes[k] = attribute;
}

void XMLWriter::writeBoundTag(const XMLString& tag)
{
    ++_elementCount;
    const std::size_t length = tag.size();
    if (length < BUFFER_SIZE - _buffered && (_pOut == _pConverter.get() || isASCII(tag)))
    {
        XMLChar* p = _pBuffer.get() + _buffered;
        p[0] = '<';
        copyText(p + 1, tag.data(), length);
        _buffered += length + 1;
    }
    else
        writeTagName(MARKUP_LT, tag, false);
    const std::size_t count = _nodeAttributes.size();
    for (std::size_t k = 0; k < count; ++k)
    {
        const NodeAttribute& attribute = _nodeAttributes[k];
        // Of several under one name the last one given.
        if (k + 1 < count && *_nodeAttributes[k + 1].pName == *attribute.pName)
            continue;
        if (!writePlainAttribute(*attribute.pName, *attribute.pValue))
            writeTagAttribute(*attribute.pName, *attribute.pValue);
    }
    _unclosedStartTag = true;
}

void XMLWriter::writeElementEnd(const NodeTag& tag)
{
    --_depth;
    if (!_unclosedStartTag)
        prettyPrint();
    if (tag.ownContext)
        writeEndElement();
    else if (_unclosedStartTag && !(_options & CANONICAL_FORM))
    {
        write(MARKUP_SLASHGT);
        _unclosedStartTag = false;
    }
    else
    {
        closeStartTag();
        writeEndTag(*tag.pTag);
    }
    _contentWritten = false;
    if (_depth == 0)
        writeNewLine();
}

void XMLWriter::writeNodeCDATA(const XMLString& data)
{
    // As the serializer reports a section holding "]]>": as several, split
    // between the brackets and the ">".
    static const XMLString END("]]>");
    XMLString::size_type begin = 0;
    do
    {
        XMLString::size_type end = data.find(END, begin);
        end = end == XMLString::npos ? data.size() : end + 2;
        writeStartCDATA();
        if (end > begin)
        {
            // No piece holds "]]>", so only the characters need a look.
            checkCharacters(data.data() + begin, data.data() + end, true);
            _contentWritten = true;
            write(data.data() + begin, data.data() + end);
        }
        writeEndCDATA();
        begin = end;
    } while (begin < data.size());
}

} // namespace XML
} // namespace Kivo
