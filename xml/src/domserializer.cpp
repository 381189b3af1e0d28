/*
 * Replays a DOM tree as SAX events to the handlers set on the serializer. serialize() first offers
 * the node to a content handler that can take whole trees; otherwise walkNodes drives reportStart,
 * which names the first child to descend into, and reportEnd, which sends the closing events.
 * Handlers are plain pointers that are not owned, and events for a handler that is not set are
 * skipped. One attribute list is refilled for element after element, and its records pass from a
 * destroyed serializer to the next one made on the same thread. The parse methods just throw,
 * since the input here is a node.
 */
#include "kivo/xml/domserializer.h"

#include "kivo/autoptr.h"
#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/threadspare.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/characterdata.h"
#include "kivo/xml/contenthandler.h"
#include "kivo/xml/document.h"
#include "kivo/xml/documenttype.h"
#include "kivo/xml/dtdhandler.h"
#include "kivo/xml/element.h"
#include "kivo/xml/entity.h"
#include "kivo/xml/lexicalhandler.h"
#include "kivo/xml/namednodemap.h"
#include "kivo/xml/notation.h"
#include "kivo/xml/processinginstruction.h"
#include "kivo/xml/saxexception.h"
#include "nodewalk.h"

#include <cstddef>
#include <typeinfo>

namespace Kivo
{
namespace XML
{

namespace
{

// Lets the string overload of setProperty tell a known property given the wrong kind of value from
// an id it does not know at all.
bool isHandlerProperty(const XMLString& propertyId)
{
    return propertyId == XMLReader::PROPERTY_DECLARATION_HANDLER ||
           propertyId == XMLReader::PROPERTY_LEXICAL_HANDLER;
}

// The attribute records a serializer hands over to the next one.
struct SpareRecords
{
    // Swapped in and out whole, so no record is copied in either direction.
    AttributesImpl::AttributeVec records;
};

// Records kept at most, and the most room a kept value may hold.
const std::size_t MAX_SPARE_RECORDS = 64;
// Measured in characters of capacity, not of current length.
const std::size_t MAX_SPARE_VALUE = 256;

// The tree handler a content handler is, or null. A cast across the bases
// searches the handler's classes, which costs more than a small document's
// events: its answer is kept for the last few kinds of handler met on the
// thread, by the handler's dynamic type and where the content handler lies
// in it (which fix where the tree handler lies).
DOMSerializer::TreeHandler* treeHandlerOf(ContentHandler* pHandler)
{
    // Must come before typeid, which throws std::bad_typeid when it is given a dereferenced null
    // pointer.
    if (!pHandler)
        return nullptr;
    struct Answer
    {
        // Null marks a slot not filled yet; it matches no handler, because the address of a
        // type_info is never null.
        const std::type_info* pType = nullptr;
        // Distance from the start of the whole object to its ContentHandler base.
        std::ptrdiff_t place = 0;
        // Distance from the ContentHandler base to the TreeHandler base. It may be negative, and
        // it has a meaning only if isTreeHandler is set.
        std::ptrdiff_t offset = 0;
        bool isTreeHandler = false;
    };
    // One table per thread, so it is read and written without a lock.
    static thread_local Answer answers[4];
    // Counts the answers stored so far; modulo 4 it picks the slot to overwrite, so a fifth answer
    // replaces the first.
    static thread_local unsigned next = 0;
    const std::type_info* pType = &typeid(*pHandler);
    const char* pHandlerAt = reinterpret_cast<const char*>(pHandler);
    // The cast to void pointer yields the start of the most derived object. A ContentHandler base
    // lying 16 bytes into its object gives place 16; a class with two such bases gives two places
    // for one type, which is why the type alone is not enough as a key.
    const std::ptrdiff_t place = pHandlerAt - static_cast<const char*>(dynamic_cast<const void*>(pHandler));
    for (const Answer& answer : answers)
    {
        // Types are compared by address, so a type with two type_info objects merely misses and is
        // searched again. On a hit with offset 24 the tree handler lies 24 bytes past pHandler.
        if (answer.pType == pType && answer.place == place)
            return answer.isTreeHandler ? reinterpret_cast<DOMSerializer::TreeHandler*>(
                                              reinterpret_cast<char*>(pHandler) + answer.offset)
                                        : nullptr;
    }
    // A failed cast is stored as well, so a handler that takes no trees is not searched again
    // while its answer stays in the table.
    auto* pTreeHandler = dynamic_cast<DOMSerializer::TreeHandler*>(pHandler);
    Answer& answer = answers[next++ % 4];
    answer.pType = pType;
    answer.place = place;
    answer.isTreeHandler = pTreeHandler != nullptr;
    answer.offset = pTreeHandler ? reinterpret_cast<const char*>(pTreeHandler) - pHandlerAt : 0;
    return pTreeHandler;
}

} // namespace

DOMSerializer::DOMSerializer()
    : _pEntityResolver(nullptr), _pDTDHandler(nullptr), _pContentHandler(nullptr), _pErrorHandler(nullptr),
      _pDeclHandler(nullptr), _pLexicalHandler(nullptr)
{
    // The records of the serializer last destroyed on the thread: one made
    // for every document would otherwise allocate its records anew and copy
    // every name and value into them, where kept records mostly hold the
    // same names already.
    auto* pSpare = ThreadSpare<SpareRecords>::of(true);
    if (pSpare && pSpare->held)
    {
        // The swap leaves this serializer's own list in the spare. With held cleared, a second
        // serializer made meanwhile starts with its own records, and the next one destroyed may
        // fill the slot again.
        _attributes._attributes.swap(pSpare->parts.records);
        pSpare->held = false;
    }
}

DOMSerializer::~DOMSerializer()
{
    auto* pSpare = ThreadSpare<SpareRecords>::of(false);
    AttributesImpl::AttributeVec& records = _attributes._attributes;
    // The records are freed with the member if there is no slot, if it is already filled, or if
    // there are too many: 64 are kept, 65 are not.
    if (!pSpare || pSpare->held || records.size() > MAX_SPARE_RECORDS)
        return;
    for (const AttributesImpl::Attribute& record : records)
    {
        // One oversized value drops the whole list. Capacity is tested because a reused string can
        // keep the room of a long value after a short one has replaced it.
        if (record.value.capacity() > MAX_SPARE_VALUE)
            return;
    }
    records.swap(pSpare->parts.records);
    pSpare->held = true;
}

void DOMSerializer::throwTooLong()
{
    throw InvalidArgumentException("Character data too long for an event");
}

void DOMSerializer::setEntityResolver(EntityResolver* pResolver)
{
    _pEntityResolver = pResolver;
}

EntityResolver* DOMSerializer::getEntityResolver() const
{
    return _pEntityResolver;
}

void DOMSerializer::setDTDHandler(DTDHandler* pDTDHandler)
{
    _pDTDHandler = pDTDHandler;
}

DTDHandler* DOMSerializer::getDTDHandler() const
{
    return _pDTDHandler;
}

// The handler must stay alive for as long as serialize() may use it. Null turns content events off
// and also rules out handing over the tree, as treeHandlerOf then returns null.
void DOMSerializer::setContentHandler(ContentHandler* pContentHandler)
{
    _pContentHandler = pContentHandler;
}

ContentHandler* DOMSerializer::getContentHandler() const
{
    return _pContentHandler;
}

void DOMSerializer::setErrorHandler(ErrorHandler* pErrorHandler)
{
    _pErrorHandler = pErrorHandler;
}

ErrorHandler* DOMSerializer::getErrorHandler() const
{
    return _pErrorHandler;
}

void DOMSerializer::setFeature(const XMLString& featureId, bool)
{
    // getFeature fails the same way.
    getFeature(featureId);
}

// Never returns a value: the type of the exception tells the caller whether the feature is known
// but unsupported, or unknown.
bool DOMSerializer::getFeature(const XMLString& featureId) const
{
    if (featureId == XMLReader::FEATURE_NAMESPACES || featureId == XMLReader::FEATURE_NAMESPACE_PREFIXES)
        throw SAXNotSupportedException(featureId);
    throw SAXNotRecognizedException(featureId);
}

// The void pointer is cast straight back, so the caller must have converted from exactly
// DeclHandler* or LexicalHandler*. A pointer to a derived class converted directly may have a
// different address when that class has several bases. Null removes the handler.
void DOMSerializer::setProperty(const XMLString& propertyId, void* value)
{
    if (propertyId == XMLReader::PROPERTY_DECLARATION_HANDLER)
        _pDeclHandler = static_cast<DeclHandler*>(value);
    else if (propertyId == XMLReader::PROPERTY_LEXICAL_HANDLER)
        _pLexicalHandler = static_cast<LexicalHandler*>(value);
    else
        throw SAXNotRecognizedException(propertyId);
}

void DOMSerializer::setProperty(const XMLString& propertyId, const XMLString&)
{
    if (isHandlerProperty(propertyId))
        throw SAXNotSupportedException("property does not take a string value: " + propertyId);
    throw SAXNotRecognizedException(propertyId);
}

// The result must be cast back to the same type that setProperty expects for the id; it is null if
// no handler is set.
void* DOMSerializer::getProperty(const XMLString& propertyId) const
{
    if (propertyId == XMLReader::PROPERTY_DECLARATION_HANDLER)
        return _pDeclHandler;
    if (propertyId == XMLReader::PROPERTY_LEXICAL_HANDLER)
        return _pLexicalHandler;
    throw SAXNotSupportedException(propertyId);
}

void DOMSerializer::parse(const XMLString&)
{
    throw XMLException("The DOMSerializer cannot parse from a system identifier");
}

void DOMSerializer::parse(InputSource*)
{
    throw XMLException("The DOMSerializer cannot parse an InputSource");
}

void DOMSerializer::parseMemoryNP(const char*, std::size_t)
{
    throw XMLException("The DOMSerializer cannot parse from memory");
}

void DOMSerializer::serialize(const Node* pNode)
{
    KIVO_ASSERT_NOT_NULL(pNode);
    if (TreeHandler* pTreeHandler = treeHandlerOf(_pContentHandler))
    {
        // Asked on each call with the handlers set at that moment, since they may change between
        // calls. A refusal falls through to the event walk.
        if (pTreeHandler->takesTrees(_pContentHandler, _pDTDHandler, _pLexicalHandler))
        {
            pTreeHandler->handleTree(pNode);
            return;
        }
    }
    // The node returned by reportStart is where the walk goes down; null means there is nothing
    // below to report.
    walkNodes(
        pNode, [this](const Node* pStart) { return reportStart(pStart); },
        [this](const Node* pEnd) { reportEnd(pEnd); });
}

void DOMSerializer::reportStartElement(const Element* pElement)
{
    // Only the collecting of attributes is saved here: reportStart still descends into the
    // children, which may hold comments for the lexical handler.
    if (!_pContentHandler)
        return;
    // One list serves every element, keeping its records' storage; the
    // attributes are walked as the list they are linked in, from the
    // element's first one (no map made to reach them).
    AttributesImpl& attributes = _attributes;
    // Without this the attributes of the element before would be reported again.
    attributes.clear();
    for (const Node* pNode = pElement->_pFirstAttr; pNode; pNode = pNode->nextSibling())
    {
        const Attr* pAttr = static_cast<const Attr*>(pNode);
        attributes.addReusing(pAttr->namespaceURI(), pAttr->localName(), pAttr->nodeName(), pAttr->getValue(),
                              pAttr->specified());
    }
    // The handler sees the shared list itself, which is refilled for the next element; a handler
    // that needs the attributes later must copy them.
    _pContentHandler->startElement(pElement->namespaceURI(), pElement->localName(), pElement->tagName(),
                                   attributes);
}

// One node may give several startCDATA and endCDATA pairs, one for each range found in its data. A
// range from 4 to 10 is reported as six characters starting at data.data() + 4.
void DOMSerializer::reportCDATASection(const XMLString& data)
{
    forEachCDATASection(data,
                        [&](XMLString::size_type begin, XMLString::size_type end)
                        {
                            if (_pLexicalHandler)
                                _pLexicalHandler->startCDATA();
                            if (_pContentHandler)
                                _pContentHandler->characters(data.data() + begin, 0,
                                                             eventLength(end - begin));
                            if (_pLexicalHandler)
                                _pLexicalHandler->endCDATA();
                        });
}

// Reports the opening of a node and returns its first child if its content is to be walked. Null
// comes back for nodes reported whole, and also for an element without children.
const Node* DOMSerializer::reportStart(const Node* pNode)
{
    switch (pNode->nodeType())
    {
    case Node::ELEMENT_NODE:
        reportStartElement(static_cast<const Element*>(pNode));
        return pNode->firstChild();
    case Node::TEXT_NODE:
        if (_pContentHandler)
        {
            // The handler gets a pointer into the string, not a copy, with the start offset at 0
            // and the length going through eventLength.
            const XMLString& data = static_cast<const CharacterData*>(pNode)->getData();
            _pContentHandler->characters(data.data(), 0, eventLength(data.length()));
        }
        return nullptr;
    case Node::CDATA_SECTION_NODE:
        reportCDATASection(static_cast<const CharacterData*>(pNode)->getData());
        return nullptr;
    case Node::ENTITY_NODE:
        if (_pDTDHandler)
        {
            const Entity* pEntity = static_cast<const Entity*>(pNode);
            // The public id is passed by address and so is never null, even for an entity declared
            // without one.
            _pDTDHandler->unparsedEntityDecl(pEntity->nodeName(), &pEntity->publicId(), pEntity->systemId(),
                                             pEntity->notationName());
        }
        return nullptr;
    case Node::PROCESSING_INSTRUCTION_NODE:
        if (_pContentHandler)
        {
            const ProcessingInstruction* pPI = static_cast<const ProcessingInstruction*>(pNode);
            _pContentHandler->processingInstruction(pPI->target(), pPI->getData());
        }
        return nullptr;
    case Node::COMMENT_NODE:
        if (_pLexicalHandler)
        {
            const XMLString& data = static_cast<const CharacterData*>(pNode)->getData();
            _pLexicalHandler->comment(data.data(), 0, eventLength(data.length()));
        }
        return nullptr;
    // The order is startDocument, the document type through a serialize() call of its own, then
    // the children. That nested call asks the tree handler again, this time for the document type
    // alone.
    case Node::DOCUMENT_NODE:
        if (_pContentHandler)
            _pContentHandler->startDocument();
        // The document type is held apart from the children; it nests only
        // its entity and notation declarations.
        if (const DocumentType* pDoctype = static_cast<const Document*>(pNode)->doctype())
            serialize(pDoctype);
        return pNode->firstChild();
    // The entity and notation children go to the DTD handler, between startDTD and endDTD of the
    // lexical handler; either handler may be missing without affecting the other.
    case Node::DOCUMENT_TYPE_NODE:
    {
        const DocumentType* pDoctype = static_cast<const DocumentType*>(pNode);
        if (_pLexicalHandler)
            _pLexicalHandler->startDTD(pDoctype->name(), pDoctype->publicId(), pDoctype->systemId());
        return pNode->firstChild();
    }
    // A fragment has no event of its own; its children are reported as if each stood alone.
    case Node::DOCUMENT_FRAGMENT_NODE:
        return pNode->firstChild();
    case Node::NOTATION_NODE:
        if (_pDTDHandler)
        {
            const Notation* pNotation = static_cast<const Notation*>(pNode);
            _pDTDHandler->notationDecl(pNotation->nodeName(), &pNotation->publicId(), &pNotation->systemId());
        }
        return nullptr;
    default:
        // Attributes come with their element; entity references and what
        // they hold are not reported.
        return nullptr;
    }
}

// Closes the elements, documents and document types that reportStart opened, testing the same
// handler as there so that the events pair up. CDATA sections are already closed within
// reportCDATASection.
void DOMSerializer::reportEnd(const Node* pNode)
{
    switch (pNode->nodeType())
    {
    case Node::ELEMENT_NODE:
        if (_pContentHandler)
        {
            const Element* pElement = static_cast<const Element*>(pNode);
            _pContentHandler->endElement(pElement->namespaceURI(), pElement->localName(),
                                         pElement->tagName());
        }
        break;
    case Node::DOCUMENT_NODE:
        if (_pContentHandler)
            _pContentHandler->endDocument();
        break;
    case Node::DOCUMENT_TYPE_NODE:
        if (_pLexicalHandler)
            _pLexicalHandler->endDTD();
        break;
    default:
        break;
    }
}

} // namespace XML
} // namespace Kivo
