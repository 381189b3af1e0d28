#include "kivo/binaryreader.h"
#include "kivo/binarywriter.h"
#include "kivo/textconverter.h"
#include "kivo/unicodeconverter.h"
#include "kivo/utf16encoding.h"
#include "kivo/utf8encoding.h"

#include <benchmark/benchmark.h>

#include <iconv.h>
#include <sstream>
#include <string>

namespace
{

// Mixed text: ASCII, Latin letters, CJK and an emoji, about 64 KiB.
std::string sampleUTF8()
{
    std::string unit =
        "Hello, w\xC3\xB6rld! \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80 plain ascii text. ";
    std::string text;
    while (text.size() < 64 * 1024)
        text += unit;
    return text;
}

void BM_UTF8ToUTF16_TextConverter(benchmark::State& state)
{
    const std::string text = sampleUTF8();
    Kivo::UTF8Encoding utf8;
    Kivo::UTF16Encoding utf16(Kivo::UTF16Encoding::BYTE_ORDER_LITTLE);
    Kivo::TextConverter converter(utf8, utf16, '?');
    for (auto _ : state)
    {
        std::string out;
        converter.convert(text, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_UTF8ToUTF16_TextConverter);

void BM_UTF8ToUTF16_UnicodeConverter(benchmark::State& state)
{
    const std::string text = sampleUTF8();
    for (auto _ : state)
    {
        std::wstring out;
        Kivo::UnicodeConverter::toUTF16(text, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_UTF8ToUTF16_UnicodeConverter);

void BM_UTF8ToUTF16_iconv(benchmark::State& state)
{
    const std::string text = sampleUTF8();
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    std::string out(text.size() * 2, '\0');
    for (auto _ : state)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* pIn = const_cast<char*>(text.data());
        size_t inLeft = text.size();
        char* pOut = &out[0];
        size_t outLeft = out.size();
        iconv(cd, &pIn, &inLeft, &pOut, &outLeft);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_UTF8ToUTF16_iconv);

void BM_BinaryWriter(benchmark::State& state)
{
    const bool network = state.range(0) != 0;
    std::ostringstream ostr;
    for (auto _ : state)
    {
        ostr.str(std::string());
        Kivo::BinaryWriter writer(ostr, network ? Kivo::BinaryWriter::NETWORK_BYTE_ORDER
                                                : Kivo::BinaryWriter::NATIVE_BYTE_ORDER);
        for (int i = 0; i < 1000; ++i)
            writer << i << static_cast<Kivo::Int64>(i) * 3 << 1.5 * i << "a short string";
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 4000));
}
BENCHMARK(BM_BinaryWriter)->Arg(0)->Arg(1);

void BM_BinaryReader(benchmark::State& state)
{
    const bool network = state.range(0) != 0;
    std::ostringstream ostr;
    {
        Kivo::BinaryWriter writer(ostr, network ? Kivo::BinaryWriter::NETWORK_BYTE_ORDER
                                                : Kivo::BinaryWriter::NATIVE_BYTE_ORDER);
        for (int i = 0; i < 1000; ++i)
            writer << i << static_cast<Kivo::Int64>(i) * 3 << 1.5 * i << "a short string";
    }
    const std::string data = ostr.str();
    for (auto _ : state)
    {
        std::istringstream istr(data);
        Kivo::BinaryReader reader(istr, network ? Kivo::BinaryReader::NETWORK_BYTE_ORDER
                                                : Kivo::BinaryReader::NATIVE_BYTE_ORDER);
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
