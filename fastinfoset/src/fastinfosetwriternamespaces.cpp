// The Fast Infoset writer's namespace bindings: the prefixes of element and
// attribute names, those it declares itself and ends with their element,
// and the look-ups it remembers while the bindings stay as they are. A
// context is opened in the namespace support only when it gets its first
// declaration: most elements declare nothing, and an empty context changes
// no look-up.

#include "kivo/fastinfoset/fastinfosetwriter.h"

#include "kivo/fastinfoset/hashvocabulary.h"
#include "kivo/numberformatter.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/name.h"

#include "tablestrings.h"

#include <typeinfo>
#include <utility>

namespace Kivo
{
namespace FastInfoset
{

using Kivo::XML::Attr;
using Kivo::XML::Attributes;
using Kivo::XML::AttributesImpl;
using Kivo::XML::Name;
using Kivo::XML::NamespaceSupport;
using TableStrings::sameString;

inline void FastInfosetWriter::addAttributeRef(std::size_t n, const std::string& uri,
                                               const std::string& localName, const std::string& qname,
                                               const std::string& value,
                                               const HashVocabulary<std::string>* pValues)
{
    AttributeRef& ref = _attributeRefs[n];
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
        std::size_t colon = TableStrings::colonIn(qname);
        ref.localName.assign(qname, colon == std::string::npos ? 0 : colon + 1, std::string::npos);
        ref.pLocalName = &ref.localName;
    }
}

[[gnu::always_inline]] inline bool FastInfosetWriter::fillAttributeRefs(const Attributes& attributes)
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
        {
            addAttributeRef(n++, a.namespaceURI, a.localName, a.qname, a.value, pValues);
            namespaced |= !a.namespaceURI.empty();
        }
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            const std::string& uri = attributes.getURI(i);
            addAttributeRef(n++, uri, attributes.getLocalName(i), attributes.getQName(i),
                            attributes.getValue(i), pValues);
            namespaced |= !uri.empty();
        }
    }
    _attributeCount = n;
    return namespaced;
}

[[gnu::always_inline]] inline bool FastInfosetWriter::fillAttributeRefs(const Attr* pFirst)
{
    // The attribute nodes of an element in their order, with the strings
    // of their interned names, as a DOMSerializer lists them.
    refreshTables();
    const HashVocabulary<std::string>* pValues = _hashTables[DocumentVocabulary::ATTRIBUTE_VALUE];
    std::size_t n = 0;
    bool namespaced = false;
    for (const Attr* pAttr = pFirst; pAttr; pAttr = static_cast<const Attr*>(pAttr->nextSiblingNode()))
    {
        if (_attributeRefs.size() <= n)
            _attributeRefs.resize(n + 1);
        const Name& name = pAttr->attributeName();
        addAttributeRef(n++, name.namespaceURI(), name.localName(), name.qname(), pAttr->getValue(), pValues);
        namespaced |= !name.namespaceURI().empty();
    }
    _attributeCount = n;
    return namespaced;
}

[[gnu::always_inline]] inline void
FastInfosetWriter::handleAttributeNamespaces(bool namespaced, NamespaceAttributes& nsAttributes,
                                             bool opensContext, std::size_t ownFrom)
{
    const std::size_t n = _attributeCount;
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
            std::size_t colon = TableStrings::colonIn(qname);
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

    const std::size_t own = _ownPrefixes.size() - ownFrom;
    if (_contextDeclares.back() && opensContext && (own == 1 || own == 2))
    {
        // The context holds only the element's own prefixes, each declared
        // once: in the order of their names, as a set of them lists them.
        const std::string* pFirst = &_ownPrefixes[ownFrom];
        const std::string* pSecond = own == 2 ? &_ownPrefixes[ownFrom + 1] : nullptr;
        if (pSecond && *pSecond < *pFirst)
            std::swap(pFirst, pSecond);
        nsAttributes.add(*pFirst, _pNamespaces->getURI(*pFirst));
        if (pSecond)
            nsAttributes.add(*pSecond, _pNamespaces->getURI(*pSecond));
    }
    else if (_contextDeclares.back())
    {
        NamespaceSupport::PrefixSet prefixes;
        _pNamespaces->getDeclaredPrefixes(prefixes);
        for (const auto& p : prefixes)
            nsAttributes.add(p, _pNamespaces->getURI(p));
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
        }
    }
    // The answers checked above without declaring anything are remembered
    // once every attribute has its own: a slot taken here may hold the
    // remembered answer a later attribute of the element is given.
    if (unchanged && namespaced)
    {
        for (std::size_t i = 0; i < n; ++i)
        {
            const AttributeRef& ref = _attributeRefs[i];
            if (ref.pNamespaceURI->empty() || ref.pKnown || ref.pGivenLocalName->empty())
                continue;
            AttributeNamespace& known = _pLookups->attributeNamespaces[_nextAttributeNamespace++ % LOOKUPS];
            known.version = _bindingsVersion;
            known.qname = *ref.pQName;
            known.uri = *ref.pNamespaceURI;
            known.prefix = ref.prefix;
            known.pTableURI = ref.pTableURI;
            known.tableGeneration = _tablesGeneration;
        }
    }
    pushNamespaceContext();
}

void FastInfosetWriter::handleNamespaces(const Attributes* pAttributes, const Attr* pFirstAttr,
                                         NamespaceAttributes& nsAttributes, bool opensContext,
                                         std::size_t ownFrom)
{
    handleAttributeNamespaces(pAttributes ? fillAttributeRefs(*pAttributes) : fillAttributeRefs(pFirstAttr),
                              nsAttributes, opensContext, ownFrom);
}

bool FastInfosetWriter::declarePrefix(const std::string& prefix, const std::string& uri)
{
    const bool opens = !_contextDeclares.back();
    if (opens)
    {
        _pNamespaces->pushContext();
        _contextDeclares.back() = true;
    }
    const bool declared = _pNamespaces->declarePrefix(prefix, uri);
    _namespacesChanged = true;
    ++_declaredPrefixes;
    if (!opens)
    {
        newBindingsVersion();
        return declared;
    }
    // A context holding this one binding over the bindings of a version
    // gives the same bindings each time: siblings that each declare a
    // prefix of their own find the look-ups of the one before.
    for (const BindingStep& step : _pLookups->bindingSteps)
    {
        if (step.from == _bindingsVersion && step.prefix == prefix && step.uri == uri)
        {
            _bindingsVersion = step.to;
            return declared;
        }
    }
    BindingStep& step = _pLookups->bindingSteps[_nextBindingStep++ % LOOKUPS];
    step.from = _bindingsVersion;
    newBindingsVersion();
    step.to = _bindingsVersion;
    step.prefix = prefix;
    step.uri = uri;
    return declared;
}

// The prefixes the writer declares itself, for an element or attribute
// name whose namespace no prefix in scope gives, belong to that element:
// they end with it, so that its later siblings neither repeat nor inherit
// them (a sibling may bind the same prefix to another namespace). The
// names it made up are made again from where they started. A prefix the
// caller mapped for the element stays the caller's to end.
void FastInfosetWriter::declareOwnPrefix(const std::string& prefix, const std::string& uri)
{
    // A prefix the element's context declares already is the caller's:
    // declaring it again changes nothing.
    if (declarePrefix(prefix, uri))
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
    // Where the element's own prefixes opened its context and nothing
    // changed the bindings since its start, closing the context again
    // gives back the bindings from before them, and their version.
    const bool restores = !mark.contextWasOpen && _bindingsVersion == mark.versionAfter;
    while (_ownPrefixes.size() > mark.prefixes)
    {
        _pNamespaces->undeclarePrefix(_ownPrefixes.back());
        _namespacesChanged = true;
        _ownPrefixes.pop_back();
    }
    _prefixCounter = mark.prefixCounter;
    if (restores && !_contextDeclares.empty())
    {
        _pNamespaces->popContext();
        _contextDeclares.back() = false;
        _bindingsVersion = mark.versionBefore;
    }
    else
        newBindingsVersion();
}

void FastInfosetWriter::pushNamespaceContext()
{
    _contextDeclares.push_back(false);
}

void FastInfosetWriter::popNamespaceContext()
{
    if (_contextDeclares.size() < 2 || _contextDeclares.back())
    {
        _pNamespaces->popContext();
        _namespacesChanged = true;
        newBindingsVersion();
    }
    if (_contextDeclares.size() > 1)
        _contextDeclares.pop_back();
}

void FastInfosetWriter::resetNamespaces()
{
    // A namespace support made anew is as reset: a new writer's first
    // document spares the work.
    if (_namespacesChanged)
        _pNamespaces->reset();
    _namespacesChanged = false;
    _contextDeclares.assign(1, true); // "xml" and "xmlns"
    _ownPrefixes.clear();
    _ownPrefixMarks.clear();
    newBindingsVersion();
}

const std::string& FastInfosetWriter::prefixOf(const std::string& uri, bool& mapped)
{
    for (PrefixLookup& l : _pLookups->prefixes)
    {
        if (l.version == _bindingsVersion && l.uri == uri)
        {
            mapped = l.mapped;
            _pLastPrefixLookup = &l;
            return l.prefix;
        }
    }
    PrefixLookup& l = _pLookups->prefixes[_nextPrefixLookup++ % LOOKUPS];
    l.version = _bindingsVersion;
    l.uri = uri;
    l.prefix = _pNamespaces->getPrefix(uri);
    l.mapped = _pNamespaces->isMapped(uri);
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
    for (AttributeNamespace& known : _pLookups->attributeNamespaces)
    {
        if (known.version == _bindingsVersion && sameString(&known.qname, qname) &&
            sameString(&known.uri, uri))
            return &known;
    }
    return nullptr;
}

const std::string& FastInfosetWriter::uriOf(const char* prefix, std::size_t length)
{
    for (PrefixLookup& l : _pLookups->uris)
    {
        if (l.version == _bindingsVersion && l.prefix.size() == length &&
            sameOctets(l.prefix.data(), prefix, length))
            return l.uri;
    }
    PrefixLookup& l = _pLookups->uris[_nextUriLookup++ % LOOKUPS];
    l.version = _bindingsVersion;
    l.prefix.assign(prefix, length);
    l.uri = _pNamespaces->getURI(l.prefix);
    return l.uri;
}

std::string FastInfosetWriter::newPrefix()
{
    return "ns" + NumberFormatter::format(++_prefixCounter);
}

} // namespace FastInfoset
} // namespace Kivo
