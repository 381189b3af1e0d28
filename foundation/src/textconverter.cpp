/*
 * Converts text between encodings, appending to the destination and returning the number of
 * invalid source sequences. The exact classes of the two encodings select a source and a target
 * type, and convertBytes is instantiated for the pair, which lets UTF-8 and UTF-16 be coded
 * inline. Runs of ASCII are moved in bulk if the characters are not transformed. Output goes
 * through an Appender: room is reserved, filled, and then advanced by the bytes really used.
 */
#include "kivo/textconverter.h"

#include "sequencedecoder.h"
#include "utfcodec.h"

#include "kivo/bugcheck.h"
#include "kivo/textencoding.h"
#include "kivo/textiterator.h"
#include "kivo/utf16encoding.h"
#include "kivo/utf8encoding.h"

#include <type_traits>
#include <typeinfo>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Kivo
{

namespace
{

// Its address also serves as a mark: convertBytes compares the transform with it to leave out the
// calls and to allow bulk runs. Another function that returns its argument gives the same text
// without that gain.
int identityTransform(int ch)
{
    return ch;
}

using Appender = UTF::BlockAppender<char>;

// Sources and targets: UTF-8 and UTF-16 (exactly those classes, so nothing
// overrides their coding) are coded inline, with the encoding's own code
// for whatever the inline decoders do not accept; any other encoding is
// asked through its interface.
struct OtherSource
{
    // With false here convertBytes never enters its bulk path; startsASCII and putASCII are
    // present because the template names them.
    template <class Target> static constexpr bool asciiRunsTo() { return false; }
    const TextEncoding& encoding;
    int next(const unsigned char*& p, const unsigned char* end) const { return decodeNext(encoding, p, end); }
    bool startsASCII(const unsigned char*, const unsigned char*) const { return false; }
    template <class Target>
    const unsigned char* putASCII(const unsigned char* p, const unsigned char*, const Target&,
                                  Appender&) const
    {
        return p;
    }
};

// Declared ahead of its definition because UTF16Source compares its target type with it.
struct UTF8Target;

// Decodes inline what decode accepts, the rest through the encoding.
template <class Decode> struct InlineSource
{
    const TextEncoding& encoding;
    Decode decode;
    // A count of 0 from decode means it did not accept the bytes, and p has not moved yet. The
    // encoding's own code then decides, and -1 from it reaches convertBytes as an invalid
    // sequence.
    int next(const unsigned char*& p, const unsigned char* end) const
    {
        int ch;
        int n = decode(p, end, ch);
        if (n == 0)
            return decodeNext(encoding, p, end);
        p += n;
        return ch;
    }
};

// UTF-8: a run of ASCII is its own bytes in any target that takes runs.
template <class Decode> struct UTF8Source : InlineSource<Decode>
{
    template <class Target> static constexpr bool asciiRunsTo() { return Target::ASCII; }
    // Reads *p unchecked, so p must be before end; convertBytes tests that first.
    bool startsASCII(const unsigned char* p, const unsigned char*) const { return *p < 0x80; }
    template <class Target>
    const unsigned char* putASCII(const unsigned char* p, const unsigned char* end, const Target& target,
                                  Appender& out) const
    {
        std::size_t n = UTF::asciiRun(p, end);
        target.putASCII(p, n, out);
        return p + n;
    }
};

// The number of UTF-16 units below 0x80 at p, at most max of them, each
// written narrowed to its byte at o.
std::size_t narrowASCIIUnits(const unsigned char* p, const unsigned char* end, bool bigEndian, char* o,
                             std::size_t max)
{
    std::size_t n = 0;
#if defined(__SSE2__)
    // Eight units at a time while all eight are ASCII: the unit's high byte
    // and the top bit of its low byte are clear.
    const __m128i notASCII = _mm_set1_epi16(static_cast<short>(bigEndian ? 0x80FF : 0xFF80));
    // The lanes are loaded in little-endian order, so a big-endian unit appears with its bytes
    // swapped: its high byte is the low half of the lane. That is why the mask is 0x80FF there and
    // 0xFF80 otherwise.
    const __m128i zero = _mm_setzero_si128();
    for (; n + 8 <= max && end - p >= 16; n += 8, p += 16)
    {
        __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // All sixteen mask bits are set only if all eight lanes are ASCII. Otherwise nothing of
        // this group is stored, and the loop below takes the units before the first other one.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, notASCII), zero)) != 0xFFFF)
            break;
        // A big-endian 'A' is loaded as 0x4100 and shifted to 0x0041, so that packing keeps the
        // right byte.
        if (bigEndian)
            units = _mm_srli_epi16(units, 8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + n), _mm_packus_epi16(units, units));
    }
#endif
    // Also takes the last units, fewer than eight. A single byte left at the end is no unit and
    // stays for the decoder.
    for (; n < max && end - p >= 2; ++n, p += 2)
    {
        const int unit = UTF::readUTF16Unit(p, bigEndian);
        if (unit >= 0x80)
            break;
        o[n] = static_cast<char>(unit);
    }
    return n;
}

// UTF-16: a run of ASCII units is narrowed straight into UTF-8.
template <class Decode> struct UTF16Source : InlineSource<Decode>
{
    template <class Target> static constexpr bool asciiRunsTo()
    {
        // putASCII writes one byte per unit, which is valid output only for a UTF-8 target.
        return std::is_same<Target, UTF8Target>::value;
    }
    bool bigEndian;
    bool startsASCII(const unsigned char* p, const unsigned char* end) const
    {
        // A lone last byte gives false, so that it goes to next and is judged there.
        return end - p >= 2 && UTF::readUTF16Unit(p, bigEndian) < 0x80;
    }
    template <class Target>
    const unsigned char* putASCII(const unsigned char* p, const unsigned char* end, const Target&,
                                  Appender& out) const
    {
        for (;;)
        {
            // A completely filled block may mean that the run goes on, so another is reserved; a
            // shorter count means that the run or the input has ended. Each output byte stands for
            // two source bytes, hence the step of 2 * n.
            char* o = out.reserve(Appender::SIZE);
            const std::size_t n = narrowASCIIUnits(p, end, bigEndian, o, Appender::SIZE);
            out.advance(n);
            p += 2 * n;
            if (n < Appender::SIZE)
                return p;
        }
    }
};

struct OtherTarget
{
    static const bool ASCII = false;
    const TextEncoding& encoding;
    int put(int ch, unsigned char* out) const
    {
        int n = encoding.convert(ch, out, TextEncoding::MAX_SEQUENCE_BYTES);
        KIVO_ASSERT(n <= TextEncoding::MAX_SEQUENCE_BYTES);
        return n;
    }
    // Has no work to do: ASCII is false, so no source takes the bulk path to this target.
    // UTF8Source::putASCII still needs the name to compile.
    void putASCII(const unsigned char*, std::size_t, Appender&) const {}
};

struct UTF8Target
{
    static const bool ASCII = true;
    int put(int ch, unsigned char* out) const { return UTF::encodeUTF8(ch, out); }
    void putASCII(const unsigned char* p, std::size_t n, Appender& out) const
    {
        while (n > 0)
        {
            // Long runs are split so that no reservation exceeds Appender::SIZE.
            std::size_t chunk = n < Appender::SIZE ? n : Appender::SIZE;
            std::memcpy(out.reserve(chunk), p, chunk);
            out.advance(chunk);
            p += chunk;
            n -= chunk;
        }
    }
};

struct UTF16Target
{
    static const bool ASCII = true;
    bool bigEndian;
    int put(int ch, unsigned char* out) const { return UTF::encodeUTF16(ch, out, bigEndian); }
    void putASCII(const unsigned char* p, std::size_t n, Appender& out) const
    {
        while (n > 0)
        {
            // Each source byte becomes two, so a chunk is at most half a block.
            std::size_t chunk = n < Appender::SIZE / 2 ? n : Appender::SIZE / 2;
            unsigned char* o = reinterpret_cast<unsigned char*>(out.reserve(2 * chunk));
            // The offset of the high byte within a pair. For 'A' big-endian order gives 00 41,
            // with the low byte at offset 1, and little-endian order 41 00.
            const int high = bigEndian ? 0 : 1;
            for (std::size_t i = 0; i < chunk; ++i)
            {
                o[2 * i + 1 - high] = p[i];
                o[2 * i + high] = 0;
            }
            out.advance(2 * chunk);
            p += chunk;
            n -= chunk;
        }
    }
};

// Appends ch, or the replacement character where the target has no form
// for ch.
template <class Target> void put(const Target& target, int ch, int replacementChar, Appender& out)
{
    // Room for the longest sequence is reserved before the length is known. If the replacement
    // character has no form in the target either, n stays 0 and nothing is appended.
    unsigned char* o = reinterpret_cast<unsigned char*>(out.reserve(TextEncoding::MAX_SEQUENCE_BYTES));
    int n = target.put(ch, o);
    if (n == 0)
        n = target.put(replacementChar, o);
    out.advance(std::size_t(n));
}

// Alternates between bulk runs of ASCII and batches of single characters until p reaches end.
// Source and target are template parameters, so their calls are resolved at compile time.
template <class Source, class Target>
int convertBytes(const Source& source, const Target& target, const unsigned char* p, const unsigned char* end,
                 std::string& destination, TextConverter::CharTransform transform, int replacementChar)
{
    // Characters are coded in batches into room reserved once per batch.
    const std::size_t BATCH = Appender::SIZE / TextEncoding::MAX_SEQUENCE_BYTES;
    int errors = 0;
    Appender out(destination);
    const bool identity = transform == identityTransform;
    // A transform might change ASCII characters too, so runs are copied unseen only with the
    // identity.
    const bool bulk = Source::template asciiRunsTo<Target>() && identity;
    while (p < end)
    {
        if (bulk && source.startsASCII(p, end))
        {
            p = source.putASCII(p, end, target, out);
            continue;
        }
        unsigned char* const start =
            reinterpret_cast<unsigned char*>(out.reserve(BATCH * TextEncoding::MAX_SEQUENCE_BYTES));
        unsigned char* o = start;
        // The batch also ends where a run of ASCII begins, so that the outer loop can move that
        // run in bulk. The last condition is tested after p < end because startsASCII may read *p.
        for (std::size_t i = 0; i < BATCH && p < end && !(bulk && source.startsASCII(p, end)); ++i)
        {
            int c = source.next(p, end);
            if (c == -1)
            {
                ++errors;
                // This replacement still passes through the transform below. The one used when the
                // target has no form for a character does not, and it is not counted as an error.
                c = replacementChar;
            }
            int n = target.put(identity ? c : transform(c), o);
            if (n == 0)
                n = target.put(replacementChar, o);
            // At most MAX_SEQUENCE_BYTES per character, so BATCH characters fit into the room
            // reserved above.
            o += n;
        }
        out.advance(std::size_t(o - start));
    }
    return errors;
}

enum class Form
{
    OTHER,
    UTF8,
    UTF16
};

Form formOf(const TextEncoding& encoding)
{
    // typeid gives the dynamic class, so an encoding derived from UTF8Encoding is OTHER and keeps
    // its own conversion.
    if (typeid(encoding) == typeid(UTF8Encoding))
        return Form::UTF8;
    if (typeid(encoding) == typeid(UTF16Encoding))
        return Form::UTF16;
    return Form::OTHER;
}

bool isBigEndian(const TextEncoding& encoding)
{
    // The cast is unchecked: call this only after formOf has returned UTF16.
    return static_cast<const UTF16Encoding&>(encoding).byteOrder() == UTF16Encoding::BYTE_ORDER_BIG;
}

// Calls f with the target matching the encoding.
template <class F> int withTarget(const TextEncoding& encoding, F f)
{
    // Each case passes a different type, so f must be generic, and its body is compiled once per
    // target.
    switch (formOf(encoding))
    {
    case Form::UTF8:
        return f(UTF8Target{});
    case Form::UTF16:
        return f(UTF16Target{isBigEndian(encoding)});
    default:
        return f(OtherTarget{encoding});
    }
}

} // namespace

TextConverter::TextConverter(const TextEncoding& sourceEncoding, const TextEncoding& targetEncoding,
                             int replacementChar)
    : _sourceEncoding(sourceEncoding), _targetEncoding(targetEncoding), _replacementChar(replacementChar)
{
}

TextConverter::~TextConverter() = default;

// Uses the encoding's interface whatever its class. The character is not transformed, and a
// replacement is not reported.
void TextConverter::append(int ch, std::string& destination) const
{
    Appender out(destination);
    put(OtherTarget{_targetEncoding}, ch, _replacementChar, out);
}

int TextConverter::convert(const std::string& source, std::string& destination, CharTransform transform) const
{
    // For UTF-8 and UTF-16 the iterator and the byte decoder take the same
    // steps, so those go the faster way.
    if (formOf(_sourceEncoding) != Form::OTHER)
        return convert(source.data(), static_cast<int>(source.size()), destination, transform);
    // Other source encodings are walked with TextIterator, which gives -1 for an invalid sequence;
    // that is counted and replaced as in convertBytes.
    return withTarget(_targetEncoding,
                      [&](const auto& target)
                      {
                          int errors = 0;
                          Appender out(destination);
                          TextIterator it(source, _sourceEncoding);
                          TextIterator end(source);
                          for (; it != end; ++it)
                          {
                              int c = *it;
                              if (c == -1)
                              {
                                  ++errors;
                                  c = _replacementChar;
                              }
                              put(target, transform(c), _replacementChar, out);
                          }
                          return errors;
                      });
}

int TextConverter::convert(const std::string& source, std::string& destination) const
{
    return convert(source, destination, identityTransform);
}

int TextConverter::convert(const void* source, int length, std::string& destination,
                           CharTransform transform) const
{
    // Required even when length is 0.
    KIVO_ASSERT_NOT_NULL(source);
    const unsigned char* p = static_cast<const unsigned char*>(source);
    const unsigned char* end = p + length;
    return withTarget(
        _targetEncoding,
        [&](const auto& target)
        {
            // Chosen inside the callback for the target, so three sources and three targets make
            // nine instances of convertBytes.
            switch (formOf(_sourceEncoding))
            {
            case Form::UTF8:
            {
                using Decode = decltype(&UTF::decodeUTF8);
                // The inner braces fill the InlineSource base: the encoding for the fallback, then
                // the inline decoder.
                const UTF8Source<Decode> source{{_sourceEncoding, &UTF::decodeUTF8}};
                return convertBytes(source, target, p, end, destination, transform, _replacementChar);
            }
            case Form::UTF16:
            {
                const bool bigEndian = isBigEndian(_sourceEncoding);
                // The byte order is bound here because InlineSource calls decode with just the two
                // pointers and the result.
                auto decode = [bigEndian](const unsigned char* q, const unsigned char* e, int& ch)
                { return UTF::decodeUTF16(q, e, bigEndian, ch); };
                const UTF16Source<decltype(decode)> source{{_sourceEncoding, decode}, bigEndian};
                return convertBytes(source, target, p, end, destination, transform, _replacementChar);
            }
            default:
                return convertBytes(OtherSource{_sourceEncoding}, target, p, end, destination, transform,
                                    _replacementChar);
            }
        });
}

int TextConverter::convert(const void* source, int length, std::string& destination) const
{
    return convert(source, length, destination, identityTransform);
}

} // namespace Kivo
