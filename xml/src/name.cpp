/*
 * Keeps an XML name as qualified name, namespace URI and local name, and cuts qualified names at
 * their colon. The parts are stored as given, without checking them against each other; the prefix
 * is not stored but computed from the qualified name on demand.
 */
#include "kivo/xml/name.h"

#include <utility>

namespace Kivo
{
namespace XML
{

Name::Name() {}

// Nothing is derived from qname here. The local name stays empty, so looselyEquals can match such
// a name only by its qname.
Name::Name(const XMLString& qname) : _qname(qname) {}

Name::Name(const XMLString& qname, const XMLString& namespaceURI)
    : _qname(qname), _namespaceURI(namespaceURI), _localName(localName(qname))
{
}

Name::Name(const XMLString& qname, const XMLString& namespaceURI, const XMLString& localName)
    : _qname(qname), _namespaceURI(namespaceURI), _localName(localName)
{
}

Name::Name(const Name& name)
    : _qname(name._qname), _namespaceURI(name._namespaceURI), _localName(name._localName)
{
}

Name::~Name() {}

Name& Name::operator=(const Name& name)
{
    if (&name != this)
    {
        _qname = name._qname;
        _namespaceURI = name._namespaceURI;
        _localName = name._localName;
    }
    return *this;
}

void Name::assign(const XMLString& qname)
{
    _qname = qname;
    _namespaceURI.clear();
    _localName.clear();
}

void Name::assign(const XMLString& qname, const XMLString& namespaceURI)
{
    _qname = qname;
    _namespaceURI = namespaceURI;
    _localName = localName(qname);
}

void Name::assign(const XMLString& qname, const XMLString& namespaceURI, const XMLString& localName)
{
    _qname = qname;
    _namespaceURI = namespaceURI;
    _localName = localName;
}

XMLString Name::prefix() const
{
    return prefix(_qname);
}

bool Name::equals(const Name& name) const
{
    return equals(name._qname, name._namespaceURI, name._localName);
}

bool Name::looselyEquals(const XMLString& qname, const XMLString& namespaceURI,
                         const XMLString& localName) const
{
    // Either match is enough: p:a and q:a are loosely equal when both have the URI urn:x and the
    // local name a. The tests for empty strings keep two missing names from counting as a match.
    return (_qname == qname && !qname.empty()) ||
           (_namespaceURI == namespaceURI && _localName == localName && !_localName.empty());
}

void Name::swap(Name& name)
{
    std::swap(_qname, name._qname);
    std::swap(_namespaceURI, name._namespaceURI);
    std::swap(_localName, name._localName);
}

XMLString Name::localName(const XMLString& qname)
{
    // The first colon decides: a:b:c gives the local name b:c, and prefix() gives a.
    XMLString::size_type pos = qname.find(':');
    return pos == XMLString::npos ? qname : qname.substr(pos + 1);
}

XMLString Name::prefix(const XMLString& qname)
{
    XMLString::size_type pos = qname.find(':');
    return pos == XMLString::npos ? XMLString() : qname.substr(0, pos);
}

// prefix is written before the local name is read from qname, so the two must not be the same
// string.
void Name::split(const XMLString& qname, XMLString& prefix, XMLString& localName)
{
    XMLString::size_type pos = qname.find(':');
    if (pos == XMLString::npos)
    {
        prefix.clear();
        localName = qname;
    }
    else
    {
        prefix.assign(qname, 0, pos);
        localName.assign(qname, pos + 1, XMLString::npos);
    }
}

} // namespace XML
} // namespace Kivo
