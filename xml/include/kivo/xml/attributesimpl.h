#ifndef KIVO_XML_ATTRIBUTESIMPL_H
#define KIVO_XML_ATTRIBUTESIMPL_H

#include "kivo/bugcheck.h"
#include "kivo/xml/attributes.h"

#include <vector>

namespace Kivo
{
namespace XML
{

class NamespaceStrategy;

// The attribute list that producers of events fill in and hand to
// startElement. Records keep the order they were added in; duplicate names
// are kept and lookups by name see the first. Lookups that miss answer -1,
// the type "CDATA" or the empty value; an index out of range is a failed
// assertion.
class AttributesImpl : public Attributes
{
public:
    struct Attribute
    {
        XMLString localName;
        XMLString namespaceURI;
        XMLString qname;
        XMLString value;
        XMLString type;
        // False when the attribute was defaulted rather than given.
        bool specified;
    };
    using AttributeVec = std::vector<Attribute>;
    using iterator = AttributeVec::const_iterator;

    AttributesImpl();
    AttributesImpl(const AttributesImpl& attributes);
    explicit AttributesImpl(const Attributes& attributes);
    ~AttributesImpl() override;
    AttributesImpl& operator=(const AttributesImpl& attributes);

    // Replaces the list by a copy of the source; every record comes out
    // marked specified.
    void setAttributes(const Attributes& attributes);

    void addAttribute(const XMLString& namespaceURI, const XMLString& localName, const XMLString& qname,
                      const XMLString& type, const XMLString& value);
    void addAttribute(const XMLString& namespaceURI, const XMLString& localName, const XMLString& qname,
                      const XMLString& type, const XMLString& value, bool specified);
    void addAttribute(const XMLChar* namespaceURI, const XMLChar* localName, const XMLChar* qname,
                      const XMLChar* type, const XMLChar* value, bool specified);
    // Appends an empty record (type "CDATA", not specified) for the caller
    // to fill in place; the reference is valid until the list next changes.
    Attribute& addAttribute();

    // An index out of range removes nothing.
    void removeAttribute(int i);
    void removeAttribute(const XMLString& qname);
    void removeAttribute(const XMLString& namespaceURI, const XMLString& localName);
    void clear();
    void reserve(std::size_t size);

    iterator begin() const
    {
        fillPending();
        return _attributes.begin();
    }
    iterator end() const
    {
        fillPending();
        return _attributes.begin() + static_cast<std::ptrdiff_t>(_size);
    }

    void setAttribute(int i, const XMLString& namespaceURI, const XMLString& localName,
                      const XMLString& qname, const XMLString& type, const XMLString& value);
    void setValue(int i, const XMLString& value);
    // Setters by name do nothing when no record matches.
    void setValue(const XMLString& qname, const XMLString& value);
    void setValue(const XMLString& namespaceURI, const XMLString& localName, const XMLString& value);
    // These leave the specified flag as it was.
    void setLocalName(int i, const XMLString& localName);
    void setQName(int i, const XMLString& qname);
    void setType(int i, const XMLString& type);
    void setURI(int i, const XMLString& namespaceURI);

    int getIndex(const XMLString& namespaceURI, const XMLString& localName) const override;
    int getIndex(const XMLString& qname) const override;
    int getLength() const override;
    const XMLString& getLocalName(int i) const override;
    const XMLString& getQName(int i) const override;
    const XMLString& getType(const XMLString& namespaceURI, const XMLString& localName) const override;
    const XMLString& getType(const XMLString& qname) const override;
    const XMLString& getType(int i) const override;
    const XMLString& getValue(const XMLString& namespaceURI, const XMLString& localName) const override;
    const XMLString& getValue(const XMLString& qname) const override;
    const XMLString& getValue(int i) const override;
    const XMLString& getURI(int i) const override;

private:
    friend class NamespaceStrategy;
    friend class DOMSerializer;
    friend class XMLWriter;

    // The SAX parser's list is written only when it is first read: while
    // a start tag's handler runs, the list knows how many attributes the
    // tag has and the strategy that writes them from the parser's own
    // list. A handler that only counts the attributes, or reads none,
    // costs nothing per attribute; the first read (by any accessor,
    // const or not) writes them all, as they would have been written
    // before the call. Being written by a read, the list is read by one
    // thread at a time.
    void setPending(NamespaceStrategy* pStrategy, std::size_t count)
    {
        _pPendingStrategy = pStrategy;
        _size = count;
    }
    // Ends the pending state after the call: a list nobody read is left
    // empty, not holding an earlier element's records.
    void dropPending()
    {
        if (_pPendingStrategy)
        {
            _pPendingStrategy = nullptr;
            _size = 0;
        }
    }
    // Inline: every accessor asks first.
    void fillPending() const
    {
        if (_pPendingStrategy)
            writePending();
    }
    void writePending() const;

    Attribute& nextSlot();
    // The next record with the strings of its earlier use left in place and
    // its flag reset: for the parser and the serializer, which overwrite
    // every name and the value, comparing first where consecutive lists
    // repeat names. Their lists are filled only this way, so every record
    // keeps the default type.
    Attribute& reuseSlot()
    {
        if (_size == _attributes.size())
            _attributes.push_back(_empty);
        Attribute& attr = _attributes[_size++];
        KIVO_ASSERT_DEBUG(attr.type == _empty.type);
        attr.specified = _empty.specified;
        return attr;
    }
    // Appends a record, copying only the names that differ from what the
    // reused record held: consecutive elements mostly repeat them.
    void addReusing(const XMLString& namespaceURI, const XMLString& localName, const XMLString& qname,
                    const XMLString& value, bool specified);
    const Attribute& at(int i) const;
    Attribute& at(int i);
    const Attribute* find(const XMLString& qname) const;
    const Attribute* find(const XMLString& namespaceURI, const XMLString& localName) const;

    // The first _size slots hold the attributes; the rest are kept for reuse.
    AttributeVec _attributes;
    std::size_t _size = 0;
    Attribute _empty;
    // Set while the records are still to be written (see setPending).
    NamespaceStrategy* _pPendingStrategy = nullptr;
};

} // namespace XML
} // namespace Kivo

#endif
