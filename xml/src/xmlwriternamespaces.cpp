// The XML writer's namespace scope: the prefix each name is written with,
// the bindings the writer declares for it, and the look-ups of bindings it
// remembers until they change.

#include "kivo/xml/xmlwriter.h"

#include "kivo/numberformatter.h"
#include "kivo/xml/name.h"
#include "kivo/xml/xmlexception.h"
#include "xmlescaper.h"
#include "xmlwriterparts.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <type_traits>

namespace Kivo
{
namespace XML
{

using namespace WriterParts;

bool XMLWriter::isNamespaceMapped(const XMLString& namespaceURI) const
{
    return _pNamespaces->isMapped(namespaceURI);
}

XMLString XMLWriter::uniquePrefix()
{
    XMLString prefix("ns");
    NumberFormatter::append(prefix, ++_prefixCounter);
    return prefix;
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
    _pNamespaces->getPrefixes(namespaceURI, candidates);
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
    _pNamespaces->pushContext();
    // Room for the few levels most documents nest, made at once.
    if (_contexts.capacity() == 0)
        _contexts.reserve(8);
    _contexts.push_back(Context{false, _lookupGeneration, _declaredCount});
}

void XMLWriter::popNamespaceContext()
{
    _pNamespaces->popContext();
    if (_contexts.empty())
    {
        // Popping a context this writer did not push (the base one): the
        // bindings are none seen before.
        _baseContextChanged = true;
        forgetLookups(++_lastGeneration);
        return;
    }
    // The bindings are those the context began with.
    const Context& context = _contexts.back();
    if (context.binds)
        forgetLookups(context.generation);
    _declaredCount = context.declaredStart;
    _contexts.pop_back();
}

bool XMLWriter::declareNamespace(const XMLString& prefix, const XMLString& namespaceURI, bool listed)
{
    if (_contexts.empty())
        _baseContextChanged = true;
    else
        _contexts.back().binds = true;
    const bool declared = _pNamespaces->declarePrefix(prefix, namespaceURI);
    // A prefix the context declared already leaves the bindings as they are.
    if (!declared)
        return false;
    // The bindings' slot and the step below keep both.
    noteKept(prefix.size() + namespaceURI.size());
    if (listed)
        listDeclaredPrefix(prefix);
    forgetLookups(bindingStep(prefix, namespaceURI));
    return true;
}

void XMLWriter::listDeclaredPrefix(std::string_view prefix)
{
    if (_contexts.empty())
        return;
    if (_declaredCount == _declaredPrefixes.size())
    {
        if (_declaredPrefixes.capacity() == 0)
            _declaredPrefixes.reserve(8);
        _declaredPrefixes.emplace_back();
    }
    _declaredPrefixes[_declaredCount++].assign(prefix.data(), prefix.size());
    noteKept(prefix.size());
}

std::size_t XMLWriter::bindingStep(const XMLString& prefix, const XMLString& namespaceURI)
{
    // The bindings of a generation with one more binding at their end are
    // the same whenever that step is taken.
    if (_documentCount < 2)
        return ++_lastGeneration;
    for (const BindingStep& step : _bindingSteps)
    {
        if (step.from == _lookupGeneration && same(step.prefix, prefix) &&
            same(step.namespaceURI, namespaceURI))
            return step.to;
    }
    BindingStep& step = _bindingSteps[_nextBindingStep];
    _nextBindingStep = (_nextBindingStep + 1) % _bindingSteps.size();
    step.from = _lookupGeneration;
    step.to = ++_lastGeneration;
    step.prefix = prefix;
    step.namespaceURI = namespaceURI;
    return step.to;
}

void XMLWriter::startNamespaces()
{
    ++_documentCount;
    // A document or fragment starts under the bindings of a reset, in a
    // context of its own. One context of this writer's open, declaring
    // nothing, over a base context left as it was, is that already (as
    // the last document leaves it).
    if (!(_contexts.size() == 1 && !_contexts[0].binds && !_baseContextChanged))
    {
        _pNamespaces->reset();
        _contexts.clear();
        _declaredCount = 0;
        _baseContextChanged = false;
        pushNamespaceContext();
    }
    _contexts[0].generation = BASE_GENERATION;
    forgetLookups(BASE_GENERATION);
}

void XMLWriter::forgetLookups(std::size_t generation)
{
    for (URILookup& lookup : _uriLookups)
        lookup.pURI = nullptr;
    _pLastPrefix = nullptr;
    _lookupGeneration = generation;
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
    noteKept(prefix.size());
    lookup.pURI = &_pNamespaces->getURI(lookup.prefix);
    return *lookup.pURI;
}

const XMLString& XMLWriter::prefixOf(const XMLString& namespaceURI) const
{
    if (!_pLastPrefix || namespaceURI != _lastURIAsked)
    {
        _pLastPrefix = &_pNamespaces->getPrefix(namespaceURI);
        _lastURIAsked = namespaceURI;
        noteKept(namespaceURI.size());
    }
    return *_pLastPrefix;
}

bool XMLWriter::isBound(std::string_view prefix, const XMLString& namespaceURI) const
{
    return same(uriOf(prefix), namespaceURI);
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

const XMLWriter::ResolvedName& XMLWriter::resolveEntry(const Name& name, bool attribute,
                                                       std::uint64_t hash) const
{
    // A slot not used in this tree is taken first; else the second one
    // goes. (Generations come back, in this tree and the next ones: what
    // one holds is worth keeping as long as what another holds.)
    ResolvedName& first = (*_pResolvedNames)[hash >> 58];
    ResolvedName& entry = first.tree != _treeCount ? first : (*_pResolvedNames)[(hash >> 52) & 63];
    entry.pWritten = attribute ? boundAttributeName(name.namespaceURI(), name.localName(), name.qname())
                               : boundTagName(name.namespaceURI(), name.localName(), name.qname());
    entry.ascii = entry.pWritten && Escaper::isASCII(*entry.pWritten);
    entry.key = reinterpret_cast<std::uintptr_t>(&name) | (attribute ? 1 : 0);
    entry.generation = _lookupGeneration;
    entry.tree = _treeCount;
    entry.stamp = ++_lastStamp;
    entry.qname = name.qname();
    entry.namespaceURI = name.namespaceURI();
    entry.localName = name.localName();
    noteKept(entry.qname.size() + entry.namespaceURI.size() + entry.localName.size());
    return entry;
}

const XMLWriter::ResolvedName* XMLWriter::checkedEntry(const ResolvedName& entry, const Name& name) const
{
    // Resolved in an earlier tree: it holds for the name at its address if
    // that has the same parts. What it points to is then the same part of
    // this name (the written name is the qualified or the local name).
    if (!same(entry.qname, name.qname()) || !same(entry.localName, name.localName()) ||
        !same(entry.namespaceURI, name.namespaceURI()))
        return nullptr;
    ResolvedName& checked = const_cast<ResolvedName&>(entry);
    checked.tree = _treeCount;
    return &checked;
}

} // namespace XML
} // namespace Kivo
