#include "kivo/xml/namespacesupport.h"

#include "kivo/bugcheck.h"
#include "kivo/xml/name.h"

#include <algorithm>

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
    // The slots past the live ones keep their strings, so declaring the
    // reserved prefixes again copies into room they already have.
    _contextStarts.clear();
    _liveBindings = 0;
    pushContext();
    declarePrefix(XML_NAMESPACE_PREFIX, XML_NAMESPACE);
    declarePrefix(XMLNS_NAMESPACE_PREFIX, XMLNS_NAMESPACE);
}

void NamespaceSupport::pushContext()
{
    _contextStarts.push_back(_liveBindings);
}

void NamespaceSupport::popContext()
{
    // Unbalanced pops are a caller's error; popping nothing keeps the object
    // usable.
    if (_contextStarts.empty())
        return;
    _liveBindings = _contextStarts.back();
    _contextStarts.pop_back();
}

bool NamespaceSupport::declarePrefix(const XMLString& prefix, const XMLString& namespaceURI)
{
    KIVO_ASSERT(_contextStarts.size() > 0);
    for (std::size_t i = _contextStarts.back(); i < _liveBindings; ++i)
    {
        if (_bindings[i].prefix == prefix)
            return false;
    }
    if (_liveBindings == _bindings.size())
        _bindings.emplace_back();
    Binding& binding = _bindings[_liveBindings];
    binding.prefix = prefix;
    binding.namespaceURI = namespaceURI;
    ++_liveBindings;
    return true;
}

std::size_t NamespaceSupport::findPrefix(const XMLString& prefix) const
{
    for (std::size_t i = _liveBindings; i > 0; --i)
    {
        if (_bindings[i - 1].prefix == prefix)
            return i - 1;
    }
    return NOT_FOUND;
}

std::size_t NamespaceSupport::findURI(const XMLString& namespaceURI) const
{
    for (std::size_t i = _liveBindings; i > 0; --i)
    {
        if (_bindings[i - 1].namespaceURI == namespaceURI)
            return i - 1;
    }
    return NOT_FOUND;
}

bool NamespaceSupport::undeclarePrefix(const XMLString& prefix)
{
    const std::size_t index = findPrefix(prefix);
    if (index == NOT_FOUND)
        return false;
    // The binding moves past the live ones, keeping its strings' room, and
    // every context after the one holding it starts one slot earlier.
    std::rotate(_bindings.begin() + std::ptrdiff_t(index), _bindings.begin() + std::ptrdiff_t(index) + 1,
                _bindings.begin() + std::ptrdiff_t(_liveBindings));
    --_liveBindings;
    for (std::size_t& start : _contextStarts)
    {
        if (start > index)
            --start;
    }
    return true;
}

const XMLString& NamespaceSupport::getURI(const XMLString& prefix) const
{
    const std::size_t index = findPrefix(prefix);
    return index == NOT_FOUND ? EMPTY : _bindings[index].namespaceURI;
}

const XMLString& NamespaceSupport::getPrefix(const XMLString& namespaceURI) const
{
    // The innermost context binding the URI, and in it the least prefix.
    const std::size_t index = findURI(namespaceURI);
    if (index == NOT_FOUND)
        return EMPTY;
    // The context holding the binding is the last one starting at or
    // before it (contexts before it that start there too are empty).
    const std::size_t start = *(std::upper_bound(_contextStarts.begin(), _contextStarts.end(), index) - 1);
    const XMLString* least = &_bindings[index].prefix;
    for (std::size_t i = start; i < index; ++i)
    {
        if (_bindings[i].namespaceURI == namespaceURI && _bindings[i].prefix < *least)
            least = &_bindings[i].prefix;
    }
    return *least;
}

bool NamespaceSupport::isMapped(const XMLString& namespaceURI) const
{
    return findURI(namespaceURI) != NOT_FOUND;
}

void NamespaceSupport::getDeclaredPrefixes(PrefixSet& prefixes) const
{
    prefixes.clear();
    if (_contextStarts.empty())
        return;
    for (std::size_t i = _contextStarts.back(); i < _liveBindings; ++i)
        prefixes.insert(_bindings[i].prefix);
}

void NamespaceSupport::getPrefixes(PrefixSet& prefixes) const
{
    prefixes.clear();
    for (std::size_t i = 0; i < _liveBindings; ++i)
    {
        if (!_bindings[i].prefix.empty())
            prefixes.insert(_bindings[i].prefix);
    }
}

void NamespaceSupport::getPrefixes(const XMLString& namespaceURI, PrefixSet& prefixes) const
{
    prefixes.clear();
    for (std::size_t i = 0; i < _liveBindings; ++i)
    {
        const Binding& binding = _bindings[i];
        if (!binding.prefix.empty() && binding.namespaceURI == namespaceURI)
            prefixes.insert(binding.prefix);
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
