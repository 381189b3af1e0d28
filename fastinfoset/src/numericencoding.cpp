/*
 * Converts between number text separated by spaces and fixed-width binary values, for five element
 * types. A traits class per type parses and formats one value and moves its bits, and the
 * NumericEncoding template builds everything else on that. Text goes through parse into _values,
 * which write puts out behind a length in octets. In the other direction, read checks the length
 * and hands each value to a sink that appends it to a vector or to text.
 */
#include "kivo/fastinfoset/numericencoding.h"

#include "kivo/fastinfoset/bitstreamreader.h"
#include "kivo/fastinfoset/bitstreamwriter.h"
#include "kivo/fastinfoset/decoder.h"
#include "kivo/fastinfoset/encoder.h"
#include "kivo/fastinfoset/fiscontenthandler.h"
#include "kivo/fastinfoset/fisexception.h"
#include "kivo/numberformatter.h"
#include "kivo/numberparser.h"
#include "kivo/stringtokenizer.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace Kivo
{
namespace FastInfoset
{

namespace
{

// Integer token: must be the canonical decimal text of a value in range.
template <class T> bool parseInteger(const std::string& token, T& value)
{
    Int64 v = 0;
    // Formatting the value back and comparing refuses every spelling but the formatter's own:
    // "007" fails even if it parses, because 7 formats as "7".
    if (!NumberParser::tryParse64(token, v) || NumberFormatter::format(v) != token)
        return false;
    // The range is tested before the cast: 32768 is above the Int16 maximum of 32767 and is
    // refused instead of changing its value. On failure the caller's value is left as it was.
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
        return false;
    value = static_cast<T>(v);
    return true;
}

// Floating-point token: must be the 16-digit text of a finite double.
bool parseReal(const std::string& token, double& value)
{
    // The parse comes first, so the other tests only see a value it has set. Infinities and NaN
    // are refused, as is a number spelled differently from the formatter's output.
    return NumberParser::tryParseFloat(token, value) && std::isfinite(value) &&
           NumberFormatter::format(value) == token;
}

// Gives the object representation of value as an integer. memcpy avoids the aliasing violation of
// a pointer cast; Bits must have the same size as T.
template <class Bits, class T> Bits bitsOf(T value)
{
    Bits bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// The inverse of bitsOf, with the same demand on the sizes.
template <class T, class Bits> T valueOf(Bits bits)
{
    T value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

// WIDTH is in octets and must match the bits that writeValue and readValue move, or the length
// field would disagree with the data: 2 goes with 16 bits, 4 with 32 and 8 with 64.
#define KIVO_FIS_TRAITS_CONSTANTS(TRAITS, TYPE_, WIDTH_, NAME_, SIZE_MESSAGE_)                               \
    const unsigned TRAITS::TYPE = TYPE_;                                                                     \
    const int TRAITS::WIDTH = WIDTH_;                                                                        \
    const char* const TRAITS::NAME = NAME_;                                                                  \
    const char* const TRAITS::SIZE_MESSAGE = SIZE_MESSAGE_;                                                  \
    void TRAITS::deliver(FISContentHandler& handler, Value value)                                            \
    {                                                                                                        \
        handler.encodedData(value);                                                                          \
    }

KIVO_FIS_TRAITS_CONSTANTS(ShortTraits, 3, 2, "ShortEncoding", "Illegal size entry for Kivo::Int16 value")
KIVO_FIS_TRAITS_CONSTANTS(IntTraits, 4, 4, "IntEncoding", "Illegal size entry for Kivo::Int32 value")
KIVO_FIS_TRAITS_CONSTANTS(LongTraits, 5, 8, "LongEncoding", "Illegal size entry for Kivo::Int64 value")
KIVO_FIS_TRAITS_CONSTANTS(FloatTraits, 7, 4, "FloatEncoding", "Illegal size entry for float value")
KIVO_FIS_TRAITS_CONSTANTS(DoubleTraits, 8, 8, "DoubleEncoding", "Illegal size entry for double value")

#undef KIVO_FIS_TRAITS_CONSTANTS

// Integers: two's complement, most significant bit first.
#define KIVO_FIS_INTEGER_TRAITS(TRAITS, UNSIGNED, BITS)                                                      \
    bool TRAITS::parseToken(const std::string& token, Value& value)                                          \
    {                                                                                                        \
        return parseInteger(token, value);                                                                   \
    }                                                                                                        \
    void TRAITS::appendText(std::string& text, Value value)                                                  \
    {                                                                                                        \
        text += NumberFormatter::format(value);                                                              \
    }                                                                                                        \
    void TRAITS::writeValue(BitStreamWriter& writer, Value value)                                            \
    {                                                                                                        \
        writer.write(static_cast<UNSIGNED>(value), BITS);                                                    \
    }                                                                                                        \
    bool TRAITS::readValue(BitStreamReader& reader, Value& value)                                            \
    {                                                                                                        \
        UNSIGNED bits = 0;                                                                                   \
        bool ok = reader.read(bits, BITS);                                                                   \
        value = static_cast<Value>(bits);                                                                    \
        return ok;                                                                                           \
    }

KIVO_FIS_INTEGER_TRAITS(ShortTraits, unsigned short, 16)
KIVO_FIS_INTEGER_TRAITS(IntTraits, unsigned int, 32)
KIVO_FIS_INTEGER_TRAITS(LongTraits, UInt64, 64)

#undef KIVO_FIS_INTEGER_TRAITS

bool FloatTraits::parseToken(const std::string& token, Value& value)
{
    double d = 0;
    // The range is tested on the double, before narrowing: 1e39 is a finite double but exceeds
    // FLT_MAX, about 3.4e38, and converting it to float would be undefined.
    if (!parseReal(token, d) || std::fabs(d) > static_cast<double>(FLT_MAX))
        return false;
    value = static_cast<float>(d);
    return true;
}

void FloatTraits::appendText(std::string& text, Value value)
{
    NumberFormatter::append(text, value);
}

void FloatTraits::writeValue(BitStreamWriter& writer, Value value)
{
    // The bit pattern is written, not the number converted to an integer: 1.0f goes out as
    // 0x3F800000.
    writer.write(bitsOf<unsigned int>(value), 32);
}

bool FloatTraits::readValue(BitStreamReader& reader, Value& value)
{
    unsigned int bits = 0;
    bool ok = reader.read(bits, 32);
    // The value is assigned even if the read failed, so a caller must test the result before using
    // it, as read does.
    value = valueOf<float>(bits);
    return ok;
}

bool DoubleTraits::parseToken(const std::string& token, Value& value)
{
    // No range test is needed beyond parseReal, which already yields a finite double.
    return parseReal(token, value);
}

void DoubleTraits::appendText(std::string& text, Value value)
{
    NumberFormatter::append(text, value);
}

void DoubleTraits::writeValue(BitStreamWriter& writer, Value value)
{
    // As for float, but with 64 bits: 1.0 goes out as 0x3FF0000000000000.
    writer.write(bitsOf<UInt64>(value), 64);
}

bool DoubleTraits::readValue(BitStreamReader& reader, Value& value)
{
    UInt64 bits = 0;
    bool ok = reader.read(bits, 64);
    value = valueOf<double>(bits);
    return ok;
}

template <class Traits> NumericEncoding<Traits>::NumericEncoding(const std::string& text)
{
    requireNotEmpty(text.empty());
    // parse leaves _values empty when a token is bad, so the test below turns unusable text into
    // an exception, with a message distinct from the one for empty text.
    parse(text, _values);
    if (_values.empty())
        throw FISEncodingException(std::string("Illegal value string for ") + Traits::NAME);
}

template <class Traits>
NumericEncoding<Traits>::NumericEncoding(const std::vector<Value>& values) : _values(values)
{
    // An empty list cannot be written, since the length field has no form for zero.
    requireNotEmpty(_values.empty());
}

// One value is never empty, so there is nothing to check.
template <class Traits> NumericEncoding<Traits>::NumericEncoding(Value value) : _values(1, value) {}

template <class Traits> NumericEncoding<Traits>::~NumericEncoding() = default;

template <class Traits> void NumericEncoding<Traits>::requireNotEmpty(bool empty)
{
    if (empty)
        throw FISEncodingException(std::string("Illegal (empty) data for ") + Traits::NAME);
}

template <class Traits> bool NumericEncoding<Traits>::merge(const Encoding& other)
{
    if (other.type() != type())
        return false;
    // The type test above is what the downcast relies on: an equal type means the same traits and
    // so the same value type.
    const auto& more = static_cast<const NumericEncoding&>(other)._values;
    _values.insert(_values.end(), more.begin(), more.end());
    return true;
}

template <class Traits> void NumericEncoding<Traits>::write(BitStreamWriter& writer) const
{
    // The field counts octets, not values: three Int16 values give 6. No separators follow, so the
    // reader finds the number of values by dividing by WIDTH.
    Encoder::nonEmptyStringLength(writer, static_cast<unsigned>(_values.size() * Traits::WIDTH));
    for (Value v : _values)
        Traits::writeValue(writer, v);
}

template <class Traits> void NumericEncoding<Traits>::handle(FISContentHandler* pHandler) const
{
    if (!pHandler)
        return;
    // Each value is a separate call on the handler, in stored order.
    for (Value v : _values)
        Traits::deliver(*pHandler, v);
}

// Rebuilds the text from _values, replacing what was there. A space goes before every value but
// the first, so 1, -2 and 3 give "1 -2 3" with no space at either end.
template <class Traits> void NumericEncoding<Traits>::createContent()
{
    _content.clear();
    for (std::size_t i = 0; i < _values.size(); ++i)
    {
        if (i > 0)
            _content += ' ';
        Traits::appendText(_content, _values[i]);
    }
}

template <class Traits>
void NumericEncoding<Traits>::parse(const std::string& text, std::vector<Value>& values)
{
    values.clear();
    StringTokenizer tokens(text, " ", 0);
    for (const auto& token : tokens)
    {
        // An empty token is refused too, since no value formats as empty text.
        Value v{};
        if (!Traits::parseToken(token, v))
        {
            // One bad token discards the values before it: "1 2 x" gives none. Callers can
            // therefore take an empty result as failure and never see a partial list.
            values.clear();
            return;
        }
        values.push_back(v);
    }
}

template <class Traits> int NumericEncoding<Traits>::check(const std::string& text)
{
    std::vector<Value> values;
    parse(text, values);
    // The octets the values would take after the length field, or 0 where the constructor would
    // throw: "1 2 3" gives 6 for Int16 and 24 for double.
    return static_cast<int>(values.size()) * Traits::WIDTH;
}

template <class Traits> void NumericEncoding<Traits>::encode(BitStreamWriter& writer, const std::string& text)
{
    // The constructor throws on unusable text before write is reached, so the writer is then left
    // untouched.
    Kivo::AutoPtr<NumericEncoding> pEncoding(new NumericEncoding(text));
    pEncoding->write(writer);
}

template <class Traits>
template <class Sink>
void NumericEncoding<Traits>::read(BitStreamReader& reader, Sink sink)
{
    unsigned length = 0;
    Decoder::nonEmptyStringLength(reader, length);
    // A length that is not a whole number of values is refused before the sink sees any: 7 octets
    // cannot hold Int16 values.
    if (length % Traits::WIDTH != 0)
        throw FISEncodingException(Traits::SIZE_MESSAGE);
    // Values are read one by one, so a forged count ends at the end of the
    // input instead of allocating for it.
    for (unsigned i = 0; i < length / Traits::WIDTH; ++i)
    {
        Value v{};
        if (!Traits::readValue(reader, v))
            throw FISParseException("Unexpected end of stream while reading encoded values");
        // The sink gets a value only once it is completely read, but earlier values have already
        // been delivered when a later read fails, so the caller's output may then be partly
        // filled.
        sink(v);
    }
}

template <class Traits> Encoding::Ptr NumericEncoding<Traits>::decode(BitStreamReader& reader)
{
    std::vector<Value> values;
    decode(reader, values);
    Kivo::AutoPtr<NumericEncoding> pEncoding(new NumericEncoding(values));
    // The constructor taking values sets only _values, so the text has to be built separately.
    pEncoding->createContent();
    return pEncoding;
}

template <class Traits> void NumericEncoding<Traits>::decode(BitStreamReader& reader, std::string& text)
{
    text.clear();
    bool first = true;
    // Formats each value as it arrives, without a list in between; the result has the same form as
    // createContent gives.
    read(reader,
         [&](Value v)
         {
             if (!first)
                 text += ' ';
             first = false;
             Traits::appendText(text, v);
         });
}

template <class Traits>
void NumericEncoding<Traits>::decode(BitStreamReader& reader, std::vector<Value>& values)
{
    // Earlier elements are dropped, so the vector ends up holding only values from this field.
    values.clear();
    read(reader, [&](Value v) { values.push_back(v); });
}

// The template's members are defined in this source file, so other sources can link only to the
// instantiations listed here; a new traits class needs its own line.
template class NumericEncoding<ShortTraits>;
template class NumericEncoding<IntTraits>;
template class NumericEncoding<LongTraits>;
template class NumericEncoding<FloatTraits>;
template class NumericEncoding<DoubleTraits>;

} // namespace FastInfoset
} // namespace Kivo
