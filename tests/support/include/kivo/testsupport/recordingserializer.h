#ifndef KIVO_TESTSUPPORT_RECORDINGSERIALIZER_H
#define KIVO_TESTSUPPORT_RECORDINGSERIALIZER_H

// A serializer and a deserializer that write nothing and read from a
// script, and note every call in a journal, so a test compares what
// generated code did with the list of steps it must take.

#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/serializer.h"
#include "kivo/mutex.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Kivo
{
namespace Test
{

// Lines noted by the recording objects, in order; safe from several threads.
class Journal
{
public:
    void note(const std::string& line);
    std::vector<std::string> lines() const;
    // The lines that start with prefix, the prefix removed.
    std::vector<std::string> linesOf(const std::string& prefix) const;
    void clear();

private:
    mutable Kivo::FastMutex _mutex;
    std::vector<std::string> _lines;
};

// The message type as a word: "request", "reply", "event", "fault".
std::string messageTypeName(Kivo::Drovik::SerializerBase::MessageType type);

// Notes "begin <name> <type> <namespace>", "<name> <type tag> <value>",
// "end <name> <type> <namespace>" and "fault <name> <exception text> <code>",
// the namespace being the current "namespace" property or "-".
class RecordingSerializer : public Kivo::Drovik::Serializer
{
public:
    RecordingSerializer(Journal& journal, const std::string& prefix = std::string());

    // The next call of this name throws IOException "recorded failure".
    std::string failOn;
    // Starts every line noted.
    std::string prefix;

    void serializeMessageBegin(const std::string& name, MessageType type) override;
    void serializeMessageEnd(const std::string& name, MessageType type) override;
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
    void serialize(const std::string& name, unsigned long value) override;
    void serialize(const std::string& name, long value) override;
    void serialize(const std::string& name, Kivo::UInt32 value) override;
    void serialize(const std::string& name, Kivo::Int32 value) override;
    void serialize(const std::string& name, Kivo::UInt16 value) override;
    void serialize(const std::string& name, Kivo::Int16 value) override;
    void serialize(const std::string& name, Kivo::UInt8 value) override;
    void serialize(const std::string& name, Kivo::Int8 value) override;

protected:
    void setupImpl(std::ostream&) override {}
    void resetImpl() override {}

private:
    void note(const std::string& call, const std::string& line);

    Journal& _journal;
};

// Reads the values of a script by name and notes "begin <name> <type>
// <namespace>", "read <name> <type tag>" and "end <name> <type> <namespace>".
// A value the script lacks is absent: a mandatory one throws
// MissingParamException with its name.
class ScriptedDeserializer : public Kivo::Drovik::Deserializer
{
public:
    ScriptedDeserializer(Journal& journal, const std::string& prefix = std::string());

    // The message findMessage reports and deserializeMessageBegin expects.
    std::string messageName;
    MessageType messageType = MESSAGE_REQUEST;
    // Values as text: "true"/"false" for bool, decimal for numbers.
    std::map<std::string, std::string> values;
    // Run by deserializeMessageBegin after noting; a fault reply throws here.
    std::function<void()> onBegin;
    // Starts every line noted.
    std::string prefix;

    MessageType findMessage(std::string& name) override;
    void deserializeMessageBegin(const std::string& name, MessageType type) override;
    void deserializeMessageEnd(const std::string& name, MessageType type) override;
    bool deserializeStructBegin(const std::string& name, bool isMandatory) override;
    void deserializeStructEnd(const std::string& name) override;
    bool deserializeSequenceBegin(const std::string& name, bool isMandatory, Kivo::UInt32& length) override;
    void deserializeSequenceEnd(const std::string& name) override;
    bool deserializeNullableBegin(const std::string& name, bool isMandatory, bool& isNull) override;
    void deserializeNullableEnd(const std::string& name) override;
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

protected:
    void setupImpl(std::istream&) override {}
    void resetImpl() override {}

private:
    template <class T> bool read(const std::string& name, bool isMandatory, const char* tag, T& value);

    Journal& _journal;
};

} // namespace Test
} // namespace Kivo

#endif
