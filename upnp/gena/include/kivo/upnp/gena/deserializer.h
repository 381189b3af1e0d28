#ifndef KIVO_UPNP_GENA_DESERIALIZER_H
#define KIVO_UPNP_GENA_DESERIALIZER_H

#include "kivo/drovik/deserializer.h"

#include <string>
#include <utility>
#include <vector>

namespace Kivo
{
namespace UPnP
{
namespace GENA
{

// Reads a received property set. setup parses the whole body into
// (variable, value) pairs; each pair is then presented as one event
// message named after its variable, the last pair first. The caller pops
// a pair once its event has been handled.
class Deserializer : public Kivo::Drovik::Deserializer
{
public:
    // Property sets come from peers: a body longer than this many bytes
    // is refused with a DeserializerException while it is parsed.
    static const std::size_t MAX_BODY_SIZE = 1024 * 1024;

    Deserializer();
    ~Deserializer() override;

    // Names the last property; DeserializerException when none is left.
    MessageType findMessage(std::string& name) override;
    void deserializeMessageBegin(const std::string& name, MessageType type) override;
    void deserializeMessageEnd(const std::string& name, MessageType type) override;
    bool deserializeStructBegin(const std::string& name, bool isMandatory) override;
    void deserializeStructEnd(const std::string& name) override;
    bool deserializeSequenceBegin(const std::string& name, bool isMandatory, Kivo::UInt32& length) override;
    void deserializeSequenceEnd(const std::string& name) override;
    bool deserializeNullableBegin(const std::string& name, bool isMandatory, bool& isNull) override;
    void deserializeNullableEnd(const std::string& name) override;
    // Every value comes from the last property, whatever the name.
    bool deserialize(const std::string& name, bool isMandatory, std::vector<char>& value) override;
    bool deserialize(const std::string& name, bool isMandatory, std::string& value) override;
    bool deserialize(const std::string& name, bool isMandatory, char& value) override;
    bool deserialize(const std::string& name, bool isMandatory, bool& value) override;
    bool deserialize(const std::string& name, bool isMandatory, double& value) override;
    bool deserialize(const std::string& name, bool isMandatory, float& value) override;
    bool deserialize(const std::string& name, bool isMandatory, Kivo::UInt64& value) override;
    bool deserialize(const std::string& name, bool isMandatory, Kivo::Int64& value) override;
    bool deserialize(const std::string& name, bool isMandatory, unsigned long& value) override;
    bool deserialize(const std::string& name, bool isMandatory, long& value) override;
    bool deserialize(const std::string& name, bool isMandatory, Kivo::UInt32& value) override;
    bool deserialize(const std::string& name, bool isMandatory, Kivo::Int32& value) override;
    bool deserialize(const std::string& name, bool isMandatory, Kivo::UInt16& value) override;
    bool deserialize(const std::string& name, bool isMandatory, Kivo::Int16& value) override;
    bool deserialize(const std::string& name, bool isMandatory, Kivo::UInt8& value) override;
    bool deserialize(const std::string& name, bool isMandatory, Kivo::Int8& value) override;

    bool hasMoreProperties() const;
    // Removes the last property.
    void popProperty();
    using Kivo::Drovik::SerializerBase::popProperty;

protected:
    void setupImpl(std::istream& in) override;
    void resetImpl() override;

    // The value of the last property; DeserializerException when none is left.
    const std::string& deserializeOne();

private:
    // The last property; DeserializerException with message when none is left.
    const std::pair<std::string, std::string>& lastProperty(const char* message) const;

    std::istream* _pParsedStream;
    std::vector<std::pair<std::string, std::string>> _properties;
};

} // namespace GENA
} // namespace UPnP
} // namespace Kivo

#endif
