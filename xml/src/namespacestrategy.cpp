/*
 * Turns expat's names, whose parts are joined by a separator, into the URI, local name and
 * qualified name that a ContentHandler receives. The base class holds the splitting and joining
 * helpers, and three strategies differ in which parts they write into the attribute records.
 * writeAttributes takes the raw attributes from _pPendingAtts, so it depends on a start tag being
 * pending. Strings and records are reused from element to element, so old content has to be
 * replaced or cleared.
 */
#include "kivo/xml/namespacestrategy.h"

#include "kivo/bugcheck.h"
#include "kivo/xml/contenthandler.h"

#include <cstring>

namespace Kivo
{
namespace XML
{

namespace
{

// The separator the parser engine gives expat between the parts of a name.
const XMLChar NAME_SEPARATOR = '\t';

} // namespace

const XMLString NamespaceStrategy::EMPTY_STRING;

NamespaceStrategy::~NamespaceStrategy() = default;

// Forgets elements left open, so a parse that broke off midway does not affect the next one.
void NamespaceStrategy::reset()
{
    _open.clear();
    _leafOpen = false;
}

// The length of the name part of the n characters at p: up to the first
// separator, or all of them. Namespace URIs make the parts long, so the scan
// is the C library's.
static inline std::size_t partLength(const XMLChar* p, std::size_t n)
{
    const void* separator = std::memchr(p, NAME_SEPARATOR, n);
    return separator ? std::size_t(static_cast<const XMLChar*>(separator) - p) : n;
}

// For names of at most two parts, since all text after the first separator becomes the local name.
// With urn:x, a tab and item, length is 10 and n is 5, which leaves 10 - 5 - 1 = 4 characters.
void NamespaceStrategy::splitName(const XMLChar* name, std::size_t length, XMLString& uri,
                                  XMLString& localName)
{
    std::size_t n = partLength(name, length);
    if (n < length)
    {
        assignPart(uri, name, n);
        assignPart(localName, name + n + 1, length - n - 1);
    }
    else
    {
        uri.clear();
        assignPart(localName, name, n);
    }
}

void NamespaceStrategy::splitName(const XMLChar* name, std::size_t length, XMLString& uri,
                                  XMLString& localName, XMLString& prefix)
{
    std::size_t n = partLength(name, length);
    if (n == length)
    {
        uri.clear();
        assignPart(localName, name, n);
        prefix.clear();
        return;
    }
    assignPart(uri, name, n);
    const XMLChar* local = name + n + 1;
    const std::size_t rest = length - n - 1;
    // For urn:x, item and p joined by tabs, length is 12, n is 5, rest is 6 and m is 4, so one
    // character is left for the prefix.
    std::size_t m = partLength(local, rest);
    assignPart(localName, local, m);
    if (m < rest)
        assignPart(prefix, local + m + 1, rest - m - 1);
    else
        prefix.clear();
}

const NamespaceStrategy::ElementName& NamespaceStrategy::fillName(ElementName& entry, const XMLChar* name,
                                                                  std::size_t length, bool withPrefix)
{
    assignText(entry.raw, name, length);
    // Changes with each refill, so an earlier value shows that the entry has been refilled since.
    ++entry.generation;
    if (withPrefix)
    {
        splitName(name, length, entry.uri, entry.local, _cachePrefix);
        qualifiedName(_cachePrefix, entry.local, entry.qname);
    }
    else
    {
        // entry.qname is not written here, so it has a meaning only in entries filled with
        // withPrefix set.
        splitName(name, length, entry.uri, entry.local);
    }
    return entry;
}

const NamespaceStrategy::ElementName& NamespaceStrategy::endName(const XMLChar* name, bool withPrefix)
{
    return elementName(name, std::strlen(name), withPrefix);
}

bool NamespaceStrategy::isQualifiedName(const XMLString& qname, const XMLString& prefix,
                                        const XMLString& localName)
{
    if (prefix.empty())
        return qname == localName;
    // The size test comes first because it guarantees that the colon's index exists. For p and
    // item, p:item passes with 6 = 1 + 1 + 4.
    return qname.size() == prefix.size() + 1 + localName.size() &&
           qname.compare(0, prefix.size(), prefix) == 0 && qname[prefix.size()] == ':' &&
           qname.compare(prefix.size() + 1, localName.size(), localName) == 0;
}

// localName must not be the same string as qname, which is overwritten before localName is read.
void NamespaceStrategy::qualifiedName(const XMLString& prefix, const XMLString& localName, XMLString& qname)
{
    qname.assign(prefix);
    if (!prefix.empty())
        qname += ':';
    qname += localName;
}

NoNamespacesStrategy::NoNamespacesStrategy()
{
    _attrs.reserve(RESERVED_ATTRIBUTES);
}

NoNamespacesStrategy::~NoNamespacesStrategy() = default;

void NoNamespacesStrategy::startElement(const XMLChar* name, const XMLChar** atts, int specifiedCount,
                                        ContentHandler* pContentHandler)
{
    KIVO_ASSERT(name && atts && pContentHandler);

    _name.assign(name);
    _leafOpen = true;
    // Lives until the handler returns, so the raw attributes stay pending during the call.
    PendingAttributes pending(*this, _attrs, atts, specifiedCount);
    pContentHandler->startElement(EMPTY_STRING, EMPTY_STRING, _name, _attrs);
}

void NoNamespacesStrategy::writeAttributes(AttributesImpl& attrs)
{
    fillAttributes(attrs, _pPendingAtts, pendingSpecified(),
                   [](AttributesImpl::Attribute& attr, const XMLChar* attName, std::size_t length)
                   {
                       attr.namespaceURI.clear();
                       attr.localName.clear();
                       assignPart(attr.qname, attName, length);
                   });
}

void NoNamespacesStrategy::endElement(const XMLChar* name, ContentHandler* pContentHandler)
{
    KIVO_ASSERT(name && pContentHandler);

    // While _leafOpen is set, no other element has started or ended since, so _name is still
    // right. With b nested in a, the end of b reuses _name; the end of a has to copy its name, as
    // _name then holds b.
    if (!_leafOpen)
        _name.assign(name);
    _leafOpen = false;
    pContentHandler->endElement(EMPTY_STRING, EMPTY_STRING, _name);
}

NoNamespacePrefixesStrategy::NoNamespacePrefixesStrategy()
{
    _attrs.reserve(RESERVED_ATTRIBUTES);
}

NoNamespacePrefixesStrategy::~NoNamespacePrefixesStrategy() = default;

void NoNamespacePrefixesStrategy::writeAttributes(AttributesImpl& attrs)
{
    fillAttributes(attrs, _pPendingAtts, pendingSpecified(),
                   [](AttributesImpl::Attribute& attr, const XMLChar* attName, std::size_t length)
                   {
                       // The record mostly holds the name already, from the
                       // previous element.
                       if (!holdsName(attr, attName, length))
                           splitName(attName, length, attr.namespaceURI, attr.localName);
                       // Cleared even when the rest of the record is kept, as this strategy gives
                       // attributes no qualified name.
                       attr.qname.clear();
                   });
}

NamespacePrefixesStrategy::NamespacePrefixesStrategy()
{
    _attrs.reserve(RESERVED_ATTRIBUTES);
}

NamespacePrefixesStrategy::~NamespacePrefixesStrategy() = default;

void NamespacePrefixesStrategy::writeAttributes(AttributesImpl& attrs)
{
    fillAttributes(attrs, _pPendingAtts, pendingSpecified(),
                   [this](AttributesImpl::Attribute& attr, const XMLChar* attName, std::size_t length)
                   {
                       // As without prefixes, the record mostly holds the
                       // name already.
                       if (holdsPrefixedName(attr, attName, length))
                           return;
                       // The prefix goes to a scratch member and reaches the record only as part
                       // of qname, which is rebuilt just when it differs.
                       splitName(attName, length, attr.namespaceURI, attr.localName, _prefix);
                       if (!isQualifiedName(attr.qname, _prefix, attr.localName))
                           qualifiedName(_prefix, attr.localName, attr.qname);
                   });
}

} // namespace XML
} // namespace Kivo
