#ifndef KIVO_FASTINFOSET_NUMERICENCODING_H
#define KIVO_FASTINFOSET_NUMERICENCODING_H

#include "kivo/fastinfoset/encoding.h"
#include "kivo/types.h"

#include <string>
#include <vector>

namespace Kivo
{
namespace FastInfoset
{

// What distinguishes the numeric algorithms: value type, algorithm index,
// octet width, class name and the per-value conversions.
#define KIVO_FIS_NUMERIC_TRAITS(TRAITS, VALUE)                                                               \
    struct TRAITS                                                                                            \
    {                                                                                                        \
        using Value = VALUE;                                                                                 \
        static const unsigned TYPE;                                                                          \
        static const int WIDTH;                                                                              \
        static const char* const NAME;                                                                       \
        static const char* const SIZE_MESSAGE;                                                               \
        static bool parseToken(const std::string& token, Value& value);                                      \
        static void appendText(std::string& text, Value value);                                              \
        static void writeValue(BitStreamWriter& writer, Value value);                                        \
        static bool readValue(BitStreamReader& reader, Value& value);                                        \
        static void deliver(FISContentHandler& handler, Value value);                                        \
    };

KIVO_FIS_NUMERIC_TRAITS(ShortTraits, Int16)
KIVO_FIS_NUMERIC_TRAITS(IntTraits, Int32)
KIVO_FIS_NUMERIC_TRAITS(LongTraits, Int64)
KIVO_FIS_NUMERIC_TRAITS(FloatTraits, float)
KIVO_FIS_NUMERIC_TRAITS(DoubleTraits, double)

#undef KIVO_FIS_NUMERIC_TRAITS

// The short, int, long, float and double algorithms: a list of values,
// each written most significant octet first in WIDTH octets. The text form
// is the canonical text of each value, separated by single spaces; parse
// accepts exactly that form.
template <class Traits> class NumericEncoding : public Encoding
{
public:
    using Value = typename Traits::Value;

    explicit NumericEncoding(const std::string& text);
    explicit NumericEncoding(const std::vector<Value>& values);
    explicit NumericEncoding(Value value);

    const std::vector<Value>& values() const { return _values; }

    unsigned int type() const override { return Traits::TYPE; }
    bool merge(const Encoding& other) override;
    void write(BitStreamWriter& writer) const override;
    DecodeMethod decodeMethod() const override { return &NumericEncoding::decode; }
    CheckMethod checkMethod() const override { return &NumericEncoding::check; }
    EncodeMethod encodeMethod() const override { return &NumericEncoding::encode; }
    using Encoding::handle;
    void handle(FISContentHandler* pHandler) const override;
    void createContent() override;

    // An empty list stands for an invalid text.
    static void parse(const std::string& text, std::vector<Value>& values);
    // Octets of the encoded form, 0 for an invalid text.
    static int check(const std::string& text);
    static void encode(BitStreamWriter& writer, const std::string& text);
    static Encoding::Ptr decode(BitStreamReader& reader);
    static void decode(BitStreamReader& reader, std::string& text);
    static void decode(BitStreamReader& reader, std::vector<Value>& values);

protected:
    ~NumericEncoding() override;

private:
    static void requireNotEmpty(bool empty);
    // Reads the octet count and the values, passing each to sink.
    template <class Sink> static void read(BitStreamReader& reader, Sink sink);

    std::vector<Value> _values;
};

extern template class NumericEncoding<ShortTraits>;
extern template class NumericEncoding<IntTraits>;
extern template class NumericEncoding<LongTraits>;
extern template class NumericEncoding<FloatTraits>;
extern template class NumericEncoding<DoubleTraits>;

using ShortEncoding = NumericEncoding<ShortTraits>;
using IntEncoding = NumericEncoding<IntTraits>;
using LongEncoding = NumericEncoding<LongTraits>;
using FloatEncoding = NumericEncoding<FloatTraits>;
using DoubleEncoding = NumericEncoding<DoubleTraits>;

} // namespace FastInfoset
} // namespace Kivo

#endif
