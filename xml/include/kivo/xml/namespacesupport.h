#ifndef KIVO_XML_NAMESPACESUPPORT_H
#define KIVO_XML_NAMESPACESUPPORT_H

#include "kivo/xml/xmlstring.h"

#include <cstddef>
#include <set>
#include <vector>

namespace Kivo
{
namespace XML
{

// A stack of namespace contexts mapping prefixes to namespace URIs, the
// innermost last. The default namespace is kept under the empty prefix.
// References returned by the lookups stay valid until the object changes.
// The bindings in force lie in one array, each context a run of it, and a
// lookup goes from the innermost binding out: scopes hold a handful of
// bindings, and a context that declares nothing costs only its start. The
// array keeps its slots, and their strings' room, from one document to the
// next, so a warmed object declares and pops without allocating.
class NamespaceSupport
{
public:
    using PrefixSet = std::set<XMLString>;

    // Holds one context declaring "xml" and "xmlns".
    NamespaceSupport();
    ~NamespaceSupport();

    void reset();
    void pushContext();
    void popContext();

    // Declares in the innermost context; false (and the old binding stays)
    // when that context already declares the prefix.
    bool declarePrefix(const XMLString& prefix, const XMLString& namespaceURI);
    // Removes the innermost declaration of the prefix.
    bool undeclarePrefix(const XMLString& prefix);

    // The URI of the innermost declaration of the prefix, or empty.
    const XMLString& getURI(const XMLString& prefix) const;
    // The first prefix bound to the URI, innermost context first and in
    // ascending prefix order within a context; empty when none (which is
    // ambiguous with the default namespace: see isMapped). The prefix may be
    // shadowed by an inner declaration binding it to another URI.
    const XMLString& getPrefix(const XMLString& namespaceURI) const;
    bool isMapped(const XMLString& namespaceURI) const;

    // The prefixes declared in the innermost context, the empty one included.
    void getDeclaredPrefixes(PrefixSet& prefixes) const;
    // Every non-empty prefix declared in any context.
    void getPrefixes(PrefixSet& prefixes) const;
    // Every non-empty prefix any context binds to the URI.
    void getPrefixes(const XMLString& namespaceURI, PrefixSet& prefixes) const;

    // Resolves a qualified name. Unprefixed attributes are in no namespace;
    // an unprefixed element name is in the default namespace. False when
    // the prefix is not declared.
    bool processName(const XMLString& qname, XMLString& namespaceURI, XMLString& localName,
                     bool isAttribute) const;

    static const XMLString XML_NAMESPACE;
    static const XMLString XML_NAMESPACE_PREFIX;
    static const XMLString XMLNS_NAMESPACE;
    static const XMLString XMLNS_NAMESPACE_PREFIX;

private:
    struct Binding
    {
        XMLString prefix;
        XMLString namespaceURI;
    };

    static constexpr std::size_t NOT_FOUND = std::size_t(-1);

    // The innermost live binding of the prefix, or of the URI; NOT_FOUND
    // when there is none.
    std::size_t findPrefix(const XMLString& prefix) const;
    std::size_t findURI(const XMLString& namespaceURI) const;

    // The first _liveBindings slots are the bindings in force, outermost
    // first; the slots after them are kept for reuse.
    std::vector<Binding> _bindings;
    std::size_t _liveBindings = 0;
    // Where each open context's bindings start, innermost last.
    std::vector<std::size_t> _contextStarts;
};

} // namespace XML
} // namespace Kivo

#endif
