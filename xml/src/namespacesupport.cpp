#include "kivo/xml/namespacesupport.h"

#include "kivo/bugcheck.h"
#include "kivo/xml/name.h"

namespace Kivo
{
namespace XML
{

const XMLString NamespaceSupport::XML_NAMESPACE = "http://www.w3.org/XML/1998/namespace";
const XMLString NamespaceSupport::XML_NAMESPACE_PREFIX = "xml";
const XMLString NamespaceSupport::XMLNS_NAMESPACE = "http://www.w3.org/2000/xmlns/";
const XMLString NamespaceSupport::XMLNS_NAMESPACE_PREFIX = "xmlns";

namespace
{

const XMLString EMPTY;

} // namespace

NamespaceSupport::NamespaceSupport()
{
    reset();
}

NamespaceSupport::~NamespaceSupport() {}

void NamespaceSupport::reset()
{
    // A writer or parser resets for every document, which mostly leaves the
    // base context with just the reserved prefixes: popping down to it then
    // spares rebuilding their entries in every index.
    while (_contexts.size() > 1)
        popContext();
    if (holdsOnlyTheReservedPrefixes())
        return;
    _contexts.clear();
    _prefixScopes.clear();
    _uriBindings.clear();
    pushContext();
    declarePrefix(XML_NAMESPACE_PREFIX, XML_NAMESPACE);
    declarePrefix(XMLNS_NAMESPACE_PREFIX, XMLNS_NAMESPACE);
}

bool NamespaceSupport::holdsOnlyTheReservedPrefixes() const
{
    if (_contexts.size() != 1 || _contexts.front().size() != 2)
        return false;
    const Context& base = _contexts.front();
    const auto xml = base.find(XML_NAMESPACE_PREFIX);
    const auto xmlns = base.find(XMLNS_NAMESPACE_PREFIX);
    return xml != base.end() && xml->second == XML_NAMESPACE && xmlns != base.end() &&
           xmlns->second == XMLNS_NAMESPACE;
}

void NamespaceSupport::pushContext()
{
    _contexts.emplace_back();
}

void NamespaceSupport::popContext()
{
    // Unbalanced pops are a caller's error; popping nothing keeps the object
    // usable.
    if (_contexts.empty())
        return;
    const std::size_t index = _contexts.size() - 1;
    for (const auto& binding : _contexts.back())
        unindex(index, binding.first, binding.second);
    _contexts.pop_back();
}

bool NamespaceSupport::declarePrefix(const XMLString& prefix, const XMLString& namespaceURI)
{
    KIVO_ASSERT(_contexts.size() > 0);
    const std::size_t index = _contexts.size() - 1;
    if (!_contexts.back().emplace(prefix, namespaceURI).second)
        return false;
    _prefixScopes[prefix].push_back(index);
    _uriBindings[namespaceURI][index].insert(prefix);
    return true;
}

bool NamespaceSupport::undeclarePrefix(const XMLString& prefix)
{
    PrefixScopes::const_iterator scopes = _prefixScopes.find(prefix);
    if (scopes == _prefixScopes.end())
        return false;
    const std::size_t index = scopes->second.back();
    Context::iterator binding = _contexts[index].find(prefix);
    const XMLString namespaceURI = binding->second;
    _contexts[index].erase(binding);
    unindex(index, prefix, namespaceURI);
    return true;
}

void NamespaceSupport::unindex(std::size_t context, const XMLString& prefix, const XMLString& namespaceURI)
{
    // The context given is always the innermost one declaring the prefix.
    PrefixScopes::iterator scopes = _prefixScopes.find(prefix);
    scopes->second.pop_back();
    if (scopes->second.empty())
        _prefixScopes.erase(scopes);

    URIBindings::iterator bindings = _uriBindings.find(namespaceURI);
    auto inContext = bindings->second.find(context);
    inContext->second.erase(prefix);
    if (inContext->second.empty())
        bindings->second.erase(inContext);
    if (bindings->second.empty())
        _uriBindings.erase(bindings);
}

const XMLString& NamespaceSupport::getURI(const XMLString& prefix) const
{
    PrefixScopes::const_iterator scopes = _prefixScopes.find(prefix);
    if (scopes == _prefixScopes.end())
        return EMPTY;
    return _contexts[scopes->second.back()].find(prefix)->second;
}

const XMLString& NamespaceSupport::getPrefix(const XMLString& namespaceURI) const
{
    // The innermost context binding the URI, and in it the least prefix.
    URIBindings::const_iterator bindings = _uriBindings.find(namespaceURI);
    if (bindings == _uriBindings.end())
        return EMPTY;
    return *bindings->second.rbegin()->second.begin();
}

bool NamespaceSupport::isMapped(const XMLString& namespaceURI) const
{
    return _uriBindings.find(namespaceURI) != _uriBindings.end();
}

void NamespaceSupport::getDeclaredPrefixes(PrefixSet& prefixes) const
{
    prefixes.clear();
    if (_contexts.empty())
        return;
    for (const auto& binding : _contexts.back())
        prefixes.insert(binding.first);
}

void NamespaceSupport::getPrefixes(PrefixSet& prefixes) const
{
    prefixes.clear();
    for (const auto& scopes : _prefixScopes)
    {
        if (!scopes.first.empty())
            prefixes.insert(scopes.first);
    }
}

void NamespaceSupport::getPrefixes(const XMLString& namespaceURI, PrefixSet& prefixes) const
{
    prefixes.clear();
    URIBindings::const_iterator bindings = _uriBindings.find(namespaceURI);
    if (bindings == _uriBindings.end())
        return;
    for (const auto& inContext : bindings->second)
    {
        for (const XMLString& prefix : inContext.second)
        {
            if (!prefix.empty())
                prefixes.insert(prefix);
        }
    }
}

bool NamespaceSupport::processName(const XMLString& qname, XMLString& namespaceURI, XMLString& localName,
                                   bool isAttribute) const
{
    XMLString prefix;
    Name::split(qname, prefix, localName);
    if (prefix.empty() && isAttribute)
    {
        namespaceURI.clear();
        return true;
    }
    namespaceURI = getURI(prefix);
    return !namespaceURI.empty() || prefix.empty();
}

} // namespace XML
} // namespace Kivo
