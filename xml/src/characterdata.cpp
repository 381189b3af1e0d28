/*
 * Holds the text of character nodes and implements the DOM's editing calls on it. Edits work out
 * the complete new text and pass it to change(), which stores it and, when events are enabled,
 * reports the old and new values. Only appendData() has a shortcut around this.
 */
#include "kivo/xml/characterdata.h"

#include "kivo/xml/domexception.h"

namespace Kivo
{
namespace XML
{

CharacterData::CharacterData(Document* pOwnerDocument, const XMLString& data)
    : AbstractNode(pOwnerDocument), _data(data)
{
}

CharacterData::CharacterData(Document* pOwnerDocument, const XMLChar* pData, std::size_t length)
    : AbstractNode(pOwnerDocument), _data(pData, length)
{
}

CharacterData::CharacterData(Document* pOwnerDocument, const CharacterData& data)
    : AbstractNode(pOwnerDocument, data), _data(data._data)
{
}

CharacterData::~CharacterData() {}

void CharacterData::setData(const XMLString& data)
{
    change(data);
}

unsigned long CharacterData::length() const
{
    return static_cast<unsigned long>(_data.length());
}

// The count may run past the end and is then cut short. For "abc", offset 1 with count 10 gives
// "bc", while offset 3 throws.
XMLString CharacterData::substringData(unsigned long offset, unsigned long count) const
{
    checkOffset(offset);
    return _data.substr(offset, count);
}

void CharacterData::appendData(const XMLString& arg)
{
    // Without listeners to tell the old value, append in place: text that
    // arrives in many small pieces must not cost a copy of all before it.
    if (eventsEnabled())
        change(_data + arg);
    else
        _data.append(arg);
}

void CharacterData::insertData(unsigned long offset, const XMLString& arg)
{
    // An offset equal to the length is allowed here, unlike in checkOffset(), because inserting at
    // the end is meaningful.
    if (offset > _data.length())
        throw DOMException(DOMException::INDEX_SIZE_ERR);
    change(XMLString(_data).insert(offset, arg));
}

void CharacterData::deleteData(unsigned long offset, unsigned long count)
{
    checkOffset(offset);
    // The edit is made on a copy, so that change() still finds the old text in _data.
    change(XMLString(_data).erase(offset, count));
}

void CharacterData::replaceData(unsigned long offset, unsigned long count, const XMLString& arg)
{
    checkOffset(offset);
    change(XMLString(_data).replace(offset, count, arg));
}

// Text of nothing but whitespace gives an empty string. For "  ab " first is 2 and last is 3, so
// two characters are kept.
XMLString CharacterData::trimmedData() const
{
    static const char* const WHITESPACE = " \t\n\v\f\r";
    XMLString::size_type first = _data.find_first_not_of(WHITESPACE);
    if (first == XMLString::npos)
        return XMLString();
    XMLString::size_type last = _data.find_last_not_of(WHITESPACE);
    return _data.substr(first, last - first + 1);
}

const XMLString& CharacterData::getNodeValue() const
{
    return _data;
}

void CharacterData::setNodeValue(const XMLString& value)
{
    setData(value);
}

void CharacterData::change(const XMLString& data)
{
    if (eventsEnabled())
    {
        // The old text is copied only when an event will carry it.
        XMLString oldData = _data;
        _data = data;
        dispatchCharacterDataModified(oldData, _data);
    }
    else
        _data = data;
}

// Requires an existing character at the offset, so with empty data even offset 0 throws.
void CharacterData::checkOffset(unsigned long offset) const
{
    if (offset >= _data.length())
        throw DOMException(DOMException::INDEX_SIZE_ERR);
}

} // namespace XML
} // namespace Kivo
