#ifndef KIVO_XML_NAME_H
#define KIVO_XML_NAME_H

#include "kivo/xml/shorttext.h"
#include "kivo/xml/xmlstring.h"

namespace Kivo
{
namespace XML
{

// The name of an element or attribute: qualified name (as written),
// namespace URI and local name. The three parts are independent; only the
// constructors and assign overloads that derive the local name tie them.
class Name
{
public:
    Name();
    // Namespace URI and local name stay empty.
    explicit Name(const XMLString& qname);
    // Derives the local name from the qualified name.
    Name(const XMLString& qname, const XMLString& namespaceURI);
    Name(const XMLString& qname, const XMLString& namespaceURI, const XMLString& localName);
    Name(const Name& name);
    ~Name();

    Name& operator=(const Name& name);
    void assign(const XMLString& qname);
    void assign(const XMLString& qname, const XMLString& namespaceURI);
    void assign(const XMLString& qname, const XMLString& namespaceURI, const XMLString& localName);

    const XMLString& qname() const { return _qname; }
    const XMLString& namespaceURI() const { return _namespaceURI; }
    const XMLString& localName() const { return _localName; }
    XMLString prefix() const;

    bool equals(const Name& name) const;
    // Inline, with the cheap tests first (all three sizes, then the short
    // names, then the URI): the name pool and the DOM builder ask it for
    // every name they look up.
    bool equals(const XMLString& qname, const XMLString& namespaceURI, const XMLString& localName) const
    {
        return _qname.size() == qname.size() && _localName.size() == localName.size() &&
               _namespaceURI.size() == namespaceURI.size() &&
               sameShortText(_qname.data(), qname.data(), qname.size()) &&
               sameShortText(_localName.data(), localName.data(), localName.size()) &&
               sameShortText(_namespaceURI.data(), namespaceURI.data(), namespaceURI.size());
    }
    // True when the qualified names are equal and not empty, or the
    // namespace URIs and local names are equal and this local name is not
    // empty: how an end tag is matched against its start tag.
    bool looselyEquals(const XMLString& qname, const XMLString& namespaceURI,
                       const XMLString& localName) const;
    void swap(Name& name);

    // These cut at the first colon only.
    static XMLString localName(const XMLString& qname);
    static XMLString prefix(const XMLString& qname);
    static void split(const XMLString& qname, XMLString& prefix, XMLString& localName);

private:
    XMLString _qname;
    XMLString _namespaceURI;
    XMLString _localName;
};

} // namespace XML
} // namespace Kivo

#endif
