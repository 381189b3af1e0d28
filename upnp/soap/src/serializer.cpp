/*
 * Writes SOAP envelopes for UPnP control (action requests, replies and faults) through an XML
 * writer over the caller's stream. setupImpl() makes the writer; a message is then
 * serializeMessageBegin(), its arguments and serializeMessageEnd(), while serializeFaultMessage()
 * writes a whole envelope by itself. finish() flushes and drops the writer at the end of either,
 * so one setup serves one document, and a later write fails the assertion until the next setup.
 * The property stack carries the namespace for the elements, and _depth tells a struct inside a
 * message from one that is a document of its own.
 */
#include "kivo/upnp/soap/serializer.h"

#include "kivo/bugcheck.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/exception.h"
#include "kivo/numberformatter.h"
#include "kivo/upnp/upnpexception.h"
#include "kivo/xml/xmlwriter.h"

namespace Kivo
{
namespace UPnP
{
namespace SOAP
{

namespace
{

const int INVALID_ACTION_CODE = 401;
const std::string INVALID_ACTION = "Invalid Action";

} // namespace

const std::string Serializer::SOAP_NAMESPACE = "http://schemas.xmlsoap.org/soap/envelope/";
const std::string Serializer::SOAP_ENCODING = "http://schemas.xmlsoap.org/soap/encoding/";
const std::string Serializer::SOAP_ENVELOPE_PREFIX = "s";
const std::string Serializer::SOAP_ACTION_PREFIX = "u";
const std::string Serializer::SOAP_ENVELOPE = "Envelope";
const std::string Serializer::SOAP_BODY = "Body";
const std::string Serializer::SOAP_ENCODING_STYLE = "encodingStyle";
const std::string Serializer::SOAP_FAULT = "Fault";
const std::string Serializer::SOAP_FAULTCODE = "faultcode";
const std::string Serializer::SOAP_FAULTSTRING = "faultstring";
const std::string Serializer::SOAP_FAULTDETAIL = "detail";
const std::string Serializer::SOAP_FAULTCODE_CLIENT = "s:Client";
const std::string Serializer::SOAP_TRUE = "true";
const std::string Serializer::SOAP_FALSE = "false";
const std::string Serializer::UPNP_ERROR = "UPnPError";
const std::string Serializer::UPNP_ERROR_CODE = "errorCode";
const std::string Serializer::UPNP_ERROR_DESCRIPTION = "errorDescription";
const std::string Serializer::UPNP_ERROR_NAMESPACE = "urn:schemas-upnp-org:control-1-0";
const std::string Serializer::EMPTY_STRING;
const Kivo::XML::AttributesImpl Serializer::EMPTY_ATTRIBUTES;

namespace
{

void writeTextElement(Kivo::XML::XMLWriter& writer, const std::string& ns, const std::string& name,
                      const std::string& text)
{
    writer.startElement(ns, name, Serializer::EMPTY_STRING, Serializer::EMPTY_ATTRIBUTES);
    writer.characters(text);
    writer.endElement(ns, name, Serializer::EMPTY_STRING);
}

} // namespace

Serializer::Serializer() : _pStream(nullptr), _depth(0) {}

Serializer::~Serializer() = default;

void Serializer::setupImpl(std::ostream& out)
{
    _pWriter.reset();
    _pWriter.reset(new Kivo::XML::XMLWriter(out, Kivo::XML::XMLWriter::CANONICAL_FORM |
                                                     Kivo::XML::XMLWriter::WRITE_DECLARATION |
                                                     Kivo::XML::XMLWriter::PRETTY_PRINT));
    _pWriter->setNewLine(Kivo::XML::XMLWriter::NEWLINE_LF);
    _pStream = &out;
    // A message that failed half way leaves _depth above zero. Without this, a struct written as
    // the next document would skip startDocument().
    _depth = 0;
}

void Serializer::resetImpl()
{
    _pWriter.reset();
    _pStream = nullptr;
}

void Serializer::finish()
{
    if (_pStream)
        _pStream->flush();
    _pStream = nullptr;
    _pWriter.reset();
}

void Serializer::startEnvelope()
{
    Kivo::XML::AttributesImpl attributes;
    attributes.addAttribute(SOAP_NAMESPACE, SOAP_ENCODING_STYLE, EMPTY_STRING, EMPTY_STRING, SOAP_ENCODING);
    _pWriter->startDocument();
    // The prefix is mapped before the element starts, so that Envelope, its encodingStyle
    // attribute and Body come out with s: and the declaration stands on Envelope.
    _pWriter->startPrefixMapping(SOAP_ENVELOPE_PREFIX, SOAP_NAMESPACE);
    _pWriter->startElement(SOAP_NAMESPACE, SOAP_ENVELOPE, EMPTY_STRING, attributes);
    _pWriter->startElement(SOAP_NAMESPACE, SOAP_BODY, EMPTY_STRING, EMPTY_ATTRIBUTES);
}

void Serializer::endEnvelope()
{
    _pWriter->endElement(SOAP_NAMESPACE, SOAP_BODY, EMPTY_STRING);
    _pWriter->endElement(SOAP_NAMESPACE, SOAP_ENVELOPE, EMPTY_STRING);
    _pWriter->endPrefixMapping(SOAP_ENVELOPE_PREFIX);
    _pWriter->endDocument();
}

void Serializer::serializeMessageBegin(const std::string& name, MessageType type)
{
    KIVO_ASSERT(_pWriter.get());
    // Event types are rejected before anything is written.
    if (type == MESSAGE_EVENT || type == MESSAGE_EVENT_REPLY)
        KIVO_BUGCHECK();
    startEnvelope();
    ++_depth;
    // Without a namespace property this throws NotFoundException. The start of the envelope is
    // written and _depth raised by then, so a new setup must come before the next message.
    const std::string ns = getProperty(PROP_NAMESPACE);
    _pWriter->startPrefixMapping(SOAP_ACTION_PREFIX, ns);
    _pWriter->startElement(ns, name, EMPTY_STRING, EMPTY_ATTRIBUTES);
    // Arguments are unqualified.
    pushProperty(PROP_NAMESPACE, EMPTY_STRING);
}

void Serializer::serializeMessageEnd(const std::string& name, MessageType type)
{
    if (type == MESSAGE_EVENT || type == MESSAGE_EVENT_REPLY)
        KIVO_BUGCHECK();
    KIVO_ASSERT(_pWriter.get());
    // The empty namespace pushed for the arguments has to go first: the one below it is the
    // action's, which the end tag must match.
    popProperty(PROP_NAMESPACE);
    const std::string ns = getProperty(PROP_NAMESPACE);
    _pWriter->endElement(ns, name, EMPTY_STRING);
    _pWriter->endPrefixMapping(SOAP_ACTION_PREFIX);
    endEnvelope();
    --_depth;
    finish();
}

void Serializer::serializeFaultMessage(const std::string&, Kivo::Exception& exc)
{
    KIVO_ASSERT(_pWriter.get());
    // 501 stays for an exception that is neither of the two kinds tested below; its display text
    // is then the description.
    int code = 501;
    std::string description;
    if (const UPnPException* pUPnP = dynamic_cast<const UPnPException*>(&exc))
    {
        code = pUPnP->code();
        description = pUPnP->message();
    }
    else if (dynamic_cast<const Kivo::Drovik::MethodNotFoundException*>(&exc))
    {
        // An action the service does not have: control points expect the
        // standard code and text for it.
        code = INVALID_ACTION_CODE;
        description = INVALID_ACTION;
    }
    else
    {
        description = exc.displayText();
    }

    startEnvelope();
    _pWriter->startElement(SOAP_NAMESPACE, SOAP_FAULT, EMPTY_STRING, EMPTY_ATTRIBUTES);
    writeTextElement(*_pWriter, EMPTY_STRING, SOAP_FAULTCODE, SOAP_FAULTCODE_CLIENT);
    writeTextElement(*_pWriter, EMPTY_STRING, SOAP_FAULTSTRING, UPNP_ERROR);
    _pWriter->startElement(EMPTY_STRING, SOAP_FAULTDETAIL, EMPTY_STRING, EMPTY_ATTRIBUTES);
    // The empty prefix makes this namespace the default from UPnPError inwards. faultcode,
    // faultstring and detail are in no namespace, so the mapping must not start before them.
    _pWriter->startPrefixMapping(EMPTY_STRING, UPNP_ERROR_NAMESPACE);
    _pWriter->startElement(UPNP_ERROR_NAMESPACE, UPNP_ERROR, EMPTY_STRING, EMPTY_ATTRIBUTES);
    // The UPnPError children are in its default namespace, so they carry no
    // declaration of their own.
    writeTextElement(*_pWriter, UPNP_ERROR_NAMESPACE, UPNP_ERROR_CODE, Kivo::NumberFormatter::format(code));
    writeTextElement(*_pWriter, UPNP_ERROR_NAMESPACE, UPNP_ERROR_DESCRIPTION, description);
    _pWriter->endElement(UPNP_ERROR_NAMESPACE, UPNP_ERROR, EMPTY_STRING);
    _pWriter->endPrefixMapping(EMPTY_STRING);
    _pWriter->endElement(EMPTY_STRING, SOAP_FAULTDETAIL, EMPTY_STRING);
    _pWriter->endElement(SOAP_NAMESPACE, SOAP_FAULT, EMPTY_STRING);
    endEnvelope();
    finish();
}

void Serializer::serializeStructBegin(const std::string& name)
{
    KIVO_ASSERT(_pWriter.get());
    // At depth zero the struct is itself the document. Inside a message _depth is already 1, so no
    // second document is started: the struct takes it to 2 and serializeStructEnd() back to 1,
    // which leaves the writer in place for the message's end.
    if (_depth++ == 0)
        _pWriter->startDocument();
    _pWriter->startElement(getProperty(PROP_NAMESPACE, EMPTY_STRING), name, EMPTY_STRING, EMPTY_ATTRIBUTES);
}

void Serializer::serializeStructEnd(const std::string& name)
{
    KIVO_ASSERT(_pWriter.get());
    _pWriter->endElement(getProperty(PROP_NAMESPACE, EMPTY_STRING), name, EMPTY_STRING);
    if (--_depth == 0)
    {
        _pWriter->endDocument();
        finish();
    }
}

// A sequence has no element around it: two values named item are written as two item elements side
// by side, and an empty sequence leaves no trace in the text.
void Serializer::serializeSequenceBegin(const std::string&, Kivo::UInt32) {}

void Serializer::serializeSequenceEnd(const std::string&) {}

// A null value shows as the absence of its element, so neither call writes anything.
void Serializer::serializeNullableBegin(const std::string&, bool) {}

void Serializer::serializeNullableEnd(const std::string&) {}

void Serializer::serializeData(const std::string& name, const std::string& text)
{
    KIVO_ASSERT(_pWriter.get());
    // Outside a message no namespace need be set: the default given here leaves the element
    // unqualified.
    writeTextElement(*_pWriter, getProperty(PROP_NAMESPACE, EMPTY_STRING), name, text);
}

void Serializer::serialize(const std::string& name, bool value)
{
    // A boolean argument goes out as 1 or 0, not as a word.
    serialize(name, static_cast<Kivo::Int32>(value ? 1 : 0));
}

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo
