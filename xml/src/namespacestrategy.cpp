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

void NamespaceStrategy::splitName(const XMLChar* name, XMLString& uri, XMLString& localName)
{
    const XMLChar* sep = std::strchr(name, NAME_SEPARATOR);
    if (sep)
    {
        uri.assign(name, sep);
        localName.assign(sep + 1);
    }
    else
    {
        uri.clear();
        localName.assign(name);
    }
}

void NamespaceStrategy::splitName(const XMLChar* name, XMLString& uri, XMLString& localName, XMLString& prefix)
{
    const XMLChar* sep = std::strchr(name, NAME_SEPARATOR);
    if (!sep)
    {
        uri.clear();
        localName.assign(name);
        prefix.clear();
        return;
    }
    uri.assign(name, sep);
    const XMLChar* local = sep + 1;
    const XMLChar* sep2 = std::strchr(local, NAME_SEPARATOR);
    if (sep2)
    {
        localName.assign(local, sep2);
        prefix.assign(sep2 + 1);
    }
    else
    {
        localName.assign(local);
        prefix.clear();
    }
}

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

    _attrs.clear();
    for (int i = 0; *atts; ++i)
    {
        AttributesImpl::Attribute& attr = _attrs.addAttribute();
        attr.qname.assign(*atts++);
        attr.value.assign(*atts++);
        attr.specified = i < specifiedCount;
    }
    _name.assign(name);
    pContentHandler->startElement(EMPTY_STRING, EMPTY_STRING, _name, _attrs);
}

void NoNamespacesStrategy::endElement(const XMLChar* name, ContentHandler* pContentHandler)
{
    KIVO_ASSERT(name && pContentHandler);

    _name.assign(name);
    pContentHandler->endElement(EMPTY_STRING, EMPTY_STRING, _name);
}

NoNamespacePrefixesStrategy::NoNamespacePrefixesStrategy()
{
    _attrs.reserve(RESERVED_ATTRIBUTES);
}

NoNamespacePrefixesStrategy::~NoNamespacePrefixesStrategy() = default;

void NoNamespacePrefixesStrategy::startElement(const XMLChar* name, const XMLChar** atts, int specifiedCount,
                                               ContentHandler* pContentHandler)
{
    KIVO_ASSERT(name && atts && pContentHandler);

    _attrs.clear();
    for (int i = 0; *atts; ++i)
    {
        AttributesImpl::Attribute& attr = _attrs.addAttribute();
        splitName(*atts++, attr.namespaceURI, attr.localName);
        attr.value.assign(*atts++);
        attr.specified = i < specifiedCount;
    }
    splitName(name, _uri, _local);
    pContentHandler->startElement(_uri, _local, EMPTY_STRING, _attrs);
}

void NoNamespacePrefixesStrategy::endElement(const XMLChar* name, ContentHandler* pContentHandler)
{
    KIVO_ASSERT(name && pContentHandler);

    splitName(name, _uri, _local);
    pContentHandler->endElement(_uri, _local, EMPTY_STRING);
}

NamespacePrefixesStrategy::NamespacePrefixesStrategy()
{
    _attrs.reserve(RESERVED_ATTRIBUTES);
}

NamespacePrefixesStrategy::~NamespacePrefixesStrategy() = default;

void NamespacePrefixesStrategy::startElement(const XMLChar* name, const XMLChar** atts, int specifiedCount,
                                             ContentHandler* pContentHandler)
{
    KIVO_ASSERT(name && atts && pContentHandler);

    _attrs.clear();
    for (int i = 0; *atts; ++i)
    {
        AttributesImpl::Attribute& attr = _attrs.addAttribute();
        splitName(*atts++, attr.namespaceURI, attr.localName, _prefix);
        qualifiedName(_prefix, attr.localName, attr.qname);
        attr.value.assign(*atts++);
        attr.specified = i < specifiedCount;
    }
    splitName(name, _uri, _local, _prefix);
    qualifiedName(_prefix, _local, _qname);
    pContentHandler->startElement(_uri, _local, _qname, _attrs);
}

void NamespacePrefixesStrategy::endElement(const XMLChar* name, ContentHandler* pContentHandler)
{
    KIVO_ASSERT(name && pContentHandler);

    splitName(name, _uri, _local, _prefix);
    qualifiedName(_prefix, _local, _qname);
    pContentHandler->endElement(_uri, _local, _qname);
}

} // namespace XML
} // namespace Kivo
