// The Fast Infoset writer's namespace bindings: the prefixes of element and
// attribute names, those it declares itself and ends with their element,
// and the look-ups it remembers while the bindings stay as they are. A
// context is opened in the namespace support only when it gets its first
// declaration: most elements declare nothing, and an empty context changes
// no look-up.

#include "kivo/fastinfoset/fastinfosetwriter.h"

#include "kivo/fastinfoset/fisexception.h"
#include "kivo/fastinfoset/hashvocabulary.h"
#include "kivo/numberformatter.h"
#include "kivo/xml/attr.h"
#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/name.h"

#include "tablestrings.h"

#include <algorithm>
#include <string_view>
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
    _callerMappings = false;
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

// The tree path's own bindings. They follow the events' bindings where
// these hold only what the writer declares itself: every element of the
// tree has a context of its own, holding the prefixes it declares for
// its name and its attributes' names, which end with it.

namespace
{

// Whether the length octets at data are the octets of a binding's prefix.
inline bool samePrefix(const char* a, std::size_t aLength, const char* b, std::size_t bLength)
{
    return aLength == bLength && (aLength == 0 || sameOctets(a, b, aLength));
}

inline bool sameURI(const std::string* pBound, const std::string& uri)
{
    return pBound == &uri || sameString(pBound, uri);
}

// Sets text to the length octets at data, unless it holds them already.
inline void setText(std::string& text, const char* data, std::size_t length)
{
    if (!samePrefix(text.data(), text.size(), data, length))
        text.assign(data, length);
}

} // namespace

void FastInfosetWriter::resetTreeBindings()
{
    _treeBindings.clear();
    _treeBindings.push_back(TreeBinding{NamespaceSupport::XML_NAMESPACE_PREFIX.data(),
                                        NamespaceSupport::XML_NAMESPACE_PREFIX.size(),
                                        &NamespaceSupport::XML_NAMESPACE, nullptr, 0});
    _treeBindings.push_back(TreeBinding{NamespaceSupport::XMLNS_NAMESPACE_PREFIX.data(),
                                        NamespaceSupport::XMLNS_NAMESPACE_PREFIX.size(),
                                        &NamespaceSupport::XMLNS_NAMESPACE, nullptr, 0});
    // The look-ups of an earlier tree, whose strings may have left their
    // places, are not found again.
    _treeVersion = ++_lastTreeVersion;
}

FastInfosetWriter::TreeBinding* FastInfosetWriter::treePrefixOf(const std::string& uri)
{
    for (const TreeLookup& l : _treePrefixLookups)
    {
        if (l.version == _treeVersion && l.pKey == &uri)
            return l.binding == NO_BINDING ? nullptr : &_treeBindings[l.binding];
    }
    TreeBinding* pFound = findTreePrefix(uri);
    TreeLookup& l = _treePrefixLookups[_nextTreePrefixLookup++ % TREE_LOOKUPS];
    l.version = _treeVersion;
    l.pKey = &uri;
    l.binding = pFound ? static_cast<std::size_t>(pFound - _treeBindings.data()) : NO_BINDING;
    return pFound;
}

FastInfosetWriter::TreeBinding* FastInfosetWriter::findTreePrefix(const std::string& uri)
{
    std::size_t i = _treeBindings.size();
    while (i > 0 && !sameURI(_treeBindings[i - 1].pURI, uri))
        --i;
    if (i == 0)
        return nullptr;
    TreeBinding* pFound = &_treeBindings[i - 1];
    // The least prefix binding uri in the context of the innermost binding.
    std::size_t start = 0;
    for (std::size_t k = _treeContexts.size(); k > 0; --k)
    {
        if (_treeContexts[k - 1].start < i)
        {
            start = _treeContexts[k - 1].start;
            break;
        }
    }
    for (std::size_t k = start; k + 1 < i; ++k)
    {
        TreeBinding& b = _treeBindings[k];
        if (sameURI(b.pURI, uri) && std::string_view(b.prefix, b.prefixLength) <
                                        std::string_view(pFound->prefix, pFound->prefixLength))
            pFound = &b;
    }
    return pFound;
}

const std::string* FastInfosetWriter::treeURIOf(const char* prefix, std::size_t length) const
{
    for (std::size_t i = _treeBindings.size(); i > 0; --i)
    {
        const TreeBinding& b = _treeBindings[i - 1];
        if (samePrefix(b.prefix, b.prefixLength, prefix, length))
            return b.pURI;
    }
    return nullptr;
}

bool FastInfosetWriter::declareTreePrefix(const char* prefix, std::size_t length, const std::string& uri)
{
    for (std::size_t i = _treeContexts.back().start; i < _treeBindings.size(); ++i)
    {
        if (samePrefix(_treeBindings[i].prefix, _treeBindings[i].prefixLength, prefix, length))
            return false;
    }
    _treeBindings.push_back(TreeBinding{prefix, length, &uri, nullptr, 0});
    _treeVersion = ++_lastTreeVersion;
    return true;
}

std::string_view FastInfosetWriter::treeNamePrefix(const std::string& qname, const std::string& uri)
{
    const std::size_t colon = TableStrings::colonIn(qname);
    if (colon != std::string::npos && colon > 0)
        return std::string_view(qname.data(), colon);
    const TreeBinding* pBinding = treePrefixOf(uri);
    return pBinding ? std::string_view(pBinding->prefix, pBinding->prefixLength) : std::string_view("", 0);
}

void FastInfosetWriter::bindTreePrefix(std::string_view prefix, const std::string& uri)
{
    const std::string* pBound = treeURIOf(prefix.data(), prefix.size());
    if (!pBound || pBound->empty() || !sameURI(pBound, uri))
        declareTreePrefix(prefix.data(), prefix.size(), uri);
}

const std::string& FastInfosetWriter::madeTreePrefix()
{
    const std::size_t n = static_cast<std::size_t>(++_prefixCounter);
    while (_treePrefixes.size() < n)
        _treePrefixes.push_back(
            std::make_unique<std::string>("ns" + NumberFormatter::format(_treePrefixes.size() + 1)));
    return *_treePrefixes[n - 1];
}

const std::string* FastInfosetWriter::treeTableURI(TreeBinding& binding)
{
    refreshTables();
    if (!binding.pTableURI || binding.tableGeneration != _tablesGeneration)
    {
        binding.pTableURI = namespaceTableEntry(*binding.pURI);
        binding.tableGeneration = _tablesGeneration;
    }
    return binding.pTableURI;
}

inline const std::string& FastInfosetWriter::treeElementPrefix(const char* prefix, std::size_t length)
{
    // Elements mostly take turns between two prefixes, or none and one.
    for (std::string& text : _treeElementPrefixes)
    {
        if (samePrefix(text.data(), text.size(), prefix, length))
            return text;
    }
    std::string& text = _treeElementPrefixes[_nextTreeElementPrefix++ % 2];
    text.assign(prefix, length);
    return text;
}

void FastInfosetWriter::openOwnTreeElement(const std::string& namespaceURI, const std::string& localName,
                                           const std::string& qname, const Attr* pFirstAttr)
{
    handleEncodedData();
    _writer.align(false);
    const bool unprefixed = !localName.empty() && (qname.empty() || sameString(&qname, localName));
    const bool qnameOnly = !unprefixed && namespaceURI.empty() && localName.empty() && !qname.empty();
    if (!unprefixed && !qnameOnly && (localName.empty() || qname.empty()))
    {
        _writer.write(false);
        throw FISException("Tag mismatch", qname.empty() ? localName : qname);
    }
    if (_treeContexts.empty())
        resetTreeBindings();
    _treeContexts.push_back(TreeContext{_treeBindings.size(), _prefixCounter, _treeVersion});

    static const std::string NO_PREFIX;
    const std::string* pPrefix = &NO_PREFIX;
    const std::string* pWrittenLocalName = &localName;
    _pElementTableURI = nullptr;
    if (unprefixed)
    {
        // An element in no namespace has no prefix; one in a namespace no
        // prefix is bound to gets a prefix made up for it.
        if (!namespaceURI.empty())
        {
            TreeBinding* pBinding = treePrefixOf(namespaceURI);
            if (!pBinding)
            {
                const std::string& made = madeTreePrefix();
                declareTreePrefix(made.data(), made.size(), namespaceURI);
                pBinding = treePrefixOf(namespaceURI);
            }
            pPrefix = &treeElementPrefix(pBinding->prefix, pBinding->prefixLength);
            _pElementTableURI = treeTableURI(*pBinding);
        }
    }
    else if (qnameOnly)
    {
        pWrittenLocalName = &qname;
    }
    else
    {
        const std::string_view p = treeNamePrefix(qname, namespaceURI);
        if (!p.empty())
            pPrefix = &treeElementPrefix(p.data(), p.size());
        if (!namespaceURI.empty())
            bindTreePrefix(p, namespaceURI);
    }

    NamespaceAttributes& nsAttributes = _nsAttributes;
    nsAttributes.clear();
    handleOwnTreeNamespaces(pFirstAttr, nsAttributes);
    writeElement(*pPrefix, namespaceURI, *pWrittenLocalName, nsAttributes);
    _states.push(ELEMENT);
}

void FastInfosetWriter::handleOwnTreeNamespaces(const Attr* pFirstAttr, NamespaceAttributes& nsAttributes)
{
    const bool namespaced = fillAttributeRefs(pFirstAttr);
    const std::size_t n = _attributeCount;
    if (namespaced)
    {
        // A namespaced attribute's prefix is declared where it is not
        // bound to its namespace, an unprefixed one's that of its namespace.
        for (std::size_t i = 0; i < n; ++i)
        {
            const AttributeRef& ref = _attributeRefs[i];
            const std::string& uri = *ref.pNamespaceURI;
            if (ref.pGivenLocalName->empty() || uri.empty())
                continue;
            // A name such as xml:lang, met again in the same bindings,
            // needs no declaration again.
            bool known = false;
            for (const TreeLookup& l : _treeAttributeLookups)
            {
                if (l.version == _treeVersion && l.pKey == ref.pQName && l.pURI == &uri)
                {
                    known = true;
                    break;
                }
            }
            if (known)
                continue;
            const UInt64 version = _treeVersion;
            bindTreePrefix(treeNamePrefix(*ref.pQName, uri), uri);
            if (_treeVersion == version)
            {
                TreeLookup& l = _treeAttributeLookups[_nextTreeAttributeLookup++ % TREE_LOOKUPS];
                l.version = version;
                l.pKey = ref.pQName;
                l.pURI = &uri;
            }
        }
    }

    // What the element declares, in the order of the prefixes.
    const std::size_t start = _treeContexts.back().start;
    if (_treeBindings.size() > start)
    {
        _treeDeclared.clear();
        for (std::size_t i = start; i < _treeBindings.size(); ++i)
            _treeDeclared.push_back(&_treeBindings[i]);
        if (_treeDeclared.size() > 1)
            std::sort(_treeDeclared.begin(), _treeDeclared.end(),
                      [](const TreeBinding* a, const TreeBinding* b) {
                          return std::string_view(a->prefix, a->prefixLength) <
                                 std::string_view(b->prefix, b->prefixLength);
                      });
        for (const TreeBinding* pBinding : _treeDeclared)
            nsAttributes.add(pBinding->prefix, pBinding->prefixLength, *pBinding->pURI);
    }

    // A namespaced attribute keeps a prefix even when it shares the
    // element's namespace: an unprefixed attribute is in no namespace.
    for (std::size_t i = 0; i < n; ++i)
    {
        AttributeRef& ref = _attributeRefs[i];
        TreeBinding* pBinding = ref.pNamespaceURI->empty() ? nullptr : treePrefixOf(*ref.pNamespaceURI);
        if (pBinding)
        {
            setText(ref.prefix, pBinding->prefix, pBinding->prefixLength);
            ref.pTableURI = treeTableURI(*pBinding);
        }
        else
        {
            ref.prefix.clear();
            ref.pTableURI = nullptr;
        }
    }
}

void FastInfosetWriter::closeOwnTreeElement()
{
    popState();
    handleEncodedData();
    _writer.write(static_cast<unsigned char>(0x0F), 4);
    // The prefixes the element declared end with it, and the names made
    // up for them are made again by its next sibling.
    const TreeContext context = _treeContexts.back();
    _treeContexts.pop_back();
    if (_treeBindings.size() > context.start)
    {
        _treeBindings.resize(context.start);
        _prefixCounter = context.prefixCounter;
        _treeVersion = context.versionBefore;
    }
    if (!_openNames.empty())
    {
        _pEndedName = _openNames.back();
        _openNames.pop_back();
    }
    _textPieces = 0;
}

std::string FastInfosetWriter::newPrefix()
{
    return "ns" + NumberFormatter::format(++_prefixCounter);
}

} // namespace FastInfoset
} // namespace Kivo
