#include "kivo/xml/dombuilder.h"

#include "nodearena.h"

#include "kivo/autoptr.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/cdatasection.h"
#include "kivo/xml/comment.h"
#include "kivo/xml/document.h"
#include "kivo/xml/documenttype.h"
#include "kivo/xml/domimplementation.h"
#include "kivo/xml/element.h"
#include "kivo/xml/entity.h"
#include "kivo/xml/entityreference.h"
#include "kivo/xml/namepool.h"
#include "kivo/xml/namespacesupport.h"
#include "kivo/xml/notation.h"
#include "kivo/xml/processinginstruction.h"
#include "kivo/xml/shorttext.h"
#include "kivo/xml/text.h"
#include "kivo/xml/xmlreader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <typeinfo>

namespace Kivo
{
namespace XML
{

namespace
{

const XMLString XMLNS("xmlns");
const XMLString XMLNS_COLON("xmlns:");

// Whether localName is what follows the prefix of qname (all of it when it
// has none).
bool isLocalPart(const XMLString& localName, const XMLString& qname)
{
    // Asked for every element: compared in words, the colon looked for by
    // the C library.
    const std::size_t n = localName.size();
    const std::size_t q = qname.size();
    if (n == 0 || n > q || !sameShortText(qname.data() + q - n, localName.data(), n))
        return false;
    // Without a prefix qname has no colon; with one, its first colon is
    // the one right before the local name.
    if (n == q)
        return !std::memchr(qname.data(), ':', q);
    const std::size_t prefixLength = q - n - 1;
    return qname[prefixLength] == ':' && !std::memchr(qname.data(), ':', prefixLength);
}

} // namespace

DOMBuilder::DOMBuilder(XMLReader& xmlReader, NamePool* pNamePool)
    : _xmlReader(xmlReader), _pNamePool(pNamePool), _pDocument(nullptr), _pParent(nullptr),
      _pPrevious(nullptr), _inCDATA(false), _textLength(0), _textCapacity(0), _textKind(0), _namespaces(true),
      _nameHints()
{
    _xmlReader.setContentHandler(this);
    _xmlReader.setDTDHandler(this);
    _xmlReader.setProperty(XMLReader::PROPERTY_LEXICAL_HANDLER, static_cast<LexicalHandler*>(this));
    if (_pNamePool)
        _pNamePool->duplicate();
}

DOMBuilder::~DOMBuilder()
{
    if (_pNamePool)
        _pNamePool->release();
}

template <class Start> Document* DOMBuilder::build(Start start)
{
    _pDocument = new Document(_pNamePool);
    _pParent = _pDocument;
    _pPrevious = nullptr;
    _inCDATA = false;
    _textLength = 0;
    _textKind = 0;
    _declarations.clear();
    std::memset(_nameHints, 0, sizeof(_nameHints));
    try
    {
        // The nodes of the parse share an arena (the document itself does
        // not); the arena is made inside, so the document goes if it fails.
        NodeArena::Scope arena;
        _namespaces = _xmlReader.getFeature(XMLReader::FEATURE_NAMESPACES);
        _pDocument->suspendEvents();
        start();
        // A reader that does not end the document leaves its last text here.
        flushText();
    }
    catch (...)
    {
        // Rethrown below; no partial document outlives a failed parse.
        _pDocument->release();
        _pDocument = nullptr;
        _pParent = nullptr;
        _pPrevious = nullptr;
        _textLength = 0;
        _textKind = 0;
        _declarations.clear();
        throw;
    }
    _pDocument->resumeEvents();
    _pDocument->releasePooledObjects();
    return _pDocument;
}

Document* DOMBuilder::parse(InputSource* pInputSource)
{
    return build([&] { _xmlReader.parse(pInputSource); });
}

Document* DOMBuilder::parse(const XMLString& uri)
{
    return build([&] { _xmlReader.parse(uri); });
}

Document* DOMBuilder::parseMemoryNP(const char* xml, std::size_t size)
{
    return build([&] { _xmlReader.parseMemoryNP(xml, size); });
}

const Name& DOMBuilder::poolName(const XMLString& uri, const XMLString& localName, const XMLString& qname)
{
    // The strings of a reader's names lie apart by more than a few bytes:
    // the address's bits above the lowest four, mixed, pick the hint.
    const std::uint64_t address = reinterpret_cast<std::uintptr_t>(&localName);
    NameHint& hint = _nameHints[((address >> 4) * 0x9E3779B97F4A7C15ULL) >> 59];
    static_assert(NAME_HINTS == 32, "five bits pick a hint");
    if (hint.pLocalName == &localName && hint.pName->equals(qname, uri, localName))
        return *hint.pName;
    const Name& name = _pDocument->namePool().insert(qname, uri, localName);
    hint = NameHint{&localName, &name};
    return name;
}

void DOMBuilder::appendNode(AbstractNode* pNode)
{
    // Behind a sibling, or first in an element just started: linked
    // directly, without the insertion checks and the walk to the end of the
    // child list. Only the document's own children go through appendChild.
    if (_pPrevious && _pPrevious != _pParent)
        _pPrevious->_pNext = pNode;
    else if (_pParent != _pDocument && !_pParent->_pFirstChild)
        _pParent->_pFirstChild = pNode;
    else
    {
        _pParent->appendChild(pNode);
        _pPrevious = pNode;
        return;
    }
    pNode->_pParent = _pParent;
    pNode->duplicate();
    _pPrevious = pNode;
}

void DOMBuilder::notationDecl(const XMLString& name, const XMLString* publicId, const XMLString* systemId)
{
    DocumentType* pDoctype = _pDocument->doctype();
    if (!pDoctype)
        return;
    AutoPtr<Notation> notation(_pDocument->createNotation(name, publicId ? *publicId : XMLString(),
                                                          systemId ? *systemId : XMLString()));
    pDoctype->appendChild(notation.get());
}

void DOMBuilder::unparsedEntityDecl(const XMLString& name, const XMLString* publicId,
                                    const XMLString& systemId, const XMLString& notationName)
{
    DocumentType* pDoctype = _pDocument->doctype();
    if (!pDoctype)
        return;
    AutoPtr<Entity> entity(
        _pDocument->createEntity(name, publicId ? *publicId : XMLString(), systemId, notationName));
    pDoctype->appendChild(entity.get());
}

void DOMBuilder::setDocumentLocator(const Locator*) {}

void DOMBuilder::startDocument() {}

void DOMBuilder::endDocument()
{
    flushText();
}

void DOMBuilder::startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                              const Attributes& attributes)
{
    // With namespaces the reader has mostly split the name already: where
    // its local name is the qualified name's, the element is made as
    // createElementNS would make it, without splitting again.
    flushText();
    const XMLString& name = qname.empty() ? localName : qname;
    AutoPtr<Element> element(!_namespaces ? _pDocument->createElement(qname)
                             : isLocalPart(localName, name)
                                 ? new Element(_pDocument, poolName(uri, localName, name))
                                 : _pDocument->createElementNS(uri, name));
    // The parser's own list, checked cheaply before the general cast.
    const AttributesImpl& attributesImpl = typeid(attributes) == typeid(AttributesImpl)
                                               ? static_cast<const AttributesImpl&>(attributes)
                                               : dynamic_cast<const AttributesImpl&>(attributes);

    // Declarations first, where the start tag had them; one the reader
    // also reported as an attribute is taken from there.
    Attr* pPrevAttr = nullptr;
    for (const Declaration& declaration : _declarations)
    {
        XMLString name = declaration.prefix.empty() ? XMLNS : XMLNS_COLON + declaration.prefix;
        if (attributesImpl.getIndex(name) >= 0)
            continue;
        AutoPtr<Attr> attr(new Attr(_pDocument, nullptr, NamespaceSupport::XMLNS_NAMESPACE,
                                    declaration.prefix.empty() ? XMLNS : declaration.prefix, name,
                                    declaration.uri, true));
        pPrevAttr = element->appendAttributeNode(pPrevAttr, attr.get());
    }
    _declarations.clear();

    for (const AttributesImpl::Attribute& record : attributesImpl)
    {
        // Without the qualified name (namespace prefixes not reported) the
        // local name names the attribute, as it does the element.
        AutoPtr<Attr> attr(new Attr(_pDocument,
                                    poolName(record.namespaceURI, record.localName,
                                             record.qname.empty() ? record.localName : record.qname),
                                    record.value, record.specified));
        pPrevAttr = element->appendAttributeNode(pPrevAttr, attr.get());
    }

    appendNode(element.get());
    _pParent = element.get();
    _pPrevious = _pParent;
}

void DOMBuilder::endElement(const XMLString&, const XMLString&, const XMLString&)
{
    flushText();
    _pPrevious = _pParent;
    _pParent = _pParent->_pParent;
}

void DOMBuilder::characters(const XMLChar ch[], int start, int length)
{
    // Pieces of the same kind are gathered; anything that makes a node in
    // between, or a piece of the other kind, makes the node first.
    const unsigned short kind = _inCDATA ? Node::CDATA_SECTION_NODE : Node::TEXT_NODE;
    if (_textKind != kind)
    {
        flushText();
        _textKind = kind;
    }
    const std::size_t n = std::size_t(length);
    if (n == 0)
        return;
    if (n > _textCapacity - _textLength)
        growText(n);
    copyShortText(_pText.get() + _textLength, ch + start, n);
    _textLength += n;
}

void DOMBuilder::growText(std::size_t more)
{
    const std::size_t MIN_TEXT_CAPACITY = 256;
    std::size_t capacity = std::max(_textCapacity * 2, MIN_TEXT_CAPACITY);
    if (capacity - _textLength < more)
        capacity = _textLength + more;
    std::unique_ptr<XMLChar[]> pText(new XMLChar[capacity]);
    if (_textLength > 0)
        std::memcpy(pText.get(), _pText.get(), _textLength);
    _pText = std::move(pText);
    _textCapacity = capacity;
}

void DOMBuilder::flushText()
{
    if (_textKind == 0)
        return;
    const unsigned short kind = _textKind;
    _textKind = 0;
    // Only a node of the same kind right before is extended: anything in
    // between starts a new node.
    if (_pPrevious && _pPrevious->nodeType() == kind)
    {
        static_cast<CharacterData*>(_pPrevious)->appendData(XMLString(_pText.get(), _textLength));
    }
    else
    {
        AutoPtr<AbstractNode> node(
            kind == Node::CDATA_SECTION_NODE
                ? static_cast<AbstractNode*>(new CDATASection(_pDocument, _pText.get(), _textLength))
                : static_cast<AbstractNode*>(new Text(_pDocument, _pText.get(), _textLength)));
        appendNode(node.get());
    }
    _textLength = 0;
}

void DOMBuilder::ignorableWhitespace(const XMLChar ch[], int start, int length)
{
    characters(ch, start, length);
}

void DOMBuilder::processingInstruction(const XMLString& target, const XMLString& data)
{
    flushText();
    AutoPtr<ProcessingInstruction> pi(_pDocument->createProcessingInstruction(target, data));
    appendNode(pi.get());
}

void DOMBuilder::startPrefixMapping(const XMLString& prefix, const XMLString& uri)
{
    if (_namespaces)
        _declarations.push_back(Declaration{prefix, uri});
}

void DOMBuilder::endPrefixMapping(const XMLString&) {}

void DOMBuilder::skippedEntity(const XMLString& name)
{
    flushText();
    AutoPtr<EntityReference> reference(_pDocument->createEntityReference(name));
    appendNode(reference.get());
}

void DOMBuilder::startDTD(const XMLString& name, const XMLString& publicId, const XMLString& systemId)
{
    flushText();
    AutoPtr<DocumentType> doctype(_pDocument->implementation().createDocumentType(name, publicId, systemId));
    _pDocument->setDoctype(doctype.get());
}

void DOMBuilder::endDTD() {}

void DOMBuilder::startEntity(const XMLString&) {}

void DOMBuilder::endEntity(const XMLString&) {}

void DOMBuilder::startCDATA()
{
    _inCDATA = true;
}

void DOMBuilder::endCDATA()
{
    _inCDATA = false;
}

void DOMBuilder::comment(const XMLChar ch[], int start, int length)
{
    flushText();
    AutoPtr<Comment> node(_pDocument->createComment(XMLString(ch + start, ch + start + length)));
    appendNode(node.get());
}

} // namespace XML
} // namespace Kivo
