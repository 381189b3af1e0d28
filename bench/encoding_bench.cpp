/*
 * Times conversion between UTF-8 and UTF-16 and the writing and reading of binary values. The
 * conversions run on the shared text inputs, with two converters of the project beside iconv, and
 * are registered by the initialiser of a namespace-scope constant, before main starts. The binary
 * benchmarks go through string streams in memory, once in native and once in network byte order.
 * In both groups, whatever a benchmark only needs as its source is prepared before the timed loop.
 */
#include "kivo/binaryreader.h"
#include "kivo/binarywriter.h"
#include "kivo/textconverter.h"
#include "kivo/unicodeconverter.h"
#include "kivo/utf16encoding.h"
#include "kivo/utf8encoding.h"

#include "benchsupport.h"

#include <benchmark/benchmark.h>

#include <gnu/libc-version.h>
#include <iconv.h>
#include <sstream>
#include <string>

namespace
{

using Kivo::Bench::Input;

// Converts with iconv into a buffer large enough for the whole output.
void convertWithIconv(benchmark::State& state, const char* to, const char* from, const std::string& in,
                      std::size_t outSize)
{
    iconv_t cd = iconv_open(to, from);
    // Allocated once, outside the loop, so the time is that of the conversion and not of getting
    // memory.
    std::string out(outSize, '\0');
    for (auto _ : state)
    {
        // The descriptor is reused, so this call with null buffers puts it back into its initial
        // state before each pass.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // iconv moves both pointers forward and counts both sizes down as it works, so all four
        // are set afresh for each pass. The cast is needed because its parameter is a pointer to
        // char*, though it does not write to the input.
        char* pIn = const_cast<char*>(in.data());
        size_t inLeft = in.size();
        char* pOut = &out[0];
        size_t outLeft = out.size();
        // This value is returned for an invalid or incomplete sequence and also when the output
        // buffer is too small, so outSize must cover the whole result.
        if (iconv(cd, &pIn, &inLeft, &pOut, &outLeft) == size_t(-1))
            state.SkipWithError("iconv failed");
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
}

// Makes the source text of the reverse benchmarks. The byte order must stay little-endian, to
// match the UTF16Encoding and the "UTF-16LE" that read the result.
std::string toUTF16LE(const std::string& utf8)
{
    Kivo::UTF8Encoding utf8Encoding;
    Kivo::UTF16Encoding utf16(Kivo::UTF16Encoding::BYTE_ORDER_LITTLE);
    Kivo::TextConverter converter(utf8Encoding, utf16);
    std::string out;
    converter.convert(utf8, out);
    return out;
}

// The constant exists for its initialiser, which does the registering as a side effect.
const bool registered = []
{
    using Kivo::Bench::registerPerInput;
    const auto& inputs = Kivo::Bench::textInputs();
    // glibc's iconv, one call over the whole text into a buffer that holds
    // all of the output.
    const std::string iconv = std::string("peer:iconv-glibc-") + gnu_get_libc_version();
    registerPerInput(inputs, "UTF8ToUTF16", "kivo:TextConverter",
                     [](benchmark::State& state, const Input& input)
                     {
                         Kivo::UTF8Encoding utf8;
                         Kivo::UTF16Encoding utf16(Kivo::UTF16Encoding::BYTE_ORDER_LITTLE);
                         Kivo::TextConverter converter(utf8, utf16, '?');
                         std::string out;
                         for (auto _ : state)
                         {
                             // The string lives across passes and is only emptied here, so the
                             // room gained in the first pass can serve the later ones.
                             out.clear();
                             converter.convert(input.bytes, out);
                             benchmark::DoNotOptimize(out.data());
                         }
                     });
    registerPerInput(inputs, "UTF8ToUTF16", "kivo:UnicodeConverter",
                     [](benchmark::State& state, const Input& input)
                     {
                         // The result goes into wide characters, four bytes each with glibc, while
                         // the other two sides of this task write UTF-16 as bytes.
                         std::wstring out;
                         for (auto _ : state)
                         {
                             Kivo::UnicodeConverter::toUTF16(input.bytes, out);
                             benchmark::DoNotOptimize(out.data());
                         }
                     });
    // Twice the input size is enough for any text: a one-byte character becomes two bytes,
    // two-byte and three-byte ones also become two, and a four-byte one stays at four. Pure ASCII
    // is the worst case, 1,000 bytes giving 2,000 in a buffer of 2,004.
    registerPerInput(
        inputs, "UTF8ToUTF16", iconv,
        [](benchmark::State& state, const Input& input)
        { convertWithIconv(state, "UTF-16LE", "UTF-8", input.bytes, input.bytes.size() * 2 + 4); });
    // The reverse direction starts from the same text in UTF-16; bytes
    // processed still count the UTF-8 size, the same for both sides.
    registerPerInput(inputs, "UTF16ToUTF8", "kivo:TextConverter",
                     [](benchmark::State& state, const Input& input)
                     {
                         // Converted before the loop, so the time covers only the way back to
                         // UTF-8.
                         const std::string utf16Text = toUTF16LE(input.bytes);
                         Kivo::UTF8Encoding utf8;
                         Kivo::UTF16Encoding utf16(Kivo::UTF16Encoding::BYTE_ORDER_LITTLE);
                         Kivo::TextConverter converter(utf16, utf8, '?');
                         std::string out;
                         for (auto _ : state)
                         {
                             out.clear();
                             converter.convert(utf16Text, out);
                             benchmark::DoNotOptimize(out.data());
                         }
                     });
    registerPerInput(inputs, "UTF16ToUTF8", "kivo:UnicodeConverter",
                     [](benchmark::State& state, const Input& input)
                     {
                         std::wstring wide;
                         // The wide text is likewise made once, outside the timed part.
                         Kivo::UnicodeConverter::toUTF16(input.bytes, wide);
                         std::string out;
                         for (auto _ : state)
                         {
                             Kivo::UnicodeConverter::toUTF8(wide, out);
                             benchmark::DoNotOptimize(out.data());
                         }
                     });
    // The temporary UTF-16 string lives until convertWithIconv returns, and it is built before the
    // loop there starts. Valid text comes back at its original UTF-8 size, so the buffer needs
    // little more than that.
    registerPerInput(
        inputs, "UTF16ToUTF8", iconv,
        [](benchmark::State& state, const Input& input)
        { convertWithIconv(state, "UTF-8", "UTF-16LE", toUTF16LE(input.bytes), input.bytes.size() + 4); });
    return true;
}();

void BM_BinaryWriter(benchmark::State& state)
{
    const bool network = state.range(0) != 0;
    std::ostringstream ostr;
    for (auto _ : state)
    {
        // Drops the output of the previous pass; without it the stream would grow with the number
        // of iterations.
        ostr.str(std::string());
        Kivo::BinaryWriter writer(ostr, network ? Kivo::BinaryWriter::NETWORK_BYTE_ORDER
                                                : Kivo::BinaryWriter::NATIVE_BYTE_ORDER);
        // Each round writes four values: an int, a 64-bit integer, a double and a string. For i =
        // 999 they are 999, 2997, 1498.5 and the text. The cast comes before the multiplication,
        // so the product is 64 bits wide.
        for (int i = 0; i < 1000; ++i)
            writer << i << static_cast<Kivo::Int64>(i) * 3 << 1.5 * i << "a short string";
    }
    // 1,000 rounds of four values make 4,000 items per iteration.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 4000));
}
BENCHMARK(BM_BinaryWriter)->Arg(0)->Arg(1);

void BM_BinaryReader(benchmark::State& state)
{
    const bool network = state.range(0) != 0;
    std::ostringstream ostr;
    {
        // The writer ends with this block, before the bytes are taken from the stream. It must use
        // the same byte order as the reader below.
        Kivo::BinaryWriter writer(ostr, network ? Kivo::BinaryWriter::NETWORK_BYTE_ORDER
                                                : Kivo::BinaryWriter::NATIVE_BYTE_ORDER);
        for (int i = 0; i < 1000; ++i)
            writer << i << static_cast<Kivo::Int64>(i) * 3 << 1.5 * i << "a short string";
    }
    const std::string data = ostr.str();
    for (auto _ : state)
    {
        // Reading uses up the stream, so each pass gets a new one; the copy of data that this
        // makes is part of the measured time.
        std::istringstream istr(data);
        Kivo::BinaryReader reader(istr, network ? Kivo::BinaryReader::NETWORK_BYTE_ORDER
                                                : Kivo::BinaryReader::NATIVE_BYTE_ORDER);
        // The types and the order of reading have to mirror what was written above: int, Int64,
        // double, string.
        int i = 0;
        Kivo::Int64 l = 0;
        double d = 0;
        std::string s;
        for (int n = 0; n < 1000; ++n)
            reader >> i >> l >> d >> s;
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 4000));
}
BENCHMARK(BM_BinaryReader)->Arg(0)->Arg(1);

} // namespace
