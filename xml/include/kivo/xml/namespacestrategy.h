#ifndef KIVO_XML_NAMESPACESTRATEGY_H
#define KIVO_XML_NAMESPACESTRATEGY_H

#include "kivo/bugcheck.h"
#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/contenthandler.h"
#include "kivo/xml/shorttext.h"
#include "kivo/xml/xmlstring.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace Kivo
{
namespace XML
{

// Turns the element and attribute names that expat reports into the name
// arguments of ContentHandler::startElement and endElement. expat gives a
// name as the plain qualified name, as "URI<TAB>local name", or as
// "URI<TAB>local name<TAB>prefix", depending on how the parser engine
// created it; the engine picks the creation from the strategy's class.
//
// atts is expat's list: name, value, name, value, ..., ended by a null
// name; the first specifiedCount attributes were written in the start tag,
// the rest come from the DTD's defaults. The attribute list handed to the
// content handler is reused and valid only during the call; its records are
// written from atts when the handler first reads them (see
// AttributesImpl::setPending).
class NamespaceStrategy
{
public:
    virtual ~NamespaceStrategy();
    // Forgets the elements a previous, perhaps aborted, parse left open; the
    // parser engine calls it before every document.
    void reset();
    virtual void startElement(const XMLChar* name, const XMLChar** atts, int specifiedCount,
                              ContentHandler* pContentHandler) = 0;
    virtual void endElement(const XMLChar* name, ContentHandler* pContentHandler) = 0;

protected:
    NamespaceStrategy() = default;

    // Hands the attributes of a start tag to attrs for the time of the
    // handler's call: counted now, written only when read, and dropped
    // when the call ends, also by an exception.
    class PendingAttributes
    {
    public:
        PendingAttributes(NamespaceStrategy& strategy, AttributesImpl& attrs, const XMLChar** atts,
                          int specifiedCount)
            : _attrs(attrs)
        {
            std::size_t count = 0;
            for (const XMLChar** p = atts; *p; p += 2)
                ++count;
            strategy._pPendingAtts = atts;
            strategy._pendingSpecified = specifiedCount;
            attrs.setPending(&strategy, count);
        }
        ~PendingAttributes() { _attrs.dropPending(); }
        PendingAttributes(const PendingAttributes&) = delete;
        PendingAttributes& operator=(const PendingAttributes&) = delete;

    private:
        AttributesImpl& _attrs;
    };
    // Writes the pending attributes into attrs (fillAttributes with the
    // strategy's way of naming them).
    virtual void writeAttributes(AttributesImpl& attrs) = 0;
    // The start tag's list while its attributes are pending.
    const XMLChar** _pPendingAtts = nullptr;
    int _pendingSpecified = 0;

    // What the parser engine passes for the specified count when it has
    // the count asked for only once the attributes are read; the counter
    // it set answers then.
    enum
    {
        SPECIFIED_ON_DEMAND = -1
    };
    using SpecifiedCounter = int (*)(const void* pContext);
    // The number of pending attributes written in the start tag.
    int pendingSpecified() const
    {
        return _pendingSpecified >= 0 ? _pendingSpecified : _specifiedCounter(_pSpecifiedContext);
    }

    // Room for this many attributes is reserved up front.
    enum
    {
        RESERVED_ATTRIBUTES = 32
    };

    // Passed for the name arguments a strategy does not fill.
    static const XMLString EMPTY_STRING;

    // An element name as expat gives it and its parts; the qualified name
    // is filled only where prefixes are reported.
    struct ElementName
    {
        XMLString raw;
        XMLString uri;
        XMLString local;
        XMLString qname;
        unsigned generation = 0;
        // The name that came next at the same depth the last time this one
        // was started: what a document's records repeat.
        mutable const ElementName* pFollower = nullptr;
    };

    // The parts of an element name, from a small cache: a document uses few
    // element names, each many times, so most names are compared once
    // rather than taken apart and copied again.
    const ElementName& elementName(const XMLChar* name, std::size_t length, bool withPrefix)
    {
        const auto byte = [name](std::size_t i) { return std::size_t(static_cast<unsigned char>(name[i])); };
        const std::size_t slot =
            length == 0 ? 0 : (length * 31 + byte(length - 1) * 7 + byte(length / 2)) % NAME_CACHE_SIZE;
        ElementName& entry = _nameCache[slot];
        if (holdsText(entry.raw, name, length))
            return entry;
        return fillName(entry, name, length, withPrefix);
    }
    // The element name of a start tag: first the name that followed the
    // one last started at the same depth, then that one itself (siblings
    // repeat their names and their order); then the cache.
    const ElementName& startName(const XMLChar* name, bool withPrefix)
    {
        const std::size_t length = std::strlen(name);
        const std::size_t depth = _open.size();
        if (depth >= _lastAtDepth.size())
        {
            const ElementName& entry = elementName(name, length, withPrefix);
            _lastAtDepth.resize(depth + 1, &entry);
            return entry;
        }
        const ElementName* pPrevious = _lastAtDepth[depth];
        const ElementName* pEntry = pPrevious->pFollower;
        if (!pEntry || !holdsText(pEntry->raw, name, length))
        {
            pEntry = pPrevious;
            if (!holdsText(pEntry->raw, name, length))
                pEntry = &elementName(name, length, withPrefix);
            pPrevious->pFollower = pEntry;
        }
        _lastAtDepth[depth] = pEntry;
        return *pEntry;
    }
    // The start and end tags of the namespace strategies, with qualified
    // names where withPrefix is set.
    void reportStart(const XMLChar* name, const XMLChar** atts, int specifiedCount,
                     ContentHandler* pContentHandler, AttributesImpl& attrs, bool withPrefix)
    {
        const ElementName& element = startName(name, withPrefix);
        pushOpen(element);
        PendingAttributes pending(*this, attrs, atts, specifiedCount);
        pContentHandler->startElement(element.uri, element.local, withPrefix ? element.qname : EMPTY_STRING,
                                      attrs);
    }
    void reportEnd(const XMLChar* name, ContentHandler* pContentHandler, bool withPrefix)
    {
        const ElementName& element = popOpen(name, withPrefix);
        pContentHandler->endElement(element.uri, element.local, withPrefix ? element.qname : EMPTY_STRING);
    }
    // Refills a cache entry with the name's parts.
    const ElementName& fillName(ElementName& entry, const XMLChar* name, std::size_t length, bool withPrefix);

    // Set by a start tag, cleared by an end tag: an end tag that comes
    // while it is set closes the element just started.
    bool _leafOpen = false;

    // The cached names of the open elements, innermost last, each with the
    // cache entry's generation when it was pushed: an end tag takes its
    // element's name from here unless the entry was refilled since.
    void pushOpen(const ElementName& name) { _open.push_back(OpenElement{&name, name.generation}); }
    // The look-up of a refilled entry is out of line, so that the usual end
    // tag passes through its strategy without saving registers.
    const ElementName& popOpen(const XMLChar* name, bool withPrefix)
    {
        if (!_open.empty())
        {
            const OpenElement open = _open.back();
            _open.pop_back();
            if (open.pName->generation == open.generation)
                return *open.pName;
        }
        return endName(name, withPrefix);
    }
    const ElementName& endName(const XMLChar* name, bool withPrefix);

    // The names below are the length characters at name.
    // URI before the first TAB, local name after it; no TAB: empty URI.
    static void splitName(const XMLChar* name, std::size_t length, XMLString& uri, XMLString& localName);
    // As above, with the prefix after a second TAB (empty when missing).
    static void splitName(const XMLChar* name, std::size_t length, XMLString& uri, XMLString& localName,
                          XMLString& prefix);
    // Whether the record's URI and local name are those of the name as
    // splitName(name, length, uri, localName) would take it apart.
    // Inline: asked for every attribute.
    static bool holdsName(const AttributesImpl::Attribute& attr, const XMLChar* name, std::size_t length)
    {
        const std::size_t n = attr.namespaceURI.size();
        if (n == 0)
            return holdsText(attr.localName, name, length);
        // "URI<TAB>local name", TAB being the separator the engine gives expat;
        // the local name differs more often than the URI, so it goes first.
        const std::size_t m = attr.localName.size();
        return length == n + 1 + m && name[n] == '\t' &&
               sameShortText(attr.localName.data(), name + n + 1, m) &&
               sameShortText(attr.namespaceURI.data(), name, n);
    }
    // Whether the record's URI, local name and qualified name are those of
    // the name as splitName(name, length, uri, localName, prefix) and
    // qualifiedName would make them. Relies on the record having been
    // filled that way, so its qualified name is the local name or
    // prefix:local name: a longer one tells the prefix's length.
    static bool holdsPrefixedName(const AttributesImpl::Attribute& attr, const XMLChar* name,
                                  std::size_t length)
    {
        const std::size_t m = attr.localName.size();
        const std::size_t q = attr.qname.size();
        if (q == m)
            return holdsName(attr, name, length);
        if (q < m + 2)
            return false;
        // "URI<TAB>local name<TAB>prefix".
        const std::size_t n = attr.namespaceURI.size();
        const std::size_t p = q - m - 1;
        return length == n + m + p + 2 && name[n] == '\t' && name[n + 1 + m] == '\t' &&
               sameShortText(attr.localName.data(), name + n + 1, m) &&
               sameShortText(attr.qname.data(), name + n + m + 2, p) &&
               sameShortText(attr.namespaceURI.data(), name, n);
    }
    // prefix:localName, or localName alone for an empty prefix.
    static void qualifiedName(const XMLString& prefix, const XMLString& localName, XMLString& qname);
    // Whether qname is prefix:localName (localName for an empty prefix).
    static bool isQualifiedName(const XMLString& qname, const XMLString& prefix, const XMLString& localName);

    // Refills attrs from expat's list; setName fills the name fields of a
    // record from the attribute's name and its length. Records keep their
    // strings from the previous element, so names that repeat are compared,
    // not taken apart again. Every name and value is measured first by the
    // library, a vector at a time: comparing with known lengths takes a few
    // words and branches that do not depend on where two texts differ,
    // where comparing character by character mispredicts at every end.
    // Values are written without comparing: half of them change from one
    // element to the next, and a short one written over the old one costs
    // about what the comparison would.
    template <class SetName>
    static void fillAttributes(AttributesImpl& attrs, const XMLChar** atts, int specifiedCount,
                               SetName setName)
    {
        // The records are counted here and the list's size set at the end:
        // the list's own bookkeeping would be read back after every string
        // written.
        attrs._size = 0;
        AttributesImpl::AttributeVec& records = attrs._attributes;
        std::size_t available = records.size();
        std::size_t count = 0;
        for (; *atts; atts += 2, ++count)
        {
            if (count == available)
            {
                records.push_back(attrs._empty);
                available = records.size();
            }
            AttributesImpl::Attribute& attr = records[count];
            setName(attr, atts[0], std::strlen(atts[0]));
            const XMLChar* value = atts[1];
            assignText(attr.value, value, std::strlen(value));
            attr.specified = int(count) < specifiedCount;
        }
        attrs._size = count;
    }

    // Whether str holds exactly the n characters at p.
    static bool holdsText(const XMLString& str, const XMLChar* p, std::size_t n)
    {
        if (str.size() != n)
            return false;
        // A name with a short namespace URI fits in two halves of sixteen
        // characters, which may overlap, compared in words.
        if (n > 16 && n <= 32)
            return sameShortText(str.data(), p, 16) && sameShortText(str.data() + n - 16, p + n - 16, 16);
        return sameShortText(str.data(), p, n);
    }

    // str = the n characters at p, keeping str's storage (cheaper than the
    // general assign, which allows for overlapping text). Text that fits in
    // what str holds is written over it and the rest cut off, all inline;
    // only longer text goes through the library.
    static void assignText(XMLString& str, const XMLChar* p, std::size_t n) { assignShortText(str, p, n); }
    // As assignText, but leaves str alone when it holds the text already.
    static void assignPart(XMLString& str, const XMLChar* p, std::size_t n)
    {
        if (!holdsText(str, p, n))
            assignText(str, p, n);
    }

private:
    friend class AttributesImpl;
    friend class ParserEngine;

    SpecifiedCounter _specifiedCounter = nullptr;
    const void* _pSpecifiedContext = nullptr;

    enum
    {
        NAME_CACHE_SIZE = 64
    };
    struct OpenElement
    {
        const ElementName* pName;
        unsigned generation;
    };
    std::array<ElementName, NAME_CACHE_SIZE> _nameCache;
    std::vector<OpenElement> _open;
    // Per depth, the cache entry of the element last started there.
    std::vector<const ElementName*> _lastAtDepth;
    XMLString _cachePrefix;
};

// Namespaces off: names stay as written; "xmlns" attributes are ordinary
// attributes.
class NoNamespacesStrategy : public NamespaceStrategy
{
public:
    NoNamespacesStrategy();
    ~NoNamespacesStrategy() override;
    void startElement(const XMLChar* name, const XMLChar** atts, int specifiedCount,
                      ContentHandler* pContentHandler) override;
    void endElement(const XMLChar* name, ContentHandler* pContentHandler) override;

private:
    void writeAttributes(AttributesImpl& attrs) override;

    XMLString _name;
    AttributesImpl _attrs;
};

// Namespaces on, prefixes off: URI and local name; qualified names empty.
class NoNamespacePrefixesStrategy : public NamespaceStrategy
{
public:
    NoNamespacePrefixesStrategy();
    ~NoNamespacePrefixesStrategy() override;
    void startElement(const XMLChar* name, const XMLChar** atts, int specifiedCount,
                      ContentHandler* pContentHandler) override;
    void endElement(const XMLChar* name, ContentHandler* pContentHandler) override;

private:
    // The parser engine calls these directly, having seen to their
    // arguments itself.
    friend class ExpatCallbacks;

    void startTag(const XMLChar* name, const XMLChar** atts, int specifiedCount,
                  ContentHandler* pContentHandler);
    void endTag(const XMLChar* name, ContentHandler* pContentHandler);
    void writeAttributes(AttributesImpl& attrs) override;

    AttributesImpl _attrs;
};

// Namespaces and prefixes on: URI, local name and qualified name.
class NamespacePrefixesStrategy : public NamespaceStrategy
{
public:
    NamespacePrefixesStrategy();
    ~NamespacePrefixesStrategy() override;
    void startElement(const XMLChar* name, const XMLChar** atts, int specifiedCount,
                      ContentHandler* pContentHandler) override;
    void endElement(const XMLChar* name, ContentHandler* pContentHandler) override;

private:
    // The parser engine calls these directly, having seen to their
    // arguments itself.
    friend class ExpatCallbacks;

    void startTag(const XMLChar* name, const XMLChar** atts, int specifiedCount,
                  ContentHandler* pContentHandler);
    void endTag(const XMLChar* name, ContentHandler* pContentHandler);
    void writeAttributes(AttributesImpl& attrs) override;

    XMLString _prefix;
    AttributesImpl _attrs;
};

// The element callbacks of the two namespace strategies are inline: the
// parser engine calls them directly when the strategy is of exactly that
// class, saving a call per tag.
inline void NoNamespacePrefixesStrategy::startTag(const XMLChar* name, const XMLChar** atts,
                                                  int specifiedCount, ContentHandler* pContentHandler)
{
    reportStart(name, atts, specifiedCount, pContentHandler, _attrs, false);
}

inline void NoNamespacePrefixesStrategy::endTag(const XMLChar* name, ContentHandler* pContentHandler)
{
    reportEnd(name, pContentHandler, false);
}

inline void NoNamespacePrefixesStrategy::startElement(const XMLChar* name, const XMLChar** atts,
                                                      int specifiedCount, ContentHandler* pContentHandler)
{
    KIVO_ASSERT(name && atts && pContentHandler);
    startTag(name, atts, specifiedCount, pContentHandler);
}

inline void NoNamespacePrefixesStrategy::endElement(const XMLChar* name, ContentHandler* pContentHandler)
{
    KIVO_ASSERT(name && pContentHandler);
    endTag(name, pContentHandler);
}

inline void NamespacePrefixesStrategy::startTag(const XMLChar* name, const XMLChar** atts, int specifiedCount,
                                                ContentHandler* pContentHandler)
{
    reportStart(name, atts, specifiedCount, pContentHandler, _attrs, true);
}

inline void NamespacePrefixesStrategy::endTag(const XMLChar* name, ContentHandler* pContentHandler)
{
    reportEnd(name, pContentHandler, true);
}

inline void NamespacePrefixesStrategy::startElement(const XMLChar* name, const XMLChar** atts,
                                                    int specifiedCount, ContentHandler* pContentHandler)
{
    KIVO_ASSERT(name && atts && pContentHandler);
    startTag(name, atts, specifiedCount, pContentHandler);
}

inline void NamespacePrefixesStrategy::endElement(const XMLChar* name, ContentHandler* pContentHandler)
{
    KIVO_ASSERT(name && pContentHandler);
    endTag(name, pContentHandler);
}

} // namespace XML
} // namespace Kivo

#endif
