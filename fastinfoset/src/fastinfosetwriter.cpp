// The Fast Infoset writer's SAX surface: its settings and the events of a
// document, each written as its item (elements with their attributes,
// character chunks, comments, instructions, the document type) and handed
// to the stream when it ends.

#include "kivo/fastinfoset/fastinfosetwriter.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/fastinfoset/fisexception.h"
#include "kivo/threadspare.h"
#include "kivo/xml/attributesimpl.h"

#include "fieldforms.h"
#include "tablestrings.h"

#include <typeinfo>

namespace Kivo
{
namespace FastInfoset
{

using Kivo::XML::Attributes;
using Kivo::XML::AttributesImpl;
using Kivo::XML::NamespaceSupport;
using TableStrings::sameString;

namespace
{

// The object is built on the first call and lives until the program ends, so the reference stays
// valid for the overloads that take no attributes and no call builds a list of its own.
const AttributesImpl& emptyAttributes()
{
    static const AttributesImpl EMPTY;
    return EMPTY;
}

} // namespace

// Without further settings the writer leaves out the XML declaration and keeps its strings in hash
// tables.
FastInfosetWriter::FastInfosetWriter(std::ostream& out)
    : FastInfosetWriter(out, false, DocumentVocabulary::VOC_HASH)
{
}

FastInfosetWriter::FastInfosetWriter(std::ostream& out, bool writeXMLDeclaration,
                                     const DocumentVocabulary& vocabulary)
    : _writer(out, false), _writeXMLDeclaration(writeXMLDeclaration), _vocabulary(vocabulary),
      _prefixCounter(0), _maxIndexedStringLength(16)
{
    _writer.setHolding(true);
    // Has to run before the first event: it puts the bottom state on the stack and makes sure that
    // _pNamespaces and _pLookups exist, which the events use without a null check.
    takeSpare();
}

FastInfosetWriter::FastInfosetWriter(std::ostream& out, bool writeXMLDeclaration,
                                     DocumentVocabulary::VocabularyImpl impl)
    : _writer(out, false), _writeXMLDeclaration(writeXMLDeclaration), _vocabulary(impl), _prefixCounter(0),
      _maxIndexedStringLength(16)
{
    _writer.setHolding(true);
    takeSpare();
}

FastInfosetWriter::~FastInfosetWriter()
{
    // Moves the namespace bindings and lookups out of this object, so it may only be called when
    // no event can follow.
    giveSpare();
}

namespace
{

// Takes the spare's container, emptied, keeping its room.
template <class T> void takeEmptied(T& mine, T& spare)
{
    mine.swap(spare);
    mine.clear();
}

} // namespace

// The working containers of a finished writer, kept for the next one so that it need not grow its
// own. giveSpare fills them and sets the held flag, takeSpare empties them out and clears it; at
// most one set is kept in a ThreadSpare.
struct FastInfosetWriter::Spare
{
    std::stack<int, std::vector<int>> states;
    std::vector<NameSlot> nameSlots;
    std::vector<NameSlot*> openNames;
    std::vector<OwnPrefixMark> ownPrefixMarks;
    std::vector<std::string> ownPrefixes;
    std::vector<unsigned char> contextDeclares;
    std::vector<AttributeRef> attributeRefs;
    NamespaceAttributes nsAttributes;
    std::unique_ptr<NamespaceSupport> pNamespaces;
    // Copied from the giving writer. It lets takeSpare leave out the reset when no binding was
    // changed.
    bool namespacesChanged = false;
    std::unique_ptr<Lookups> pLookups;
    std::vector<TreeBinding> treeBindings;
    std::vector<TreeContext> treeContexts;
    std::vector<const TreeBinding*> treeDeclared;
    std::vector<std::unique_ptr<std::string>> treePrefixes;
};

// Gives a new writer its starting state, with the containers of an earlier writer where some are
// held and with fresh ones otherwise. Whatever an earlier document left in a container must be
// emptied here or be overwritten before it is read.
void FastInfosetWriter::takeSpare()
{
    ThreadSpare<Spare>* pSpare = ThreadSpare<Spare>::of(true);
    if (pSpare && pSpare->held)
    {
        Spare& spare = pSpare->parts;
        _states.swap(spare.states);
        // A std::stack has no clear(), so the states left over are popped one by one. They must
        // go, since popState judges an end event by the depth of this stack.
        while (!_states.empty())
            _states.pop();
        // The slots stay as they are until the first name empties them.
        _nameSlots.swap(spare.nameSlots);
        // These pointers refer to name slots of the earlier document and must not outlive it.
        takeEmptied(_openNames, spare.openNames);
        takeEmptied(_ownPrefixMarks, spare.ownPrefixMarks);
        takeEmptied(_ownPrefixes, spare.ownPrefixes);
        // Not emptied here, because the assign at the end of this method replaces the whole
        // content.
        _contextDeclares.swap(spare.contextDeclares);
        // The attribute records keep their strings' room; each is filled
        // anew before it is read.
        _attributeRefs.swap(spare.attributeRefs);
        takeEmptied(_nsAttributes, spare.nsAttributes);
        // The bindings as a new writer's, with the room they had.
        _pNamespaces = std::move(spare.pNamespaces);
        // The pointer is null when the earlier writer had declared too many prefixes to pass its
        // bindings on; a new object is then made below.
        if (_pNamespaces && spare.namespacesChanged)
            _pNamespaces->reset();
        _pLookups = std::move(spare.pLookups);
        if (_pLookups)
            _pLookups->forget();
        // The tree path's lists, emptied; the prefixes made up are the same
        // for every writer.
        takeEmptied(_treeBindings, spare.treeBindings);
        takeEmptied(_treeContexts, spare.treeContexts);
        _treeDeclared.swap(spare.treeDeclared);
        _treePrefixes.swap(spare.treePrefixes);
        // The parts now belong to this writer. A second writer that starts while this one lives
        // finds nothing held and makes its own, and whichever finishes first can give its parts
        // back.
        pSpare->held = false;
    }
    // Needed both when no spare was held and when the spare came without its bindings.
    if (!_pNamespaces)
        _pNamespaces = std::make_unique<NamespaceSupport>();
    if (!_pLookups)
        _pLookups = std::make_unique<Lookups>();
    // This state stays at the bottom for the writer's whole life. popState refuses to remove it,
    // and the declaration events take a stack holding it alone to mean that no document is open.
    _states.push(UNINITIALIZED);
    _contextDeclares.assign(1, true); // "xml" and "xmlns"
}

// Offers the containers to the next writer, called from the destructor. Parts that grew too large
// are left behind and freed with this object, so one unusual document does not tie up memory for
// later ones.
void FastInfosetWriter::giveSpare()
{
    // The room of a document with many names is not kept.
    ThreadSpare<Spare>* pSpare = ThreadSpare<Spare>::of(false);
    // Parts already held by an earlier giver are kept and these are dropped. The first two limits
    // guard the containers as a whole; the bindings and the tree lists have limits of their own
    // below.
    if (!pSpare || pSpare->held || _nameSlots.capacity() > 4 * FIRST_NAME_SLOTS || _attributeRefs.size() > 64)
        return;
    Spare& spare = pSpare->parts;
    _states.swap(spare.states);
    _nameSlots.swap(spare.nameSlots);
    _openNames.swap(spare.openNames);
    _ownPrefixMarks.swap(spare.ownPrefixMarks);
    _ownPrefixes.swap(spare.ownPrefixes);
    _contextDeclares.swap(spare.contextDeclares);
    _attributeRefs.swap(spare.attributeRefs);
    _nsAttributes.swap(spare.nsAttributes);
    // Nor the room of many bindings: a writer that declared more prefixes
    // than this leaves the next one to make its own.
    if (_declaredPrefixes <= 256)
        spare.pNamespaces = std::move(_pNamespaces);
    // Has to travel with the bindings: without it the next writer would start with prefixes
    // declared in this document.
    spare.namespacesChanged = _namespacesChanged;
    spare.pLookups = std::move(_pLookups);
    // Nor the room of a deep tree's bindings, nor many made-up prefixes.
    if (_treeBindings.capacity() <= 64 && _treeContexts.capacity() <= 64 && _treeDeclared.capacity() <= 64)
    {
        _treeBindings.swap(spare.treeBindings);
        _treeContexts.swap(spare.treeContexts);
        _treeDeclared.swap(spare.treeDeclared);
    }
    if (_treePrefixes.size() <= 16)
        _treePrefixes.swap(spare.treePrefixes);
    // Set last, when the parts are complete, since takeSpare reads them only if this flag is set.
    pSpare->held = true;
}

// Positions in the source have no place in the written document, so the locator is ignored.
void FastInfosetWriter::setDocumentLocator(const Kivo::XML::Locator*) {}

void FastInfosetWriter::setDocumentVocabulary(const DocumentVocabulary& vocabulary)
{
    // A list table never finds an existing entry, so nothing would be indexed.
    if (vocabulary.impl() == DocumentVocabulary::VOC_VECTOR)
        throw InvalidArgumentException(
            "A DocumentVocabulary with VOC_VECTOR implementation cannot be used by FastInfosetWriter");
    // Reached only after the check, so a refused vocabulary leaves the former one in place.
    _vocabulary = vocabulary;
}

void FastInfosetWriter::setExternalVocabulary(const std::string& uri, const DocumentVocabulary& vocabulary)
{
    // The writer keeps its own DocumentVocabulary object, so the caller's need not outlive this
    // call. The copy is made before anything is assigned: if it throws, the former vocabulary and
    // URI both remain.
    _pExternalVocabulary = std::make_unique<DocumentVocabulary>(vocabulary);
    _externalVocabularyURI = uri;
}

void FastInfosetWriter::throwPositionError(const char* message)
{
    throw FISEncodingException(message);
}

void FastInfosetWriter::popState()
{
    // Called first by every end event: an end without its start would empty
    // the state stack, and it is refused before anything is written.
    if (_states.size() <= 1)
        throw IllegalStateException("End event without a matching start event");
    // With a document and one element open the stack holds three states. The element's end leaves
    // two and the document's end leaves one, so a further end event is refused by the check above.
    _states.pop();
}

// Begins a document. The header goes out while the state is still the bottom one; then the
// bindings are set back and a context is opened, so that prefixes of a former document are not
// taken for declared ones.
void FastInfosetWriter::startDocument()
{
    writeHeader();
    _states.push(DOCUMENT);
    resetNamespaces();
    pushNamespaceContext();
    // Forgets the names of a former document, so that the first text is not matched against what
    // followed its last element.
    _openNames.clear();
    _pEndedName = nullptr;
    _writer.send();
}

void FastInfosetWriter::endDocument()
{
    // Comes first, so that an end without a start throws before the terminator is written.
    popState();
    handleEncodedData();
    // The four bits 1111 end the document's list of children, as they do for an element.
    _writer.write(static_cast<unsigned char>(0x0F), 4);
    _writer.complete(false);
}

void FastInfosetWriter::startElement(const std::string& namespaceURI, const std::string& localName,
                                     const std::string& qname, const Attributes& attributes)
{
    // The attribute records lie apart from the names given here: their
    // first lines are asked for at once, so that the cache misses of both
    // overlap.
    if (typeid(attributes) == typeid(AttributesImpl))
    {
        // The cast is valid because typeid matched the exact type. A class derived from
        // AttributesImpl does not match and is merely handled without the prefetch.
        const auto& records = static_cast<const AttributesImpl&>(attributes);
        // An empty list has no first record, and its end iterator must not be dereferenced.
        if (records.begin() != records.end())
        {
            __builtin_prefetch(&*records.begin());
            // The next 64 bytes, for a record that spans two cache lines. A prefetch is only a
            // hint and does not fault, even where the address lies past the record.
            __builtin_prefetch(reinterpret_cast<const char*>(&*records.begin()) + 64);
        }
    }
    openElement(namespaceURI, localName, qname, &attributes, nullptr);
    _writer.send();
}

// Writes a start tag for both callers: SAX events pass pAttributes, the tree path passes
// pFirstAttr, and the other one is null. It settles the prefix, gathers the namespace attributes
// and then writes. It does not send, which is left to the caller.
[[gnu::always_inline]] inline void FastInfosetWriter::openElement(const std::string& namespaceURI,
                                                                  const std::string& localName,
                                                                  const std::string& qname,
                                                                  const Attributes* pAttributes,
                                                                  const Kivo::XML::Attr* pFirstAttr)
{
    handleEncodedData();
    _writer.align(false);
    // Taken before a prefix can be made up or declared, because closeElement relies on these
    // counts to undo what this element added.
    OwnPrefixMark ownMark{_ownPrefixes.size(), _prefixCounter, _bindingsVersion, 0,
                          _contextDeclares.back() != 0};

    std::string& prefix = _elementPrefix;
    const std::string* pWrittenLocalName = &localName;
    _pElementTableURI = nullptr;
    // The caller gave a local name but no prefixed name, so the writer picks the prefix from the
    // namespace. For "item" in "urn:a" it uses a prefix bound to "urn:a", or makes one up and
    // declares it.
    if (!localName.empty() && (qname.empty() || sameString(&qname, localName)))
    {
        // An element in no namespace has no prefix.
        if (namespaceURI.empty())
            prefix.clear();
        else
        {
            bool mapped = false;
            const std::string* pPrefix = &prefixOf(namespaceURI, mapped);
            if (!mapped)
            {
                declareOwnPrefix(newPrefix(), namespaceURI);
                // Asked again because the first answer was given before the new prefix was bound.
                pPrefix = &prefixOf(namespaceURI, mapped);
            }
            // Elements in a row mostly share their prefix, and the kept string is then left
            // untouched.
            if (prefix != *pPrefix)
                prefix = *pPrefix;
            _pElementTableURI = tableURI();
        }
    }
    else if (namespaceURI.empty() && localName.empty() && !qname.empty())
    {
        // Only the qualified name is given, so it is written whole as the local name, with no
        // prefix and no namespace.
        prefix.clear();
        pWrittenLocalName = &qname;
    }
    else
    {
        if (localName.empty() || qname.empty())
        {
            _writer.write(false);
            throw FISException("Tag mismatch", qname.empty() ? localName : qname);
        }
        // For "p:item" the colon is at 1 and the prefix becomes "p". A name without a colon gives
        // an empty prefix, and one bound to the namespace is looked up instead.
        std::size_t colon = TableStrings::colonIn(qname);
        prefix.assign(qname, 0, colon == std::string::npos ? 0 : colon);
        bool mapped = false;
        if (prefix.empty())
            prefix = prefixOf(namespaceURI, mapped);
        // If "p" is bound to "urn:a" and the element is "p:item" in "urn:b", or if "p" is not
        // bound at all, the element declares the prefix itself. Otherwise the document would name
        // a binding that is not in force. An empty namespace leads to no declaration.
        const std::string& bound = uriOf(prefix.data(), prefix.size());
        if ((bound.empty() || bound != namespaceURI) && !namespaceURI.empty())
            declareOwnPrefix(prefix, namespaceURI);
    }

    NamespaceAttributes& nsAttributes = _nsAttributes;
    nsAttributes.clear();
    // Must come before writeElement, whose very first bits depend on whether namespace attributes
    // follow.
    handleNamespaces(pAttributes, pFirstAttr, nsAttributes, !ownMark.contextWasOpen, ownMark.prefixes);
    writeElement(prefix, namespaceURI, *pWrittenLocalName, nsAttributes);
    // Read after all declarations of this element, so the mark holds the bindings version from
    // both before and after them. Mark and state are pushed last: if a step above throws, neither
    // is left behind.
    ownMark.versionAfter = _bindingsVersion;
    _ownPrefixMarks.push_back(ownMark);
    _states.push(ELEMENT);
}

// Both branches bring the name to the third bit of an octet: either two lead bits go out together
// with it, or the ten bits after the namespace attributes end there.
void FastInfosetWriter::writeElement(const std::string& prefix, const std::string& namespaceURI,
                                     const std::string& localName, const NamespaceAttributes& nsAttributes)
{
    checkPosition(0, 0, "Illegal startposition for an Element value");
    // An element (0) and whether it has attributes go out with its name
    // where nothing comes between.
    unsigned lead = _attributeCount > 0 ? 1 : 0;
    if (!nsAttributes.empty())
    {
        // With attributes the octet is 0x78 (01111000), without them 0x38 (00111000).
        _writer.write(static_cast<unsigned char>((lead << 6) | 0x38), 8); // 111000
        for (const auto& ns : nsAttributes)
            writeNamespaceAttribute(ns);
        // '1111' and six '0' bits.
        _writer.write(static_cast<unsigned short>(0x0F << 6), 10);
        // One slot is pushed for each element; closeElement takes it back to know which name has
        // just ended.
        _openNames.push_back(
            writeQualifiedNameOrIndex(prefix, namespaceURI, localName, true, 0, 0, _pElementTableURI));
    }
    else
        _openNames.push_back(
            writeQualifiedNameOrIndex(prefix, namespaceURI, localName, true, lead, 2, _pElementTableURI));
    // Runs to _attributeCount and not to the vector's size, since the vector keeps records of
    // earlier elements for their room.
    for (std::size_t i = 0; i < _attributeCount; ++i)
        writeAttribute(_attributeRefs[i]);
    if (_attributeCount > 0)
        _writer.write(static_cast<unsigned char>(0x0F), 4);
}

// Writes a string as the table index remembered from its last use, which saves the table lookup.
// When it returns false nothing has been written, so the caller can go on to the full form with
// the same lead bits.
inline bool FastInfosetWriter::writeHintedIndex(const ValueHint& hint, const char* data, std::size_t length,
                                                unsigned lead, int leadCount)
{
    if (length > static_cast<unsigned>(_maxIndexedStringLength) || !hint.matches(data, length))
        return false;
    // The position once the lead bits are out: 0 for an attribute value, which has none, and 2 for
    // a character chunk, which has two. Other positions are left to the full form.
    int pos = (_writer.bitPos() + leadCount) % 8;
    UInt64 bits = 0;
    int count = 0;
    if ((pos != 0 && pos != 2) || !FieldForms::integerField(pos + 1, hint.index, bits, count))
        return false;
    // Lead bits, a 1 for "index" and the index go out in one call. For a character chunk with lead
    // 10 the field starts with 101, and the bits of the index follow.
    _writer.write((((static_cast<UInt64>(lead) << 1) | 1) << count) | bits, leadCount + 1 + count);
    return true;
}

void FastInfosetWriter::writeAttribute(const AttributeRef& attribute)
{
    // An attribute (0) at an octet boundary, then its name.
    checkPosition(0, 0, "Illegal startposition for a Attribute value");
    // The slot returned belongs to this attribute name and remembers its last value, so a value
    // repeated under the same name can go out as an index.
    NameSlot* pSlot = writeQualifiedNameOrIndex(attribute.prefix, *attribute.pNamespaceURI,
                                                *attribute.pLocalName, false, 0, 1, attribute.pTableURI);
    const std::string& value = *attribute.pValue;
    if (!writeHintedIndex(pSlot->value, value.data(), value.size(), 0, 0))
        writeNonIdentifyingStringOrIndex(value.data(), value.size(), DocumentVocabulary::ATTRIBUTE_VALUE, 0,
                                         0, &pSlot->value,
                                         attribute.valueHashed ? &attribute.valueHash : nullptr);
}

// Writes one namespace declaration and keeps the table indexes of its strings in the record. The
// record is const for the caller; only these remembered fields change.
void FastInfosetWriter::writeNamespaceAttribute(const NamespaceAttributes::Record& record)
{
    // '110011' and whether a prefix and a namespace name follow, in one
    // field; the attribute proper starts at bit 6.
    checkPosition(0, 0, "Illegal startposition for a NamespaceAttribute value");
    const std::string& prefix = record.first;
    const std::string& uri = record.second;
    // With prefix and namespace name the octet is 0xCF, with a namespace name alone (a default
    // namespace) 0xCD, with a prefix alone 0xCE.
    _writer.write(static_cast<unsigned char>((0x33 << 2) | (prefix.empty() ? 0 : 2) | (uri.empty() ? 0 : 1)),
                  8);
    // Both strings are in their tables once written: written again from
    // the same record, they go out as the indexes it kept, each field
    // ending at an octet boundary.
    refreshTables();
    // The kept indexes count only for the generation of the tables they were taken from. With
    // newer tables the same number could stand for another string, so the strings are then written
    // through the tables again.
    if (record.tableGeneration == _tablesGeneration)
    {
        if (!prefix.empty())
            writeIdentifyingField(true, record.prefixIndex, prefix);
        if (!uri.empty())
            writeIdentifyingField(true, record.uriIndex, uri);
        return;
    }
    // The 0 for an empty string is never written as an index, because the path above tests for
    // emptiness again.
    record.prefixIndex =
        prefix.empty() ? 0 : writeIdentifyingStringOrIndex(prefix, DocumentVocabulary::PREFIX);
    record.uriIndex =
        uri.empty() ? 0 : writeIdentifyingStringOrIndex(uri, DocumentVocabulary::NAMESPACE_NAME);
    // Set last, so that a record whose writing threw is not taken for indexed.
    record.tableGeneration = _tablesGeneration;
}

// The names are not needed: the end belongs to the innermost open element, and its terminator
// carries no name.
void FastInfosetWriter::endElement(const std::string&, const std::string&, const std::string&)
{
    closeElement();
    _writer.send();
}

[[gnu::always_inline]] inline void FastInfosetWriter::closeElement()
{
    popState();
    handleEncodedData();
    _writer.write(static_cast<unsigned char>(0x0F), 4);
    popNamespaceContext();
    undeclareOwnPrefixes();
    if (!_openNames.empty())
    {
        // From here on text is matched against what followed this element's end last time, see
        // writeCharacterChunk.
        _pEndedName = _openNames.back();
        _openNames.pop_back();
    }
    // The next text counts as the first piece again.
    _textPieces = 0;
}

void FastInfosetWriter::startElement(const std::string& namespaceURI, const std::string& localName,
                                     const std::string& qname)
{
    startElement(namespaceURI, localName, qname, emptyAttributes());
}

void FastInfosetWriter::emptyElement(const std::string& namespaceURI, const std::string& localName,
                                     const std::string& qname)
{
    emptyElement(namespaceURI, localName, qname, emptyAttributes());
}

void FastInfosetWriter::emptyElement(const std::string& namespaceURI, const std::string& localName,
                                     const std::string& qname, const Attributes& attributes)
{
    // An empty element has no form of its own; it is a start followed directly by its terminator,
    // handed to the stream in two steps.
    startElement(namespaceURI, localName, qname, attributes);
    endElement(namespaceURI, localName, qname);
}

void FastInfosetWriter::dataElement(const std::string& namespaceURI, const std::string& localName,
                                    const std::string& qname, const std::string& data,
                                    const std::string& attr1, const std::string& value1,
                                    const std::string& attr2, const std::string& value2,
                                    const std::string& attr3, const std::string& value3)
{
    AttributesImpl attributes;
    const std::pair<const std::string*, const std::string*> pairs[] = {
        {&attr1, &value1}, {&attr2, &value2}, {&attr3, &value3}};
    for (const auto& p : pairs)
    {
        // An empty name marks a pair that is not used. An empty value under a given name is still
        // written.
        if (!p.first->empty())
            attributes.addAttribute("", "", *p.first, "CDATA", *p.second);
    }
    // Without data no character chunk is written at all.
    if (data.empty())
        emptyElement(namespaceURI, localName, qname, attributes);
    else
    {
        startElement(namespaceURI, localName, qname, attributes);
        characters(data);
        endElement(namespaceURI, localName, qname);
    }
}

void FastInfosetWriter::startFragment()
{
    // Fragments are not supported; the call throws before any state changes.
    throw FISException("startFragment() not allowed");
}

void FastInfosetWriter::endFragment()
{
    throw FISException("endFragment() not allowed");
}

void FastInfosetWriter::startPrefixMapping(const std::string& prefix, const std::string& uri)
{
    // The prefix "xml" is bound by the XML namespace rules themselves, so mappings of it are
    // ignored here and in endPrefixMapping.
    if (prefix != NamespaceSupport::XML_NAMESPACE_PREFIX)
    {
        _callerMappings = true;
        declarePrefix(prefix, uri);
    }
}

void FastInfosetWriter::endPrefixMapping(const std::string& prefix)
{
    if (prefix != NamespaceSupport::XML_NAMESPACE_PREFIX)
    {
        _callerMappings = true;
        _pNamespaces->undeclarePrefix(prefix);
        // Tells the next writer that takes over these bindings to reset them first.
        _namespacesChanged = true;
        newBindingsVersion();
    }
}

void FastInfosetWriter::skippedEntity(const std::string&) {}

// Starts an element for a caller that walks a tree. Like its counterparts for end tags and text it
// does not send, so the output stays with the writer until something else sends it.
void FastInfosetWriter::openTreeElement(const std::string& namespaceURI, const std::string& localName,
                                        const std::string& qname, const Kivo::XML::Attr* pFirstAttr)
{
    // An element of the tree inside one written with the tree's bindings
    // is written with them too.
    if (!_treeContexts.empty() || treeBindingsUsable())
        openOwnTreeElement(namespaceURI, localName, qname, pFirstAttr);
    else
        openElement(namespaceURI, localName, qname, nullptr, pFirstAttr);
}

void FastInfosetWriter::closeTreeElement()
{
    // The same test as at the start picks the matching way to close: the general path is taken
    // only while no tree context is open.
    if (!_treeContexts.empty())
        closeOwnTreeElement();
    else
        closeElement();
}

void FastInfosetWriter::writeTreeCharacters(const char* data, std::size_t length)
{
    writeCharacterChunk(data, length);
}

void FastInfosetWriter::characters(const char ch[], int start, int length)
{
    // Checked before the cast below, which would turn a negative length into a huge one.
    if (length < 0)
        throw InvalidArgumentException("Negative length of character data");
    writeCharacters(ch + start, static_cast<std::size_t>(length));
}

void FastInfosetWriter::ignorableWhitespace(const char ch[], int start, int length)
{
    characters(ch, start, length);
}

void FastInfosetWriter::characters(const std::string& text)
{
    writeCharacters(text.data(), text.size());
}

void FastInfosetWriter::writeCharacters(const char* data, std::size_t length)
{
    writeCharacterChunk(data, length);
    _writer.send();
}

[[gnu::always_inline]] inline void FastInfosetWriter::writeCharacterChunk(const char* data,
                                                                          std::size_t length)
{
    handleEncodedData();
    // A character chunk (10) at an octet boundary.
    _writer.align(false);
    // Comes before a hint is used, because a hint holds an index into the tables.
    refreshTables();
    // Text after an end tag mostly repeats what followed that element last
    // time (the indentation of what comes next), text after a start tag what
    // followed its last name; a parser may give a line break and the
    // indentation after it as two pieces.
    int piece = _textPieces++ > 0 ? 1 : 0;
    // Each name has four hints: texts[0] and [1] for the first and later pieces after its start
    // tag, [2] and [3] for those after its end tag. A third piece shares the hint of the second.
    // Before the first name there is no hint.
    ValueHint* pHint = _pEndedName      ? &_pEndedName->texts[2 + piece]
                       : _pPreviousName ? &_pPreviousName->texts[piece]
                                        : nullptr;
    if (!pHint || !writeHintedIndex(*pHint, data, length, 0x2, 2))
        writeNonIdentifyingStringOrIndex(data, length, DocumentVocabulary::CHARACTER_CONTENT_CHUNK, 0x2, 2,
                                         pHint);
}

void FastInfosetWriter::comment(const char ch[], int start, int length)
{
    writeComment(ch + start, length);
    _writer.send();
}

void FastInfosetWriter::writeComment(const char* data, int length)
{
    // A document type declaration holds processing instructions only; a
    // comment written there would make the document unreadable.
    if (_states.top() == DTD)
        return;
    if (length < 0)
        throw InvalidArgumentException("Negative length of character data");
    handleEncodedData();
    _writer.align(false);
    // A whole octet, so the comment's string starts at an octet boundary, as the check after it
    // demands.
    _writer.write(static_cast<unsigned char>(0xE2), 8);
    checkPosition(0, 0, "Illegal startposition for a Comment value");
    writeNonIdentifyingStringOrIndex(data, static_cast<std::size_t>(length), DocumentVocabulary::OTHER_STRING,
                                     0, 0);
}

void FastInfosetWriter::processingInstruction(const std::string& target, const std::string& data)
{
    handleEncodedData();
    _writer.align(false);
    // Takes a whole octet; the target follows as an identifying string and the data as an ordinary
    // one.
    _writer.write(static_cast<unsigned char>(0xE1), 8);
    writeIdentifyingStringOrIndex(target, DocumentVocabulary::OTHER_NCNAME);
    writeNonIdentifyingStringOrIndex(data, DocumentVocabulary::OTHER_STRING);
    _writer.send();
}

// Writes the external identifiers only; the name of the document type is not used. The state is
// pushed first, so comments up to endDTD are dropped.
void FastInfosetWriter::startDTD(const std::string&, const std::string& publicId, const std::string& systemId)
{
    _states.push(DTD);
    _writer.align(false);
    _writer.write(static_cast<unsigned char>(0x31), 6); // 110001
    checkPosition(6, 6, "Illegal startposition for a DocumentTypeDeclaration value");
    // These two flags complete the octet: 0xC6 with only a system identifier, 0xC7 with both. The
    // strings must follow in the same order, system before public.
    _writer.write(!systemId.empty());
    _writer.write(!publicId.empty());
    if (!systemId.empty())
        writeIdentifyingStringOrIndex(systemId, DocumentVocabulary::OTHER_URI);
    if (!publicId.empty())
        writeIdentifyingStringOrIndex(publicId, DocumentVocabulary::OTHER_URI);
    _writer.send();
}

void FastInfosetWriter::endDTD()
{
    popState();
    // Ends the list of processing instructions inside the declaration.
    _writer.write(static_cast<unsigned char>(0x0F), 4);
    _writer.send();
}

// Entity boundaries are not recorded, here or in endEntity.
void FastInfosetWriter::startEntity(const std::string&) {}

void FastInfosetWriter::endEntity(const std::string&) {}

void FastInfosetWriter::startCDATA()
{
    if (inCDATA())
        throw FISException("Cannot nest CDATA sections");
    // Only the state changes and nothing is written: text inside the section goes out as ordinary
    // character chunks.
    _states.push(CDATA);
}

void FastInfosetWriter::endCDATA()
{
    closeCDATA();
    _writer.send();
}

// Ends the section without sending, which endCDATA adds.
void FastInfosetWriter::closeCDATA()
{
    popState();
    handleEncodedData();
}

void FastInfosetWriter::notationDecl(const std::string& name, const std::string* publicId,
                                     const std::string* systemId)
{
    // Notations are part of the document's header, which startDocument writes, so they are kept
    // only while no document is open and ignored later. A null identifier is kept as an empty
    // string.
    if (_states.size() == 1 && _states.top() == UNINITIALIZED)
        _notations.emplace_back(name, publicId ? *publicId : std::string(),
                                systemId ? *systemId : std::string());
}

void FastInfosetWriter::unparsedEntityDecl(const std::string& name, const std::string* publicId,
                                           const std::string& systemId, const std::string& notationName)
{
    // The same rule as for notations: declarations that arrive once the document has started are
    // ignored.
    if (_states.size() == 1 && _states.top() == UNINITIALIZED)
        _unparsedEntities.emplace_back(name, publicId ? *publicId : std::string(), systemId, notationName);
}

} // namespace FastInfoset
} // namespace Kivo
