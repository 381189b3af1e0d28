#ifndef KIVO_XML_INPUTSOURCE_H
#define KIVO_XML_INPUTSOURCE_H

#include "kivo/xml/xmlstring.h"

#include <istream>

namespace Kivo
{
namespace XML
{

// One input for a reader (a document or an external entity): identifiers
// and a stream. The source never owns its streams; whoever created a stream
// deletes it.
class InputSource
{
public:
    InputSource();
    explicit InputSource(const XMLString& systemId);
    explicit InputSource(std::istream& byteStream);
    ~InputSource();

    void setPublicId(const XMLString& publicId);
    void setSystemId(const XMLString& systemId);
    const XMLString& getPublicId() const { return _publicId; }
    const XMLString& getSystemId() const { return _systemId; }

    // Kept for the caller; the parser does not read it.
    void setEncoding(const XMLString& encoding);
    const XMLString& getEncoding() const { return _encoding; }

    void setByteStream(std::istream& istr);
    std::istream* getByteStream() const { return _pByteStream; }
    void setCharacterStream(std::istream& istr);
    std::istream* getCharacterStream() const { return _pCharacterStream; }

private:
    XMLString _publicId;
    XMLString _systemId;
    XMLString _encoding;
    std::istream* _pByteStream;
    std::istream* _pCharacterStream;
};

} // namespace XML
} // namespace Kivo

#endif
