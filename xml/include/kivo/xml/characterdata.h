#ifndef KIVO_XML_CHARACTERDATA_H
#define KIVO_XML_CHARACTERDATA_H

#include "kivo/xml/abstractnode.h"

namespace Kivo
{
namespace XML
{

// A node that carries text. Lengths and offsets count bytes of the UTF-8
// data. Offsets out of range raise INDEX_SIZE_ERR; a count reaching past the
// end stops at the end. Every change fires "DOMCharacterDataModified" while
// the document's events are enabled.
class CharacterData : public AbstractNode
{
public:
    const XMLString& getData() const { return _data; }
    void setData(const XMLString& data);
    unsigned long length() const;
    // offset must be below length().
    XMLString substringData(unsigned long offset, unsigned long count) const;
    void appendData(const XMLString& arg);
    // offset must not exceed length(); at length() it appends.
    void insertData(unsigned long offset, const XMLString& arg);
    // offset must be below length().
    void deleteData(unsigned long offset, unsigned long count);
    void replaceData(unsigned long offset, unsigned long count, const XMLString& arg);
    // The data without leading and trailing white space.
    XMLString trimmedData() const;

    const XMLString& getNodeValue() const override;
    void setNodeValue(const XMLString& value) override;

protected:
    CharacterData(Document* pOwnerDocument, const XMLString& data);
    // The data is the length characters at pData.
    CharacterData(Document* pOwnerDocument, const XMLChar* pData, std::size_t length);
    CharacterData(Document* pOwnerDocument, const CharacterData& data);
    ~CharacterData() override;

private:
    void change(const XMLString& data);
    void checkOffset(unsigned long offset) const;

    XMLString _data;
};

} // namespace XML
} // namespace Kivo

#endif
