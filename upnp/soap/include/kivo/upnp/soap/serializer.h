#ifndef KIVO_UPNP_SOAP_SERIALIZER_H
#define KIVO_UPNP_SOAP_SERIALIZER_H

#include "kivo/drovik/textserializer.h"
#include "kivo/xml/attributesimpl.h"

#include <memory>
#include <ostream>
#include <string>

namespace Kivo
{
namespace XML
{
class XMLWriter;
}

namespace UPnP
{
namespace SOAP
{

// Writes UPnP control envelopes: action requests and responses (the action
// element in the namespace given by the PROP_NAMESPACE property, its
// arguments as plain child elements) and UPnPError faults. One envelope per
// setup(): the end of a message, of a top-level structure or a fault
// destroys the writer.
class Serializer : public Kivo::Drovik::TextSerializer
{
public:
    static const std::string SOAP_NAMESPACE;
    static const std::string SOAP_ENCODING;
    static const std::string SOAP_ENVELOPE_PREFIX;
    static const std::string SOAP_ACTION_PREFIX;
    static const std::string SOAP_ENVELOPE;
    static const std::string SOAP_BODY;
    static const std::string SOAP_ENCODING_STYLE;
    static const std::string SOAP_FAULT;
    static const std::string SOAP_FAULTCODE;
    static const std::string SOAP_FAULTSTRING;
    static const std::string SOAP_FAULTDETAIL;
    static const std::string SOAP_FAULTCODE_CLIENT;
    static const std::string SOAP_TRUE;
    static const std::string SOAP_FALSE;
    static const std::string UPNP_ERROR;
    static const std::string UPNP_ERROR_CODE;
    static const std::string UPNP_ERROR_DESCRIPTION;
    static const std::string UPNP_ERROR_NAMESPACE;
    static const std::string EMPTY_STRING;
    static const Kivo::XML::AttributesImpl EMPTY_ATTRIBUTES;

    Serializer();
    ~Serializer() override;

    void serializeMessageBegin(const std::string& name, MessageType type) override;
    void serializeMessageEnd(const std::string& name, MessageType type) override;
    // Writes a complete fault envelope: a UPnPException gives its code and
    // message, an unknown action (MethodNotFoundException) 401 "Invalid
    // Action", any other exception code 501 and its display text.
    void serializeFaultMessage(const std::string& name, Kivo::Exception& exc) override;
    void serializeStructBegin(const std::string& name) override;
    void serializeStructEnd(const std::string& name) override;
    // Sequences and nullables leave no trace of their own in the envelope.
    void serializeSequenceBegin(const std::string& name, Kivo::UInt32 length) override;
    void serializeSequenceEnd(const std::string& name) override;
    void serializeNullableBegin(const std::string& name, bool isNull) override;
    void serializeNullableEnd(const std::string& name) override;
    void serialize(const std::string& name, bool value) override;
    using Kivo::Drovik::TextSerializer::serialize;

protected:
    void setupImpl(std::ostream& out) override;
    void resetImpl() override;

    // One element holding text, in the namespace on top of PROP_NAMESPACE.
    void serializeData(const std::string& name, const std::string& text) override;

private:
    void startEnvelope();
    void endEnvelope();
    void finish();

    std::unique_ptr<Kivo::XML::XMLWriter> _pWriter;
    std::ostream* _pStream;
    int _depth;
};

} // namespace SOAP
} // namespace UPnP
} // namespace Kivo

#endif
