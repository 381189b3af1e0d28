// The XML writer's SAX surface: its settings and public calls, each checked
// against the state of the document and ending with its text handed to the
// stream, and the output buffer and stream behind them.

#include "kivo/xml/xmlwriter.h"

#include "kivo/bugcheck.h"
#include "kivo/streamconverter.h"
#include "kivo/threadspare.h"
#include "kivo/utf8encoding.h"
#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/xmlexception.h"
#include "xmlescaper.h"
#include "xmlwriterparts.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <tuple>

namespace Kivo
{
namespace XML
{

using namespace Escaper;
using namespace WriterParts;

const std::string XMLWriter::NEWLINE_DEFAULT;
const std::string XMLWriter::NEWLINE_CR = "\r";
const std::string XMLWriter::NEWLINE_CRLF = "\r\n";
const std::string XMLWriter::NEWLINE_LF = "\n";

namespace
{

const std::string DEFAULT_INDENT = "\t";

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

} // namespace

XMLWriter::XMLWriter(std::ostream& str, int options) : XMLWriter(str, options, "UTF-8", nullptr) {}

XMLWriter::XMLWriter(std::ostream& str, int options, const std::string& encodingName,
                     TextEncoding& textEncoding)
    : XMLWriter(str, options, encodingName, &textEncoding)
{
}

XMLWriter::XMLWriter(std::ostream& str, int options, const std::string& encodingName,
                     TextEncoding* pTextEncoding)
    : _pStr(&str), _pOutEncoding(pTextEncoding), _pOut(nullptr), _buffered(0), _options(options),
      _encodingName(encodingName), _depth(-1), _elementCount(0), _inFragment(false), _inCDATA(false),
      _inDTD(false), _inInternalSubset(false), _contentWritten(false), _unclosedStartTag(false),
      _prefixCounter(0), _contextPushed(false), _indent(DEFAULT_INDENT), _cdataBrackets(0)
{
    takeSpareParts(!_pOutEncoding);
    if (!_pOutEncoding)
    {
        if (!_pOwnedOutEncoding)
            _pOwnedOutEncoding.reset(new UTF8Encoding);
        _pOutEncoding = _pOwnedOutEncoding.get();
        _encodingName = "UTF-8";
    }
    _utf8Out = dynamic_cast<UTF8Encoding*>(_pOutEncoding) != nullptr;
    setStream(str);
    setNewLine((options & CANONICAL_FORM) ? NEWLINE_LF : NEWLINE_DEFAULT);
}

void XMLWriter::setStream(std::ostream& str)
{
    _pStr = &str;
    // UTF-8 goes to the target itself: converting would only repeat the
    // writer's own checks of its input, so no converter is made for it.
    if (_utf8Out)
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
        // The call that left this text threw already: its caller knows.
    }
    giveSpareParts();
}

struct XMLWriter::SpareParts
{
    std::unique_ptr<char[]> pBuffer;
    std::unique_ptr<TextEncoding> pUTF8;
    std::unique_ptr<NamespaceSupport> pNamespaces;
    // Whether the bindings are those of a reset, with at most the one
    // context of a document that declared nothing there open.
    bool resetBindings = false;
    std::vector<OpenElement> openElements;
    std::vector<XMLString> openTags;
    std::vector<char> openTagKinds;
    std::vector<Context> contexts;
    std::vector<XMLString> declaredPrefixes;
    std::vector<char> isDeclaration;
    std::vector<XMLString> usedPrefixes;
    std::vector<XMLString> attributePrefixes;
    std::vector<TagAttribute> tagAttributes;
    std::vector<std::size_t> tagAttributeOrder;
    std::vector<NodeTag> nodeTags;
    std::vector<NodeAttribute> nodeAttributes;

    // Trades the lists with the writer's, both ways.
    void swapLists(XMLWriter& w)
    {
        auto lists = std::tie(openElements, openTags, openTagKinds, contexts, declaredPrefixes, isDeclaration,
                              usedPrefixes, attributePrefixes, tagAttributes, tagAttributeOrder, nodeTags,
                              nodeAttributes);
        auto writers = std::tie(w._openElements, w._openTags, w._openTagKinds, w._contexts,
                                w._declaredPrefixes, w._isDeclaration, w._usedPrefixes, w._attributePrefixes,
                                w._tagAttributes, w._tagAttributeOrder, w._nodeTags, w._nodeAttributes);
        lists.swap(writers);
    }
};

void XMLWriter::takeSpareParts(bool takeUTF8)
{
    auto* pSpare = ThreadSpare<SpareParts>::of(true);
    if (pSpare && pSpare->held)
    {
        SpareParts& spare = pSpare->parts;
        _pBuffer = std::move(spare.pBuffer);
        // A writer of the caller's encoding leaves the UTF-8 one where it is,
        // for the next writer of UTF-8.
        if (takeUTF8)
            _pOwnedOutEncoding = std::move(spare.pUTF8);
        // The lists keep their entries' room; each is filled anew before it
        // is read, and those that count their entries start empty.
        spare.swapLists(*this);
        // The bindings as a new one's, with the room they had: as they are
        // when the last document left them so, with its context, which the
        // next document starts in as it would after a reset.
        _pNamespaces = std::move(spare.pNamespaces);
        if (!spare.resetBindings)
        {
            _pNamespaces->reset();
            _contexts.clear();
        }
        _usedPrefixes.clear();
        _nodeTags.clear();
        _nodeAttributes.clear();
        pSpare->held = false;
    }
    if (!_pBuffer)
        _pBuffer.reset(new char[BUFFER_SIZE]);
    if (!_pNamespaces)
        _pNamespaces.reset(new NamespaceSupport);
}

void XMLWriter::giveSpareParts()
{
    // Only the UTF-8 encoding the writer made itself is lent, and none of
    // the room a large document grew; the rest serves writers of any
    // encoding.
    constexpr std::size_t MOST_ENTRIES = 64;
    auto* pSpare = ThreadSpare<SpareParts>::of(false);
    if (!pSpare || pSpare->held || _buffered != 0 || _openElements.capacity() > MOST_ENTRIES ||
        _openTags.capacity() > MOST_ENTRIES || _contexts.capacity() > MOST_ENTRIES ||
        _declaredPrefixes.capacity() > MOST_ENTRIES || _tagAttributes.capacity() > MOST_ENTRIES ||
        _nodeTags.capacity() > MOST_ENTRIES || _nodeAttributes.capacity() > MOST_ENTRIES ||
        _usedPrefixes.capacity() > MOST_ENTRIES || _attributePrefixes.capacity() > MOST_ENTRIES ||
        _longTextKept)
        return;
    // The open elements' names, copied element by element, are looked at
    // here rather than as they are copied.
    for (const OpenElement& element : _openElements)
    {
        if (element.qname.capacity() + element.namespaceURI.capacity() + element.localName.capacity() >
            LONG_TEXT)
            return;
    }
    SpareParts& spare = pSpare->parts;
    spare.pBuffer = std::move(_pBuffer);
    if (_pOwnedOutEncoding)
        spare.pUTF8 = std::move(_pOwnedOutEncoding);
    spare.pNamespaces = std::move(_pNamespaces);
    spare.resetBindings = !_baseContextChanged && _depth == -1 &&
                          (_contexts.empty() || (_contexts.size() == 1 && !_contexts[0].binds));
    spare.swapLists(*this);
    pSpare->held = true;
}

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
    startNamespaces();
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
    startNamespaces();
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
    const std::size_t length = std::size_t(end - begin);
    // Text of plain ASCII without '-' needs neither look.
    if (!isPlainMarkup<'-'>(begin, length))
    {
        checkCharacters(begin, end, true);
        // A "-" at the end would run into the closing "-->".
        for (const XMLChar* p = begin; p != end; ++p)
        {
            p = static_cast<const XMLChar*>(std::memchr(p, '-', std::size_t(end - p)));
            if (!p)
                break;
            if (p + 1 == end || p[1] == '-')
                throw XMLException("Cannot write \"--\" in a comment");
        }
    }
    if (!(_options & PRETTY_PRINT) && length + 8 <= BUFFER_SIZE - _buffered)
    {
        // In one piece, behind the end of the start tag still open.
        XMLChar* p = _pBuffer.get() + _buffered;
        if (_unclosedStartTag)
        {
            *p++ = '>';
            _unclosedStartTag = false;
        }
        std::memcpy(p, "<!--", 4);
        copyText(p + 4, begin, length);
        std::memcpy(p + 4 + length, "-->", 3);
        _buffered = std::size_t(p + length + 7 - _pBuffer.get());
    }
    else
    {
        closeStartTag();
        prettyPrint();
        write("<!--");
        write(begin, end);
        write("-->");
    }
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
    if (_pOut->good())
    {
        std::streambuf* pBuffer = _pOut->rdbuf();
        if (!pBuffer || pBuffer->sputn(data, length) != length)
            _pOut->setstate(std::ios::badbit);
    }
    // The only place the writer's streams can fail while a tree is written.
    if (_pStr->fail() || _pOut->fail())
        _streamFailed = true;
}

void XMLWriter::writeChecked(const XMLString& str)
{
    if (_pOut != _pConverter.get() && !isASCII(str))
        checkCharacters(str, false);
    write(str);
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

} // namespace XML
} // namespace Kivo
