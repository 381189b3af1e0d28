/*
 * Keeps an element's attributes in a list of slots that is refilled again and again. Only the
 * first _size slots are live; those behind them are spares whose strings keep their storage. The
 * content may also be pending, held by a NamespaceStrategy until somebody needs it, so methods
 * that touch slots call fillPending() first, and those that replace everything drop the pending
 * strategy instead. Lookups by name go through getIndex(), and a miss is answered from the shared
 * _empty record.
 */
#include "kivo/xml/attributesimpl.h"

#include "kivo/bugcheck.h"
#include "kivo/xml/namespacestrategy.h"

#include <algorithm>

namespace Kivo
{
namespace XML
{

namespace
{

const XMLString CDATA = "CDATA";

} // namespace

// The _empty record serves both as the pattern for new slots and as the answer for attributes that
// are not there, which is why its type is CDATA.
AttributesImpl::AttributesImpl() : _empty{XMLString(), XMLString(), XMLString(), XMLString(), CDATA, false} {}

AttributesImpl::AttributesImpl(const AttributesImpl& attributes)
    : Attributes(attributes), _attributes(attributes.begin(), attributes.end()), _size(attributes._size),
      _empty(attributes._empty)
{
}

// Delegates first so that _empty is complete before setAttributes() adds slots copied from it.
AttributesImpl::AttributesImpl(const Attributes& attributes) : AttributesImpl()
{
    setAttributes(attributes);
}

AttributesImpl::~AttributesImpl() {}

AttributesImpl& AttributesImpl::operator=(const AttributesImpl& attributes)
{
    if (&attributes != this)
    {
        // The source has to be filled before its size and slots are read. Our own pending records
        // can go unwritten, since they would be overwritten anyway.
        attributes.fillPending();
        _pPendingStrategy = nullptr;
        // Existing slots take the values in place, keeping their storage.
        if (_attributes.size() < attributes._size)
            _attributes.resize(attributes._size, _empty);
        // The vector never shrinks here. Two attributes assigned to a list with five slots leave
        // five slots, of which two are live and three are spare.
        std::copy(attributes.begin(), attributes.end(), _attributes.begin());
        _size = attributes._size;
    }
    return *this;
}

void AttributesImpl::setAttributes(const Attributes& attributes)
{
    // Without this test the list would set its own size to zero and then copy nothing.
    if (&attributes == this)
        return;
    // Must be dropped before the first add, or nextSlot() would write the old records in front of
    // the new ones.
    _pPendingStrategy = nullptr;
    _size = 0;
    int count = attributes.getLength();
    _attributes.reserve(count);
    for (int i = 0; i < count; ++i)
    {
        addAttribute(attributes.getURI(i), attributes.getLocalName(i), attributes.getQName(i),
                     attributes.getType(i), attributes.getValue(i));
    }
}

void AttributesImpl::addAttribute(const XMLString& namespaceURI, const XMLString& localName,
                                  const XMLString& qname, const XMLString& type, const XMLString& value)
{
    addAttribute(namespaceURI, localName, qname, type, value, true);
}

void AttributesImpl::addAttribute(const XMLString& namespaceURI, const XMLString& localName,
                                  const XMLString& qname, const XMLString& type, const XMLString& value,
                                  bool specified)
{
    // Taking the slot comes first because it settles pending records and raises _size; only then
    // is _size - 1 the index of the new attribute.
    nextSlot();
    const int i = static_cast<int>(_size) - 1;
    setAttribute(i, namespaceURI, localName, qname, type, value);
    // Comes after setAttribute(), which marks each attribute it writes as specified.
    at(i).specified = specified;
}

void AttributesImpl::addAttribute(const XMLChar* namespaceURI, const XMLChar* localName, const XMLChar* qname,
                                  const XMLChar* type, const XMLChar* value, bool specified)
{
    // A null string stands for an empty one.
    auto text = [](const XMLChar* p) { return p ? p : ""; };
    Attribute& attr = nextSlot();
    attr.localName = text(localName);
    attr.namespaceURI = text(namespaceURI);
    attr.qname = text(qname);
    attr.value = text(value);
    attr.type = text(type);
    attr.specified = specified;
}

// The caller fills in the returned slot. The reference is good only until the list grows, so
// finish with it before adding another.
AttributesImpl::Attribute& AttributesImpl::addAttribute()
{
    // Reset field by field: clearing keeps the storage, and the type is
    // mostly the default already.
    Attribute& attr = nextSlot();
    attr.localName.clear();
    attr.namespaceURI.clear();
    attr.qname.clear();
    attr.value.clear();
    if (attr.type != _empty.type)
        attr.type = _empty.type;
    attr.specified = _empty.specified;
    return attr;
}

// Names tend to repeat in the same slot from element to element, so they are compared first and
// written only when they differ. Values seldom repeat and are assigned directly. The type is not
// written here.
void AttributesImpl::addReusing(const XMLString& namespaceURI, const XMLString& localName,
                                const XMLString& qname, const XMLString& value, bool specified)
{
    auto assign = [](XMLString& target, const XMLString& source)
    {
        if (target != source)
            target = source;
    };
    Attribute& attr = reuseSlot();
    assign(attr.namespaceURI, namespaceURI);
    assign(attr.localName, localName);
    assign(attr.qname, qname);
    attr.value = value;
    attr.specified = specified;
}

void AttributesImpl::writePending() const
{
    // Only the strategy's own list is ever pending, and it is not a const
    // object: the records are written as if they had been all along.
    AttributesImpl& self = const_cast<AttributesImpl&>(*this);
    NamespaceStrategy* pStrategy = self._pPendingStrategy;
    // Cleared before the call, because writeAttributes() works on this very list and methods it
    // uses would otherwise start the filling again.
    self._pPendingStrategy = nullptr;
    pStrategy->writeAttributes(self);
}

// Pending records go in first so that the new attribute lands behind them. A reused slot still
// holds its former strings, so callers must set each field. With two live out of five slots this
// returns slot 2 and makes _size 3, without touching the vector's size.
AttributesImpl::Attribute& AttributesImpl::nextSlot()
{
    fillPending();
    // Slots past the live ones keep their strings' storage from earlier
    // use, so refilling the list element after element allocates nothing.
    if (_size == _attributes.size())
        _attributes.push_back(_empty);
    return _attributes[_size++];
}

void AttributesImpl::removeAttribute(int i)
{
    fillPending();
    if (i >= 0 && i < static_cast<int>(_size))
    {
        // Rotating moves the removed slot just behind the live ones instead of destroying it, so
        // its storage can be reused. Removing index 1 from a, b, c gives a, c, b with _size 2. An
        // index out of range does nothing, and the overloads below rely on this when getIndex()
        // returns -1.
        std::rotate(_attributes.begin() + i, _attributes.begin() + i + 1, _attributes.begin() + _size);
        --_size;
    }
}

void AttributesImpl::removeAttribute(const XMLString& qname)
{
    removeAttribute(getIndex(qname));
}

void AttributesImpl::removeAttribute(const XMLString& namespaceURI, const XMLString& localName)
{
    removeAttribute(getIndex(namespaceURI, localName));
}

// No slot is destroyed, so the next element can reuse their strings.
void AttributesImpl::clear()
{
    _pPendingStrategy = nullptr;
    _size = 0;
}

void AttributesImpl::reserve(std::size_t size)
{
    _attributes.reserve(size);
}

// Replaces a live attribute; the index must be in range, as at() asserts. It never extends the
// list.
void AttributesImpl::setAttribute(int i, const XMLString& namespaceURI, const XMLString& localName,
                                  const XMLString& qname, const XMLString& type, const XMLString& value)
{
    Attribute& attr = at(i);
    attr.namespaceURI = namespaceURI;
    attr.localName = localName;
    attr.qname = qname;
    attr.type = type;
    attr.value = value;
    attr.specified = true;
}

void AttributesImpl::setValue(int i, const XMLString& value)
{
    Attribute& attr = at(i);
    attr.value = value;
    attr.specified = true;
}

// An unknown name is ignored rather than added. A value that does get set also marks the attribute
// as specified.
void AttributesImpl::setValue(const XMLString& qname, const XMLString& value)
{
    int i = getIndex(qname);
    if (i >= 0)
        setValue(i, value);
}

void AttributesImpl::setValue(const XMLString& namespaceURI, const XMLString& localName,
                              const XMLString& value)
{
    int i = getIndex(namespaceURI, localName);
    if (i >= 0)
        setValue(i, value);
}

// This setter and the three after it leave the specified flag alone, since only the description
// changes, not the value.
void AttributesImpl::setLocalName(int i, const XMLString& localName)
{
    at(i).localName = localName;
}

void AttributesImpl::setQName(int i, const XMLString& qname)
{
    at(i).qname = qname;
}

void AttributesImpl::setType(int i, const XMLString& type)
{
    at(i).type = type;
}

void AttributesImpl::setURI(int i, const XMLString& namespaceURI)
{
    at(i).namespaceURI = namespaceURI;
}

// A linear search that returns the first match, or -1. Both the URI and the local name have to be
// equal; the prefix plays no part.
int AttributesImpl::getIndex(const XMLString& namespaceURI, const XMLString& localName) const
{
    int i = 0;
    for (const Attribute& attr : *this)
    {
        if (attr.namespaceURI == namespaceURI && attr.localName == localName)
            return i;
        ++i;
    }
    return -1;
}

int AttributesImpl::getIndex(const XMLString& qname) const
{
    int i = 0;
    for (const Attribute& attr : *this)
    {
        if (attr.qname == qname)
            return i;
        ++i;
    }
    return -1;
}

int AttributesImpl::getLength() const
{
    return static_cast<int>(_size);
}

const XMLString& AttributesImpl::getLocalName(int i) const
{
    return at(i).localName;
}

const XMLString& AttributesImpl::getQName(int i) const
{
    return at(i).qname;
}

// A missing attribute yields the type of _empty, "CDATA", so the result does not tell whether the
// attribute exists. Use getIndex() for that.
const XMLString& AttributesImpl::getType(const XMLString& namespaceURI, const XMLString& localName) const
{
    return find(namespaceURI, localName)->type;
}

const XMLString& AttributesImpl::getType(const XMLString& qname) const
{
    return find(qname)->type;
}

const XMLString& AttributesImpl::getType(int i) const
{
    return at(i).type;
}

const XMLString& AttributesImpl::getValue(const XMLString& namespaceURI, const XMLString& localName) const
{
    return find(namespaceURI, localName)->value;
}

const XMLString& AttributesImpl::getValue(const XMLString& qname) const
{
    return find(qname)->value;
}

const XMLString& AttributesImpl::getValue(int i) const
{
    return at(i).value;
}

const XMLString& AttributesImpl::getURI(int i) const
{
    return at(i).namespaceURI;
}

// Filling comes before the assertion because _size may not count the pending records until then.
const AttributesImpl::Attribute& AttributesImpl::at(int i) const
{
    fillPending();
    KIVO_ASSERT(0 <= i && i < static_cast<int>(_size));
    return _attributes[i];
}

AttributesImpl::Attribute& AttributesImpl::at(int i)
{
    fillPending();
    KIVO_ASSERT(0 <= i && i < static_cast<int>(_size));
    return _attributes[i];
}

// Never returns null: a miss gives the address of _empty, so the getters can dereference the
// result unchecked. A pointer to a slot is good only until the list changes.
const AttributesImpl::Attribute* AttributesImpl::find(const XMLString& qname) const
{
    int i = getIndex(qname);
    return i >= 0 ? &_attributes[i] : &_empty;
}

const AttributesImpl::Attribute* AttributesImpl::find(const XMLString& namespaceURI,
                                                      const XMLString& localName) const
{
    int i = getIndex(namespaceURI, localName);
    return i >= 0 ? &_attributes[i] : &_empty;
}

} // namespace XML
} // namespace Kivo
