/*
 * Describes where a document is read from: its identifiers, its encoding and up to two streams.
 * The streams are bare pointers that the empty destructor leaves alone, so ownership stays with
 * the caller.
 */
#include "kivo/xml/inputsource.h"

namespace Kivo
{
namespace XML
{

InputSource::InputSource() : _pByteStream(nullptr), _pCharacterStream(nullptr) {}

InputSource::InputSource(const XMLString& systemId)
    : _systemId(systemId), _pByteStream(nullptr), _pCharacterStream(nullptr)
{
}

InputSource::InputSource(std::istream& byteStream) : _pByteStream(&byteStream), _pCharacterStream(nullptr) {}

InputSource::~InputSource() {}

void InputSource::setPublicId(const XMLString& publicId)
{
    _publicId = publicId;
}

void InputSource::setSystemId(const XMLString& systemId)
{
    _systemId = systemId;
}

void InputSource::setEncoding(const XMLString& encoding)
{
    _encoding = encoding;
}

// Only the address is kept, so istr must outlive its use through this object.
void InputSource::setByteStream(std::istream& istr)
{
    _pByteStream = &istr;
}

void InputSource::setCharacterStream(std::istream& istr)
{
    _pCharacterStream = &istr;
}

} // namespace XML
} // namespace Kivo
