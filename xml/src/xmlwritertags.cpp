// How the XML writer writes start and end tags: a tag whose names are bound
// in one go, any other the general way with the declarations it needs, and
// their attributes in byte order of their names.

#include "kivo/xml/xmlwriter.h"

#include "kivo/streamconverter.h"
#include "kivo/xml/attributes.h"
#include "kivo/xml/xmlexception.h"
#include "xmlescaper.h"
#include "xmlwriterparts.h"

namespace Kivo
{
namespace XML
{

using namespace Escaper;
using namespace WriterParts;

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
    bool declares = false;
    for (int i = 0; i < count; ++i)
    {
        if (declaredPrefix(attributes, i, prefix))
        {
            declares = true;
            isDeclaration[i] = 1;
            if (isLegalBinding(prefix, attributes.getValue(i)))
                declareNamespace(prefix, attributes.getValue(i));
        }
    }

    // A tag that declares nothing itself is written as it was the last
    // time under the same bindings.
    const std::size_t generation = _lookupGeneration;
    const bool keepable = !declares && !_contexts.empty() && _documentCount > 1;
    if (keepable)
    {
        if (const WrittenTag* pWritten = findWrittenTag(namespaceURI, localName, qname, attributes))
        {
            if (_openTags.size() <= _openTagCount)
                _openTags.resize(_openTagCount + 1);
            XMLString& tag = _openTags[_openTagCount];
            if (!same(tag, pWritten->tag))
                tag = pWritten->tag;
            writeTagName(MARKUP_LT, tag, false);
            writeTagAttributes(*pWritten, attributes);
            _unclosedStartTag = true;
            if (_openTagKinds.size() <= _openTagCount)
                _openTagKinds.resize(_openTagCount + 1);
            _openTagKinds[_openTagCount] = OPEN_TAG_GENERAL;
            ++_openTagCount;
            return;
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
            noteKept(attributePrefixes[i].size());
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
    noteKept(tag.size());

    // The declarations, then the attributes, each under the name it is
    // written with; records are reused from tag to tag.
    std::size_t tagAttributeCount = 0;
    auto addTagAttribute = [this, &tagAttributeCount]() -> TagAttribute&
    {
        if (tagAttributeCount == _tagAttributes.size())
            _tagAttributes.emplace_back();
        return _tagAttributes[tagAttributeCount++];
    };
    auto addDeclaration = [&](const XMLString& declaredPrefix)
    {
        TagAttribute& attribute = addTagAttribute();
        if (declaredPrefix.empty())
            attribute.pName = &XMLNS;
        else
        {
            attribute.composedName.assign(XMLNS_COLON).append(declaredPrefix);
            noteKept(attribute.composedName.size());
            attribute.pName = nullptr;
        }
        attribute.pValue = &uriOf(declaredPrefix);
    };
    // The prefixes this tag's context declared, as this writer listed them
    // (their order does not matter: the tag's attributes are written in
    // name order, and no two declarations have one name); a context that
    // declared nothing has none to list.
    if (_contexts.empty())
    {
        NamespaceSupport::PrefixSet declared;
        _pNamespaces->getDeclaredPrefixes(declared);
        for (const XMLString& declaredPrefix : declared)
            addDeclaration(declaredPrefix);
    }
    else if (_contexts.back().binds)
    {
        for (std::size_t i = _contexts.back().declaredStart; i < _declaredCount; ++i)
            addDeclaration(_declaredPrefixes[i]);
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
            noteKept(attribute.composedName.size());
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
    // Kept when resolving its names declared nothing either.
    if (keepable && _lookupGeneration == generation)
        keepWrittenTag(namespaceURI, localName, qname, attributes, tagAttributeCount);
    _unclosedStartTag = true;
    if (_openTagKinds.size() <= _openTagCount)
        _openTagKinds.resize(_openTagCount + 1);
    _openTagKinds[_openTagCount] = OPEN_TAG_GENERAL;
    ++_openTagCount;
}

const XMLWriter::WrittenTag* XMLWriter::findWrittenTag(const XMLString& namespaceURI,
                                                       const XMLString& localName, const XMLString& qname,
                                                       const Attributes& attributes) const
{
    const std::size_t declaredStart = _contexts.back().declaredStart;
    const std::size_t declaredCount = _declaredCount - declaredStart;
    const std::size_t count = std::size_t(attributes.getLength());
    for (const WrittenTag& written : _writtenTags)
    {
        if (written.generation != _lookupGeneration || !same(written.localName, localName) ||
            !same(written.namespaceURI, namespaceURI) || !same(written.qname, qname) ||
            written.declared.size() != declaredCount || written.attributeNames.size() != 3 * count)
            continue;
        bool equal = true;
        for (std::size_t i = 0; i < declaredCount && equal; ++i)
            equal = same(written.declared[i], _declaredPrefixes[declaredStart + i]);
        for (std::size_t i = 0; i < count && equal; ++i)
        {
            const int index = int(i);
            equal = same(written.attributeNames[3 * i], attributes.getURI(index)) &&
                    same(written.attributeNames[3 * i + 1], attributes.getLocalName(index)) &&
                    same(written.attributeNames[3 * i + 2], attributes.getQName(index));
        }
        if (equal)
            return &written;
    }
    return nullptr;
}

void XMLWriter::keepWrittenTag(const XMLString& namespaceURI, const XMLString& localName,
                               const XMLString& qname, const Attributes& attributes,
                               std::size_t tagAttributeCount)
{
    WrittenTag& written = _writtenTags[_nextWrittenTag];
    _nextWrittenTag = (_nextWrittenTag + 1) % _writtenTags.size();
    written.generation = _lookupGeneration;
    written.namespaceURI = namespaceURI;
    written.localName = localName;
    written.qname = qname;
    // What the entry keeps in all, names and entries alike: many
    // attributes keep room as long names do.
    std::size_t kept = namespaceURI.size() + localName.size() + qname.size();
    const int count = attributes.getLength();
    written.attributeNames.resize(3 * std::size_t(count));
    for (int i = 0; i < count; ++i)
    {
        written.attributeNames[3 * std::size_t(i)] = attributes.getURI(i);
        written.attributeNames[3 * std::size_t(i) + 1] = attributes.getLocalName(i);
        written.attributeNames[3 * std::size_t(i) + 2] = attributes.getQName(i);
        kept += 3 + attributes.getURI(i).size() + attributes.getLocalName(i).size() +
                attributes.getQName(i).size();
    }
    const std::size_t declaredStart = _contexts.back().declaredStart;
    written.declared.assign(_declaredPrefixes.begin() + std::ptrdiff_t(declaredStart),
                            _declaredPrefixes.begin() + std::ptrdiff_t(_declaredCount));
    for (const XMLString& declared : written.declared)
        kept += 1 + declared.size();
    written.tag = _openTags[_openTagCount];
    kept += written.tag.size();
    // The declarations come first in the tag's list, then the attributes
    // in their order; written as the tag was, of several under one name
    // the last.
    const std::size_t declarations = written.declared.size();
    written.written.clear();
    for (std::size_t k = 0; k < tagAttributeCount; ++k)
    {
        const TagAttribute& attribute = _tagAttributes[_tagAttributeOrder[k]];
        if (k + 1 < tagAttributeCount && _tagAttributes[_tagAttributeOrder[k + 1]].name() == attribute.name())
            continue;
        const std::size_t position = _tagAttributeOrder[k];
        written.written.push_back(
            WrittenAttribute{attribute.name(), position < declarations ? -1 : int(position - declarations),
                             position < declarations ? *attribute.pValue : XMLString()});
        kept += 1 + written.written.back().name.size() + written.written.back().declaredURI.size();
    }
    noteKept(kept);
}

void XMLWriter::writeTagAttributes(const WrittenTag& written, const Attributes& attributes)
{
    for (const WrittenAttribute& attribute : written.written)
        writeTagAttribute(attribute.name,
                          attribute.index < 0 ? attribute.declaredURI : attributes.getValue(attribute.index));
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

inline bool XMLWriter::writePlainAttribute(const XMLString& name, const XMLString& value, bool nameChecked)
{
    // A value that needs no escape, as most do not: " name=\"value\"" into
    // the buffer in one go.
    const std::size_t nameLength = name.size();
    const std::size_t valueLength = value.size();
    if (nameLength + valueLength + 4 > BUFFER_SIZE - _buffered ||
        (_options & (PRETTY_PRINT | PRETTY_PRINT_ATTRIBUTES)) == (PRETTY_PRINT | PRETTY_PRINT_ATTRIBUTES) ||
        (!nameChecked && _pOut != _pConverter.get() && !isASCII(name)) ||
        !isPlain<true>(value.data(), valueLength))
        return false;
    putPlainAttribute(_pBuffer.get() + _buffered, name, value);
    _buffered += nameLength + valueLength + 4;
    return true;
}

void XMLWriter::writeTagAttribute(const XMLString& name, const XMLString& value)
{
    if (writePlainAttribute(name, value, false))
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
    writeBoundTag(*pTag, false);
    if (_openTagKinds.size() <= _openTagCount)
        _openTagKinds.resize(_openTagCount + 1);
    _openTagKinds[_openTagCount] = pTag == &qname ? OPEN_TAG_QNAME : OPEN_TAG_LOCAL_NAME;
    ++_openTagCount;
}

void XMLWriter::addBoundAttribute(const XMLString* pName, const XMLString* pValue)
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

void XMLWriter::writeBoundTag(const XMLString& tag, bool namesChecked)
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
        if (!writePlainAttribute(*attribute.pName, *attribute.pValue, namesChecked))
            writeTagAttribute(*attribute.pName, *attribute.pValue);
    }
    _unclosedStartTag = true;
}

} // namespace XML
} // namespace Kivo
