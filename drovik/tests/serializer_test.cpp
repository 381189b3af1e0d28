/*
 * Checks what the serializer base classes and the type serializers do on top of a concrete format.
 * Two small formats stand in for a real one: TokenSerializer turns calls into a readable string,
 * and QueueDeserializer answers reads from queues that a test fills beforehand. Values go through
 * TypeSerializer or TypeDeserializer, which make the begin, element and end calls, and the test
 * compares the tokens or the filled target. The property tests use the same serializer for the
 * named stacks it inherits. With the queues, order matters: a read takes its value or null flag
 * from the front.
 */
#include "kivo/drovik/deserializer.h"
#include "kivo/drovik/serializer.h"
#include "kivo/drovik/typedeserializer.h"
#include "kivo/drovik/typeserializer.h"
#include "kivo/exception.h"
#include "kivo/nullable.h"
#include "kivo/optional.h"
#include "kivo/timespan.h"

#include "thrownmessage.h"

#include <gtest/gtest.h>

#include <deque>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Kivo;
using namespace Kivo::Drovik;
using Kivo::Drovik::Test::thrownMessage;

namespace
{

// Writes each call as one token, so a test sees the shape of what the
// framework's base operations and type serializers produce.
class TokenSerializer : public Serializer
{
public:
    // Tokens so far, joined by "; " and emptied by setup, so a test that sets up once sees the
    // calls made since then.
    std::string tokens;

    void serializeMessageBegin(const std::string& name, MessageType) override { add("begin " + name); }
    void serializeMessageEnd(const std::string& name, MessageType) override { add("end " + name); }
    void serializeFaultMessage(const std::string& name, Kivo::Exception&) override { add("fault " + name); }
    void serializeStructBegin(const std::string& name) override { add("struct " + name); }
    void serializeStructEnd(const std::string& name) override { add("/struct " + name); }
    void serializeSequenceBegin(const std::string& name, UInt32 length) override
    {
        add("seq " + name + " " + std::to_string(length));
    }
    void serializeSequenceEnd(const std::string& name) override { add("/seq " + name); }
    void serializeNullableBegin(const std::string& name, bool isNull) override
    {
        add("nullable " + name + (isNull ? " null" : " present"));
    }
    void serializeNullableEnd(const std::string& name) override { add("/nullable " + name); }
    // Notes the number of bytes and not their content: enough to tell one block of bytes from a
    // sequence of single elements.
    void serialize(const std::string& name, const std::vector<char>& v) override
    {
        add(name + "=bytes" + std::to_string(v.size()));
    }
    void serialize(const std::string& name, const std::string& v) override { add(name + "=" + v); }
    void serialize(const std::string& name, char v) override { add(name + "=" + std::string(1, v)); }
    void serialize(const std::string& name, double v) override { add(name + "=" + std::to_string(v)); }
    void serialize(const std::string& name, float v) override { add(name + "=" + std::to_string(v)); }
    void serialize(const std::string& name, bool v) override { add(name + (v ? "=true" : "=false")); }
    void serialize(const std::string& name, UInt64 v) override { add(name + "=" + std::to_string(v)); }
    void serialize(const std::string& name, Int64 v) override { add(name + "=" + std::to_string(v)); }
    // UInt64 and unsigned long are separate overloads of the base class, even where both have 64
    // bits, so each has its own override; the same holds for Int64 and long.
    void serialize(const std::string& name, unsigned long v) override { add(name + "=" + std::to_string(v)); }
    void serialize(const std::string& name, long v) override { add(name + "=" + std::to_string(v)); }
    void serialize(const std::string& name, UInt32 v) override { add(name + "=" + std::to_string(v)); }
    void serialize(const std::string& name, Int32 v) override { add(name + "=" + std::to_string(v)); }
    void serialize(const std::string& name, UInt16 v) override { add(name + "=" + std::to_string(v)); }
    void serialize(const std::string& name, Int16 v) override { add(name + "=" + std::to_string(v)); }
    void serialize(const std::string& name, UInt8 v) override { add(name + "=" + std::to_string(v)); }
    void serialize(const std::string& name, Int8 v) override { add(name + "=" + std::to_string(v)); }

    // Counts the calls of resetImpl, which show that setup resets as well.
    int resets = 0;

protected:
    void resetImpl() override { ++resets; }
    // The stream is not used: the output is the token string.
    void setupImpl(std::ostream&) override { tokens.clear(); }

private:
    void add(const std::string& token) { tokens += tokens.empty() ? token : "; " + token; }
};

// Answers reads from a queue of Int32 values; a sequence is announced with
// a length and, like every format must, ends with one read that answers
// false. Null flags come from a second queue.
class QueueDeserializer : public Deserializer
{
public:
    // Shared by all Int32 reads. An empty queue is also the end of a sequence, so a test must not
    // queue values behind a sequence that are meant for a later read.
    std::deque<Int32> values;
    // Taken one for each nullable or optional. For an optional, true means unspecified.
    std::deque<bool> nullFlags;
    bool sequencePresent = true;
    // Independent of how many values are queued, so a test can announce a length that does not
    // match the elements.
    UInt32 announced = 0;
    int sequenceReads = -1;

    MessageType findMessage(std::string& name) override
    {
        name = "m";
        return MESSAGE_REQUEST;
    }
    void deserializeMessageBegin(const std::string&, MessageType) override {}
    void deserializeMessageEnd(const std::string&, MessageType) override {}
    bool deserializeStructBegin(const std::string&, bool) override { return true; }
    void deserializeStructEnd(const std::string&) override {}
    bool deserializeSequenceBegin(const std::string&, bool, UInt32& length) override
    {
        // Set even when the sequence is absent; the return value decides whether there is one to
        // read.
        length = announced;
        if (sequencePresent)
            sequenceReads = 0;
        return sequencePresent;
    }
    void deserializeSequenceEnd(const std::string&) override { sequenceReads = -1; }
    bool deserializeNullableBegin(const std::string&, bool, bool& isNull) override
    {
        // A flag must be queued for each such read, because front() on an empty deque is
        // undefined.
        isNull = nullFlags.front();
        nullFlags.pop_front();
        return true;
    }
    void deserializeNullableEnd(const std::string&) override {}
    // Of the value types just Int32 is backed by a queue. The other overloads answer false, which
    // a reader takes as absent or as the end of a sequence.
    bool deserialize(const std::string&, bool, std::vector<char>&) override { return false; }
    bool deserialize(const std::string&, bool, std::string&) override { return false; }
    bool deserialize(const std::string&, bool, char&) override { return false; }
    bool deserialize(const std::string&, bool, bool&) override { return false; }
    bool deserialize(const std::string&, bool, double&) override { return false; }
    bool deserialize(const std::string&, bool, float&) override { return false; }
    bool deserialize(const std::string&, bool, UInt64&) override { return false; }
    bool deserialize(const std::string&, bool, Int64&) override { return false; }
    bool deserialize(const std::string&, bool, unsigned long&) override { return false; }
    bool deserialize(const std::string&, bool, long&) override { return false; }
    bool deserialize(const std::string&, bool, UInt32&) override { return false; }
    bool deserialize(const std::string&, bool, Int32& value) override
    {
        // False leaves the target as it was, and this is how a reader learns that the sequence is
        // over.
        if (values.empty())
            return false;
        value = values.front();
        values.pop_front();
        return true;
    }
    bool deserialize(const std::string&, bool, UInt16&) override { return false; }
    bool deserialize(const std::string&, bool, Int16&) override { return false; }
    bool deserialize(const std::string&, bool, UInt8&) override { return false; }
    bool deserialize(const std::string&, bool, Int8&) override { return false; }

protected:
    void resetImpl() override {}
    void setupImpl(std::istream&) override {}
};

} // namespace

TEST(SerializerProperties, StackPerName)
{
    TokenSerializer ser;
    const std::string& ns = SerializerBase::PROP_NAMESPACE;
    ser.pushProperty(ns, "a");
    ser.pushProperty(ns, "b");
    EXPECT_EQ("b", ser.getProperty(ns));
    // Popping uncovers the value pushed before it, so nested scopes can override a property and
    // restore it: "b" goes and "a" is back.
    ser.popProperty(ns);
    EXPECT_EQ("a", ser.getProperty(ns));
    ser.popProperty(ns);
    // With the last value gone the name itself is gone: a read without fallback throws, and so
    // does another pop, with an exception type of its own.
    EXPECT_FALSE(ser.hasProperty(ns));
    const std::string fallback("x");
    // The fallback is returned by reference, so it has to live as long as the result is used.
    EXPECT_EQ(&fallback, &ser.getProperty(ns, fallback));
    EXPECT_THROW(ser.getProperty(ns), Kivo::NotFoundException);
    EXPECT_EQ("No property value to pop: namespace",
              thrownMessage<Kivo::IllegalStateException>([&] { ser.popProperty(ns); }));
    EXPECT_EQ("Serializer property: header",
              thrownMessage<Kivo::NotFoundException>([&] { ser.getProperty("header"); }));
}

TEST(SerializerProperties, SetupAndResetDropLeftOvers)
{
    TokenSerializer ser;
    std::ostringstream out;
    ser.pushProperty(SerializerBase::PROP_HEADER, "h");
    // Setup drops the properties pushed before it, so a caller has to set up first and push
    // afterwards.
    ser.setup(out);
    EXPECT_FALSE(ser.hasProperty(SerializerBase::PROP_HEADER));
    EXPECT_EQ(1, ser.resets);
    ser.pushProperty(SerializerBase::PROP_ACTION, "act");
    ser.reset();
    EXPECT_FALSE(ser.hasProperty(SerializerBase::PROP_ACTION));
    EXPECT_EQ(2, ser.resets);
}

TEST(SerializerShapes, OptionalIsNullableInverted)
{
    TokenSerializer ser;
    std::ostringstream out;
    ser.setup(out);
    // Specified means not null, so true comes out as "present". The last begin has no end call,
    // and the tokens stop at "null" accordingly.
    ser.serializeOptionalBegin("o", true);
    ser.serializeOptionalEnd("o");
    ser.serializeOptionalBegin("o", false);
    EXPECT_EQ("nullable o present; /nullable o; nullable o null", ser.tokens);

    QueueDeserializer deser;
    deser.nullFlags = {true, false};
    // Starts as the opposite of the expected answer, so a read that left it alone would be
    // noticed.
    bool isSpecified = true;
    EXPECT_TRUE(deser.deserializeOptionalBegin("o", false, isSpecified));
    EXPECT_FALSE(isSpecified);
    EXPECT_TRUE(deser.deserializeOptionalBegin("o", false, isSpecified));
    EXPECT_TRUE(isSpecified);
}

TEST(SerializerShapes, SequencesThroughTypeSerializers)
{
    TokenSerializer ser;
    std::ostringstream out;
    ser.setup(out);
    // The elements have no names of their own and are written under the sequence's name, hence
    // "v=7; v=8".
    TypeSerializer<std::vector<Int32>>::serialize("v", {7, 8}, ser);
    // An empty vector is still written, as a begin with length 0 and an end, so the reader can
    // tell it from an absent one.
    TypeSerializer<std::vector<Int32>>::serialize("e", {}, ser);
    // A vector of char takes the overload for bytes and becomes one value, without the calls for a
    // sequence.
    TypeSerializer<std::vector<char>>::serialize("b", {'x', 'y'}, ser);
    TypeSerializer<std::string>::serialize("s", "t", ser);
    EXPECT_EQ("seq v 2; v=7; v=8; /seq v; seq e 0; /seq e; b=bytes2; s=t", ser.tokens);
}

TEST(SerializerShapes, SetsNullablesOptionalsAndSpans)
{
    TokenSerializer ser;
    std::ostringstream out;
    ser.setup(out);
    // A set writes its elements in its own order: given 9 and 3, it sends 3 first.
    TypeSerializer<std::set<Int32>>::serialize("s", {9, 3}, ser);
    // A null still gets both its begin and its end; just the value between them is missing.
    TypeSerializer<Nullable<Int32>>::serialize("n", Nullable<Int32>(), ser);
    TypeSerializer<Nullable<Int32>>::serialize("n", Nullable<Int32>(4), ser);
    TypeSerializer<Optional<Int32>>::serialize("o", Optional<Int32>(), ser);
    TypeSerializer<Optional<Int32>>::serialize("o", Optional<Int32>(5), ser);
    // A time span travels as one integer in microseconds: 2 seconds and 500 microseconds make
    // 2000500.
    TypeSerializer<Timespan>::serialize("t", Timespan(2, 500), ser);
    EXPECT_EQ(
        "seq s 2; s=3; s=9; /seq s; nullable n null; /nullable n; nullable n present; n=4; /nullable n; "
        "nullable o null; /nullable o; nullable o present; o=5; /nullable o; t=2000500",
        ser.tokens);

    QueueDeserializer deser;
    // The announced length is still 0 here, yet all five values arrive: the reader goes on until a
    // read answers false. The second 7 is absorbed by the set.
    deser.values = {7, 3, 7, 8, 6};
    // Starts with a 1 that is not sent, to show that reading replaces the old content instead of
    // adding to it.
    std::set<Int32> set{1};
    EXPECT_TRUE(TypeDeserializer<std::set<Int32>>::deserialize("s", true, deser, set));
    EXPECT_EQ((std::set<Int32>{3, 7, 8, 6}), set);

    // Null, then a value; an unspecified optional, then a specified one.
    deser.values = {4, 5};
    // Four flags for four reads, but two values: a null or unspecified read takes a flag and no
    // value, so 4 goes to the nullable and 5 to the optional.
    deser.nullFlags = {true, false, true, false};
    // Holds a value at first, so that reading a null has something to clear.
    Nullable<Int32> nullable(1);
    EXPECT_TRUE(TypeDeserializer<Nullable<Int32>>::deserialize("n", true, deser, nullable));
    EXPECT_TRUE(nullable.isNull());
    EXPECT_TRUE(TypeDeserializer<Nullable<Int32>>::deserialize("n", true, deser, nullable));
    EXPECT_EQ(4, nullable.value());
    Optional<Int32> optional(1);
    EXPECT_TRUE(TypeDeserializer<Optional<Int32>>::deserialize("o", true, deser, optional));
    EXPECT_FALSE(optional.isSpecified());
    EXPECT_TRUE(TypeDeserializer<Optional<Int32>>::deserialize("o", true, deser, optional));
    EXPECT_EQ(5, optional.value());
}

TEST(SerializerShapes, SequenceReadUntilFalse)
{
    QueueDeserializer deser;
    // The old 99 must be gone after the read, not stay in front of 4, 5 and 6.
    std::vector<Int32> target{99};

    deser.values = {4, 5, 6};
    deser.announced = 3;
    EXPECT_TRUE(TypeDeserializer<std::vector<Int32>>::deserialize("v", true, deser, target));
    EXPECT_EQ((std::vector<Int32>{4, 5, 6}), target);

    // An empty sequence yields an empty vector.
    deser.announced = 0;
    EXPECT_TRUE(TypeDeserializer<std::vector<Int32>>::deserialize("v", true, deser, target));
    EXPECT_TRUE(target.empty());

    // An absent sequence leaves the target untouched.
    target = {1};
    // False is returned for the absent sequence, unlike the empty one above, which returned true
    // and cleared the vector.
    deser.sequencePresent = false;
    EXPECT_FALSE(TypeDeserializer<std::vector<Int32>>::deserialize("v", false, deser, target));
    EXPECT_EQ(std::vector<Int32>{1}, target);
}

TEST(SerializerShapes, HugeAnnouncedLengthReservesLittle)
{
    // A peer announcing four billion elements must not make the reader
    // reserve memory for them before any arrives.
    QueueDeserializer deser;
    // This is 4,294,967,295 elements, about 16 GiB as Int32. The length is a hint for reserving
    // and has to be capped.
    deser.announced = 0xFFFFFFFFu;
    deser.values = {1};
    std::vector<Int32> target;
    EXPECT_TRUE(TypeDeserializer<std::vector<Int32>>::deserialize("v", true, deser, target));
    EXPECT_EQ(std::vector<Int32>{1}, target);
    // Checks the cap: with one element received, the capacity may not exceed 1024, whatever length
    // was announced.
    EXPECT_LE(target.capacity(), 1024u);
}
