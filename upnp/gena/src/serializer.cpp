/*
 * Writes an event message as an XML property set, with one property element per value. Between
 * setup and reset, serializeMessageBegin opens the document and its root, each serializeData call
 * adds one property, and serializeMessageEnd closes what was opened. They share the writer, and
 * _currentName carries an element name from the start of the message to the values.
 */
#include "kivo/upnp/gena/serializer.h"

#include "kivo/bugcheck.h"
#include "kivo/xml/xmlwriter.h"

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

const std::string Serializer::EMPTY_STRING;
const std::string Serializer::UPNP_EVENT_NAMESPACE = "urn:schemas-upnp-org:event-1-0";
const std::string Serializer::UPNP_PROPERTY = "property";
const std::string Serializer::UPNP_PROPERTYSET = "propertyset";

namespace
{

const std::string EVENT_PREFIX = "e";
const std::string VALUE_PARAM = "value";

} // namespace

Serializer::Serializer() : _pStream(nullptr) {}

Serializer::~Serializer() = default;

void Serializer::setupImpl(std::ostream& out)
{
    // The old writer is gone before the new one is made. The stream must stay valid until the
    // reset, as _pStream and the writer go on referring to it.
    _pWriter.reset();
    _pWriter.reset(new Kivo::XML::XMLWriter(out, Kivo::XML::XMLWriter::WRITE_DECLARATION |
                                                     Kivo::XML::XMLWriter::PRETTY_PRINT));
    _pWriter->setNewLine(Kivo::XML::XMLWriter::NEWLINE_LF);
    _pStream = &out;
}

void Serializer::resetImpl()
{
    _pWriter.reset();
    _pStream = nullptr;
}

void Serializer::serializeMessageBegin(const std::string& name, MessageType type)
{
    KIVO_ASSERT(_pWriter.get());
    if (type != MESSAGE_EVENT)
        KIVO_BUGCHECK();
    _pWriter->startDocument();
    // The mapping has to come before the root element for the prefix to apply to it;
    // serializeMessageEnd undoes these calls in reverse order.
    _pWriter->startPrefixMapping(EVENT_PREFIX, UPNP_EVENT_NAMESPACE);
    _pWriter->startElement(UPNP_EVENT_NAMESPACE, UPNP_PROPERTYSET, EMPTY_STRING);
    _currentName = name;
}

void Serializer::serializeMessageEnd(const std::string&, MessageType type)
{
    if (type != MESSAGE_EVENT)
        KIVO_BUGCHECK();
    KIVO_ASSERT(_pWriter.get());
    _pWriter->endElement(UPNP_EVENT_NAMESPACE, UPNP_PROPERTYSET, EMPTY_STRING);
    _pWriter->endPrefixMapping(EVENT_PREFIX);
    _pWriter->endDocument();
}

// Faults, structs, sequences and nullables leave no mark in the output: a value inside one that
// reaches serializeData becomes a flat property.
void Serializer::serializeFaultMessage(const std::string&, Kivo::Exception&) {}

void Serializer::serializeStructBegin(const std::string&) {}

void Serializer::serializeStructEnd(const std::string&) {}

void Serializer::serializeSequenceBegin(const std::string&, Kivo::UInt32) {}

void Serializer::serializeSequenceEnd(const std::string&) {}

void Serializer::serializeNullableBegin(const std::string&, bool) {}

void Serializer::serializeNullableEnd(const std::string&) {}

void Serializer::serializeData(const std::string& name, const std::string& text)
{
    KIVO_ASSERT(_pWriter.get());
    // The name "value" keeps the current name: in a message begun as "Volume", the text "7" is
    // written as a Volume element. Another name replaces it and stays in force for later "value"
    // calls.
    if (name != VALUE_PARAM)
        _currentName = name;
    _pWriter->startElement(UPNP_EVENT_NAMESPACE, UPNP_PROPERTY, EMPTY_STRING);
    _pWriter->startElement(EMPTY_STRING, _currentName, EMPTY_STRING);
    _pWriter->characters(text);
    _pWriter->endElement(EMPTY_STRING, _currentName, EMPTY_STRING);
    _pWriter->endElement(UPNP_EVENT_NAMESPACE, UPNP_PROPERTY, EMPTY_STRING);
}

void Serializer::serialize(const std::string& name, bool value)
{
    // The cast selects the integer overload, so true is written as 1 and false as 0.
    serialize(name, static_cast<Kivo::Int32>(value ? 1 : 0));
}

} // namespace GENA
} // namespace UPnP
} // namespace Kivo
