#include "kivo/xml/attributes.h"
#include "kivo/xml/defaulthandler.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/saxparser.h"

#include "xmlcounting.h"
#include <benchmark/benchmark.h>

#include <cstring>
#include <sstream>
#include <string>

namespace
{

using namespace Kivo::XML;

// Two large documents: state.range(0) == 0 is markup-heavy (records with
// attributes, namespaced elements, short text with entity references and a
// CDATA section), 1 is text-heavy (paragraphs of prose in a few elements).
const std::string& document(int kind)
{
    static const std::string markup = []
    {
        std::string text =
            "<?xml version='1.0' encoding='UTF-8'?>\n<inv:inventory xmlns:inv='urn:inventory'>\n";
        for (int i = 0; i < 20000; ++i)
        {
            std::string id = std::to_string(i);
            text += "  <inv:item id='" + id +
                    "' kind='tool' price='12.50'>\n"
                    "    <name>Hammer &lt;large&gt; &amp; heavy, number " +
                    id +
                    "</name>\n"
                    "    <note><![CDATA[raw <text> here]]></note>\n"
                    "    <flag/>\n"
                    "  </inv:item>\n";
        }
        text += "</inv:inventory>\n";
        return text;
    }();
    static const std::string prose = []
    {
        std::string text = "<?xml version='1.0' encoding='UTF-8'?>\n<book>\n";
        for (int i = 0; i < 10000; ++i)
        {
            text += "  <p n='" + std::to_string(i) +
                    "'>The quick brown fox jumps over the lazy dog, and then "
                    "it runs along the river bank until the evening comes and the light fades over "
                    "the hills; nobody sees it again until the <em>next</em> morning.</p>\n";
        }
        text += "</book>\n";
        return text;
    }();
    return kind == 0 ? markup : prose;
}

using Kivo::Bench::CountingHandler;
using Kivo::Bench::Counts;

// expat alone, with namespace processing as the SAX parser uses it by
// default, and only the handlers the counting needs.
void BM_RawExpat(benchmark::State& state)
{
    const std::string& doc = document(int(state.range(0)));
    for (auto _ : state)
    {
        Counts counts;
        XML_Parser parser = Kivo::Bench::createCountingExpatParser(counts);
        if (XML_Parse(parser, doc.data(), int(doc.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat failed");
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_RawExpat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// expat alone, fed from a stream in blocks of the SAX parser's size.
void BM_RawExpatStream(benchmark::State& state)
{
    const std::string& doc = document(int(state.range(0)));
    char buffer[4096];
    for (auto _ : state)
    {
        std::istringstream istr(doc);
        Counts counts;
        XML_Parser parser = Kivo::Bench::createCountingExpatParser(counts);
        bool ok = true;
        do
        {
            istr.read(buffer, sizeof(buffer));
            ok = XML_Parse(parser, buffer, int(istr.gcount()), istr.good() ? 0 : 1) == XML_STATUS_OK;
        } while (ok && istr.good());
        if (!ok)
            state.SkipWithError("expat failed");
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_RawExpatStream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The SAX parser over the same bytes in memory.
void BM_SAXParserString(benchmark::State& state)
{
    const std::string& doc = document(int(state.range(0)));
    SAXParser parser;
    CountingHandler handler;
    parser.setContentHandler(&handler);
    for (auto _ : state)
    {
        handler.counts = Counts();
        parser.parseString(doc);
        benchmark::DoNotOptimize(handler.counts);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_SAXParserString)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The SAX parser reading a stream in blocks.
void BM_SAXParserStream(benchmark::State& state)
{
    const std::string& doc = document(int(state.range(0)));
    SAXParser parser;
    CountingHandler handler;
    parser.setContentHandler(&handler);
    for (auto _ : state)
    {
        std::istringstream istr(doc);
        InputSource source(istr);
        handler.counts = Counts();
        parser.parse(&source);
        benchmark::DoNotOptimize(handler.counts);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(doc.size()));
}
BENCHMARK(BM_SAXParserStream)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
