#include "kivo/fastinfoset/fastinfosetwriter.h"
#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/contenthandler.h"
#include "kivo/xml/xmlwriter.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace
{

const std::string URI = "urn:deep";

// state.range(0) elements, each inside the one before, all in one namespace
// declared on the outermost: every start and end tag looks the prefix up
// while as many contexts are open as the depth. The time per element must
// not grow with the depth.
void writeNested(Kivo::XML::ContentHandler& handler, int depth)
{
    handler.startDocument();
    handler.startPrefixMapping("d", URI);
    for (int i = 0; i < depth; ++i)
        handler.startElement(URI, "e", "d:e", Kivo::XML::AttributesImpl());
    for (int i = 0; i < depth; ++i)
        handler.endElement(URI, "e", "d:e");
    handler.endPrefixMapping("d");
    handler.endDocument();
}

void BM_XMLWriterDeepNesting(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::ostringstream out;
        Kivo::XML::XMLWriter writer(out, 0);
        writeNested(writer, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_XMLWriterDeepNesting)->RangeMultiplier(10)->Range(1000, 100000)->Complexity(benchmark::oN);

void BM_FastInfosetWriterDeepNesting(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::ostringstream out;
        Kivo::FastInfoset::FastInfosetWriter writer(out);
        writeNested(writer, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(out.str().size());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FastInfosetWriterDeepNesting)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oN);

} // namespace
