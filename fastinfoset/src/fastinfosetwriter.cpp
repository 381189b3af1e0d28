#include "kivo/fastinfoset/fastinfosetwriter.h"

#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/fastinfoset/boolencoding.h"
#include "kivo/fastinfoset/encoder.h"
#include "kivo/fastinfoset/fisexception.h"
#include "kivo/fastinfoset/hashvocabulary.h"
#include "kivo/fastinfoset/numericencoding.h"
#include "kivo/fastinfoset/octetencoding.h"
#include "kivo/fastinfoset/uuidencoding.h"
#include "kivo/numberformatter.h"
#include "kivo/xml/attributesimpl.h"

#include "fieldforms.h"

#include <typeinfo>

namespace Kivo
{
namespace FastInfoset
{

using Kivo::XML::Attributes;
using Kivo::XML::AttributesImpl;
using Kivo::XML::NamespaceSupport;

namespace
{

// Whether table holds an entry that base lacks.
template <class T> bool holdsMore(const Vocabulary<T>& table, const Vocabulary<T>& base)
{
    for (unsigned i = 0; i < table.size(); ++i)
    {
        bool found = false;
        base.exists(table.value(i), found);
        if (!found)
            return true;
    }
    return false;
}

// Whether vocabulary holds alphabets or entries that base lacks.
bool holdsMore(const DocumentVocabulary& vocabulary, const DocumentVocabulary& base)
{
    if (vocabulary.restrictedAlphabets().alphabets().size() > base.restrictedAlphabets().alphabets().size() ||
        holdsMore(vocabulary.elementVocabulary(), base.elementVocabulary()) ||
        holdsMore(vocabulary.attributeVocabulary(), base.attributeVocabulary()))
        return true;
    for (int id = DocumentVocabulary::PREFIX; id <= DocumentVocabulary::CHARACTER_CONTENT_CHUNK; ++id)
    {
        auto table = static_cast<DocumentVocabulary::ID>(id);
        if (holdsMore(vocabulary.vocabulary(table), base.vocabulary(table)))
            return true;
    }
    return false;
}

// Whether the table string at p (null for none) equals the length octets at
// data; inline, as names are compared by three of these each.
[[gnu::always_inline]] inline bool sameText(const std::string* p, const char* data, std::size_t length)
{
    return p && p->size() == length && (length == 0 || sameOctets(p->data(), data, length));
}

// Whether the table string at p (null for none) equals value.
[[gnu::always_inline]] inline bool sameString(const std::string* p, const std::string& value)
{
    return sameText(p, value.data(), value.size());
}

// A word that mostly tells strings apart: the octets of a short one, the
// last eight and the length of a longer one (URIs differ mostly at the end).
UInt64 fingerprint(const std::string& s)
{
    return s.size() <= 8 ? vocabularyShortWord(s.data(), s.size())
                         : vocabularyWord(s.data() + s.size() - 8) ^ (static_cast<UInt64>(s.size()) << 56);
}

// A hash of a qualified name's three strings for the name slots: the local
// name hashed, the others only by a fingerprint, as the slot's strings are
// compared anyway.
UInt32 nameHash(const std::string& prefix, const std::string& namespaceURI, const std::string& localName)
{
    UInt64 others = (fingerprint(namespaceURI) * 0x9E3779B97F4A7C15ull) ^ fingerprint(prefix);
    return vocabularyHash(localName) ^ static_cast<UInt32>((others * 0xFF51AFD7ED558CCDull) >> 40);
}

const AttributesImpl& emptyAttributes()
{
    static const AttributesImpl EMPTY;
    return EMPTY;
}

// The string tables of the initial vocabulary in the order the format lists
// them (content chunks before other strings).
const DocumentVocabulary::ID LITERAL_TABLES[] = {
    DocumentVocabulary::PREFIX, DocumentVocabulary::NAMESPACE_NAME, DocumentVocabulary::LOCAL_NAME,
    DocumentVocabulary::OTHER_NCNAME, DocumentVocabulary::OTHER_URI};
const DocumentVocabulary::ID ENCODED_TABLES[] = {DocumentVocabulary::ATTRIBUTE_VALUE,
                                                 DocumentVocabulary::CHARACTER_CONTENT_CHUNK,
                                                 DocumentVocabulary::OTHER_STRING};

} // namespace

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
    _states.push(UNINITIALIZED);
}

FastInfosetWriter::FastInfosetWriter(std::ostream& out, bool writeXMLDeclaration,
                                     DocumentVocabulary::VocabularyImpl impl)
    : _writer(out, false), _writeXMLDeclaration(writeXMLDeclaration), _vocabulary(impl), _prefixCounter(0),
      _maxIndexedStringLength(16)
{
    _writer.setHolding(true);
    _states.push(UNINITIALIZED);
}

FastInfosetWriter::~FastInfosetWriter() = default;

void FastInfosetWriter::setDocumentLocator(const Kivo::XML::Locator*) {}

void FastInfosetWriter::setDocumentVocabulary(const DocumentVocabulary& vocabulary)
{
    // A list table never finds an existing entry, so nothing would be indexed.
    if (vocabulary.impl() == DocumentVocabulary::VOC_VECTOR)
        throw InvalidArgumentException(
            "A DocumentVocabulary with VOC_VECTOR implementation cannot be used by FastInfosetWriter");
    _vocabulary = vocabulary;
}

void FastInfosetWriter::setExternalVocabulary(const std::string& uri, const DocumentVocabulary& vocabulary)
{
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
    _states.pop();
}

// Header

void FastInfosetWriter::startDocument()
{
    writeHeader();
    _states.push(DOCUMENT);
    resetNamespaces();
    pushNamespaceContext();
    _openNames.clear();
    _pEndedName = nullptr;
    _writer.send();
}

void FastInfosetWriter::writeHeader()
{
    Encoder::documentPreHeader(_writer, _writeXMLDeclaration);
    // The initial vocabulary is what the document's vocabulary holds beyond
    // the external one, or beyond a fresh one; it is worked out only when
    // there is some.
    static const DocumentVocabulary FRESH(DocumentVocabulary::VOC_HASH);
    const DocumentVocabulary& base = _externalVocabularyURI.empty() ? FRESH : *_pExternalVocabulary;
    bool hasInitial = !_externalVocabularyURI.empty() || holdsMore(_vocabulary, base);

    _writer.write(false); // additional data
    _writer.write(hasInitial);
    _writer.write(!_notations.empty());
    _writer.write(!_unparsedEntities.empty());
    _writer.writeBits(3, false); // character encoding scheme, standalone, version
    if (hasInitial)
        writeInitialVocabulary(_vocabulary - base);
    if (!_notations.empty())
        writeNotations();
    if (!_unparsedEntities.empty())
        writeUnparsedEntities();
}

void FastInfosetWriter::writeInitialVocabulary(const DocumentVocabulary& initial)
{
    _writer.writeBits(3, false);
    _writer.write(!_externalVocabularyURI.empty());
    _writer.write(!initial.restrictedAlphabets().alphabets().empty());
    _writer.write(false); // encoding algorithms
    for (auto id : LITERAL_TABLES)
        _writer.write(!initial.vocabulary(id).empty());
    for (auto id : ENCODED_TABLES)
        _writer.write(!initial.vocabulary(id).empty());
    _writer.write(!initial.elementVocabulary().empty());
    _writer.write(!initial.attributeVocabulary().empty());

    if (!_externalVocabularyURI.empty())
    {
        _writer.write(false);
        Encoder::nonEmptyOctetString(_writer, _externalVocabularyURI);
    }
    if (!initial.restrictedAlphabets().alphabets().empty())
        writeRestrictedAlphabets(initial.restrictedAlphabets());
    for (auto id : LITERAL_TABLES)
        if (!initial.vocabulary(id).empty())
            writeVocabulary(initial.vocabulary(id));
    for (auto id : ENCODED_TABLES)
        if (!initial.vocabulary(id).empty())
            writeEncodedVocabulary(initial.vocabulary(id));
    if (!initial.elementVocabulary().empty())
        writeNameSurrogates(initial.elementVocabulary());
    if (!initial.attributeVocabulary().empty())
        writeNameSurrogates(initial.attributeVocabulary());
}

void FastInfosetWriter::writeRestrictedAlphabets(const DocumentRestrictedAlphabet& alphabets)
{
    Encoder::lengthOfSequence(_writer, static_cast<unsigned>(alphabets.alphabets().size()));
    for (const auto& alphabet : alphabets.alphabets())
    {
        _writer.write(false);
        Encoder::nonEmptyOctetString(_writer, alphabet.characters());
    }
}

void FastInfosetWriter::writeVocabulary(const Vocabulary<std::string>& table)
{
    Encoder::lengthOfSequence(_writer, table.size());
    for (unsigned i = 0; i < table.size(); ++i)
    {
        _writer.write(false);
        Encoder::nonEmptyOctetString(_writer, table.value(i));
    }
}

void FastInfosetWriter::writeEncodedVocabulary(const Vocabulary<std::string>& table)
{
    Encoder::lengthOfSequence(_writer, table.size());
    for (unsigned i = 0; i < table.size(); ++i)
    {
        _writer.writeBits(2, false);
        writeEncodedCharacterString(table.value(i), 0);
    }
}

void FastInfosetWriter::writeNameSurrogates(const Vocabulary<QualifiedNameEntry>& table)
{
    Encoder::lengthOfSequence(_writer, table.size());
    for (unsigned i = 0; i < table.size(); ++i)
    {
        const QualifiedNameEntry& entry = table.value(i);
        _writer.writeBits(6, false);
        _writer.write(entry.prefixId != 0);
        _writer.write(entry.namespaceId != 0);
        if (entry.prefixId != 0)
            writeNameIndex(entry.prefixId);
        if (entry.namespaceId != 0)
            writeNameIndex(entry.namespaceId);
        writeNameIndex(entry.localNameId);
    }
}

void FastInfosetWriter::writeNameIndex(unsigned index)
{
    _writer.write(true);
    Encoder::integer(_writer, index);
}

void FastInfosetWriter::writeNotations()
{
    for (const auto& n : _notations)
    {
        _writer.write(static_cast<unsigned char>(0x30), 6); // 110000
        checkPosition(6, 6, "Illegal startposition for a Notation value");
        _writer.writeBits(2, true);
        writeIdentifyingStringOrIndex(n.getName(), DocumentVocabulary::OTHER_NCNAME);
        writeIdentifyingStringOrIndex(n.getSystemId(), DocumentVocabulary::OTHER_URI);
        writeIdentifyingStringOrIndex(n.getPublicId(), DocumentVocabulary::OTHER_URI);
    }
    _writer.write(static_cast<unsigned char>(0xF0), 8);
}

void FastInfosetWriter::writeUnparsedEntities()
{
    for (const auto& e : _unparsedEntities)
    {
        _writer.write(static_cast<unsigned char>(0x68), 7); // 1101000
        checkPosition(7, 7, "Illegal startposition for an UnparsedEntity value");
        _writer.write(true);
        writeIdentifyingStringOrIndex(e.getName(), DocumentVocabulary::OTHER_NCNAME);
        writeIdentifyingStringOrIndex(e.getSystemId(), DocumentVocabulary::OTHER_URI);
        writeIdentifyingStringOrIndex(e.getPublicId(), DocumentVocabulary::OTHER_URI);
        writeIdentifyingStringOrIndex(e.getNotationName(), DocumentVocabulary::OTHER_NCNAME);
    }
    _writer.write(static_cast<unsigned char>(0xF0), 8);
}

void FastInfosetWriter::endDocument()
{
    popState();
    handleEncodedData();
    _writer.write(static_cast<unsigned char>(0x0F), 4);
    _writer.complete(false);
}

// Elements

void FastInfosetWriter::startElement(const std::string& namespaceURI, const std::string& localName,
                                     const std::string& qname, const Attributes& attributes)
{
    // The attribute records lie apart from the names given here: their
    // first lines are asked for at once, so that the cache misses of both
    // overlap.
    if (typeid(attributes) == typeid(AttributesImpl))
    {
        const auto& records = static_cast<const AttributesImpl&>(attributes);
        if (records.begin() != records.end())
        {
            __builtin_prefetch(&*records.begin());
            __builtin_prefetch(reinterpret_cast<const char*>(&*records.begin()) + 64);
        }
    }
    handleEncodedData();
    _writer.align(false);
    const OwnPrefixMark ownMark{_ownPrefixes.size(), _prefixCounter};

    std::string& prefix = _elementPrefix;
    const std::string* pWrittenLocalName = &localName;
    _pElementTableURI = nullptr;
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
                pPrefix = &prefixOf(namespaceURI, mapped);
            }
            if (prefix != *pPrefix)
                prefix = *pPrefix;
            _pElementTableURI = tableURI();
        }
    }
    else if (namespaceURI.empty() && localName.empty() && !qname.empty())
    {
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
        std::size_t colon = qname.find(':');
        prefix.assign(qname, 0, colon == std::string::npos ? 0 : colon);
        bool mapped = false;
        if (prefix.empty())
            prefix = prefixOf(namespaceURI, mapped);
        const std::string& bound = uriOf(prefix.data(), prefix.size());
        if ((bound.empty() || bound != namespaceURI) && !namespaceURI.empty())
            declareOwnPrefix(prefix, namespaceURI);
    }

    NamespaceAttributes& nsAttributes = _nsAttributes;
    nsAttributes.clear();
    handleNamespaces(attributes, nsAttributes);
    writeElement(prefix, namespaceURI, *pWrittenLocalName, nsAttributes);
    _ownPrefixMarks.push_back(ownMark);
    _states.push(ELEMENT);
    _writer.send();
}

void FastInfosetWriter::handleNamespaces(const Attributes& attributes, NamespaceAttributes& nsAttributes)
{
    // The records first, straight from an attribute list of the usual kind.
    int count = attributes.getLength();
    if (_attributeRefs.size() < static_cast<std::size_t>(count))
        _attributeRefs.resize(static_cast<std::size_t>(count));
    std::size_t n = 0;
    bool namespaced = false;
    // Each value's slot in a hashed value table is asked for as its record
    // is read: the slots lie far apart in a large table, and their loads
    // overlap with the work up to the value. The hash is kept for the
    // look-up.
    refreshTables();
    const HashVocabulary<std::string>* pValues = _hashTables[DocumentVocabulary::ATTRIBUTE_VALUE];
    auto add = [&](const std::string& uri, const std::string& localName, const std::string& qname,
                   const std::string& value)
    {
        AttributeRef& ref = _attributeRefs[n++];
        ref.pNamespaceURI = &uri;
        ref.pGivenLocalName = &localName;
        ref.pQName = &qname;
        ref.pValue = &value;
        ref.pLocalName = &localName;
        ref.valueHashed = pValues && value.size() <= static_cast<unsigned>(_maxIndexedStringLength);
        if (ref.valueHashed)
        {
            ref.valueHash = vocabularyHash(value);
            pValues->prefetch(ref.valueHash);
        }
        if (localName.empty())
        {
            std::size_t colon = qname.find(':');
            ref.localName.assign(qname, colon == std::string::npos ? 0 : colon + 1, std::string::npos);
            ref.pLocalName = &ref.localName;
        }
        namespaced |= !uri.empty();
    };
    if (typeid(attributes) == typeid(AttributesImpl))
    {
        const auto& records = static_cast<const AttributesImpl&>(attributes);
        // The records lie in one array that has mostly left the cache: the
        // lines of the strings read here (the names' sizes, a short value's
        // octets) are asked for together, so that their misses overlap.
        for (const auto& a : records)
        {
            const char* p = reinterpret_cast<const char*>(&a);
            __builtin_prefetch(p);
            __builtin_prefetch(p + 64);
            __builtin_prefetch(reinterpret_cast<const char*>(&a.value + 1) - 1);
        }
        for (const auto& a : records)
            add(a.namespaceURI, a.localName, a.qname, a.value);
    }
    else
    {
        for (int i = 0; i < count; ++i)
            add(attributes.getURI(i), attributes.getLocalName(i), attributes.getQName(i),
                attributes.getValue(i));
    }
    _attributeCount = n;

    UInt64 versionBefore = _bindingsVersion;
    if (namespaced)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            AttributeRef& ref = _attributeRefs[i];
            const std::string& uri = *ref.pNamespaceURI;
            ref.pKnown = nullptr;
            if (ref.pGivenLocalName->empty() || uri.empty())
                continue;
            const std::string& qname = *ref.pQName;
            ref.pKnown = knownAttributeNamespace(qname, uri);
            if (ref.pKnown)
                continue;
            std::size_t colon = qname.find(':');
            const char* prefix = qname.data();
            std::size_t length = colon == std::string::npos ? 0 : colon;
            if (length == 0)
            {
                bool mapped = false;
                const std::string& bound = prefixOf(uri, mapped);
                prefix = bound.data();
                length = bound.size();
            }
            const std::string& bound = uriOf(prefix, length);
            if (bound.empty() || bound != uri)
            {
                _prefix.assign(prefix, length);
                declareOwnPrefix(_prefix, uri);
            }
        }
    }

    if (_contextDeclares.back())
    {
        NamespaceSupport::PrefixSet prefixes;
        _namespaces.getDeclaredPrefixes(prefixes);
        for (const auto& p : prefixes)
            nsAttributes.emplace_back(p, _namespaces.getURI(p));
    }

    // An answer remembered holds only while nothing was declared here.
    bool unchanged = _bindingsVersion == versionBefore;
    for (std::size_t i = 0; i < n; ++i)
    {
        AttributeRef& ref = _attributeRefs[i];
        // A namespaced attribute keeps a prefix even when it shares the
        // element's namespace: an unprefixed attribute is in no namespace.
        if (ref.pNamespaceURI->empty())
        {
            ref.prefix.clear();
            ref.pTableURI = nullptr;
        }
        else if (ref.pKnown && unchanged)
        {
            AttributeNamespace& known = *ref.pKnown;
            if (ref.prefix != known.prefix)
                ref.prefix = known.prefix;
            refreshTables();
            if (!known.pTableURI || known.tableGeneration != _tablesGeneration)
            {
                known.pTableURI = namespaceTableEntry(known.uri);
                known.tableGeneration = _tablesGeneration;
            }
            ref.pTableURI = known.pTableURI;
        }
        else
        {
            bool mapped = false;
            const std::string& prefix = prefixOf(*ref.pNamespaceURI, mapped);
            if (ref.prefix != prefix)
                ref.prefix = prefix;
            ref.pTableURI = tableURI();
            if (unchanged && !ref.pGivenLocalName->empty())
            {
                // Checked above without declaring anything: remembered.
                AttributeNamespace& known = _attributeNamespaces[_nextAttributeNamespace++ % LOOKUPS];
                known.version = _bindingsVersion;
                known.qname = *ref.pQName;
                known.uri = *ref.pNamespaceURI;
                known.prefix = ref.prefix;
                known.pTableURI = ref.pTableURI;
                known.tableGeneration = _tablesGeneration;
            }
        }
    }
    pushNamespaceContext();
}

// Namespace bindings: every change goes through these, so that the answers
// of recent look-ups can be kept while the bindings stay as they are.

// A context is opened in the namespace support only when it gets its first
// declaration: most elements declare nothing, and an empty context changes
// no look-up.

void FastInfosetWriter::declarePrefix(const std::string& prefix, const std::string& uri)
{
    if (!_contextDeclares.back())
    {
        _namespaces.pushContext();
        _contextDeclares.back() = true;
    }
    _namespaces.declarePrefix(prefix, uri);
    ++_bindingsVersion;
}

// The prefixes the writer declares itself, for an element or attribute
// name whose namespace no prefix in scope gives, belong to that element:
// they end with it, so that its later siblings neither repeat nor inherit
// them (a sibling may bind the same prefix to another namespace). The
// names it made up are made again from where they started. A prefix the
// caller mapped for the element stays the caller's to end.
void FastInfosetWriter::declareOwnPrefix(const std::string& prefix, const std::string& uri)
{
    bool mappedByCaller = false;
    if (_contextDeclares.back())
    {
        NamespaceSupport::PrefixSet declared;
        _namespaces.getDeclaredPrefixes(declared);
        mappedByCaller = declared.count(prefix) != 0;
    }
    declarePrefix(prefix, uri);
    if (!mappedByCaller)
        _ownPrefixes.push_back(prefix);
}

void FastInfosetWriter::undeclareOwnPrefixes()
{
    if (_ownPrefixMarks.empty())
        return;
    const OwnPrefixMark mark = _ownPrefixMarks.back();
    _ownPrefixMarks.pop_back();
    if (_ownPrefixes.size() == mark.prefixes)
        return;
    while (_ownPrefixes.size() > mark.prefixes)
    {
        _namespaces.undeclarePrefix(_ownPrefixes.back());
        _ownPrefixes.pop_back();
    }
    _prefixCounter = mark.prefixCounter;
    ++_bindingsVersion;
}

void FastInfosetWriter::pushNamespaceContext()
{
    _contextDeclares.push_back(false);
}

void FastInfosetWriter::popNamespaceContext()
{
    if (_contextDeclares.size() < 2 || _contextDeclares.back())
    {
        _namespaces.popContext();
        ++_bindingsVersion;
    }
    if (_contextDeclares.size() > 1)
        _contextDeclares.pop_back();
}

void FastInfosetWriter::resetNamespaces()
{
    _namespaces.reset();
    _contextDeclares.assign(1, true); // "xml" and "xmlns"
    _ownPrefixes.clear();
    _ownPrefixMarks.clear();
    ++_bindingsVersion;
}

const std::string& FastInfosetWriter::prefixOf(const std::string& uri, bool& mapped)
{
    for (PrefixLookup& l : _prefixLookups)
    {
        if (l.version == _bindingsVersion && l.uri == uri)
        {
            mapped = l.mapped;
            _pLastPrefixLookup = &l;
            return l.prefix;
        }
    }
    PrefixLookup& l = _prefixLookups[_nextPrefixLookup++ % LOOKUPS];
    l.version = _bindingsVersion;
    l.uri = uri;
    l.prefix = _namespaces.getPrefix(uri);
    l.mapped = _namespaces.isMapped(uri);
    l.pTableURI = nullptr;
    mapped = l.mapped;
    _pLastPrefixLookup = &l;
    return l.prefix;
}

const std::string* FastInfosetWriter::tableURI()
{
    refreshTables();
    PrefixLookup& l = *_pLastPrefixLookup;
    if (!l.pTableURI || l.tableGeneration != _tablesGeneration)
    {
        l.pTableURI = namespaceTableEntry(l.uri);
        l.tableGeneration = _tablesGeneration;
    }
    return l.pTableURI;
}

const std::string* FastInfosetWriter::namespaceTableEntry(const std::string& uri)
{
    const Vocabulary<std::string>& table = _vocabulary.vocabulary(DocumentVocabulary::NAMESPACE_NAME);
    bool found = false;
    unsigned idx = table.exists(uri, found);
    return found ? table.entry(idx) : nullptr;
}

FastInfosetWriter::AttributeNamespace* FastInfosetWriter::knownAttributeNamespace(const std::string& qname,
                                                                                  const std::string& uri)
{
    for (AttributeNamespace& known : _attributeNamespaces)
    {
        if (known.version == _bindingsVersion && sameString(&known.qname, qname) &&
            sameString(&known.uri, uri))
            return &known;
    }
    return nullptr;
}

const std::string& FastInfosetWriter::uriOf(const char* prefix, std::size_t length)
{
    for (PrefixLookup& l : _uriLookups)
    {
        if (l.version == _bindingsVersion && l.prefix.size() == length &&
            sameOctets(l.prefix.data(), prefix, length))
            return l.uri;
    }
    PrefixLookup& l = _uriLookups[_nextUriLookup++ % LOOKUPS];
    l.version = _bindingsVersion;
    l.prefix.assign(prefix, length);
    l.uri = _namespaces.getURI(l.prefix);
    return l.uri;
}

void FastInfosetWriter::writeElement(const std::string& prefix, const std::string& namespaceURI,
                                     const std::string& localName, const NamespaceAttributes& nsAttributes)
{
    checkPosition(0, 0, "Illegal startposition for an Element value");
    // An element (0) and whether it has attributes go out with its name
    // where nothing comes between.
    unsigned lead = _attributeCount > 0 ? 1 : 0;
    if (!nsAttributes.empty())
    {
        _writer.write(static_cast<unsigned char>(lead), 2);
        _writer.write(static_cast<unsigned char>(0x38), 6); // 111000
        for (const auto& ns : nsAttributes)
        {
            _writer.write(static_cast<unsigned char>(0x33), 6); // 110011
            writeNamespaceAttribute(ns.first, ns.second);
        }
        _writer.write(static_cast<unsigned char>(0x0F), 4);
        _writer.writeBits(6, false);
        _openNames.push_back(
            writeQualifiedNameOrIndex(prefix, namespaceURI, localName, true, 0, 0, _pElementTableURI));
    }
    else
        _openNames.push_back(
            writeQualifiedNameOrIndex(prefix, namespaceURI, localName, true, lead, 2, _pElementTableURI));
    for (std::size_t i = 0; i < _attributeCount; ++i)
        writeAttribute(_attributeRefs[i]);
    if (_attributeCount > 0)
        _writer.write(static_cast<unsigned char>(0x0F), 4);
}

inline bool FastInfosetWriter::writeHintedIndex(const ValueHint& hint, const char* data, std::size_t length,
                                                unsigned lead, int leadCount)
{
    if (length > static_cast<unsigned>(_maxIndexedStringLength) || !hint.matches(data, length))
        return false;
    int pos = (_writer.bitPos() + leadCount) % 8;
    UInt64 bits = 0;
    int count = 0;
    if ((pos != 0 && pos != 2) || !FieldForms::integerField(pos + 1, hint.index, bits, count))
        return false;
    _writer.write((((static_cast<UInt64>(lead) << 1) | 1) << count) | bits, leadCount + 1 + count);
    return true;
}

void FastInfosetWriter::writeAttribute(const AttributeRef& attribute)
{
    // An attribute (0) at an octet boundary, then its name.
    checkPosition(0, 0, "Illegal startposition for a Attribute value");
    NameSlot* pSlot = writeQualifiedNameOrIndex(attribute.prefix, *attribute.pNamespaceURI,
                                                *attribute.pLocalName, false, 0, 1, attribute.pTableURI);
    const std::string& value = *attribute.pValue;
    if (!writeHintedIndex(pSlot->value, value.data(), value.size(), 0, 0))
        writeNonIdentifyingStringOrIndex(value.data(), value.size(), DocumentVocabulary::ATTRIBUTE_VALUE, 0,
                                         0, &pSlot->value,
                                         attribute.valueHashed ? &attribute.valueHash : nullptr);
}

void FastInfosetWriter::writeNamespaceAttribute(const std::string& prefix, const std::string& uri)
{
    checkPosition(6, 6, "Illegal startposition for a NamespaceAttribute value");
    _writer.write(!prefix.empty());
    _writer.write(!uri.empty());
    if (!prefix.empty())
        writeIdentifyingStringOrIndex(prefix, DocumentVocabulary::PREFIX);
    if (!uri.empty())
        writeIdentifyingStringOrIndex(uri, DocumentVocabulary::NAMESPACE_NAME);
}

void FastInfosetWriter::endElement(const std::string&, const std::string&, const std::string&)
{
    popState();
    handleEncodedData();
    _writer.write(static_cast<unsigned char>(0x0F), 4);
    popNamespaceContext();
    undeclareOwnPrefixes();
    if (!_openNames.empty())
    {
        _pEndedName = _openNames.back();
        _openNames.pop_back();
    }
    _textPieces = 0;
    _writer.send();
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
        if (!p.first->empty())
            attributes.addAttribute("", "", *p.first, "CDATA", *p.second);
    }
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
    throw FISException("startFragment() not allowed");
}

void FastInfosetWriter::endFragment()
{
    throw FISException("endFragment() not allowed");
}

std::string FastInfosetWriter::newPrefix()
{
    return "ns" + NumberFormatter::format(++_prefixCounter);
}

void FastInfosetWriter::startPrefixMapping(const std::string& prefix, const std::string& uri)
{
    if (prefix != NamespaceSupport::XML_NAMESPACE_PREFIX)
        declarePrefix(prefix, uri);
}

void FastInfosetWriter::endPrefixMapping(const std::string& prefix)
{
    if (prefix != NamespaceSupport::XML_NAMESPACE_PREFIX)
    {
        _namespaces.undeclarePrefix(prefix);
        ++_bindingsVersion;
    }
}

void FastInfosetWriter::skippedEntity(const std::string&) {}

// Names and strings

Vocabulary<QualifiedNameEntry>& FastInfosetWriter::getQNameVocabulary(bool element)
{
    return element ? _vocabulary.elementVocabulary() : _vocabulary.attributeVocabulary();
}

inline bool FastInfosetWriter::sameName(const NameSlot& slot, const std::string& prefix,
                                        const std::string& namespaceURI, const std::string& localName,
                                        const std::string* pKnownURI)
{
    // The table's entry of namespaceURI, when known, stands for its octets.
    return slot.index != 0 && slot.localName.matches(localName.data(), localName.size()) &&
           ((pKnownURI && slot.pNamespaceURI == pKnownURI) || sameString(slot.pNamespaceURI, namespaceURI)) &&
           sameString(slot.pPrefix, prefix);
}

FastInfosetWriter::NameSlot*
FastInfosetWriter::writeQualifiedNameOrIndex(const std::string& prefix, const std::string& namespaceURI,
                                             const std::string& localName, bool element, unsigned lead,
                                             int leadCount, const std::string* pKnownURI)
{
    int pos = _writer.bitPos() + leadCount;
    if (pos != 1 && pos != 2)
        throwPositionError("Illegal startposition for a writeQualifiedNameOrIndex value");
    KIVO_ASSERT(!localName.empty());
    refreshTables();
    if (_takenNameSlots > _nameSlotCount && _nameSlotCount < MAX_NAME_SLOTS)
    {
        _nameSlotCount *= 2;
        clearNameSlots();
    }
    // The name written after the previous one last time, else the slot of
    // the name's hash.
    NameSlot* pSlot = _pPreviousName ? _pPreviousName->pNext : nullptr;
    UInt32 hash = 0;
    if (!pSlot || pSlot->element != element || !sameName(*pSlot, prefix, namespaceURI, localName, pKnownURI))
    {
        hash = nameHash(prefix, namespaceURI, localName);
        pSlot = &_nameSlots[(element ? 0 : _nameSlotCount) + (hash & (_nameSlotCount - 1))];
        if (pSlot->hash != hash || !sameName(*pSlot, prefix, namespaceURI, localName, pKnownURI))
            return writeNewQualifiedName(prefix, namespaceURI, localName, element, lead, leadCount, *pSlot,
                                         hash);
    }
    // The lead bits and the shortest form of the index in one field.
    if (pSlot->index <= (128u >> pos))
        _writer.write((static_cast<UInt64>(lead) << (8 - pos)) | (pSlot->index - 1), leadCount + 8 - pos);
    else
    {
        if (leadCount > 0)
            _writer.write(static_cast<unsigned char>(lead), leadCount);
        Encoder::integer(_writer, pSlot->index);
    }
    followName(pSlot);
    return pSlot;
}

void FastInfosetWriter::followName(NameSlot* pSlot)
{
    if (_pPreviousName)
        _pPreviousName->pNext = pSlot;
    _pPreviousName = pSlot;
    _pEndedName = nullptr;
    _textPieces = 0;
}

FastInfosetWriter::NameSlot*
FastInfosetWriter::writeNewQualifiedName(const std::string& prefix, const std::string& namespaceURI,
                                         const std::string& localName, bool element, unsigned lead,
                                         int leadCount, NameSlot& slot, UInt32 hash)
{
    if (leadCount > 0)
        _writer.write(static_cast<unsigned char>(lead), leadCount);
    bool prefixFound = false, nsFound = false, localFound = false;
    unsigned prefixId = _vocabulary.exists(DocumentVocabulary::PREFIX, prefix, prefixFound);
    unsigned nsId = _vocabulary.exists(DocumentVocabulary::NAMESPACE_NAME, namespaceURI, nsFound);
    unsigned localId = _vocabulary.exists(DocumentVocabulary::LOCAL_NAME, localName, localFound);
    Vocabulary<QualifiedNameEntry>& names = getQNameVocabulary(element);
    if (prefixFound && nsFound && localFound)
    {
        bool found = false;
        unsigned idx = names.exists(QualifiedNameEntry(prefixId, nsId, localId), found);
        if (found)
        {
            fillNameSlot(slot, hash, idx, element);
            Encoder::integer(_writer, idx);
            followName(&slot);
            return &slot;
        }
    }
    _writer.write(static_cast<unsigned char>(0x0F), 4);
    if (!element)
        _writer.write(false);
    _writer.write(!prefix.empty());
    _writer.write(!namespaceURI.empty());
    QualifiedNameEntry entry;
    if (!prefix.empty())
        entry.prefixId = writeIdentifyingStringOrIndex(prefix, DocumentVocabulary::PREFIX);
    if (!namespaceURI.empty())
        entry.namespaceId = writeIdentifyingStringOrIndex(namespaceURI, DocumentVocabulary::NAMESPACE_NAME);
    entry.localNameId = writeIdentifyingStringOrIndex(localName, DocumentVocabulary::LOCAL_NAME);
    bool found = false;
    unsigned idx = names.index(entry, found);
    KIVO_ASSERT(!found);
    fillNameSlot(slot, hash, idx, element);
    followName(&slot);
    return &slot;
}

void FastInfosetWriter::fillNameSlot(NameSlot& slot, UInt32 hash, unsigned index, bool element)
{
    // The slot keeps the table's own strings, which stay in place while the
    // vocabulary's generation does.
    const QualifiedNameEntry* pEntry = getQNameVocabulary(element).entry(index);
    KIVO_ASSERT_NOT_NULL(pEntry);
    // Every fill counts, a name that takes another's slot too, so that
    // names that keep colliding make the slots grow.
    ++_takenNameSlots;
    slot.hash = hash;
    slot.index = index;
    slot.element = element;
    const std::string* pLocalName =
        _vocabulary.vocabulary(DocumentVocabulary::LOCAL_NAME).entry(pEntry->localNameId);
    slot.localName = ValueHint();
    if (pLocalName)
        slot.localName.set(pLocalName, pEntry->localNameId);
    slot.pNamespaceURI =
        _vocabulary.vocabulary(DocumentVocabulary::NAMESPACE_NAME).entry(pEntry->namespaceId);
    slot.pPrefix = _vocabulary.vocabulary(DocumentVocabulary::PREFIX).entry(pEntry->prefixId);
    slot.value = ValueHint();
    for (ValueHint& text : slot.texts)
        text = ValueHint();
    if (!pLocalName || !slot.pNamespaceURI || !slot.pPrefix)
        slot.index = 0;
}

void FastInfosetWriter::clearNameSlots()
{
    _nameSlots.assign(2 * _nameSlotCount, NameSlot());
    _takenNameSlots = 0;
    _pPreviousName = nullptr;
    _pEndedName = nullptr;
    _openNames.assign(_openNames.size(), nullptr);
}

void FastInfosetWriter::renewTables()
{
    clearNameSlots();
    // The hash tables the writer makes look octets up in place.
    for (int id = DocumentVocabulary::PREFIX; id <= DocumentVocabulary::CHARACTER_CONTENT_CHUNK; ++id)
    {
        Vocabulary<std::string>& table = _vocabulary.vocabulary(static_cast<DocumentVocabulary::ID>(id));
        _hashTables[id] = typeid(table) == typeid(HashVocabulary<std::string>)
                              ? static_cast<HashVocabulary<std::string>*>(&table)
                              : nullptr;
    }
    _tablesGeneration = _vocabulary.generation();
}

unsigned FastInfosetWriter::writeIdentifyingStringOrIndex(const std::string& value, DocumentVocabulary::ID id)
{
    checkPosition(0, 0, "Illegal startposition for an writeIdentifyingString");
    bool found = false;
    unsigned idx = _vocabulary.index(id, value, found);
    _writer.write(found);
    if (found)
        Encoder::integer(_writer, idx);
    else
        Encoder::nonEmptyOctetString(_writer, value);
    return idx;
}

void FastInfosetWriter::writeNonIdentifyingStringOrIndex(const std::string& value, DocumentVocabulary::ID id)
{
    writeNonIdentifyingStringOrIndex(value.data(), value.size(), id, 0, 0);
}

void FastInfosetWriter::writeNonIdentifyingStringOrIndex(const char* data, std::size_t length,
                                                         DocumentVocabulary::ID id, unsigned lead,
                                                         int leadCount, ValueHint* pHint, const UInt32* pHash)
{
    // The lead bits, the index or literal bits and the length go out as
    // one field where the format allows.
    int pos = (_writer.bitPos() + leadCount) % 8;
    if (pos != 0 && pos != 2)
        throwPositionError("Illegal startposition for a NonIdentifyingStringOrIndex value");
    bool indexable = length <= static_cast<unsigned>(_maxIndexedStringLength);
    bool found = false;
    unsigned idx = 0;
    if (indexable)
    {
        const std::string* pEntry = nullptr;
        idx = indexValue(id, data, length, found, pEntry, pHash);
        if (pHint && pEntry)
            pHint->set(pEntry, idx);
    }
    UInt64 bits = 0;
    int count = 0;
    if (found && FieldForms::integerField(pos + 1, idx, bits, count))
    {
        _writer.write((((static_cast<UInt64>(lead) << 1) | 1) << count) | bits, leadCount + 1 + count);
        return;
    }
    if (found || inCDATA() || length == 0)
    {
        // Index zero, CDATA text and the refusal of an empty literal.
        if (leadCount > 0)
            _writer.write(static_cast<UInt64>(lead), leadCount);
        _writer.write(found);
        if (found)
            Encoder::integer(_writer, idx);
        else
        {
            _writer.write(indexable);
            writeEncodedCharacterString(std::string(data, length), inCDATA() ? 10 : 0);
        }
        return;
    }
    // Not found, the indexing bit, UTF-8 (00) and the length from position pos + 4.
    UInt64 head = (((static_cast<UInt64>(lead) << 2) | (indexable ? 1 : 0)) << 2);
    FieldForms::lengthField(pos + 4, static_cast<unsigned>(length), bits, count);
    _writer.write((head << count) | bits, leadCount + 4 + count);
    _writer.write(data, static_cast<unsigned>(length));
}

unsigned FastInfosetWriter::indexValue(DocumentVocabulary::ID id, const char* data, std::size_t length,
                                       bool& found, const std::string*& pEntry, const UInt32* pHash)
{
    // The hash tables the writer makes look the octets up in place; other
    // tables are given a string.
    refreshTables();
    if (HashVocabulary<std::string>* pTable = _hashTables[id])
        return pHash ? pTable->indexOctets(data, length, *pHash, found, pEntry)
                     : pTable->indexOctets(data, length, found, pEntry);
    Vocabulary<std::string>& table = _vocabulary.vocabulary(id);
    unsigned idx = table.index(std::string(data, length), found);
    pEntry = table.entry(idx);
    return idx;
}

void FastInfosetWriter::writeNonIdentifyingStringOrIndex(const Encoding& encoding, DocumentVocabulary::ID id)
{
    checkPosition(0, 2, "Illegal startposition for a NonIdentifyingStringOrIndex value");
    const std::string& text = encoding.content();
    bool textual = encoding.type() == 0 || encoding.type() == 10;
    bool indexable =
        textual && static_cast<unsigned>(text.size()) <= static_cast<unsigned>(_maxIndexedStringLength);
    bool found = false;
    unsigned idx = indexable ? _vocabulary.index(id, text, found) : 0;
    _writer.write(found);
    if (found)
    {
        Encoder::integer(_writer, idx);
        return;
    }
    _writer.write(indexable);
    writeEncodedCharacterString(encoding);
}

void FastInfosetWriter::writeEncodedCharacterString(const std::string& value, unsigned algorithm)
{
    checkPosition(2, 4, "Illegal startposition for a writeEncodedCharacterString");
    if (algorithm == 0)
    {
        _writer.writeBits(2, false);
        Encoder::nonEmptyOctetString(_writer, value);
        return;
    }
    _writer.writeBits(2, true);
    Encoder::integer(_writer, algorithm);
    _encodings.encode(algorithm, _writer, value);
}

void FastInfosetWriter::writeEncodedCharacterString(const Encoding& encoding)
{
    checkPosition(2, 4, "Illegal startposition for a writeEncodedCharacterString");
    if (encoding.type() == 0)
    {
        _writer.writeBits(2, false);
        Encoder::nonEmptyOctetString(_writer, encoding.content());
        return;
    }
    _writer.writeBits(2, true);
    Encoder::integer(_writer, encoding.type());
    encoding.write(_writer);
}

// Character data

void FastInfosetWriter::characters(const char ch[], int start, int length)
{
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
    handleEncodedData();
    // A character chunk (10) at an octet boundary.
    _writer.align(false);
    refreshTables();
    // Text after an end tag mostly repeats what followed that element last
    // time (the indentation of what comes next), text after a start tag what
    // followed its last name; a parser may give a line break and the
    // indentation after it as two pieces.
    int piece = _textPieces++ > 0 ? 1 : 0;
    ValueHint* pHint = _pEndedName      ? &_pEndedName->texts[2 + piece]
                       : _pPreviousName ? &_pPreviousName->texts[piece]
                                        : nullptr;
    if (!pHint || !writeHintedIndex(*pHint, data, length, 0x2, 2))
        writeNonIdentifyingStringOrIndex(data, length, DocumentVocabulary::CHARACTER_CONTENT_CHUNK, 0x2, 2,
                                         pHint);
    _writer.send();
}

void FastInfosetWriter::insertEncoding(Encoding* pEncoding)
{
    Encoding::Ptr p(pEncoding);
    if (!_pendingEncodings.empty() && _pendingEncodings.back()->merge(*p))
        return;
    _pendingEncodings.push_back(p);
}

void FastInfosetWriter::writePendingEncodings()
{
    _writer.align(false);
    std::vector<Encoding::Ptr> pending;
    pending.swap(_pendingEncodings);
    for (auto& p : pending)
    {
        p->createContent();
        _writer.write(static_cast<unsigned char>(0x2), 2);
        writeNonIdentifyingStringOrIndex(*p, DocumentVocabulary::CHARACTER_CONTENT_CHUNK);
    }
}

void FastInfosetWriter::binaryData(const char* data, unsigned int size)
{
    insertEncoding(new DWordEncoding(data, size));
}

void FastInfosetWriter::encodedData(const Kivo::UUID& uuid)
{
    insertEncoding(new UUIDEncoding(uuid));
}

void FastInfosetWriter::encodedData(double value)
{
    insertEncoding(new DoubleEncoding(value));
}

void FastInfosetWriter::encodedData(float value)
{
    insertEncoding(new FloatEncoding(value));
}

void FastInfosetWriter::encodedData(bool value)
{
    insertEncoding(new BoolEncoding(value));
}

void FastInfosetWriter::encodedData(Kivo::Int64 value)
{
    insertEncoding(new LongEncoding(value));
}

void FastInfosetWriter::encodedData(Kivo::Int32 value)
{
    insertEncoding(new IntEncoding(value));
}

void FastInfosetWriter::encodedData(Kivo::Int16 value)
{
    insertEncoding(new ShortEncoding(value));
}

// Comments, processing instructions, DTD

void FastInfosetWriter::comment(const char ch[], int start, int length)
{
    // A document type declaration holds processing instructions only; a
    // comment written there would make the document unreadable.
    if (_states.top() == DTD)
        return;
    handleEncodedData();
    _writer.align(false);
    _writer.write(static_cast<unsigned char>(0xE2), 8);
    checkPosition(0, 0, "Illegal startposition for a Comment value");
    writeNonIdentifyingStringOrIndex(std::string(ch + start, static_cast<std::size_t>(length)),
                                     DocumentVocabulary::OTHER_STRING);
    _writer.send();
}

void FastInfosetWriter::processingInstruction(const std::string& target, const std::string& data)
{
    handleEncodedData();
    _writer.align(false);
    _writer.write(static_cast<unsigned char>(0xE1), 8);
    writeIdentifyingStringOrIndex(target, DocumentVocabulary::OTHER_NCNAME);
    writeNonIdentifyingStringOrIndex(data, DocumentVocabulary::OTHER_STRING);
    _writer.send();
}

void FastInfosetWriter::startDTD(const std::string&, const std::string& publicId, const std::string& systemId)
{
    _states.push(DTD);
    _writer.align(false);
    _writer.write(static_cast<unsigned char>(0x31), 6); // 110001
    checkPosition(6, 6, "Illegal startposition for a DocumentTypeDeclaration value");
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
    _writer.write(static_cast<unsigned char>(0x0F), 4);
    _writer.send();
}

void FastInfosetWriter::startEntity(const std::string&) {}

void FastInfosetWriter::endEntity(const std::string&) {}

void FastInfosetWriter::startCDATA()
{
    if (inCDATA())
        throw FISException("Cannot nest CDATA sections");
    _states.push(CDATA);
}

void FastInfosetWriter::endCDATA()
{
    popState();
    handleEncodedData();
    _writer.send();
}

void FastInfosetWriter::notationDecl(const std::string& name, const std::string* publicId,
                                     const std::string* systemId)
{
    if (_states.size() == 1 && _states.top() == UNINITIALIZED)
        _notations.emplace_back(name, publicId ? *publicId : std::string(),
                                systemId ? *systemId : std::string());
}

void FastInfosetWriter::unparsedEntityDecl(const std::string& name, const std::string* publicId,
                                           const std::string& systemId, const std::string& notationName)
{
    if (_states.size() == 1 && _states.top() == UNINITIALIZED)
        _unparsedEntities.emplace_back(name, publicId ? *publicId : std::string(), systemId, notationName);
}

} // namespace FastInfoset
} // namespace Kivo
