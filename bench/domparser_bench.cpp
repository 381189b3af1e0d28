#include "kivo/file.h"
#include "kivo/path.h"
#include "kivo/testsupport/externaltool.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domparser.h"
#include "kivo/xml/domwriter.h"
#include "kivo/xml/element.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace
{

using namespace Kivo::XML;

// About 4 MB of records with attributes, namespaced elements, escaped text,
// CDATA sections, comments and indentation, in a file that lives as long
// as the benchmarks.
class LargeDocument
{
public:
    LargeDocument() : _path(Kivo::Path::temp() + "kivo-dom-bench-" + std::to_string(::getpid()) + ".xml")
    {
        std::ofstream out(_path, std::ios::binary);
        out << "<?xml version='1.0' encoding='UTF-8'?>\n"
               "<inv:inventory xmlns:inv='urn:inventory' xmlns:x='urn:extra'>\n";
        for (int i = 0; i < 25000; ++i)
        {
            std::string id = std::to_string(i);
            out << "  <inv:item id='" << id << "' kind='tool' x:price='12.50'>\n"
                << "    <name>Hammer &lt;large&gt; &amp; heavy, number " << id << "</name>\n"
                << "    <note><![CDATA[raw <text> here]]></note>\n"
                << "    <!-- checked -->\n"
                << "    <flag/>\n"
                << "  </inv:item>\n";
        }
        out << "</inv:inventory>\n";
    }

    ~LargeDocument() { Kivo::File(_path).remove(); }

    const std::string& path() const { return _path; }

    Kivo::Int64 size() const { return Kivo::Int64(Kivo::File(_path).getSize()); }

private:
    std::string _path;
};

const LargeDocument& largeDocument()
{
    static const LargeDocument document;
    return document;
}

// DOM parsing from the file, the whole tree built and released; argument 1
// filters whitespace.
void BM_DOMParserFile(benchmark::State& state)
{
    const LargeDocument& document = largeDocument();
    DOMParser parser;
    parser.setFeature(DOMParser::FEATURE_FILTER_WHITESPACE, state.range(0) != 0);
    for (auto _ : state)
    {
        Document* pDoc = parser.parse(document.path());
        benchmark::DoNotOptimize(pDoc->documentElement());
        pDoc->release();
    }
    state.SetBytesProcessed(Kivo::Int64(state.iterations()) * document.size());
}
BENCHMARK(BM_DOMParserFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The system's checker building its own tree of the same file, process
// start-up included.
void BM_XmllintNoout(benchmark::State& state)
{
    if (!Kivo::Test::haveCommand("xmllint"))
    {
        state.SkipWithError("xmllint not installed");
        return;
    }
    const LargeDocument& document = largeDocument();
    const std::string command = "xmllint --noout " + Kivo::Test::shellQuote(document.path());
    for (auto _ : state)
        benchmark::DoNotOptimize(Kivo::Test::runCommand(command));
    state.SetBytesProcessed(Kivo::Int64(state.iterations()) * document.size());
}
BENCHMARK(BM_XmllintNoout)->UseRealTime()->Unit(benchmark::kMillisecond);

// Writing the parsed tree back out.
void BM_DOMWriter(benchmark::State& state)
{
    const LargeDocument& document = largeDocument();
    DOMParser parser;
    Document* pDoc = parser.parse(document.path());
    DOMWriter writer;
    for (auto _ : state)
    {
        std::ostringstream out;
        writer.writeNode(out, pDoc);
        benchmark::DoNotOptimize(out.str().size());
    }
    pDoc->release();
    state.SetBytesProcessed(Kivo::Int64(state.iterations()) * document.size());
}
BENCHMARK(BM_DOMWriter)->Unit(benchmark::kMillisecond);

} // namespace
