/*
 * Tests the literal text encodings and the numeric and boolean ones through their whole life:
 * construction from text or values, merging, writing, decoding and reporting to handlers. Worked
 * octets fix the binary form, and tables of texts fix which spellings check accepts. A rule runs
 * through the tests: a numeric encoding made from text or values has an empty content() until
 * createContent is called, while a decoded one has its text at once. Payloads are decoded one bit
 * into the data, through shared helpers that also add the length.
 */
#include "encodingtesthelpers.h"
#include "kivo/exception.h"
#include "kivo/fastinfoset/boolencoding.h"
#include "kivo/fastinfoset/fisexception.h"
#include "kivo/fastinfoset/nullencoding.h"
#include "kivo/fastinfoset/nullrefencoding.h"
#include "kivo/fastinfoset/numericencoding.h"
#include "recordinghandler.h"

#include <gtest/gtest.h>

using namespace Kivo::FastInfoset;
using namespace Kivo::FastInfoset::Test;
using Kivo::AutoPtr;

namespace
{

TEST(NullEncodingTest, LiteralTextAndViews)
{
    // Made without text, the object starts empty but with room reserved, while an explicitly empty
    // text is refused.
    AutoPtr<NullEncoding> a(new NullEncoding);
    EXPECT_EQ(a->content(), "");
    EXPECT_GE(a->content().capacity(), 1024u);
    try
    {
        AutoPtr<NullEncoding> bad(new NullEncoding(""));
        FAIL();
    }
    catch (const FISEncodingException& e)
    {
        EXPECT_EQ(e.message(), "Illegal empty string for NullEncoding");
    }
    EXPECT_EQ(NullEncoding::check(""), 0);
    EXPECT_EQ(NullEncoding::check("abc"), 3);

    AutoPtr<NullEncoding> b(new NullEncoding("ab"));
    AutoPtr<NullEncoding> c(new NullEncoding("cd", 2));
    EXPECT_TRUE(b->merge(*c));
    EXPECT_EQ(b->content(), "abcd");
    AutoPtr<IntEncoding> i(new IntEncoding(5));
    EXPECT_FALSE(b->merge(*i));
    // A refused merge must leave the target as it was.
    EXPECT_EQ(b->content(), "abcd");

    // NullRefEncoding refers to the caller's string instead of copying it, so the string must
    // outlive the encoding or its next reset.
    std::string viewed = "xy";
    AutoPtr<NullRefEncoding> ref(new NullRefEncoding(viewed));
    // The view merges into a NullEncoding, which takes over its characters; the view itself cannot
    // be merged into.
    EXPECT_TRUE(b->merge(*ref));
    EXPECT_EQ(b->content(), "abcdxy");
    std::string other = "zz";
    ref->reset(other);
    // Reading goes through a const reference, because content() on a non-const view throws, as
    // checked below: writing through it would change the caller's string.
    const NullRefEncoding& constRef = *ref;
    // Comparing addresses proves that the view has no copy; a later change to other shows through
    // it.
    EXPECT_EQ(&constRef.content(), &other);
    other = "changed";
    EXPECT_EQ(constRef.content(), "changed");
    EXPECT_THROW(ref->merge(*b), Kivo::InvalidAccessException);
    EXPECT_THROW(ref->content(), Kivo::InvalidAccessException);

    RecordingHandler h;
    ref->handle(&h);
    static_cast<const Encoding&>(*ref).handle(static_cast<Kivo::XML::ContentHandler*>(&h));
    // A null handler is ignored and so leaves no event in the list below.
    ref->handle(static_cast<FISContentHandler*>(nullptr));
    a->handle(static_cast<Kivo::XML::ContentHandler*>(&h)); // empty text: still one call
    EXPECT_EQ(h.events, (std::vector<std::string>{"chars changed", "chars changed", "chars "}));

    EXPECT_EQ(payloadOf(*ref), "changed");
    std::string all = written(1, [&](BitStreamWriter& w) { NullEncoding::encode(w, "hello"); });
    // One bit was written ahead of the encoding, so the reader steps over it first.
    BitStreamReader r(all.data(), static_cast<unsigned>(all.size()));
    r.skip(1);
    Encoding::Ptr back = NullEncoding::decode(r);
    EXPECT_EQ(back->type(), 0u);
    EXPECT_EQ(back->content(), "hello");
}

TEST(NumericEncodingTest, WorkedExamples)
{
    // Integers are big-endian two's complement, floating-point values IEEE 754. Booleans start
    // with four bits that count the unused bits at the end: three values take 4 + 3 bits and leave
    // 1, so true false true is 0001 1010, or 0x1A. Five values need a second octet with 7 unused
    // bits, 0x7F 0x80, and four fill one octet exactly, 0x0F.
    struct Case
    {
        Encoding::Ptr encoding;
        int check;
        std::string octets;
    };
    Case cases[] = {
        {new IntEncoding("1 -2 3"), IntEncoding::check("1 -2 3"), hex("00000001 FFFFFFFE 00000003")},
        {new ShortEncoding("-32768 32767"), ShortEncoding::check("-32768 32767"), hex("8000 7FFF")},
        {new LongEncoding("-1"), LongEncoding::check("-1"), hex("FFFFFFFFFFFFFFFF")},
        {new FloatEncoding("1.5"), FloatEncoding::check("1.5"), hex("3FC00000")},
        {new DoubleEncoding("1"), DoubleEncoding::check("1"), hex("3FF0000000000000")},
        {new BoolEncoding("true false true"), BoolEncoding::check("true false true"), hex("1A")},
        {new BoolEncoding("true true true true true"), BoolEncoding::check("true true true true true"),
         hex("7F80")},
        {new BoolEncoding("true true true true"), BoolEncoding::check("true true true true"), hex("0F")},
    };
    for (auto& c : cases)
    {
        EXPECT_EQ(payloadOf(*c.encoding), c.octets) << c.encoding->type();
        // check must foretell the payload size without writing anything, as the most compact
        // encoding is chosen by it.
        EXPECT_EQ(static_cast<std::size_t>(c.check), c.octets.size());
        EXPECT_EQ(c.encoding->content(), ""); // not built until createContent
    }
}

TEST(NumericEncodingTest, ParseAcceptsOnlyCanonicalText)
{
    // A text counts as valid only if decoding would give back the same spelling. Numbers that
    // parse are therefore still refused when spelled with a plus sign, leading zeros or trailing
    // decimals, and 0 stands for refused. Values one past the limits of each type are refused too,
    // and 1e+39 is beyond the largest float. One trailing space is accepted, a leading or doubled
    // one is not.
    struct Case
    {
        int (*check)(const std::string&);
        std::string text;
        int expected;
    } cases[] = {
        {&IntEncoding::check, "2147483647 -2147483648", 8},
        {&IntEncoding::check, "2147483648", 0},
        {&IntEncoding::check, "007", 0},
        {&IntEncoding::check, "+7", 0},
        {&IntEncoding::check, "-0", 0},
        {&IntEncoding::check, " 1", 0},
        {&IntEncoding::check, "1  2", 0},
        {&IntEncoding::check, "1\t2", 0},
        {&IntEncoding::check, "1 2 ", 8},
        {&IntEncoding::check, "", 0},
        {&ShortEncoding::check, "32767", 2},
        {&ShortEncoding::check, "32768", 0},
        {&LongEncoding::check, "9223372036854775807 -9223372036854775808", 16},
        {&LongEncoding::check, "9223372036854775808", 0},
        {&FloatEncoding::check, "1.5 0 -2.5 0.1", 16},
        {&FloatEncoding::check, "1.50", 0},
        {&FloatEncoding::check, "1.0", 0},
        {&FloatEncoding::check, "9.2", 0},
        {&FloatEncoding::check, "8.2", 0},
        {&FloatEncoding::check, "1e+39", 0},
        {&FloatEncoding::check, "inf", 0},
        {&FloatEncoding::check, "nan", 0},
        {&DoubleEncoding::check, "0.5", 8},
        {&DoubleEncoding::check, "1.0", 0},
        {&DoubleEncoding::check, "9.2", 0},
        {&BoolEncoding::check, "true false", 1},
        {&BoolEncoding::check, "true true true true true", 2},
        {&BoolEncoding::check, "True", 0},
        {&BoolEncoding::check, "1", 0},
        {&BoolEncoding::check, "yes", 0},
        {&BoolEncoding::check, "true  false", 0},
        {&BoolEncoding::check, "", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.check(c.text), c.expected) << "'" << c.text << "'";
}

TEST(NumericEncodingTest, ConstructorFailuresNameTheClass)
{
    struct Case
    {
        // Each construction is wrapped in a function, so that it runs, and throws, only inside
        // expectFailure.
        std::function<void()> make;
        std::string message;
    } cases[] = {
        {[] { AutoPtr<IntEncoding> e(new IntEncoding("")); }, "Illegal (empty) data for IntEncoding"},
        {[] { AutoPtr<IntEncoding> e(new IntEncoding("x")); }, "Illegal value string for IntEncoding"},
        {[] { AutoPtr<ShortEncoding> e(new ShortEncoding(std::vector<Kivo::Int16>())); },
         "Illegal (empty) data for ShortEncoding"},
        {[] { AutoPtr<DoubleEncoding> e(new DoubleEncoding("1.0")); },
         "Illegal value string for DoubleEncoding"},
        {[] { AutoPtr<BoolEncoding> e(new BoolEncoding("")); }, "Illegal (empty) data for BoolEncoding"},
        {[] { AutoPtr<BoolEncoding> e(new BoolEncoding("True")); }, "Illegal value string for BoolEncoding"},
        {[] { written(1, [](BitStreamWriter& w) { LongEncoding::encode(w, "1.5"); }); },
         "Illegal value string for LongEncoding"},
    };
    // The last case goes through the static encode, which must fail with the same message as the
    // constructor.
    for (const auto& c : cases)
        expectFailure<FISEncodingException>(c.make, c.message);
}

TEST(NumericEncodingTest, DecodeGivesValuesTextAndTypedEvents)
{
    Encoding::Ptr d = decodeAtPos1(&DoubleEncoding::decode, hex("3FF0000000000000"));
    // Decoding builds the text itself; no createContent is needed here.
    EXPECT_EQ(d->content(), "1");
    EXPECT_EQ(textAtPos1(&ShortEncoding::decode, hex("FFFF 0001")), "-1 1");
    EXPECT_EQ(textAtPos1(&IntEncoding::decode, hex("00000001 FFFFFFFE")), "1 -2");
    // 0x1A is 0001 1010: one unused bit, then 1, 0, 1 and the unused 0.
    EXPECT_EQ(textAtPos1(&BoolEncoding::decode, hex("1A")), "true false true");
    Encoding::Ptr b = decodeAtPos1(&BoolEncoding::decode, hex("7F80"));
    EXPECT_EQ(b->content(), "true true true true true");

    // A Fast Infoset handler gets one typed event for each value.
    RecordingHandler h;
    decodeAtPos1(&IntEncoding::decode, hex("00000001 FFFFFFFE"))->handle(&h);
    decodeAtPos1(&ShortEncoding::decode, hex("FFFF"))->handle(&h);
    decodeAtPos1(&LongEncoding::decode, hex("0000000000000007"))->handle(&h);
    decodeAtPos1(&FloatEncoding::decode, hex("3FC00000"))->handle(&h);
    decodeAtPos1(&BoolEncoding::decode, hex("1A"))->handle(&h);
    // The cast selects the plain XML overload, so the same float arrives as characters.
    decodeAtPos1(&FloatEncoding::decode, hex("3FC00000"))
        ->handle(static_cast<Kivo::XML::ContentHandler*>(&h));
    EXPECT_EQ(h.events, (std::vector<std::string>{"int 1", "int -2", "short -1", "long 7", "float 1.5",
                                                  "bool true", "bool false", "bool true", "chars 1.5"}));

    // Round trip through write and decode for every class.
    for (Encoding::Ptr e :
         {Encoding::Ptr(new LongEncoding("5 -6")), Encoding::Ptr(new FloatEncoding("0.1 -2.5")),
          Encoding::Ptr(new DoubleEncoding("0.5 1e+300")), Encoding::Ptr(new BoolEncoding("false"))})
    {
        // Without this the content compared below would still be empty.
        e->createContent();
        // The encoding names its own decoder, which lets one loop body serve every class.
        Encoding::Ptr back = decodeAtPos1(e->decodeMethod(), payloadOf(*e));
        EXPECT_EQ(back->content(), e->content());
        EXPECT_EQ(back->type(), e->type());
        // The generated text must pass its own class's check, with the size that is really
        // written.
        EXPECT_EQ(e->checkMethod()(e->content()), static_cast<int>(payloadOf(*e).size()));
    }
}

TEST(NumericEncodingTest, MergeAppendsSameTypeOnly)
{
    AutoPtr<IntEncoding> a(new IntEncoding(1));
    AutoPtr<IntEncoding> b(new IntEncoding(std::vector<int>{2, 3}));
    AutoPtr<ShortEncoding> s(new ShortEncoding(static_cast<Kivo::Int16>(4)));
    EXPECT_TRUE(a->merge(*b));
    EXPECT_FALSE(a->merge(*s));
    EXPECT_EQ(a->values(), (std::vector<int>{1, 2, 3}));
    // Merging extends the values only; text appears when createContent is called.
    EXPECT_EQ(a->content(), "");
    a->createContent();
    EXPECT_EQ(a->content(), "1 2 3");
    AutoPtr<BoolEncoding> t(new BoolEncoding(true));
    AutoPtr<BoolEncoding> f(new BoolEncoding(false));
    EXPECT_TRUE(t->merge(*f));
    // A boolean encoding refuses integers just as the integer one refused shorts.
    EXPECT_FALSE(t->merge(*a));
    t->createContent();
    EXPECT_EQ(t->content(), "true false");
}

TEST(NumericEncodingTest, MalformedDataIsRefused)
{
    // Payload lengths must be multiples of the value size: 6 octets do not divide into 4-octet
    // integers, nor 12 into 8-octet ones. The octets are otherwise harmless zeros, so the length
    // alone causes the failure.
    struct Case
    {
        Encoding::DecodeMethod decode;
        std::string payload;
        std::string message;
    } cases[] = {
        {&IntEncoding::decode, hex("000000000000"), "Illegal size entry for Kivo::Int32 value"},
        {&ShortEncoding::decode, hex("000000"), "Illegal size entry for Kivo::Int16 value"},
        {&LongEncoding::decode, hex("000000000000000000000000"), "Illegal size entry for Kivo::Int64 value"},
        {&FloatEncoding::decode, hex("000000"), "Illegal size entry for float value"},
        {&DoubleEncoding::decode, hex("0000"), "Illegal size entry for double value"},
        // Four unused bits out of one octet leave no values.
        {&BoolEncoding::decode, hex("40"), "Illegal (empty) data for BoolEncoding"},
    };
    for (const auto& c : cases)
        expectFailure<FISException>([&] { decodeAtPos1(c.decode, c.payload); }, c.message);
    // More unused bits than the data holds, and a count past the end of input.
    EXPECT_THROW(decodeAtPos1(&BoolEncoding::decode, hex("F0")), FISParseException);
    // The length still announces 8 octets of values, but the data is cut to 6 octets in all,
    // prefix included, so the second integer cannot be complete.
    std::string truncated = prefixed(hex("00000001 00000002")).substr(0, 6);
    BitStreamReader r(truncated.data(), static_cast<unsigned>(truncated.size()));
    r.skip(1);
    std::vector<int> values;
    // This overload fills a vector of values instead of building an encoding, and must notice the
    // early end as well.
    EXPECT_THROW(IntEncoding::decode(r, values), FISParseException);
}

} // namespace
