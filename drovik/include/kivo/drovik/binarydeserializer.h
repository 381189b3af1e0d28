#ifndef KIVO_DROVIK_BINARYDESERIALIZER_H
#define KIVO_DROVIK_BINARYDESERIALIZER_H

#include "kivo/binaryreader.h"
#include "kivo/drovik/deserializer.h"

#include <optional>
#include <stack>
#include <string>
#include <utility>

namespace Kivo
{
namespace Drovik
{

// Reads messages of the binary format that BinarySerializer writes. The
// format has no names, so reads must come in the writer's order; the
// reader counts the elements of each open sequence and answers the read
// after the last element with false. Input comes from a peer: every
// announced length or count is checked against maxLength() before memory
// is reserved for it, and the elements the sequences of one message
// announce may take at most ELEMENT_BYTES_PER_BYTE times maxLength() bytes
// in memory (one byte of the message may announce an empty string of 32
// bytes). A fault message is raised as RemoteException.
class BinaryDeserializer : public Deserializer
{
public:
    // The default bound on lengths and counts read from the stream.
    static constexpr Kivo::UInt32 DEFAULT_MAX_LENGTH = 64 * 1024 * 1024;
    // The memory the elements of one message's sequences may take, per
    // byte of maxLength().
    static constexpr Kivo::UInt64 ELEMENT_BYTES_PER_BYTE = 4;

    BinaryDeserializer();
    ~BinaryDeserializer() override;

    // Bounds string and byte lengths and sequence counts; a larger one
    // fails with DeserializerException. Values above 2^31 - 1 are lowered
    // to it, since element counts are kept as signed numbers.
    void setMaxLength(Kivo::UInt32 maxLength);
    Kivo::UInt32 maxLength() const { return _maxLength; }

    // Reads the address written by BinarySerializer::serializeEndPoint.
    void deserializeEndPoint(std::string& objectId, std::string& typeId);

    MessageType findMessage(std::string& name) override;
    void deserializeMessageBegin(const std::string& name, MessageType type) override;
    void deserializeMessageEnd(const std::string& name, MessageType type) override;
    bool deserializeStructBegin(const std::string& name, bool isMandatory) override;
    void deserializeStructEnd(const std::string& name) override;
    bool deserializeSequenceBegin(const std::string& name, bool isMandatory, Kivo::UInt32& length) override;
    void deserializeSequenceEnd(const std::string& name) override;
    void admitElements(Kivo::UInt32 count, std::size_t elementSize) override;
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
    void resetImpl() override;
    // Attaches a new reader and reads the byte-order mark at once.
    void setupImpl(std::istream& in) override;

private:
    BinaryReader& reader();
    void findMessageImpl();
    // Whether the next value is present: false only for the read after
    // the last element of the innermost open sequence.
    bool handleVector();
    void checkStream();
    Kivo::UInt32 readLength();
    void readString(std::string& value);
    template <class T> bool readValue(T& value);
    template <class Wire, class T> bool readWidened(T& value);

    // Made again in place by each setup.
    std::optional<BinaryReader> _reader;
    // The stream of the last setup, whose buffer short strings come from.
    std::istream* _pIn = nullptr;
    Kivo::UInt32 _maxLength;
    // The memory the sequences of this message have announced so far.
    Kivo::UInt64 _elementBytes;
    bool _headerRead;
    std::string _messageName;
    MessageType _messageType;
    int _curLevel;
    // (remaining elements, nesting level inside the sequence), innermost on top.
    std::stack<std::pair<int, int>> _sequenceLengths;
};

} // namespace Drovik
} // namespace Kivo

#endif
