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
    _contexts.clear();
    pushContext();
    declarePrefix(XML_NAMESPACE_PREFIX, XML_NAMESPACE);
    declarePrefix(XMLNS_NAMESPACE_PREFIX, XMLNS_NAMESPACE);
}

void NamespaceSupport::pushContext()
{
    _contexts.emplace_back();
}

void NamespaceSupport::popContext()
{
    // Unbalanced pops are a caller's error; popping nothing keeps the object
    // usable.
    if (!_contexts.empty())
        _contexts.pop_back();
}

bool NamespaceSupport::declarePrefix(const XMLString& prefix, const XMLString& namespaceURI)
{
    KIVO_ASSERT(_contexts.size() > 0);
    return _contexts.back().emplace(prefix, namespaceURI).second;
}

bool NamespaceSupport::undeclarePrefix(const XMLString& prefix)
{
    for (auto it = _contexts.rbegin(); it != _contexts.rend(); ++it)
    {
        if (it->erase(prefix) > 0)
            return true;
    }
    return false;
}

const XMLString& NamespaceSupport::getURI(const XMLString& prefix) const
{
    for (auto it = _contexts.rbegin(); it != _contexts.rend(); ++it)
    {
        Context::const_iterator found = it->find(prefix);
        if (found != it->end())
            return found->second;
    }
    return EMPTY;
}

const XMLString& NamespaceSupport::getPrefix(const XMLString& namespaceURI) const
{
    for (auto it = _contexts.rbegin(); it != _contexts.rend(); ++it)
    {
        for (const auto& binding : *it)
        {
            if (binding.second == namespaceURI)
                return binding.first;
        }
    }
    return EMPTY;
}

bool NamespaceSupport::isMapped(const XMLString& namespaceURI) const
{
    for (auto it = _contexts.rbegin(); it != _contexts.rend(); ++it)
    {
        for (const auto& binding : *it)
        {
            if (binding.second == namespaceURI)
                return true;
        }
    }
    return false;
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
    for (const Context& context : _contexts)
    {
        for (const auto& binding : context)
        {
            if (!binding.first.empty())
                prefixes.insert(binding.first);
        }
    }
}

void NamespaceSupport::getPrefixes(const XMLString& namespaceURI, PrefixSet& prefixes) const
{
    prefixes.clear();
    for (const Context& context : _contexts)
    {
        for (const auto& binding : context)
        {
            if (!binding.first.empty() && binding.second == namespaceURI)
                prefixes.insert(binding.first);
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
