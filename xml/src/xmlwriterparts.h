#ifndef KIVO_XML_XMLWRITERPARTS_H
#define KIVO_XML_XMLWRITERPARTS_H

// What the parts of the XML writer share: the markup they write, how they
// tell namespace declarations and bound names apart, and the hand-off of
// the buffer to the stream at the end of a call.

#include "kivo/xml/attributes.h"
#include "kivo/xml/namespacesupport.h"
#include "kivo/xml/shorttext.h"
#include "kivo/xml/xmlstring.h"
#include "kivo/xml/xmlwriter.h"
#include "xmlescaper.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace Kivo
{
namespace XML
{
namespace WriterParts
{

inline const std::string MARKUP_QUOTENC = "\"";
inline const std::string MARKUP_LT = "<";
inline const std::string MARKUP_GT = ">";
inline const std::string MARKUP_SLASHGT = "/>";
inline const std::string MARKUP_LTSLASH = "</";
inline const std::string MARKUP_COLON = ":";
inline const std::string MARKUP_EQQUOT = "=\"";
inline const std::string MARKUP_SPACE = " ";
inline const std::string MARKUP_BEGIN_CDATA = "<![CDATA[";
inline const std::string MARKUP_END_CDATA = "]]>";
inline const std::string XMLNS = "xmlns";
inline const std::string XMLNS_COLON = "xmlns:";

// The prefix a namespace declaration attribute declares: "" for "xmlns",
// p for "xmlns:p" (or an attribute in the xmlns namespace).
inline bool declaredPrefix(const Attributes& attributes, int i, XMLString& prefix)
{
    const XMLString& qname = attributes.getQName(i);
    if (qname == XMLNS)
    {
        prefix.clear();
        return true;
    }
    if (qname.compare(0, XMLNS_COLON.size(), XMLNS_COLON) == 0)
    {
        prefix.assign(qname, XMLNS_COLON.size(), XMLString::npos);
        return true;
    }
    if (attributes.getURI(i) == NamespaceSupport::XMLNS_NAMESPACE)
    {
        const XMLString& localName = attributes.getLocalName(i);
        if (localName == XMLNS)
            prefix.clear();
        else
            prefix = localName;
        return true;
    }
    return false;
}

// Whether a document may bind the prefix to the URI: "xmlns" is never
// declared, "xml" and its namespace belong to each other, and only the
// default namespace may be undeclared with an empty URI.
inline bool isLegalBinding(const XMLString& prefix, const XMLString& uri)
{
    if (prefix == NamespaceSupport::XMLNS_NAMESPACE_PREFIX || uri == NamespaceSupport::XMLNS_NAMESPACE)
        return false;
    if ((prefix == NamespaceSupport::XML_NAMESPACE_PREFIX) != (uri == NamespaceSupport::XML_NAMESPACE))
        return false;
    return !uri.empty() || prefix.empty();
}

// Whether an attribute of the given qualified name and namespace declares a
// namespace (as declaredPrefix sees it).
inline bool isDeclarationName(const XMLString& qname, const XMLString& namespaceURI)
{
    const std::size_t n = qname.size();
    return (n >= 5 && std::memcmp(qname.data(), "xmlns", 5) == 0 && (n == 5 || qname[5] == ':')) ||
           namespaceURI == NamespaceSupport::XMLNS_NAMESPACE;
}

// The prefix a declaration named qname declares: empty for "xmlns", p for
// "xmlns:p"; a null view for any other name.
inline std::string_view declaredPrefixOf(const XMLString& qname)
{
    const std::size_t n = qname.size();
    if (n < 5 || std::memcmp(qname.data(), "xmlns", 5) != 0)
        return std::string_view();
    if (n == 5)
        return std::string_view("", 0);
    if (n > 6 && qname[5] == ':')
        return std::string_view(qname.data() + 6, n - 6);
    return std::string_view();
}

inline bool same(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && sameShortText(a.data(), b.data(), a.size());
}

// The prefix of a qualified name written as prefix, colon and the local
// name; empty when it is not written that way.
inline std::string_view boundPrefixOf(const XMLString& qname, const XMLString& localName)
{
    const std::size_t colon = qname.find(':');
    if (colon == XMLString::npos || colon == 0 || qname.size() - colon - 1 != localName.size() ||
        !sameShortText(qname.data() + colon + 1, localName.data(), localName.size()))
        return std::string_view();
    return std::string_view(qname.data(), colon);
}

// Puts " name=\"value\"" at p, for a value that needs no escape; returns
// the end.
inline XMLChar* putPlainAttribute(XMLChar* p, const XMLString& name, const XMLString& value)
{
    const std::size_t nameLength = name.size();
    const std::size_t valueLength = value.size();
    p[0] = ' ';
    Escaper::copyText(p + 1, name.data(), nameLength);
    p += 1 + nameLength;
    p[0] = '=';
    p[1] = '"';
    Escaper::copyText(p + 2, value.data(), valueLength);
    p[2 + valueLength] = '"';
    return p + 3 + valueLength;
}

// Whether name a comes before name b in byte order: mostly told by the
// first bytes.
inline bool nameBefore(const XMLString& a, const XMLString& b)
{
    if (!a.empty() && !b.empty() && a[0] != b[0])
        return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
    return a < b;
}

} // namespace WriterParts

inline const XMLWriter::ResolvedName& XMLWriter::resolvedEntry(const Name& name, bool attribute) const
{
    // Two slots a name may lie in, so that the few names a document
    // repeats seldom push each other out. A name's address is even, which
    // leaves its lowest bit for telling the attribute.
    static_assert(std::tuple_size<std::array<ResolvedName, 64>>::value == 64, "slots chosen by six bits");
    const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(&name) | (attribute ? 1 : 0);
    const std::uint64_t hash = std::uint64_t(key) * 0x9E3779B97F4A7C15ULL;
    const ResolvedName& first = (*_pResolvedNames)[hash >> 58];
    if (first.key == key && first.generation == _lookupGeneration)
    {
        if (first.tree == _treeCount)
            return first;
        if (const ResolvedName* pChecked = checkedEntry(first, name))
            return *pChecked;
    }
    const ResolvedName& second = (*_pResolvedNames)[(hash >> 52) & 63];
    if (second.key == key && second.generation == _lookupGeneration)
    {
        if (second.tree == _treeCount)
            return second;
        if (const ResolvedName* pChecked = checkedEntry(second, name))
            return *pChecked;
    }
    return resolveEntry(name, attribute, hash);
}

inline const XMLString* XMLWriter::resolvedName(const Name& name, bool attribute) const
{
    return resolvedEntry(name, attribute).pWritten;
}

// Hands the buffered text to the stream when a public call ends, also when
// it throws, so the stream holds the same text after every call as if each
// piece had gone to it directly. (On return checkStream has flushed
// already, and a stream that throws is reported there.)
class XMLWriter::BufferFlush
{
public:
    explicit BufferFlush(XMLWriter& writer) : _writer(writer) {}
    ~BufferFlush()
    {
        if (_writer._buffered == 0)
            return;
        try
        {
            _writer.flushBuffer();
        }
        catch (...)
        {
            // The call unwinds with its own exception, which its caller gets.
        }
    }
    BufferFlush(const BufferFlush&) = delete;
    BufferFlush& operator=(const BufferFlush&) = delete;

private:
    XMLWriter& _writer;
};

} // namespace XML
} // namespace Kivo

#endif
