/*
 * Reads messages of the binary format from a stream: start tag, type code, name, values, end tag.
 * setupImpl attaches the stream and must come first; findMessage or deserializeMessageBegin then
 * reads the header, the value calls follow, and deserializeMessageEnd checks the closing tag. The
 * name arguments of the value calls are ignored, so values must be read in the order
 * BinarySerializer wrote them. _curLevel and the stack _sequenceLengths together tell a sequence's
 * own elements from values nested inside them, and a value call returns false once its sequence is
 * used up.
 */
#include "kivo/drovik/binarydeserializer.h"

#include "kivo/binarybuffer.h"
#include "kivo/binaryreader.h"
#include "kivo/bugcheck.h"
#include "kivo/drovik/binarymessagetype.h"
#include "kivo/drovik/binaryserializer.h"
#include "kivo/drovik/drovikexception.h"

#include <cstring>
#include <limits>
#include <string_view>

namespace Kivo
{
namespace Drovik
{

namespace
{

// Sequence counts are kept as int in _sequenceLengths, so a larger length would turn negative in
// the cast there.
const UInt32 LARGEST_COUNT = static_cast<UInt32>(std::numeric_limits<int>::max());

[[noreturn]] void throwBadStream()
{
    throw DeserializerException("unexpected end of, or bad stream");
}

} // namespace

BinaryDeserializer::BinaryDeserializer()
    : _maxLength(DEFAULT_MAX_LENGTH), _elementBytes(0), _headerRead(false), _messageType(MESSAGE_REQUEST),
      _curLevel(0)
{
}

BinaryDeserializer::~BinaryDeserializer() = default;

void BinaryDeserializer::setMaxLength(UInt32 maxLength)
{
    // A limit of 0xFFFFFFFF becomes 2147483647. With a limit of 0 only empty strings and sequences
    // are accepted.
    _maxLength = maxLength > LARGEST_COUNT ? LARGEST_COUNT : maxLength;
}

// On the path of every value read, as checkStream is: inline.
inline BinaryReader& BinaryDeserializer::reader()
{
    KIVO_ASSERT_NOT_NULL(_reader);
    return *_reader;
}

void BinaryDeserializer::setupImpl(std::istream& in)
{
    _pIn = &in;
    _reader.emplace(in, BinaryReader::NATIVE_BYTE_ORDER);
    // Consumes the mark that BinarySerializer::setupImpl writes, so it has to happen before any
    // message is read.
    _reader->readBOM();
}

void BinaryDeserializer::resetImpl()
{
    // The name is read again with the next header; what it holds until then
    // spares copying the name when the next message has the same one.
    _headerRead = false;
    _curLevel = 0;
    // The budget of admitElements is counted from one reset to the next.
    _elementBytes = 0;
    // Emptied in place: the stack keeps its storage for the next message.
    while (!_sequenceLengths.empty())
        _sequenceLengths.pop();
}

// Inline, with the throw kept out of line.
inline void BinaryDeserializer::checkStream()
{
    if (!reader().good())
        throwBadStream();
}

UInt32 BinaryDeserializer::readLength()
{
    UInt32 length = 0;
    reader().read7BitEncoded(length);
    checkStream();
    if (length > _maxLength)
        throw DeserializerException("announced length exceeds the limit");
    return length;
}

void BinaryDeserializer::readString(std::string& value)
{
    // A string shorter than 128 bytes buffered whole, with its length in
    // one byte, is taken from the buffer; when it is what value already
    // holds (the names of back-to-back messages), nothing is copied.
    reader();
    const char* p = nullptr;
    const std::streamsize available = BinaryFormat::buffered(*_pIn, p);
    if (available > 0 && !(p[0] & 0x80))
    {
        const std::size_t length = static_cast<unsigned char>(p[0]);
        // Strictly less, because the length byte is buffered too: 5 characters need 6 bytes
        // available. A length above the limit falls through to readLength, which throws.
        if (length <= _maxLength && static_cast<std::streamsize>(length) < available)
        {
            if (value.size() != length || std::memcmp(value.data(), p + 1, length) != 0)
                value.assign(p + 1, length);
            BinaryFormat::skipBuffered(*_pIn, static_cast<std::streamsize>(length) + 1);
            return;
        }
    }
    UInt32 length = readLength();
    // Grows with the bytes that arrive; a short stream fails the check.
    reader().readRaw(static_cast<std::streamsize>(length), value);
    checkStream();
}

void BinaryDeserializer::deserializeEndPoint(std::string& objectId, std::string& typeId)
{
    // The type comes before the object, the reverse of the parameters but the order
    // serializeEndPoint writes.
    readString(typeId);
    readString(objectId);
}

void BinaryDeserializer::findMessageImpl()
{
    // The tag and the type code in one read.
    char head[BinaryMessageType::TAG_SIZE + 1] = {};
    reader().readRaw(head, sizeof(head));
    if (std::memcmp(head, BinaryMessageType::START_TAG, BinaryMessageType::TAG_SIZE) != 0)
        throw DeserializerException("no valid message start tag found");
    // A stream that ends right after the tag passes the comparison above; it is reported here as a
    // bad stream, not as an invalid type code.
    checkStream();
    const UInt8 code = static_cast<UInt8>(head[BinaryMessageType::TAG_SIZE]);
    if (!BinaryMessageType::fromCode(code, _messageType))
        throw DeserializerException("invalid message type code");
    readString(_messageName);
    _headerRead = true;
    if (_messageType == MESSAGE_FAULT)
    {
        // Stands in for the increment of deserializeMessageBegin, so that deserializeMessageEnd
        // finds the level back at 0.
        ++_curLevel;
        std::string faultName;
        std::string faultMessage;
        std::string className;
        readString(faultName);
        readString(faultMessage);
        // Not passed on, but it must be read to reach the end tag.
        readString(className);
        deserializeMessageEnd(_messageName, MESSAGE_FAULT);
        throw RemoteException(faultName, faultMessage);
    }
}

// The header is read once and then kept, so a deserializeMessageBegin that follows uses the stored
// name and type and does not touch the stream. A fault message surfaces from the first call as a
// RemoteException.
SerializerBase::MessageType BinaryDeserializer::findMessage(std::string& name)
{
    if (!_headerRead)
        findMessageImpl();
    name = _messageName;
    return _messageType;
}

void BinaryDeserializer::deserializeMessageBegin(const std::string& name, MessageType type)
{
    if (!_headerRead)
        findMessageImpl();
    KIVO_ASSERT(name == _messageName && type == _messageType);
    ++_curLevel;
}

void BinaryDeserializer::deserializeMessageEnd(const std::string&, MessageType)
{
    // Every struct and sequence must have been ended by now, which leaves only the level added by
    // deserializeMessageBegin.
    --_curLevel;
    KIVO_ASSERT(_curLevel == 0);
    char tag[BinaryMessageType::TAG_SIZE] = {};
    reader().readRaw(tag, sizeof(tag));
    if (std::memcmp(tag, BinaryMessageType::END_TAG, BinaryMessageType::TAG_SIZE) != 0)
        throw DeserializerException("no valid message end tag found");
}

// On the path of every value read: inline.
inline bool BinaryDeserializer::handleVector()
{
    // Only a value at the level of the innermost open sequence is one of its elements. Members of
    // a struct element sit one level deeper and are not counted.
    if (_sequenceLengths.empty() || _sequenceLengths.top().second != _curLevel)
        return true;
    // Counts the element before it is read. For a length of 2 the count goes 2, 1, 0, -1, and the
    // third call returns false without reading anything.
    return --_sequenceLengths.top().first >= 0;
}

bool BinaryDeserializer::deserializeStructBegin(const std::string&, bool)
{
    if (!handleVector())
        return false;
    // Raised only after the struct has been counted as an element of the enclosing sequence. A
    // struct has no bytes of its own in the stream.
    ++_curLevel;
    checkStream();
    return true;
}

void BinaryDeserializer::deserializeStructEnd(const std::string&)
{
    --_curLevel;
}

bool BinaryDeserializer::deserializeSequenceBegin(const std::string&, bool, UInt32& length)
{
    if (!handleVector())
        return false;
    ++_curLevel;
    length = 0;
    length = readLength();
    // Pushed with the raised level, so that the next values count as elements of this sequence,
    // while the sequence itself was counted in the outer one by handleVector. A length of 0 makes
    // the first element call return false.
    _sequenceLengths.push(std::make_pair(static_cast<int>(length), _curLevel));
    return true;
}

// Charges count elements of elementSize bytes against a budget shared by all sequences since the
// last reset, so that many moderate lengths cannot add up past it. With 600 bytes left and 8-byte
// elements, 75 are admitted and 76 throw. An element size of 0 is charged nothing and skips the
// division.
void BinaryDeserializer::admitElements(UInt32 count, std::size_t elementSize)
{
    const UInt64 budget = ELEMENT_BYTES_PER_BYTE * _maxLength;
    // Divided, not multiplied: no element size overflows the sum.
    if (elementSize != 0 && count > (budget - _elementBytes) / elementSize)
        throw DeserializerException("announced sequences exceed the memory limit");
    _elementBytes += static_cast<UInt64>(count) * elementSize;
}

void BinaryDeserializer::deserializeSequenceEnd(const std::string&)
{
    KIVO_ASSERT(!_sequenceLengths.empty());
    // The sequence must be read until a call returns false. Stopping right after the last element
    // would leave the count at 0.
    KIVO_ASSERT(_sequenceLengths.top().first == -1);
    KIVO_ASSERT(_sequenceLengths.top().second == _curLevel);
    _sequenceLengths.pop();
    --_curLevel;
}

bool BinaryDeserializer::deserializeNullableBegin(const std::string&, bool, bool& isNull)
{
    if (_sequenceLengths.empty() || _sequenceLengths.top().second != _curLevel)
    {
        reader() >> isNull;
        checkStream();
        return true;
    }
    // A reference into the stack, as the count is changed in place. It is not lowered for a
    // non-null element, because the value read that follows does that in handleVector.
    int& remaining = _sequenceLengths.top().first;
    // Tested before the null flag is read; otherwise the byte after the sequence would be taken
    // for a flag. Lowering 0 to -1 gives deserializeSequenceEnd the count it expects.
    if (remaining <= 0)
    {
        --remaining;
        return false;
    }
    reader() >> isNull;
    // No value read follows a null element to count it, so count it here.
    if (isNull)
        --remaining;
    checkStream();
    return true;
}

void BinaryDeserializer::deserializeNullableEnd(const std::string&) {}

template <class T> bool BinaryDeserializer::readValue(T& value)
{
    if (!handleVector())
        return false;
    // Read into a temporary, so that value keeps its old content when the stream fails.
    T read{};
    reader() >> read;
    checkStream();
    value = read;
    return true;
}

// Reads a type whose width differs between platforms through the fixed Wire type that
// BinarySerializer used for it, and leaves value alone when the sequence is used up.
template <class Wire, class T> bool BinaryDeserializer::readWidened(T& value)
{
    Wire wide = 0;
    if (!readValue(wide))
        return false;
    value = static_cast<T>(wide);
    return true;
}

bool BinaryDeserializer::deserialize(const std::string&, bool, std::vector<char>& value)
{
    if (!handleVector())
        return false;
    // Has the same layout as a string, a length and then the raw bytes, so the limit and the
    // buffered path of readString apply here too.
    std::string bytes;
    readString(bytes);
    value.assign(bytes.begin(), bytes.end());
    return true;
}

bool BinaryDeserializer::deserialize(const std::string&, bool, std::string& value)
{
    if (!handleVector())
        return false;
    std::string read;
    readString(read);
    // Swapped in only after a complete read, which keeps value intact on an exception and avoids a
    // copy.
    value.swap(read);
    return true;
}

bool BinaryDeserializer::deserialize(const std::string&, bool, char& value)
{
    return readValue(value);
}

bool BinaryDeserializer::deserialize(const std::string&, bool, bool& value)
{
    return readValue(value);
}

bool BinaryDeserializer::deserialize(const std::string&, bool, double& value)
{
    return readValue(value);
}

bool BinaryDeserializer::deserialize(const std::string&, bool, float& value)
{
    return readValue(value);
}

bool BinaryDeserializer::deserialize(const std::string&, bool, UInt64& value)
{
    return readValue(value);
}

bool BinaryDeserializer::deserialize(const std::string&, bool, Int64& value)
{
    return readValue(value);
}

bool BinaryDeserializer::deserialize(const std::string&, bool, unsigned long& value)
{
    return readWidened<UInt64>(value);
}

bool BinaryDeserializer::deserialize(const std::string&, bool, long& value)
{
    return readWidened<Int64>(value);
}

bool BinaryDeserializer::deserialize(const std::string&, bool, UInt32& value)
{
    return readValue(value);
}

bool BinaryDeserializer::deserialize(const std::string&, bool, Int32& value)
{
    return readValue(value);
}

bool BinaryDeserializer::deserialize(const std::string&, bool, UInt16& value)
{
    return readValue(value);
}

bool BinaryDeserializer::deserialize(const std::string&, bool, Int16& value)
{
    return readValue(value);
}

bool BinaryDeserializer::deserialize(const std::string&, bool, UInt8& value)
{
    return readValue(value);
}

bool BinaryDeserializer::deserialize(const std::string&, bool, Int8& value)
{
    return readValue(value);
}

} // namespace Drovik
} // namespace Kivo
