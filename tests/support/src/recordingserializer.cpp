/*
 * Turns serializer and deserializer calls into text lines in a Journal, so a test can compare the
 * exact order of calls. RecordingSerializer formats each value with the text() overloads;
 * ScriptedDeserializer goes the other way, looking values up by name and converting them with the
 * parse() overloads. Both put their prefix before each line, and the Journal does its own locking,
 * so several recorders can share one.
 */
#include "kivo/testsupport/recordingserializer.h"

#include "kivo/drovik/drovikexception.h"
#include "kivo/exception.h"

#include <sstream>

namespace Kivo
{
namespace Test
{

using Kivo::Drovik::SerializerBase;

namespace
{

// The dash fills the last field when no namespace is set, so a begin or end line does not lose a
// column.
std::string currentNamespace(const SerializerBase& serializer)
{
    static const std::string none("-");
    return serializer.getProperty(SerializerBase::PROP_NAMESPACE, none);
}

// Streams round floating-point values to six significant digits by default: 3.14159265 is noted as
// "3.14159".
template <class T> std::string text(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string text(bool value)
{
    return value ? "true" : "false";
}

// A stream would treat this type as a character and write 65 as "A"; the cast yields "65".
std::string text(Kivo::UInt8 value)
{
    return std::to_string(static_cast<unsigned>(value));
}

std::string text(Kivo::Int8 value)
{
    return std::to_string(static_cast<int>(value));
}

std::string text(const std::vector<char>& value)
{
    return std::string(value.begin(), value.end());
}

// Reading stops where the text no longer fits, without an error: "12 ms" gives 12 for an integer.
// Empty text leaves the value as it was, and a char skips leading blanks.
template <class T> void parse(const std::string& text, T& value)
{
    std::istringstream in(text);
    in >> value;
}

// Exact match only: "TRUE", "yes" and empty text all read as false.
void parse(const std::string& text, bool& value)
{
    value = text == "true" || text == "1";
}

void parse(const std::string& text, std::string& value)
{
    value = text;
}

void parse(const std::string& text, std::vector<char>& value)
{
    value.assign(text.begin(), text.end());
}

// Stream extraction would take just the first character of "65". Here the whole number is
// converted, then cut to eight bits, so "300" becomes 44; text without a leading number makes
// std::stoul throw.
void parse(const std::string& text, Kivo::UInt8& value)
{
    value = static_cast<Kivo::UInt8>(std::stoul(text));
}

void parse(const std::string& text, Kivo::Int8& value)
{
    value = static_cast<Kivo::Int8>(std::stoi(text));
}

} // namespace

void Journal::note(const std::string& line)
{
    FastMutex::ScopedLock lock(_mutex);
    _lines.push_back(line);
}

std::vector<std::string> Journal::lines() const
{
    FastMutex::ScopedLock lock(_mutex);
    return _lines;
}

// Works on the copy that lines() returns, so the lock is not held during the search. The prefix is
// cut off: with "call ", the line "call Stop" comes back as "Stop". An empty prefix returns all
// lines whole.
std::vector<std::string> Journal::linesOf(const std::string& prefix) const
{
    std::vector<std::string> result;
    for (const auto& line : lines())
    {
        if (line.compare(0, prefix.size(), prefix) == 0)
            result.push_back(line.substr(prefix.size()));
    }
    return result;
}

void Journal::clear()
{
    FastMutex::ScopedLock lock(_mutex);
    _lines.clear();
}

std::string messageTypeName(SerializerBase::MessageType type)
{
    switch (type)
    {
    case SerializerBase::MESSAGE_REQUEST:
        return "request";
    case SerializerBase::MESSAGE_REPLY:
        return "reply";
    case SerializerBase::MESSAGE_EVENT:
        return "event";
    case SerializerBase::MESSAGE_EVENT_REPLY:
        return "event-reply";
    case SerializerBase::MESSAGE_FAULT:
        return "fault";
    }
    // Reached only by a value that matches none of the cases above.
    return "unknown";
}

RecordingSerializer::RecordingSerializer(Journal& journal, const std::string& prefix)
    : prefix(prefix), _journal(journal)
{
}

// Common path of all recording calls. The failure is checked before the journal is written, so a
// call that fails leaves no line.
void RecordingSerializer::note(const std::string& call, const std::string& line)
{
    if (!failOn.empty() && call == failOn)
    {
        // Cleared before the throw, so the failure happens once and the next call of the same kind
        // is recorded again.
        failOn.clear();
        throw Kivo::IOException("recorded failure", call);
    }
    _journal.note(prefix + line);
}

void RecordingSerializer::serializeMessageBegin(const std::string& name, MessageType type)
{
    note("begin", "begin " + name + " " + messageTypeName(type) + " " + currentNamespace(*this));
}

void RecordingSerializer::serializeMessageEnd(const std::string& name, MessageType type)
{
    note("end", "end " + name + " " + messageTypeName(type) + " " + currentNamespace(*this));
}

void RecordingSerializer::serializeFaultMessage(const std::string& name, Kivo::Exception& exc)
{
    note("fault", "fault " + name + " " + exc.displayText() + " " + std::to_string(exc.code()));
}

void RecordingSerializer::serializeStructBegin(const std::string& name)
{
    note("struct", "struct " + name);
}

// Shares the call name "struct" with the begin call, so failOn set to "struct" hits whichever of
// the two comes next. Sequences and nullables work the same way.
void RecordingSerializer::serializeStructEnd(const std::string& name)
{
    note("struct", "struct-end " + name);
}

void RecordingSerializer::serializeSequenceBegin(const std::string& name, Kivo::UInt32 length)
{
    note("sequence", "sequence " + name + " " + std::to_string(length));
}

void RecordingSerializer::serializeSequenceEnd(const std::string& name)
{
    note("sequence", "sequence-end " + name);
}

void RecordingSerializer::serializeNullableBegin(const std::string& name, bool isNull)
{
    note("nullable", "nullable " + name + " " + text(isNull));
}

void RecordingSerializer::serializeNullableEnd(const std::string& name)
{
    note("nullable", "nullable-end " + name);
}

// Each value is noted with the tag of the overload that wrote it.
#define KIVO_RECORD_VALUE(TYPE, TAG)                                                                         \
    void RecordingSerializer::serialize(const std::string& name, TYPE value)                                 \
    {                                                                                                        \
        note(name, name + " " TAG " " + text(value));                                                        \
    }

// The value's own name serves as the call name, so failOn can pick out a single parameter. A
// UInt32 named "count" with value 7 is noted as "count ui4 7"; the digit in such tags is the size
// in bytes.
KIVO_RECORD_VALUE(const std::vector<char>&, "bytes")
KIVO_RECORD_VALUE(const std::string&, "string")
KIVO_RECORD_VALUE(char, "char")
KIVO_RECORD_VALUE(double, "double")
KIVO_RECORD_VALUE(float, "float")
KIVO_RECORD_VALUE(bool, "bool")
KIVO_RECORD_VALUE(Kivo::UInt64, "ui8")
KIVO_RECORD_VALUE(Kivo::Int64, "i8")
KIVO_RECORD_VALUE(unsigned long, "ulong")
KIVO_RECORD_VALUE(long, "long")
KIVO_RECORD_VALUE(Kivo::UInt32, "ui4")
KIVO_RECORD_VALUE(Kivo::Int32, "i4")
KIVO_RECORD_VALUE(Kivo::UInt16, "ui2")
KIVO_RECORD_VALUE(Kivo::Int16, "i2")
KIVO_RECORD_VALUE(Kivo::UInt8, "ui1")
KIVO_RECORD_VALUE(Kivo::Int8, "i1")

#undef KIVO_RECORD_VALUE

ScriptedDeserializer::ScriptedDeserializer(Journal& journal, const std::string& prefix)
    : prefix(prefix), _journal(journal)
{
}

SerializerBase::MessageType ScriptedDeserializer::findMessage(std::string& name)
{
    name = messageName;
    return messageType;
}

// The line is noted before anything can throw, so a rejected message still shows in the journal.
// The hook runs before the name check and can therefore still change messageName or throw an error
// of its own.
void ScriptedDeserializer::deserializeMessageBegin(const std::string& name, MessageType type)
{
    _journal.note(prefix + "begin " + name + " " + messageTypeName(type) + " " + currentNamespace(*this));
    if (onBegin)
        onBegin();
    // An empty messageName accepts any name.
    if (!messageName.empty() && name != messageName)
        throw Kivo::Drovik::WrongReplyException(name, messageName);
}

void ScriptedDeserializer::deserializeMessageEnd(const std::string& name, MessageType type)
{
    _journal.note(prefix + "end " + name + " " + messageTypeName(type) + " " + currentNamespace(*this));
}

bool ScriptedDeserializer::deserializeStructBegin(const std::string& name, bool)
{
    _journal.note(prefix + "struct " + name);
    return true;
}

void ScriptedDeserializer::deserializeStructEnd(const std::string& name)
{
    _journal.note(prefix + "struct-end " + name);
}

// Reports the sequence as absent with length 0, even when it is mandatory, so there are no
// elements to read.
bool ScriptedDeserializer::deserializeSequenceBegin(const std::string& name, bool, Kivo::UInt32& length)
{
    _journal.note(prefix + "sequence " + name);
    length = 0;
    return false;
}

void ScriptedDeserializer::deserializeSequenceEnd(const std::string& name)
{
    _journal.note(prefix + "sequence-end " + name);
}

// Reports the entry as present but null, in contrast to a sequence, which is reported as absent.
bool ScriptedDeserializer::deserializeNullableBegin(const std::string& name, bool, bool& isNull)
{
    _journal.note(prefix + "nullable " + name);
    isNull = true;
    return true;
}

void ScriptedDeserializer::deserializeNullableEnd(const std::string& name)
{
    _journal.note(prefix + "nullable-end " + name);
}

// Shared body of the deserialize overloads. The attempt is noted before the lookup, so missing
// values show up too. A missing optional value returns false and leaves the output untouched; a
// missing mandatory one throws. Lookup is by name alone, whatever struct is open, and the entry
// stays in the map for further reads.
template <class T>
bool ScriptedDeserializer::read(const std::string& name, bool isMandatory, const char* tag, T& value)
{
    _journal.note(prefix + "read " + name + " " + tag);
    auto it = values.find(name);
    if (it == values.end())
    {
        if (isMandatory)
            throw Kivo::Drovik::MissingParamException(name);
        return false;
    }
    parse(it->second, value);
    return true;
}

#define KIVO_READ_VALUE(TYPE, TAG)                                                                           \
    bool ScriptedDeserializer::deserialize(const std::string& name, bool isMandatory, TYPE& value)           \
    {                                                                                                        \
        return read(name, isMandatory, TAG, value);                                                          \
    }

KIVO_READ_VALUE(std::vector<char>, "bytes")
KIVO_READ_VALUE(std::string, "string")
KIVO_READ_VALUE(char, "char")
KIVO_READ_VALUE(bool, "bool")
KIVO_READ_VALUE(double, "double")
KIVO_READ_VALUE(float, "float")
KIVO_READ_VALUE(Kivo::UInt64, "ui8")
KIVO_READ_VALUE(Kivo::Int64, "i8")
KIVO_READ_VALUE(unsigned long, "ulong")
KIVO_READ_VALUE(long, "long")
KIVO_READ_VALUE(Kivo::UInt32, "ui4")
KIVO_READ_VALUE(Kivo::Int32, "i4")
KIVO_READ_VALUE(Kivo::UInt16, "ui2")
KIVO_READ_VALUE(Kivo::Int16, "i2")
KIVO_READ_VALUE(Kivo::UInt8, "ui1")
KIVO_READ_VALUE(Kivo::Int8, "i1")

#undef KIVO_READ_VALUE

} // namespace Test
} // namespace Kivo
