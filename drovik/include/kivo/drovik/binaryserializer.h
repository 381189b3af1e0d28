#ifndef KIVO_DROVIK_BINARYSERIALIZER_H
#define KIVO_DROVIK_BINARYSERIALIZER_H

#include "kivo/binarywriter.h"
#include "kivo/drovik/serializer.h"

#include <optional>
#include <string>

namespace Kivo
{
namespace Drovik
{

// Writes messages in the compact binary format of the TCP transport: a
// byte-order mark, an optional end point, "!msg", a type code, the message
// name, the values in call order without their names, and "!eom". Numbers
// go out in the host's byte order, which the mark announces.
class BinarySerializer : public Serializer
{
public:
    static const std::string MESSAGE_START_TAG;
    static const std::string MESSAGE_END_TAG;

    BinarySerializer();
    ~BinarySerializer() override;

    // The address of the target object, written by transports in front of
    // requests and events: the type id, then the object id.
    void serializeEndPoint(const std::string& objectId, const std::string& typeId);

    // Fails with NullPointerException before the first setup.
    void serializeMessageBegin(const std::string& name, MessageType type) override;
    void serializeMessageEnd(const std::string& name, MessageType type) override;
    // A fault message carries the exception's name, message and class name.
    void serializeFaultMessage(const std::string& name, Kivo::Exception& exc) override;
    void serializeStructBegin(const std::string& name) override;
    void serializeStructEnd(const std::string& name) override;
    void serializeSequenceBegin(const std::string& name, Kivo::UInt32 length) override;
    void serializeSequenceEnd(const std::string& name) override;
    void serializeNullableBegin(const std::string& name, bool isNull) override;
    void serializeNullableEnd(const std::string& name) override;
    void serialize(const std::string& name, const std::vector<char>& value) override;
    void serialize(const std::string& name, const std::string& value) override;
    void serialize(const std::string& name, char value) override;
    void serialize(const std::string& name, double value) override;
    void serialize(const std::string& name, float value) override;
    void serialize(const std::string& name, bool value) override;
    void serialize(const std::string& name, Kivo::UInt64 value) override;
    void serialize(const std::string& name, Kivo::Int64 value) override;
    // long and unsigned long travel as 8 bytes, widened to 64 bits.
    void serialize(const std::string& name, unsigned long value) override;
    void serialize(const std::string& name, long value) override;
    void serialize(const std::string& name, Kivo::UInt32 value) override;
    void serialize(const std::string& name, Kivo::Int32 value) override;
    void serialize(const std::string& name, Kivo::UInt16 value) override;
    void serialize(const std::string& name, Kivo::Int16 value) override;
    void serialize(const std::string& name, Kivo::UInt8 value) override;
    void serialize(const std::string& name, Kivo::Int8 value) override;

protected:
    void resetImpl() override;
    // Attaches a new writer and writes the byte-order mark at once.
    void setupImpl(std::ostream& out) override;

private:
    BinaryWriter& writer();

    // Made again in place by each setup, on the stream of the setup.
    std::optional<BinaryWriter> _writer;
    std::ostream* _pOut = nullptr;
};

} // namespace Drovik
} // namespace Kivo

#endif
