// The XML writer's tree path: a DOM node and its subtree written straight
// from the tree into the buffer, with the bytes the events of a
// DOMSerializer reporting the node would give.

#include "kivo/xml/xmlwriter.h"

#include "kivo/xml/abstractcontainernode.h"

#include "kivo/streamconverter.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/characterdata.h"
#include "kivo/xml/document.h"
#include "kivo/xml/documenttype.h"
#include "kivo/xml/domserializer.h"
#include "kivo/xml/element.h"
#include "kivo/xml/entity.h"
#include "kivo/xml/notation.h"
#include "kivo/xml/processinginstruction.h"
#include "kivo/xml/xmlexception.h"
#include "nodewalk.h"
#include "xmlescaper.h"
#include "xmlwriterparts.h"

#include <algorithm>
#include <cstring>

namespace Kivo
{
namespace XML
{

using namespace Escaper;
using namespace WriterParts;

void XMLWriter::writeNode(const Node* pNode)
{
    KIVO_ASSERT_NOT_NULL(pNode);
    BufferFlush flush(*this);
    // What is remembered of names by their addresses is checked again in
    // this tree, and the shapes of the general way's attributes, which list
    // such addresses, are made anew.
    if (!_pResolvedNames)
        _pResolvedNames.reset(new std::array<ResolvedName, 64>);
    ++_treeCount;
    for (Shape& shape : _shapes)
        shape.generation = NO_SHAPE;
    const bool isFragment = pNode->nodeType() != Node::DOCUMENT_NODE;
    if (isFragment)
        startFragment();
    writeSubtree(pNode);
    if (isFragment)
        endFragment();
}

bool XMLWriter::holdsLittle() const
{
    constexpr std::size_t MOST_ENTRIES = 64;
    if (_depth != -1 || _buffered != 0 || _pConverter || _nodeTags.capacity() > MOST_ENTRIES ||
        _treeElements.capacity() > MOST_ENTRIES || _openElements.capacity() > MOST_ENTRIES ||
        _openTags.capacity() > MOST_ENTRIES || _contexts.capacity() > MOST_ENTRIES ||
        _declaredPrefixes.capacity() > MOST_ENTRIES || _shapeValues.capacity() > MOST_ENTRIES ||
        _nodeAttributes.capacity() > MOST_ENTRIES || _tagAttributes.capacity() > MOST_ENTRIES)
        return false;
    return !_longTextKept;
}

void XMLWriter::writeSubtree(const Node* pRoot)
{
    if (!_pConverter && !(_options & PRETTY_PRINT))
    {
        // Every node of the DOM is an AbstractNode, as the casts by node
        // type below take for granted too.
        _streamFailed = _pStr->fail() || _pOut->fail();
        writeTree(static_cast<const AbstractNode*>(pRoot));
        return;
    }
    // The last node that has nothing to write at its end (text, comments
    // and the like), which walkNodes ends right after starting it.
    const Node* pLeaf = nullptr;
    _streamFailed = _pStr->fail() || _pOut->fail();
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
            if (_streamFailed)
                checkStream();
            return pChild;
        },
        [this, &pLeaf](const Node* pNode)
        {
            if (pNode != pLeaf)
                writeNodeEnd(pNode);
        });
}

void XMLWriter::writeTree(const AbstractNode* pRoot)
{
    // The open nodes below the root are told apart on the way back up by
    // this stack, which a document type written inside the document's
    // start shares.
    const std::size_t base = _treeElements.size();
    const AbstractNode* pNode = pRoot;
    while (true)
    {
        const AbstractNode* pChild;
        bool isElement = false;
        switch (pNode->nodeType())
        {
        case Node::ELEMENT_NODE:
        {
            const Element* pElement = static_cast<const Element*>(pNode);
            writeTreeElementStart(pElement);
            pChild = pElement->firstChildNode();
            if (!pChild)
                writeTreeElementEnd();
            isElement = true;
            break;
        }
        case Node::TEXT_NODE:
            writeTreeText(static_cast<const CharacterData*>(pNode)->getData());
            pChild = nullptr;
            break;
        case Node::CDATA_SECTION_NODE:
            writeNodeCDATA(static_cast<const CharacterData*>(pNode)->getData());
            pChild = nullptr;
            break;
        case Node::COMMENT_NODE:
        {
            const XMLString& data = static_cast<const CharacterData*>(pNode)->getData();
            writeComment(data.data(), data.data() + data.size());
            pChild = nullptr;
            break;
        }
        default:
        {
            bool ends = false;
            pChild = static_cast<const AbstractNode*>(writeNodeStart(pNode, ends));
            if (!pChild && ends)
                writeNodeEnd(pNode);
            break;
        }
        }
        // A failed stream is reported where an event would have reported
        // it.
        if (_streamFailed)
            checkStream();
        if (pChild)
        {
            _treeElements.push_back(isElement);
            pNode = pChild;
            continue;
        }
        // Nothing below this node (left): end the ancestors whose last
        // child it was, then go on with the next sibling.
        while (true)
        {
            if (pNode == pRoot)
            {
                _treeElements.resize(base);
                return;
            }
            if (const AbstractNode* pSibling = pNode->nextSiblingNode())
            {
                pNode = pSibling;
                break;
            }
            pNode = pNode->parentContainer();
            const bool parentIsElement = _treeElements.back();
            _treeElements.pop_back();
            if (parentIsElement)
                writeTreeElementEnd();
            else
                writeNodeEnd(pNode);
        }
    }
}

[[gnu::always_inline]] inline void XMLWriter::writeTreeElementStart(const Element* pElement)
{
    if (!_contextPushed && (_depth != 0 || _inFragment || _elementCount == 0))
    {
        // Taken from the slot before the attributes' names are looked up,
        // which may reuse it.
        const ResolvedName& tag = resolvedEntry(*pElement->_pName, false);
        const XMLString* pTag = tag.ascii ? tag.pWritten : nullptr;
        if (pTag && writeTreeTag(*pTag, pElement->_pFirstAttr))
        {
            ++_elementCount;
            _unclosedStartTag = true;
            _nodeTags.push_back(NodeTag{pTag, false});
            _contentWritten = false;
            ++_depth;
            return;
        }
    }
    writeNodeElementStart(pElement);
}

[[gnu::always_inline]] inline bool XMLWriter::writeTreeTag(const XMLString& tag, const Attr* pFirst)
{
    const std::size_t tagLength = tag.size();
    const std::size_t room = BUFFER_SIZE - _buffered;
    XMLChar* p = _pBuffer.get() + _buffered;
    if (!pFirst)
    {
        if (tagLength + 2 > room)
            return false;
        if (_unclosedStartTag)
            *p++ = '>';
        *p++ = '<';
        copyText(p, tag.data(), tagLength);
        _buffered = std::size_t(p + tagLength - _pBuffer.get());
        return true;
    }
    if (!pFirst->nextSiblingNode())
    {
        const ResolvedName& name = resolvedEntry(*pFirst->_pName, true);
        const XMLString& value = pFirst->getValue();
        if (!name.pWritten || !name.ascii || tagLength + name.pWritten->size() + value.size() + 6 > room ||
            !isPlain<true>(value.data(), value.size()))
            return false;
        if (_unclosedStartTag)
            *p++ = '>';
        *p++ = '<';
        copyText(p, tag.data(), tagLength);
        p = putPlainAttribute(p + tagLength, *name.pWritten, value);
        _buffered = std::size_t(p - _pBuffer.get());
        return true;
    }
    std::size_t valuesLength = 0;
    bool plainValues = true;
    const Shape* pShape = treeShape(pFirst, valuesLength, plainValues);
    // An escaped character takes at most six. A tag that fits the buffer
    // once it is handed on is written after that.
    const std::size_t length = pShape ? tagLength + 2 + pShape->namesLength +
                                            (plainValues ? 1 : 6) * valuesLength + 4 * pShape->order.size()
                                      : 0;
    if (!pShape || length > BUFFER_SIZE)
        return false;
    if (length > room)
    {
        flushBuffer();
        p = _pBuffer.get();
    }
    if (_unclosedStartTag)
        *p++ = '>';
    *p++ = '<';
    copyText(p, tag.data(), tagLength);
    p += tagLength;
    if (plainValues)
    {
        for (const ShapeEntry& entry : pShape->order)
            p = putPlainAttribute(p, *entry.pName, *_shapeValues[entry.position]);
        _buffered = std::size_t(p - _pBuffer.get());
        return true;
    }
    _buffered = std::size_t(p - _pBuffer.get());
    writeTreeAttributes(*pShape);
    return true;
}

void XMLWriter::writeTreeAttributes(const Shape& shape)
{
    // Escaped as the general way escapes them, with what comes before a
    // refused character written.
    auto put = [this](const XMLChar* data, std::size_t length)
    {
        copyText(_pBuffer.get() + _buffered, data, length);
        _buffered += length;
    };
    for (const ShapeEntry& entry : shape.order)
    {
        const XMLString& name = *entry.pName;
        const XMLString& value = *_shapeValues[entry.position];
        XMLChar* p = _pBuffer.get() + _buffered;
        p[0] = ' ';
        copyText(p + 1, name.data(), name.size());
        p[name.size() + 1] = '=';
        p[name.size() + 2] = '"';
        _buffered += name.size() + 3;
        escape<true>(value.data(), value.data() + value.size(), put);
        _pBuffer[_buffered++] = '"';
    }
}

const XMLWriter::Shape* XMLWriter::treeShape(const Attr* pFirst, std::size_t& valuesLength, bool& plainValues)
{
    // The values and names as the element lists them; the names pick the
    // slot of their shape.
    std::size_t count = 0;
    std::uint64_t hash = 0;
    for (const AbstractNode* pNode = pFirst; pNode; pNode = pNode->nextSiblingNode())
    {
        const Attr* pAttr = static_cast<const Attr*>(pNode);
        const XMLString& value = pAttr->getValue();
        plainValues = plainValues && isPlain<true>(value.data(), value.size());
        valuesLength += value.size();
        if (count == _shapeValues.size())
            _shapeValues.push_back(nullptr);
        if (count == _shapeNames.size())
            _shapeNames.push_back(nullptr);
        _shapeValues[count] = &value;
        _shapeNames[count] = pAttr->_pName;
        hash = (hash ^ reinterpret_cast<std::uintptr_t>(pAttr->_pName)) * 0x9E3779B97F4A7C15ULL;
        ++count;
    }
    // Two slots a shape may lie in, so that the few shapes of a document
    // seldom push each other out.
    static_assert(sizeof(_treeShapes) / sizeof(_treeShapes[0]) == 16, "slots chosen by four bits");
    auto isShape = [this, count](const Shape& shape)
    {
        return shape.generation == _lookupGeneration && shape.names.size() == count &&
               std::equal(shape.names.begin(), shape.names.end(), _shapeNames.begin());
    };
    Shape& first = _treeShapes[hash >> 60];
    Shape& second = _treeShapes[(hash >> 56) & 15];
    Shape* pShape = isShape(first) ? &first : isShape(second) ? &second : nullptr;
    if (pShape && (pShape->tree == _treeCount || sameResolvings(*pShape)))
    {
        pShape->tree = _treeCount;
        return pShape->plain ? pShape : nullptr;
    }
    // A slot not used in this tree is taken first; else the second one goes.
    if (!pShape)
        pShape = first.tree != _treeCount ? &first : &second;
    Shape& shape = *pShape;
    // A shape not met under these bindings: the names as the general way
    // resolves and orders them (by name, one given later behind those of
    // the same name), remembered also when they cannot be written here.
    shape.generation = NO_SHAPE;
    shape.tree = _treeCount;
    shape.names.assign(_shapeNames.begin(), _shapeNames.begin() + std::ptrdiff_t(count));
    shape.stamps.clear();
    shape.order.clear();
    shape.namesLength = 0;
    shape.plain = true;
    for (std::size_t i = 0; i < count && shape.plain; ++i)
    {
        const ResolvedName& name = resolvedEntry(*_shapeNames[i], true);
        if (!name.pWritten || !name.ascii)
        {
            shape.plain = false;
            break;
        }
        shape.stamps.push_back(name.stamp);
        const ShapeEntry entry{name.pWritten, i};
        std::size_t k = shape.order.size();
        shape.order.push_back(entry);
        for (; k > 0 && nameBefore(*entry.pName, *shape.order[k - 1].pName); --k)
            shape.order[k] = shape.order[k - 1];
        shape.order[k] = entry;
        shape.namesLength += entry.pName->size();
    }
    // Of several under one name the general way writes the last one given.
    for (std::size_t k = 0; shape.plain && k + 1 < shape.order.size(); ++k)
    {
        if (*shape.order[k].pName == *shape.order[k + 1].pName)
            shape.plain = false;
    }
    shape.generation = _lookupGeneration;
    return shape.plain ? &shape : nullptr;
}

bool XMLWriter::sameResolvings(const Shape& shape) const
{
    // A shape of an earlier tree holds when its names, now at their
    // addresses, are resolved as they were when it was made.
    if (!shape.plain)
        return false;
    for (std::size_t i = 0; i < shape.names.size(); ++i)
    {
        if (resolvedEntry(*shape.names[i], true).stamp != shape.stamps[i])
            return false;
    }
    return true;
}

inline void XMLWriter::writeTreeElementEnd()
{
    const NodeTag tag = _nodeTags.back();
    _nodeTags.pop_back();
    if (tag.ownContext || _buffered + tag.pTag->size() + 4 > BUFFER_SIZE)
    {
        writeElementEnd(tag);
        return;
    }
    // "/>", or the end of the start tag still open and the end tag.
    --_depth;
    XMLChar* p = _pBuffer.get() + _buffered;
    if (_unclosedStartTag && !(_options & CANONICAL_FORM))
    {
        p[0] = '/';
        p[1] = '>';
        _buffered += 2;
    }
    else
    {
        if (_unclosedStartTag)
            *p++ = '>';
        const std::size_t length = tag.pTag->size();
        p[0] = '<';
        p[1] = '/';
        copyText(p + 2, tag.pTag->data(), length);
        p[length + 2] = '>';
        _buffered = std::size_t(p + length + 3 - _pBuffer.get());
    }
    _unclosedStartTag = false;
    _contentWritten = false;
}

inline void XMLWriter::writeTreeText(const XMLString& data)
{
    const std::size_t length = data.size();
    if (length == 0)
        return;
    // Text that needs no escape (mostly the white space between tags)
    // behind the end of the start tag still open.
    if (length < BUFFER_SIZE - _buffered && !_inCDATA && isPlain<false>(data.data(), length))
    {
        XMLChar* p = _pBuffer.get() + _buffered;
        if (_unclosedStartTag)
        {
            *p++ = '>';
            _unclosedStartTag = false;
        }
        copyText(p, data.data(), length);
        _buffered = std::size_t(p - _pBuffer.get()) + length;
        _contentWritten = true;
        return;
    }
    writeTreeEscapedText(data);
}

void XMLWriter::writeTreeEscapedText(const XMLString& data)
{
    // An escaped character takes at most six, and an entity is stored as
    // eight bytes: text that fits the buffer so, once it is handed on, is
    // escaped straight into it, with what comes before a refused character
    // written.
    const std::size_t length = data.size();
    if (_inCDATA || 6 * length + 3 > BUFFER_SIZE)
    {
        writeCharacters(data.data(), data.data() + length);
        return;
    }
    if (6 * length + 3 > BUFFER_SIZE - _buffered)
        flushBuffer();
    if (_unclosedStartTag)
    {
        _pBuffer[_buffered++] = '>';
        _unclosedStartTag = false;
    }
    _contentWritten = true;
    // Entities are stored eight bytes at a time, the bytes past each
    // written over by what comes next.
    escapeWith<false>(
        data.data(), data.data() + length,
        [this](const XMLChar* text, std::size_t textLength)
        {
            copyText(_pBuffer.get() + _buffered, text, textLength);
            _buffered += textLength;
        },
        [this](const EscapeTable& table, unsigned char c)
        {
            std::memcpy(_pBuffer.get() + _buffered, table.entity8[c], 8);
            _buffered += table.entityLength[c];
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
    _namesChecked = false;
    const Node* pFirst = pElement->_pFirstAttr;
    if (pFirst && !pFirst->nextSibling())
    {
        // Nothing to order: the name is looked at as it comes.
        const Attr* pAttr = static_cast<const Attr*>(pFirst);
        const XMLString* pName = resolvedName(*pAttr->_pName, true);
        if (!pName)
            return false;
        _nodeAttributes.push_back(NodeAttribute{pName, &pAttr->getValue()});
    }
    else if (pFirst && !listBoundAttributes(pFirst))
        return false;
    writeBoundTag(*pTag, _namesChecked);
    _nodeTags.push_back(NodeTag{pTag, false});
    return true;
}

bool XMLWriter::listBoundAttributes(const Node* pFirst)
{
    // The values as the element lists its attributes; with the names of one
    // of the last two tags that had several, in the same look-ups, they go
    // in the order it had (records mostly come in one or two shapes).
    std::size_t count = 0;
    Shape& first = _shapes[0];
    Shape& second = _shapes[1];
    bool sameAsFirst = first.generation == _lookupGeneration;
    bool sameAsSecond = second.generation == _lookupGeneration;
    for (const Node* pNode = pFirst; pNode; pNode = pNode->nextSibling())
    {
        const Attr* pAttr = static_cast<const Attr*>(pNode);
        if (count == _shapeValues.size())
            _shapeValues.push_back(nullptr);
        _shapeValues[count] = &pAttr->getValue();
        sameAsFirst = sameAsFirst && count < first.names.size() && first.names[count] == pAttr->_pName;
        sameAsSecond = sameAsSecond && count < second.names.size() && second.names[count] == pAttr->_pName;
        ++count;
    }
    sameAsFirst = sameAsFirst && count == first.names.size();
    sameAsSecond = sameAsSecond && count == second.names.size();
    if (sameAsFirst || sameAsSecond)
    {
        // Their names were written, and so checked, in these look-ups.
        _lastShape = sameAsFirst ? 0 : 1;
        _namesChecked = true;
        for (const ShapeEntry& entry : _shapes[_lastShape].order)
            _nodeAttributes.push_back(NodeAttribute{entry.pName, _shapeValues[entry.position]});
        return true;
    }
    // The shape used less lately makes room.
    _lastShape = 1 - _lastShape;
    Shape& shape = _shapes[_lastShape];
    shape.generation = NO_SHAPE;
    shape.names.clear();
    for (const Node* pNode = pFirst; pNode; pNode = pNode->nextSibling())
    {
        const Attr* pAttr = static_cast<const Attr*>(pNode);
        const XMLString* pName = resolvedName(*pAttr->_pName, true);
        if (!pName)
            return false;
        addBoundAttribute(pName, &pAttr->getValue());
        shape.names.push_back(pAttr->_pName);
    }
    // Each written attribute's place in the element's list, told by its
    // value, which is its own.
    shape.order.clear();
    for (const NodeAttribute& attribute : _nodeAttributes)
    {
        const std::size_t position =
            std::size_t(std::find(_shapeValues.begin(), _shapeValues.begin() + count, attribute.pValue) -
                        _shapeValues.begin());
        shape.order.push_back(ShapeEntry{attribute.pName, position});
    }
    shape.generation = _lookupGeneration;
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
            declareNamespace(XMLString(declaredPrefixOf(name.qname())), pAttr->getValue(), false);
    }
    // The names as remembered under the bindings the declarations lead to,
    // which document after document with the same declarations are the same.
    const XMLString* pTag = resolvedName(*pElement->_pName, false);
    _nodeAttributes.clear();
    for (const Node* pNode = pElement->_pFirstAttr; pNode && pTag; pNode = pNode->nextSibling())
    {
        const Attr* pAttr = static_cast<const Attr*>(pNode);
        const Name& name = *pAttr->_pName;
        const XMLString* pName =
            isDeclarationName(name.qname(), name.namespaceURI()) ? &name.qname() : resolvedName(name, true);
        if (pName)
            addBoundAttribute(pName, &pAttr->getValue());
        else
            pTag = nullptr;
    }
    if (!pTag)
    {
        // The general way lists the context's declarations.
        for (const Node* pNode = pElement->_pFirstAttr; pNode; pNode = pNode->nextSibling())
        {
            const Name& name = *static_cast<const Attr*>(pNode)->_pName;
            if (isDeclarationName(name.qname(), name.namespaceURI()))
                listDeclaredPrefix(declaredPrefixOf(name.qname()));
        }
        _contextPushed = true;
        return false;
    }
    writeBoundTag(*pTag, false);
    // Ended as a tag of the general way: by its written name, leaving its
    // context.
    if (_openTags.size() <= _openTagCount)
        _openTags.resize(_openTagCount + 1);
    if (_openTags[_openTagCount] != *pTag)
    {
        _openTags[_openTagCount] = *pTag;
        noteKept(pTag->size());
    }
    if (_openTagKinds.size() <= _openTagCount)
        _openTagKinds.resize(_openTagCount + 1);
    _openTagKinds[_openTagCount] = OPEN_TAG_GENERAL;
    ++_openTagCount;
    _nodeTags.push_back(NodeTag{nullptr, true});
    return true;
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
    const std::size_t length = data.size();
    // Text of plain ASCII without ']' needs neither look.
    const bool plain = isPlainMarkup<']'>(data.data(), length);
    if (!_inCDATA && length + 13 <= BUFFER_SIZE - _buffered &&
        (plain || data.find("]]>", 0, 3) == XMLString::npos))
    {
        // One section, into the buffer in one go; its start is written
        // before its text is looked at, as a refused text finds it.
        XMLChar* p = _pBuffer.get() + _buffered;
        if (_unclosedStartTag)
        {
            *p++ = '>';
            _unclosedStartTag = false;
        }
        std::memcpy(p, "<![CDATA[", 9);
        p += 9;
        _buffered = std::size_t(p - _pBuffer.get());
        if (!plain)
            checkCharacters(data.data(), data.data() + length, true);
        copyText(p, data.data(), length);
        std::memcpy(p + length, "]]>", 3);
        _buffered += length + 3;
        if (length > 0)
            _contentWritten = true;
        return;
    }
    DOMSerializer::forEachCDATASection(data,
                                       [&](XMLString::size_type begin, XMLString::size_type end)
                                       {
                                           writeStartCDATA();
                                           if (end > begin)
                                           {
                                               // No piece holds "]]>", so only the characters
                                               // need a look.
                                               checkCharacters(data.data() + begin, data.data() + end, true);
                                               _contentWritten = true;
                                               write(data.data() + begin, data.data() + end);
                                           }
                                           writeEndCDATA();
                                       });
}

} // namespace XML
} // namespace Kivo
