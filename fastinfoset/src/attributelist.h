#ifndef KIVO_FASTINFOSET_ATTRIBUTELIST_H
#define KIVO_FASTINFOSET_ATTRIBUTELIST_H

#include "kivo/bugcheck.h"
#include "kivo/xml/attributes.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace FastInfoset
{

// The attributes of the element being read. Names point into the document
// vocabulary, whose entries never move; a value either points to a table
// entry or is held in the record. Records are reused from element to
// element, so their strings keep their room and a document's attributes
// cost no allocation once the longest value has been seen. Qualified names
// and types are empty, as the parser has always reported them.
class AttributeList : public Kivo::XML::Attributes
{
public:
    AttributeList() : _length(0) {}

    void clear() { _length = 0; }

    // A new record named by the table entries; the caller fills the value
    // through the returned string or points it at a table entry.
    std::string& add(const std::string& uri, const std::string& localName)
    {
        std::string& value = addKeepingRoom(uri, localName);
        value.clear();
        return value;
    }
    // add() for a caller that sets the whole value: the record's value
    // still holds what it held, for the new one to be written over.
    std::string& addKeepingRoom(const std::string& uri, const std::string& localName)
    {
        if (_length == _records.size())
            _records.emplace_back();
        Record& r = _records[_length++];
        r.pUri = &uri;
        r.pLocalName = &localName;
        r.pValue = nullptr;
        return r.value;
    }
    // The last record's value is the table entry value.
    void setLastValue(const std::string& value) { _records[_length - 1].pValue = &value; }

    int getIndex(const std::string& namespaceURI, const std::string& localName) const override
    {
        for (std::size_t i = 0; i < _length; ++i)
        {
            if (*_records[i].pLocalName == localName && *_records[i].pUri == namespaceURI)
                return static_cast<int>(i);
        }
        return -1;
    }
    int getIndex(const std::string& qname) const override
    {
        // Every qualified name is empty.
        return qname.empty() && _length > 0 ? 0 : -1;
    }
    int getLength() const override { return static_cast<int>(_length); }
    const std::string& getLocalName(int i) const override { return *at(i).pLocalName; }
    const std::string& getQName(int i) const override
    {
        at(i);
        return _empty;
    }
    const std::string& getType(const std::string& namespaceURI, const std::string& localName) const override
    {
        return getIndex(namespaceURI, localName) >= 0 ? _empty : _cdata;
    }
    const std::string& getType(const std::string& qname) const override
    {
        return getIndex(qname) >= 0 ? _empty : _cdata;
    }
    const std::string& getType(int i) const override
    {
        at(i);
        return _empty;
    }
    const std::string& getValue(const std::string& namespaceURI, const std::string& localName) const override
    {
        int i = getIndex(namespaceURI, localName);
        return i >= 0 ? getValue(i) : _empty;
    }
    const std::string& getValue(const std::string& qname) const override
    {
        int i = getIndex(qname);
        return i >= 0 ? getValue(i) : _empty;
    }
    const std::string& getValue(int i) const override
    {
        const Record& r = at(i);
        return r.pValue ? *r.pValue : r.value;
    }
    const std::string& getURI(int i) const override { return *at(i).pUri; }

private:
    struct Record
    {
        const std::string* pUri = nullptr;
        const std::string* pLocalName = nullptr;
        const std::string* pValue = nullptr;
        std::string value;
    };

    const Record& at(int i) const
    {
        KIVO_ASSERT(0 <= i && static_cast<std::size_t>(i) < _length);
        return _records[static_cast<std::size_t>(i)];
    }

    std::vector<Record> _records;
    std::size_t _length;
    const std::string _empty;
    const std::string _cdata{"CDATA"};
};

} // namespace FastInfoset
} // namespace Kivo

#endif
