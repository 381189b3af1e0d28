#ifndef KIVO_XML_NAMESPACESUPPORT_H
#define KIVO_XML_NAMESPACESUPPORT_H

#include "kivo/xml/xmlstring.h"

#include <map>
#include <set>
#include <vector>

namespace Kivo
{
namespace XML
{

// A stack of namespace contexts mapping prefixes to namespace URIs, the
// innermost last. The default namespace is kept under the empty prefix.
// References returned by the lookups stay valid until the object changes.
// Two indexes over the contexts keep every lookup independent of how many
// contexts are open (a writer opens one per element).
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
    using Context = std::map<XMLString, XMLString>;
    using ContextVec = std::vector<Context>;
    // The indexes of the contexts declaring a prefix, innermost last.
    using PrefixScopes = std::map<XMLString, std::vector<std::size_t>>;
    // The prefixes bound to a URI, by the index of the context binding them.
    using URIBindings = std::map<XMLString, std::map<std::size_t, PrefixSet>>;

    void unindex(std::size_t context, const XMLString& prefix, const XMLString& namespaceURI);
    // Whether the only context left binds the reserved prefixes and nothing
    // else, as reset() leaves it.
    bool holdsOnlyTheReservedPrefixes() const;

    ContextVec _contexts;
    PrefixScopes _prefixScopes;
    URIBindings _uriBindings;
};

} // namespace XML
} // namespace Kivo

#endif
