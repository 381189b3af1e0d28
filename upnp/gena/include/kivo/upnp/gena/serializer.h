#ifndef KIVO_UPNP_GENA_SERIALIZER_H
#define KIVO_UPNP_GENA_SERIALIZER_H

#include "kivo/drovik/textserializer.h"

#include <memory>
#include <string>

namespace Kivo
{
namespace XML
{
class XMLWriter;
}

namespace UPnP
{
namespace GENA
{

// Writes an event notification body: a property set holding one property
// per written value. The message name names the property of a value
// written under the parameter name "value"; any other parameter name
// names its own property, so one message can carry several variables.
class Serializer : public Kivo::Drovik::TextSerializer
{
public:
    static const std::string EMPTY_STRING;
    static const std::string UPNP_EVENT_NAMESPACE;
    static const std::string UPNP_PROPERTY;
    static const std::string UPNP_PROPERTYSET;

    Serializer();
    ~Serializer() override;

    // Only MESSAGE_EVENT is allowed; anything else is a bug check.
    void serializeMessageBegin(const std::string& name, MessageType type) override;
    void serializeMessageEnd(const std::string& name, MessageType type) override;
    // Events have no faults: writes nothing.
    void serializeFaultMessage(const std::string& name, Kivo::Exception& exc) override;
    // Property sets are flat: structure markers write nothing.
    void serializeStructBegin(const std::string& name) override;
    void serializeStructEnd(const std::string& name) override;
    void serializeSequenceBegin(const std::string& name, Kivo::UInt32 length) override;
    void serializeSequenceEnd(const std::string& name) override;
    void serializeNullableBegin(const std::string& name, bool isNull) override;
    void serializeNullableEnd(const std::string& name) override;
    void serialize(const std::string& name, bool value) override;
    using Kivo::Drovik::TextSerializer::serialize;

protected:
    void setupImpl(std::ostream& out) override;
    void resetImpl() override;

    // Writes one property holding text.
    void serializeData(const std::string& name, const std::string& text) override;

private:
    std::unique_ptr<Kivo::XML::XMLWriter> _pWriter;
    std::ostream* _pStream;
    std::string _currentName;
};

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
