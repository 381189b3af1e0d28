/*
 * Writes messages in the binary format that BinaryDeserializer reads. setupImpl attaches the
 * stream and must come first; then serializeMessageBegin, the values and serializeMessageEnd
 * follow in that order. Member names are ignored and structs leave no bytes, so the order of the
 * calls alone gives the values their meaning, and the reader has to repeat it. Strings, byte
 * vectors and sequences carry their length in front.
 */
#include "kivo/drovik/binaryserializer.h"

#include "kivo/binarybuffer.h"
#include "kivo/binarywriter.h"
#include "kivo/bugcheck.h"
#include "kivo/drovik/binarymessagetype.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/exception.h"

#include <cstring>

namespace Kivo
{
namespace Drovik
{

const std::string BinarySerializer::MESSAGE_START_TAG(BinaryMessageType::START_TAG);
const std::string BinarySerializer::MESSAGE_END_TAG(BinaryMessageType::END_TAG);

BinarySerializer::BinarySerializer() = default;

BinarySerializer::~BinarySerializer() = default;

// On the path of every value written: inline.
inline BinaryWriter& BinarySerializer::writer()
{
    KIVO_ASSERT_NOT_NULL(_writer);
    return *_writer;
}

void BinarySerializer::setupImpl(std::ostream& out)
{
    _pOut = &out;
    _writer.emplace(out, BinaryWriter::NATIVE_BYTE_ORDER);
    // Written once per setup, ahead of the first message, where BinaryDeserializer::setupImpl
    // reads it.
    _writer->writeBOM();
}

void BinarySerializer::resetImpl() {}

void BinarySerializer::serializeEndPoint(const std::string& objectId, const std::string& typeId)
{
    writer() << typeId << objectId;
}

void BinarySerializer::serializeMessageBegin(const std::string& name, MessageType type)
{
    BinaryWriter& w = writer();
    UInt8 code = 0;
    // A type without a code is a programming error, not bad input, hence the bug check and no
    // exception.
    if (!BinaryMessageType::toCode(type, code))
        KIVO_BUGCHECK();
    // The tag, the code and a name shorter than 128 bytes (its length in
    // one byte) go into the buffer together when it has room.
    const std::size_t size = name.size();
    // The 2 stands for the code and the length byte: a name of 10 characters needs TAG_SIZE + 12
    // bytes.
    const std::streamsize head = static_cast<std::streamsize>(BinaryMessageType::TAG_SIZE + 2 + size);
    if (size < 0x80)
    {
        if (char* p = BinaryFormat::roomFor(*_pOut, head))
        {
            std::memcpy(p, BinaryMessageType::START_TAG, BinaryMessageType::TAG_SIZE);
            p[BinaryMessageType::TAG_SIZE] = static_cast<char>(code);
            // Below 128 the 7-bit encoding of a length is the plain byte with its top bit clear,
            // which BinaryDeserializer::readString tests for.
            p[BinaryMessageType::TAG_SIZE + 1] = static_cast<char>(size);
            std::memcpy(p + BinaryMessageType::TAG_SIZE + 2, name.data(), size);
            BinaryFormat::commitWritten(*_pOut, head);
            return;
        }
    }
    // Must produce the same bytes as the buffered path above, since the reader cannot tell which
    // one was taken.
    w.writeRaw(BinaryMessageType::START_TAG, BinaryMessageType::TAG_SIZE);
    w << code << name;
}

void BinarySerializer::serializeMessageEnd(const std::string&, MessageType)
{
    writer().writeRaw(BinaryMessageType::END_TAG, BinaryMessageType::TAG_SIZE);
}

void BinarySerializer::serializeFaultMessage(const std::string& name, Kivo::Exception& exc)
{
    serializeMessageBegin(name, MESSAGE_FAULT);
    // findMessageImpl reads these three strings in this order and expects the end tag right after
    // them.
    writer() << exc.name() << exc.message() << exc.className();
    serializeMessageEnd(name, MESSAGE_FAULT);
}

void BinarySerializer::serializeStructBegin(const std::string&) {}

void BinarySerializer::serializeStructEnd(const std::string&) {}

void BinarySerializer::serializeSequenceBegin(const std::string&, UInt32 length)
{
    // Only the count is written; the elements follow as ordinary values, and no end marker is
    // needed because the reader counts them down.
    writer().write7BitEncoded(length);
}

void BinarySerializer::serializeSequenceEnd(const std::string&) {}

void BinarySerializer::serializeNullableBegin(const std::string&, bool isNull)
{
    // The flag goes before the value. For a null the caller writes nothing more, as the reader
    // counts the element from the flag alone.
    writer() << isNull;
}

void BinarySerializer::serializeNullableEnd(const std::string&) {}

void BinarySerializer::serialize(const std::string&, const std::vector<char>& value)
{
    BinaryWriter& w = writer();
    // The length travels as a UInt32, and the cast below would turn 0x100000000 into 0.
    if (value.size() > 0xFFFFFFFFu)
        throw SerializerException("byte vector too long for the format");
    w.write7BitEncoded(static_cast<UInt32>(value.size()));
    // An empty vector is just its length of 0, and its data pointer may be null.
    if (!value.empty())
        w.writeRaw(value.data(), static_cast<std::streamsize>(value.size()));
}

void BinarySerializer::serialize(const std::string&, const std::string& value)
{
    writer() << value;
}

void BinarySerializer::serialize(const std::string&, char value)
{
    writer() << value;
}

void BinarySerializer::serialize(const std::string&, double value)
{
    writer() << value;
}

void BinarySerializer::serialize(const std::string&, float value)
{
    writer() << value;
}

void BinarySerializer::serialize(const std::string&, bool value)
{
    writer() << value;
}

void BinarySerializer::serialize(const std::string&, UInt64 value)
{
    writer() << value;
}

void BinarySerializer::serialize(const std::string&, Int64 value)
{
    writer() << value;
}

void BinarySerializer::serialize(const std::string&, unsigned long value)
{
    // Widened to 64 bits, as the size of long differs between platforms; the reader expects that
    // width in readWidened.
    writer() << static_cast<UInt64>(value);
}

void BinarySerializer::serialize(const std::string&, long value)
{
    // Widened as a signed type, so that negative values keep their sign.
    writer() << static_cast<Int64>(value);
}

void BinarySerializer::serialize(const std::string&, UInt32 value)
{
    writer() << value;
}

void BinarySerializer::serialize(const std::string&, Int32 value)
{
    writer() << value;
}

void BinarySerializer::serialize(const std::string&, UInt16 value)
{
    writer() << value;
}

void BinarySerializer::serialize(const std::string&, Int16 value)
{
    writer() << value;
}

void BinarySerializer::serialize(const std::string&, UInt8 value)
{
    writer() << value;
}

void BinarySerializer::serialize(const std::string&, Int8 value)
{
    writer() << value;
}

} // namespace Drovik
} // namespace Kivo
