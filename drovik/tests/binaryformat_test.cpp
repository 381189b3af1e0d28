/*
 * Pins down the binary message format from both sides: the exact bytes BinarySerializer writes,
 * and what BinaryDeserializer makes of good, damaged and oversized input. Most tests build bytes
 * with written() or by hand with cat(), then read them through a Reading, which owns the stream
 * and the deserializer. Reads must follow the order of the writes, as the parameter names passed
 * to the calls do not appear in the bytes. A sequence is read until one further read returns
 * false, and only then may it be ended. The tests of fixed scalar bytes are built only where the
 * machine is not big endian, as they expect the little endian mark.
 */
#include "kivo/binarywriter.h"
#include "kivo/deflatingstream.h"
#include "kivo/drovik/binarydeserializer.h"
#include "kivo/drovik/binarymessagetype.h"
#include "kivo/drovik/binaryserializer.h"
#include "kivo/drovik/drovikexception.h"
#include "kivo/drovik/typedeserializer.h"
#include "kivo/drovik/typeserializer.h"
#include "kivo/exception.h"
#include "kivo/inflatingstream.h"

#include "thrownmessage.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace Kivo;
using namespace Kivo::Drovik;
using Kivo::Drovik::Test::thrownMessage;

namespace
{

using Bytes = std::vector<unsigned char>;

Bytes toBytes(const std::string& s)
{
    // Each char becomes an unsigned char, so 0xFF compares as 255, and zero bytes inside the text
    // are kept.
    return Bytes(s.begin(), s.end());
}

std::string fromBytes(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    // Each part is a Bytes of its own, so a braced list such as {0x01, 0x54} can stand beside
    // named pieces; an empty part adds nothing.
    Bytes all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The byte order mark that opens every stream here, as a little endian writer puts it. A big
// endian one starts with the same two bytes swapped.
const Bytes MARK_LE{0xFF, 0xFE};
// START stands before the type code and method name, END after the last parameter. The tests slice
// and build messages on the basis that each is four bytes long.
const Bytes START{0x21, 0x6D, 0x73, 0x67};
const Bytes END{0x21, 0x65, 0x6F, 0x6D};

// Writes what body writes between the mark and nothing else.
Bytes written(const std::function<void(BinarySerializer&)>& body)
{
    // setup() already puts the mark into the stream, so a body that writes nothing still yields
    // two bytes.
    std::ostringstream out;
    BinarySerializer ser;
    ser.setup(out);
    body(ser);
    return toBytes(out.str());
}

// Keeps the stream alive as long as the deserializer that reads from it; in is declared first, so
// it is built before deser and destroyed after it. It is public so that tests can check how far
// reading got.
struct Reading
{
    std::istringstream in;
    BinaryDeserializer deser;

    explicit Reading(const Bytes& bytes) : in(fromBytes(bytes)) { deser.setup(in); }
};

} // namespace

#if !defined(KIVO_ARCH_BIG_ENDIAN)

TEST(BinaryFormat, RequestWithEndPointIsByteExact)
{
    Bytes bytes = written(
        [](BinarySerializer& ser)
        {
            // The object id is passed first but the type id is written first: 01 54 for "T", then
            // 03 6F 62 6A for "obj". Both stand before the start tag, outside the message proper.
            ser.serializeEndPoint("obj", "T");
            ser.serializeMessageBegin("add", SerializerBase::MESSAGE_REQUEST);
            ser.serialize("a", Int32(1));
            ser.serialize("b", Int32(2));
            ser.serializeMessageEnd("add", SerializerBase::MESSAGE_REQUEST);
        });
    Bytes expected = cat({MARK_LE,
                          {0x01, 0x54},
                          {0x03, 0x6F, 0x62, 0x6A},
                          START,
                          {0x01},
                          {0x03, 0x61, 0x64, 0x64},
                          {0x01, 0, 0, 0},
                          {0x02, 0, 0, 0},
                          END});
    EXPECT_EQ(expected, bytes);

    Reading r(bytes);
    std::string oid, tid, name;
    r.deser.deserializeEndPoint(oid, tid);
    EXPECT_EQ("obj", oid);
    EXPECT_EQ("T", tid);
    // findMessage takes in the start tag, type code and method name and remembers them, so that
    // the deserializeMessageBegin further down only has to compare.
    EXPECT_EQ(SerializerBase::MESSAGE_REQUEST, r.deser.findMessage(name));
    EXPECT_EQ("add", name);
    // A second look reads nothing.
    EXPECT_EQ(SerializerBase::MESSAGE_REQUEST, r.deser.findMessage(name));
    r.deser.deserializeMessageBegin("add", SerializerBase::MESSAGE_REQUEST);
    Int32 a = 0, b = 0;
    EXPECT_TRUE(r.deser.deserialize("a", true, a));
    EXPECT_TRUE(r.deser.deserialize("b", true, b));
    EXPECT_EQ(1, a);
    EXPECT_EQ(2, b);
    r.deser.deserializeMessageEnd("add", SerializerBase::MESSAGE_REQUEST);
}

TEST(BinaryFormat, BigEndianWriterIsReadBack)
{
    // With the swapped mark the reader must turn every number round: 0, 0, 0, 1 is 1. Read in
    // little endian order it would be 16777216. Tags, the type code and strings are plain bytes
    // and stay as they are.
    Bytes bytes = cat({{0xFE, 0xFF},
                       START,
                       {0x01},
                       {0x03, 0x61, 0x64, 0x64},
                       {0, 0, 0, 1},
                       {0, 0, 0, 2},
                       {0, 0, 0, 0, 0, 0, 0, 3},
                       END});
    Reading r(bytes);
    r.deser.deserializeMessageBegin("add", SerializerBase::MESSAGE_REQUEST);
    Int32 a = 0, b = 0;
    // A long takes eight bytes in the stream, unlike the two Int32 values before it.
    long c = 0;
    r.deser.deserialize("a", true, a);
    r.deser.deserialize("b", true, b);
    r.deser.deserialize("c", true, c);
    EXPECT_EQ(1, a);
    EXPECT_EQ(2, b);
    EXPECT_EQ(3, c);
    r.deser.deserializeMessageEnd("add", SerializerBase::MESSAGE_REQUEST);
}

TEST(BinaryFormat, ScalarEncodings)
{
    // Each row writes without a message around it, and expected leaves out the mark. Counts go in
    // groups of seven bits, lowest first, with the top bit set while more follow: 300 is 2 * 128 +
    // 44, so 44 | 0x80 gives 0xAC and then comes 0x02. The optional flag says whether the value is
    // absent, hence 0 for a specified one.
    const struct
    {
        const char* what;
        std::function<void(BinarySerializer&)> write;
        Bytes expected;
    } rows[] = {
        {"long -1", [](BinarySerializer& s) { s.serialize("v", -1L); }, Bytes(8, 0xFF)},
        {"unsigned long max32",
         [](BinarySerializer& s) { s.serialize("v", 4294967295UL); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
        {"bool",
         [](BinarySerializer& s)
         {
             // Two values in one row also show that nothing is put between them, neither name nor
             // padding.
             s.serialize("v", true);
             s.serialize("v", false);
         },
         {0x01, 0x00}},
        {"int16", [](BinarySerializer& s) { s.serialize("v", Int16(-2)); }, {0xFE, 0xFF}},
        {"uint64",
         [](BinarySerializer& s) { s.serialize("v", UInt64(0x0102030405060708ULL)); },
         {8, 7, 6, 5, 4, 3, 2, 1}},
        {"float 1", [](BinarySerializer& s) { s.serialize("v", 1.0f); }, {0, 0, 0x80, 0x3F}},
        {"double 1", [](BinarySerializer& s) { s.serialize("v", 1.0); }, {0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {"empty string", [](BinarySerializer& s) { s.serialize("v", std::string()); }, {0x00}},
        {"empty bytes", [](BinarySerializer& s) { s.serialize("v", std::vector<char>()); }, {0x00}},
        {"bytes",
         [](BinarySerializer& s) {
             // Raw bytes have the same shape as a string: the count, then the content.
             s.serialize("v", std::vector<char>{'a', 'b'});
         },
         {0x02, 'a', 'b'}},
        {"int8 char uint8",
         [](BinarySerializer& s)
         {
             s.serialize("v", Int8(-1));
             s.serialize("v", 'c');
             s.serialize("v", UInt8(7));
         },
         {0xFF, 'c', 0x07}},
        {"sequence of 300", [](BinarySerializer& s) { s.serializeSequenceBegin("v", 300); }, {0xAC, 0x02}},
        {"struct writes nothing",
         [](BinarySerializer& s)
         {
             // A structure leaves no trace in the stream, so the reader has to know its members
             // and their order from the type.
             s.serializeStructBegin("v");
             s.serializeStructEnd("v");
         },
         {}},
        {"optional specified", [](BinarySerializer& s) { s.serializeOptionalBegin("v", true); }, {0x00}},
        {"optional unspecified", [](BinarySerializer& s) { s.serializeOptionalBegin("v", false); }, {0x01}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Comparing the whole output, mark included, also catches a value that writes too many
        // bytes.
        EXPECT_EQ(cat({MARK_LE, row.expected}), written(row.write));
    }
}

TEST(BinaryFormat, MessageTypeCodes)
{
    const struct
    {
        // A reply has the code of its request or event with 0x10 added: 0x01 becomes 0x11 and 0x02
        // becomes 0x12.
        SerializerBase::MessageType type;
        unsigned char code;
    } rows[] = {{SerializerBase::MESSAGE_REQUEST, 0x01},
                {SerializerBase::MESSAGE_REPLY, 0x11},
                {SerializerBase::MESSAGE_EVENT, 0x02},
                {SerializerBase::MESSAGE_EVENT_REPLY, 0x12}};
    for (const auto& row : rows)
    {
        Bytes bytes = written(
            [&](BinarySerializer& s)
            {
                s.serializeMessageBegin("m", row.type);
                s.serializeMessageEnd("m", row.type);
            });
        EXPECT_EQ(cat({MARK_LE, START, {row.code}, {0x01, 'm'}, END}), bytes);
        Reading r(bytes);
        std::string name;
        // The type is recovered from the code alone; the reader was not told which one to expect.
        EXPECT_EQ(row.type, r.deser.findMessage(name));
    }
}

#endif

// The serializer's headers and strings are the bytes that BinaryWriter
// writes value by value, and they read back, for names and values of every
// length class.
TEST(BinaryFormat, HeadersPutTogetherMatchTheWriterValueByValue)
{
    // Longer than 127, so its length needs two bytes in front.
    const std::string longName(300, 'n');
    // The explicit size keeps the zero byte and the "b" behind it; without it the string would end
    // after "a".
    const std::string withNul("a\0b", 3);
    // The lengths lie on both sides of the points where a header could go wrong: 0, 127 and 128,
    // where the length prefix grows from one byte to two, and 256 and 257. The numbers include
    // both ends of their ranges, so sign and byte order show up in every byte.
    const struct
    {
        std::string typeId;
        std::string objectId;
        std::string method;
        SerializerBase::MessageType type;
        std::string text;
        Int32 number;
        Int64 wide;
    } rows[] = {
        {"Calculator", "calc1", "add", SerializerBase::MESSAGE_REQUEST, "", 0, 0},
        {"T", "", "m", SerializerBase::MESSAGE_EVENT, withNul, -1, std::numeric_limits<Int64>::min()},
        {std::string(127, 't'), std::string(128, 'o'), longName, SerializerBase::MESSAGE_REPLY,
         std::string(256, 's'), std::numeric_limits<Int32>::min(), std::numeric_limits<Int64>::max()},
        {"", "x", "", SerializerBase::MESSAGE_EVENT_REPLY, std::string(257, 'l'), 0x01020304, -2},
    };
    for (const auto& row : rows)
    {
        // The name is cut to ten characters to keep the trace of the 300 character method short.
        SCOPED_TRACE(row.method.substr(0, 10) + "/" + std::to_string(row.text.size()));
        std::ostringstream ours;
        BinarySerializer ser;
        ser.setup(ours);
        ser.serializeEndPoint(row.objectId, row.typeId);
        ser.serializeMessageBegin(row.method, row.type);
        ser.serialize("text", row.text);
        ser.serialize("number", row.number);
        ser.serialize("wide", row.wide);
        // The same text is written once more behind the numbers, so a wrong position left by the
        // first string or by a number shows in what follows.
        ser.serialize("again", row.text);
        ser.serializeMessageEnd(row.method, row.type);

        // The reference writes each value through BinaryWriter on its own, in stream order: the
        // type id before the object id, and the tags raw, without a length in front.
        std::ostringstream reference;
        BinaryWriter writer(reference);
        UInt8 code = 0;
        // ASSERT, because without a valid code the reference bytes would mean nothing.
        ASSERT_TRUE(BinaryMessageType::toCode(row.type, code));
        writer.writeBOM();
        writer << row.typeId << row.objectId;
        writer.writeRaw(BinarySerializer::MESSAGE_START_TAG);
        writer << code << row.method << row.text << row.number << row.wide << row.text;
        writer.writeRaw(BinarySerializer::MESSAGE_END_TAG);
        EXPECT_EQ(toBytes(reference.str()), toBytes(ours.str()));

        Reading r(toBytes(ours.str()));
        std::string oid, tid, name, text, again;
        Int32 number = 0;
        Int64 wide = 0;
        r.deser.deserializeEndPoint(oid, tid);
        EXPECT_EQ(row.type, r.deser.findMessage(name));
        r.deser.deserializeMessageBegin(row.method, row.type);
        r.deser.deserialize("text", true, text);
        r.deser.deserialize("number", true, number);
        r.deser.deserialize("wide", true, wide);
        r.deser.deserialize("again", true, again);
        r.deser.deserializeMessageEnd(row.method, row.type);
        EXPECT_EQ(row.objectId, oid);
        EXPECT_EQ(row.typeId, tid);
        EXPECT_EQ(row.method, name);
        EXPECT_EQ(row.text, text);
        EXPECT_EQ(row.text, again);
        EXPECT_EQ(row.number, number);
        EXPECT_EQ(row.wide, wide);
        // Nothing may be left over: the reads together took exactly the bytes that were written.
        EXPECT_EQ(r.in.peek(), EOF);
    }
}

TEST(BinaryFormat, WritingNeedsSetupAndKnownType)
{
    BinarySerializer ser;
    // No stream has been set yet, and the call has to say so by throwing instead of writing
    // nowhere.
    EXPECT_THROW(ser.serializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST), Kivo::NullPointerException);
    std::ostringstream out;
    ser.setup(out);
    // 9 is none of the message types, so there is no code to write for it.
    EXPECT_THROW(ser.serializeMessageBegin("m", static_cast<SerializerBase::MessageType>(9)),
                 Kivo::BugcheckException);
}

TEST(BinaryFormat, SequenceRoundTripCountsElements)
{
    Bytes bytes = written(
        [](BinarySerializer& s)
        {
            s.serializeMessageBegin("m", SerializerBase::MESSAGE_REPLY);
            TypeSerializer<std::vector<Int16>>::serialize("v", {1, 2, 3}, s);
            TypeSerializer<std::vector<Int16>>::serialize("e", {}, s);
            s.serializeMessageEnd("m", SerializerBase::MESSAGE_REPLY);
        });
    // Nine bytes come before the parameters: two of mark, four of start tag, one of type code and
    // two for the name "m". The end tag takes the last four. What remains is the count 3, three
    // values of two bytes each, and a single 0 for the empty sequence.
    EXPECT_EQ(Bytes({0x03, 1, 0, 2, 0, 3, 0, 0x00}), Bytes(bytes.begin() + 9, bytes.end() - 4));

    Reading r(bytes);
    r.deser.deserializeMessageBegin("m", SerializerBase::MESSAGE_REPLY);
    UInt32 length = 0;
    ASSERT_TRUE(r.deser.deserializeSequenceBegin("v", true, length));
    EXPECT_EQ(3u, length);
    Int16 value = 0;
    for (Int16 expected = 1; expected <= 3; ++expected)
    {
        EXPECT_TRUE(r.deser.deserialize("v", false, value));
        EXPECT_EQ(expected, value);
    }
    // The fourth read is the one that finds the sequence used up. It returns false, takes no bytes
    // and leaves value at 3, and deserializeSequenceEnd may not come before it.
    EXPECT_FALSE(r.deser.deserialize("v", false, value));
    EXPECT_EQ(3, value);
    r.deser.deserializeSequenceEnd("v");
    // Starts with an element in it, so that the check below proves the vector was emptied and not
    // merely left alone.
    std::vector<Int16> empty{9};
    EXPECT_TRUE(TypeDeserializer<std::vector<Int16>>::deserialize("e", true, r.deser, empty));
    EXPECT_TRUE(empty.empty());
    r.deser.deserializeMessageEnd("m", SerializerBase::MESSAGE_REPLY);
}

TEST(BinaryFormat, NullableElementsAndStructsInSequences)
{
    Bytes bytes = written(
        [](BinarySerializer& s)
        {
            s.serializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
            s.serializeSequenceBegin("n", 2);
            // A null element consists of its begin and end alone, with no value written between
            // them, yet it counts as one of the two elements announced.
            s.serializeNullableBegin("n", true);
            s.serializeNullableEnd("n");
            s.serializeNullableBegin("n", false);
            s.serialize("n", std::string("x"));
            s.serializeNullableEnd("n");
            s.serializeSequenceEnd("n");
            s.serializeSequenceBegin("p", 1);
            s.serializeStructBegin("p");
            s.serialize("x", Int32(5));
            s.serialize("y", Int32(6));
            s.serializeStructEnd("p");
            s.serializeSequenceEnd("p");
            s.serializeMessageEnd("m", SerializerBase::MESSAGE_REQUEST);
        });
    Reading r(bytes);
    r.deser.deserializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
    UInt32 length = 0;
    ASSERT_TRUE(r.deser.deserializeSequenceBegin("n", true, length));
    bool isNull = false;
    EXPECT_TRUE(r.deser.deserializeNullableBegin("n", false, isNull));
    EXPECT_TRUE(isNull);
    r.deser.deserializeNullableEnd("n");
    // The second element is announced as not null, so its string has to be read before the
    // matching end.
    EXPECT_TRUE(r.deser.deserializeNullableBegin("n", false, isNull));
    EXPECT_FALSE(isNull);
    std::string text;
    EXPECT_TRUE(r.deser.deserialize("n", false, text));
    EXPECT_EQ("x", text);
    r.deser.deserializeNullableEnd("n");
    // Both elements are gone, so this begin is the terminating read. It opens nothing, and no
    // deserializeNullableEnd belongs to it.
    EXPECT_FALSE(r.deser.deserializeNullableBegin("n", false, isNull));
    r.deser.deserializeSequenceEnd("n");

    // The structure's members do not count as elements of the sequence.
    ASSERT_TRUE(r.deser.deserializeSequenceBegin("p", true, length));
    ASSERT_TRUE(r.deser.deserializeStructBegin("p", false));
    Int32 x = 0, y = 0;
    EXPECT_TRUE(r.deser.deserialize("x", true, x));
    EXPECT_TRUE(r.deser.deserialize("y", true, y));
    r.deser.deserializeStructEnd("p");
    // The terminating read for structures. It returns false after one element although two numbers
    // were read inside, because the count applies to whole structures.
    EXPECT_FALSE(r.deser.deserializeStructBegin("p", false));
    r.deser.deserializeSequenceEnd("p");
    EXPECT_EQ(5, x);
    EXPECT_EQ(6, y);
    r.deser.deserializeMessageEnd("m", SerializerBase::MESSAGE_REQUEST);
}

TEST(BinaryFormat, FaultIsRaisedAfterItIsConsumed)
{
    Bytes bytes = written(
        [](BinarySerializer& s)
        {
            Kivo::NotFoundException exc("x");
            s.serializeFaultMessage("add", exc);
        });
    // Taken from the exception class itself rather than spelled out. The expected bytes give its
    // length in a single byte, which holds for names shorter than 128 characters.
    std::string className = Kivo::NotFoundException().className();
    // A fault has a type code of its own and carries three strings after the method name: the
    // exception's name, its message text and its class name.
    Bytes expected = cat({MARK_LE,
                          START,
                          {0x18},
                          {0x03, 'a', 'd', 'd'},
                          {0x09},
                          toBytes("Not found"),
                          {0x01, 'x'},
                          {static_cast<unsigned char>(className.size())},
                          toBytes(className),
                          END});
    EXPECT_EQ(expected, bytes);

    Reading r(bytes);
    std::string name;
    // findMessage does not return for a fault: it reads the three strings and throws them as a
    // RemoteException.
    EXPECT_EQ("Not found: x", thrownMessage<RemoteException>([&] { r.deser.findMessage(name); }));
    // The end tag has been read as well when the exception leaves, so the stream stands behind the
    // whole fault and not somewhere inside it.
    EXPECT_EQ(r.in.tellg(), static_cast<std::streamoff>(bytes.size()));
}

TEST(BinaryFormat, MalformedInput)
{
    // A correct message up to and including its method name. The rows append the damaged part, so
    // the begin succeeds and the read after it is the one that fails.
    const Bytes request = cat({MARK_LE, START, {0x01}, {0x01, 'm'}});
    const struct
    {
        const char* what;
        Bytes bytes;
        std::function<void(BinaryDeserializer&)> read;
        const char* message;
    } rows[] = {
        {"mark only", MARK_LE,
         [](BinaryDeserializer& d)
         {
             // The stream ends where the tag should start. That is reported as a missing tag, not
             // as a stream error.
             std::string n;
             d.findMessage(n);
         },
         "no valid message start tag found"},
        {"bad start tag", cat({MARK_LE, {'!', 'm', 's', 'x'}}),
         [](BinaryDeserializer& d)
         {
             // Only the last byte of the tag differs, so all four have to be compared.
             std::string n;
             d.findMessage(n);
         },
         "no valid message start tag found"},
        {"bad type code", cat({MARK_LE, START, {0x03}, {0x01, 'm'}}),
         [](BinaryDeserializer& d)
         {
             // The start tag is good, but 0x03 belongs to no message type.
             std::string n;
             d.findMessage(n);
         },
         "invalid message type code"},
        {"stream ends inside a string", cat({request, {0x05, 'a', 'b'}}),
         [](BinaryDeserializer& d)
         {
             // The prefix announces five bytes and only two follow.
             std::string s;
             d.deserializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
             d.deserialize("s", true, s);
         },
         "unexpected end of, or bad stream"},
        {"stream ends inside a number", cat({request, {0x05, 0x00}}),
         [](BinaryDeserializer& d)
         {
             // An Int32 needs four bytes and only two are there.
             Int32 v;
             d.deserializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
             d.deserialize("v", true, v);
         },
         "unexpected end of, or bad stream"},
        {"bad end tag", cat({request, {'!', 'e', 'o', 'x'}}),
         [](BinaryDeserializer& d)
         {
             d.deserializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
             d.deserializeMessageEnd("m", SerializerBase::MESSAGE_REQUEST);
         },
         "no valid message end tag found"},
        {"huge sequence count", cat({request, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}}),
         [](BinaryDeserializer& d)
         {
             // The five count bytes hold 4 * 7 + 4 = 32 set bits, that is 4294967295. The count is
             // refused on its own, before any element is looked for.
             UInt32 n;
             d.deserializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
             d.deserializeSequenceBegin("v", true, n);
         },
         "announced length exceeds the limit"},
        {"huge string length", cat({request, {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}}),
         [](BinaryDeserializer& d)
         {
             // The same count as in the row above, now as the length of a string: one limit holds
             // for both.
             std::string s;
             d.deserializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
             d.deserialize("s", true, s);
         },
         "announced length exceeds the limit"},
        {"overlong count", cat({request, {0x80, 0x80, 0x80, 0x80, 0x80, 0x01}}),
         [](BinaryDeserializer& d)
         {
             // Five groups of seven bits already cover a 32 bit count, so a sixth byte cannot
             // belong to one. It is refused as a bad stream and not by the length limit.
             std::vector<char> v;
             d.deserializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
             d.deserialize("v", true, v);
         },
         "unexpected end of, or bad stream"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        Reading r(row.bytes);
        // The message is compared too, as all rows end in the same exception type and only the
        // text tells the causes apart.
        EXPECT_EQ(row.message, thrownMessage<DeserializerException>([&] { row.read(r.deser); }));
    }
}

// Every announced length and count is held against the limit before
// anything is allocated for it: at 0 and at the limit the value is read,
// one past it and at the largest count it is refused, whether the message
// arrives as it is or through an inflater.
TEST(BinaryFormat, AnnouncedLengthsAtTheLimitsAreReadOrRefused)
{
    // Small enough that the limit and the value above it, 8 and 9, each fit in one count byte.
    const UInt32 LIMIT = 8;
    using Read = std::function<std::size_t(BinaryDeserializer&)>;
    const Read readString = [](BinaryDeserializer& d)
    {
        std::string s;
        d.deserialize("s", true, s);
        return s.size();
    };
    const Read readBytes = [](BinaryDeserializer& d)
    {
        std::vector<char> v;
        d.deserialize("v", true, v);
        return v.size();
    };
    const Read readSequence = [](BinaryDeserializer& d)
    {
        // With elements of one byte, a sequence of n takes as many bytes as a string of length n,
        // so the same input serves all three shapes.
        std::vector<UInt8> v;
        TypeDeserializer<std::vector<UInt8>>::deserialize("q", true, d, v);
        return v.size();
    };
    const struct
    {
        const char* shape;
        Read read;
    } shapes[] = {{"string", readString}, {"bytes", readBytes}, {"sequence", readSequence}};
    const struct
    {
        // The count as encoded, the number it stands for, and whether the limit of 8 turns it
        // away.
        Bytes count;
        UInt32 length;
        bool refused;
    } counts[] = {
        {{0x00}, 0, false},
        {{0x08}, LIMIT, false},
        {{0x09}, LIMIT + 1, true},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, 0xFFFFFFFFu, true},
    };
    const Bytes request = cat({MARK_LE, START, {0x01}, {0x01, 'm'}});
    for (const auto& shape : shapes)
    {
        for (const auto& count : counts)
        {
            for (bool compressed : {false, true})
            {
                SCOPED_TRACE(std::string(shape.shape) + " " + std::to_string(count.length) +
                             (compressed ? " compressed" : " plain"));
                // The bytes of a value that is read follow the count.
                const Bytes values(count.refused ? 0 : count.length, 'x');
                // A refused count has nothing behind it. If the length were not checked first, the
                // read would fail with the message for an ended stream instead.
                const std::string plain = fromBytes(cat({request, count.count, values}));
                std::ostringstream deflated;
                {
                    // The block ends the deflater before deflated.str() is taken below, since the
                    // inflater needs the complete compressed data.
                    DeflatingOutputStream deflater(deflated, DeflatingStreamBuf::STREAM_ZLIB);
                    deflater << plain;
                }
                std::istringstream in(compressed ? deflated.str() : plain);
                InflatingInputStream inflater(in, InflatingStreamBuf::STREAM_ZLIB);
                BinaryDeserializer deser;
                // Set before setup() here and after it in other tests; the limit in force when a
                // length is read is what counts.
                deser.setMaxLength(LIMIT);
                // The inflater is wrapped round the stream in both cases, but the plain message is
                // read from the stream directly.
                deser.setup(compressed ? static_cast<std::istream&>(inflater) : in);
                deser.deserializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
                if (count.refused)
                    EXPECT_EQ("announced length exceeds the limit",
                              thrownMessage<DeserializerException>([&] { shape.read(deser); }));
                else
                    EXPECT_EQ(count.length, shape.read(deser));
            }
        }
    }
}

// One byte of a message may announce an element that takes tens of bytes
// in memory: the elements the sequences of a message announce are held
// against a memory bound tied to the length limit before room is made for
// them, so that 64 MiB of empty strings cannot become gigabytes.
TEST(BinaryFormat, AnnouncedSequencesAreBoundedInMemory)
{
    const UInt32 LIMIT = 1024;
    const UInt64 BUDGET = BinaryDeserializer::ELEMENT_BYTES_PER_BYTE * LIMIT;
    // The largest number of empty strings whose objects fit in the budget, rounded down. It must
    // not exceed LIMIT for the first row to be readable, because a count above LIMIT is already
    // refused by the length limit.
    const UInt32 STRINGS = static_cast<UInt32>(BUDGET / sizeof(std::string));
    // Each sequence of empty strings is written as its count and a zero
    // length per element.
    const auto strings = [](UInt32 count)
    {
        Bytes bytes;
        // Writes the count in groups of seven bits, lowest first. For 300 the first pass writes
        // 300 & 0x7F = 44 with the top bit set, 0xAC; rest is then 2 and goes out as the last
        // byte.
        for (UInt32 rest = count;; rest >>= 7)
        {
            if (rest < 0x80)
            {
                bytes.push_back(static_cast<unsigned char>(rest));
                break;
            }
            bytes.push_back(static_cast<unsigned char>((rest & 0x7F) | 0x80));
        }
        // Leaves the elements out for a huge count, so the row with 64 M strings stays a few bytes
        // long. The count alone must be enough to refuse it.
        bytes.insert(bytes.end(), count > LIMIT ? 0 : count, 0x00);
        return bytes;
    };
    const struct
    {
        const char* what;
        UInt32 maxLength;
        // The counts of one row share a message and are held against the bound together. In the
        // third row each would pass alone; for an even STRINGS they add up to STRINGS + 1. The
        // last row's count equals its length limit, so only the memory bound can refuse it.
        std::vector<UInt32> counts;
        bool refused;
    } rows[] = {
        {"strings up to the bound", LIMIT, {STRINGS}, false},
        {"one string past the bound", LIMIT, {STRINGS + 1}, true},
        {"two sequences past the bound together", LIMIT, {STRINGS / 2 + 1, STRINGS / 2}, true},
        {"64 M empty strings at the default limit",
         BinaryDeserializer::DEFAULT_MAX_LENGTH,
         {BinaryDeserializer::DEFAULT_MAX_LENGTH},
         true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.what);
        Bytes bytes = cat({MARK_LE, START, {0x01}, {0x01, 'm'}});
        for (UInt32 count : row.counts)
            bytes = cat({bytes, strings(count)});
        Reading r(bytes);
        // The limit replaces the default after setup() and before the first sequence is read, as
        // the memory bound depends on it.
        r.deser.setMaxLength(row.maxLength);
        r.deser.deserializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
        const auto readAll = [&]
        {
            for (UInt32 count : row.counts)
            {
                std::vector<std::string> v;
                TypeDeserializer<std::vector<std::string>>::deserialize("q", true, r.deser, v);
                // Also runs in the refused row with two sequences: the first is read in full and
                // checked before the second one throws.
                EXPECT_EQ(count, v.size());
            }
        };
        if (row.refused)
            EXPECT_EQ("announced sequences exceed the memory limit",
                      thrownMessage<DeserializerException>(readAll));
        else
            readAll();
    }
}

TEST(BinaryFormat, LengthLimitIsAdjustable)
{
    Bytes bytes = written(
        [](BinarySerializer& s)
        {
            s.serializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
            s.serialize("s", std::string("abcd"));
            s.serializeMessageEnd("m", SerializerBase::MESSAGE_REQUEST);
        });
    Reading r(bytes);
    // One less than the four characters of the string.
    r.deser.setMaxLength(3);
    r.deser.deserializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
    std::string s;
    EXPECT_THROW(r.deser.deserialize("s", true, s), DeserializerException);
    r.deser.setMaxLength(0xFFFFFFFFu);
    // A limit above 0x7FFFFFFF is cut down to that value rather than kept, so maxLength() may
    // return less than was set.
    EXPECT_EQ(0x7FFFFFFFu, r.deser.maxLength());
}

TEST(BinaryFormat, ProtocolViolationsAreAssertions)
{
    Bytes bytes = written(
        [](BinarySerializer& s)
        {
            s.serializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
            s.serializeSequenceBegin("v", 1);
            s.serialize("v", Int32(1));
            s.serializeMessageEnd("m", SerializerBase::MESSAGE_REQUEST);
        });
    {
        // Each block reads the same bytes through a new Reading, because the first attempt leaves
        // its deserializer in the middle of a message.
        Reading r(bytes);
        // The stream is in order here; it is the caller who asks for another method than the one
        // it holds. Such misuse is told apart from bad input by the exception type.
        EXPECT_THROW(r.deser.deserializeMessageBegin("other", SerializerBase::MESSAGE_REQUEST),
                     Kivo::AssertionViolationException);
    }
    {
        // Ending the sequence before its terminating read is unbalanced.
        Reading r(bytes);
        r.deser.deserializeMessageBegin("m", SerializerBase::MESSAGE_REQUEST);
        UInt32 n = 0;
        r.deser.deserializeSequenceBegin("v", true, n);
        EXPECT_THROW(r.deser.deserializeSequenceEnd("v"), Kivo::AssertionViolationException);
    }
}

TEST(BinaryFormat, DateTimeTravelsAsUtcText)
{
    // 123 milliseconds and 456 microseconds, which appear together as the fraction .123456.
    const DateTime instant(2026, 12, 17, 17, 17, 8, 123, 456);
    Bytes bytes = written([&](BinarySerializer& s) { TypeSerializer<DateTime>::serialize("t", instant, s); });
    {
        // Reading the value as an ordinary string shows that the format has no encoding of its own
        // for a date and time.
        Reading r(bytes);
        std::string text;
        r.deser.deserialize("t", true, text);
        EXPECT_EQ("2026-12-17T17:17:08.123456Z", text);
    }

    // Text as a peer may send it: read into UTC, or refused with the
    // value left as it was.
    const DateTime unchanged(2000, 1, 1);
    struct Case
    {
        std::string text;
        DateTime expected;
    };
    // Offsets are taken out on reading: 19:17:08 at +02:00 is 17:17:08 UTC, and so is 16:47:08 at
    // -00:30. A missing fraction reads as zero. Month 13 and day 45 are refused.
    const Case cases[] = {
        {"2026-12-17T17:17:08.123456Z", instant},
        {"2026-12-17T19:17:08.123456+02:00", instant},
        {"2026-12-17T16:47:08.123456-00:30", instant},
        {"2026-12-17T17:17:08Z", DateTime(2026, 12, 17, 17, 17, 8)},
        {"2026-13-45T17:17:08.000000Z", unchanged},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Reading r(written([&](BinarySerializer& s) { s.serialize("t", c.text); }));
        DateTime value = unchanged;
        // An expected value equal to unchanged marks the row as one that must be refused, so no
        // accepted row may use that date.
        if (c.expected == unchanged)
            EXPECT_THROW(TypeDeserializer<DateTime>::deserialize("t", true, r.deser, value),
                         Kivo::Drovik::InvalidValueException);
        else
            EXPECT_TRUE(TypeDeserializer<DateTime>::deserialize("t", true, r.deser, value));
        // Checked after the exception as well: a refused text must not leave a half-read value
        // behind.
        EXPECT_EQ(c.expected, value);
    }
}

// The values generated classes hold for xs:dateTime, xs:date and xs:time
// travel as their text, unchanged.
TEST(BinaryFormat, SchemaDateAndTimeValuesKeepTheirText)
{
    // Sends a value out and back as its own type, deduced from the argument, and returns the text
    // of the result. The type must have a default constructor, since read starts out without a
    // value.
    const auto back = [](auto value)
    {
        using T = decltype(value);
        Reading r(written([&](BinarySerializer& s) { TypeSerializer<T>::serialize("t", value, s); }));
        T read;
        EXPECT_TRUE(TypeDeserializer<T>::deserialize("t", true, r.deser, read));
        return read.toString();
    };
    // A negative year, a year of five digits with a zone, and a fraction of seven digits: details
    // that a conversion to a date and time counted in microseconds could lose, so the text itself
    // has to travel.
    EXPECT_EQ("-0044-03-15T12:00:00.000", back(SchemaDateTimeValue("-0044-03-15T12:00:00.000")));
    EXPECT_EQ("10000-01-01-14:00", back(SchemaDateValue("10000-01-01-14:00")));
    EXPECT_EQ("13:14:15.1234567", back(SchemaTimeValue("13:14:15.1234567")));
    // Written as a plain string, because the text lacks its seconds and is meant to be refused on
    // reading. The error names both the parameter and the text.
    Reading r(written([&](BinarySerializer& s) { s.serialize("t", std::string("13:14")); }));
    SchemaTimeValue unchanged("01:02:03");
    EXPECT_EQ("Illegal time value in t: 13:14",
              thrownMessage<InvalidValueException>(
                  [&] { TypeDeserializer<SchemaTimeValue>::deserialize("t", true, r.deser, unchanged); }));
    EXPECT_EQ("01:02:03", unchanged.toString());
}
