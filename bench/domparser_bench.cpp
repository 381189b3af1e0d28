#include "kivo/xml/document.h"
#include "kivo/xml/domparser.h"
#include "kivo/xml/domwriter.h"
#include "kivo/xml/element.h"
#include "kivo/xml/xmlwriter.h"

#include "benchsupport.h"
#include "domserialize.h"

#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlversion.h>

#if defined(KIVO_BENCH_PUGIXML)
#include <pugixml.hpp>
#endif

#include <sstream>
#include <string>

namespace
{

using namespace Kivo::XML;
using Kivo::Bench::heapInUse;
using Kivo::Bench::Input;

xmlDocPtr parseWithLibxml2(const std::string& bytes)
{
    return xmlReadMemory(bytes.data(), int(bytes.size()), nullptr, nullptr, 0);
}

// The heap a parsed document holds, as counter "heap" in bytes. Another
// document is held meanwhile, so that memory a parser keeps per thread for
// the next document (ours keeps blocks of the last one released) is in use
// and the measured document holds its own, as any one of many would.
template <class Parse, class Release> void countHeap(benchmark::State& state, Parse parse, Release release)
{
    auto pHeld = parse();
    const auto before = heapInUse();
    auto pDoc = parse();
    state.counters["heap"] = double(heapInUse() - before);
    release(pDoc);
    release(pHeld);
}

const bool registered = []
{
    using Kivo::Bench::registerPerInput;
    const auto& documents = Kivo::Bench::xmlDocuments();
    // The whole tree built and released.
    registerPerInput(documents, "DOMParse", "kivo:DOMParser",
                     [](benchmark::State& state, const Input& input)
                     {
                         DOMParser parser;
                         auto parse = [&]
                         { return parser.parseMemory(input.bytes.data(), input.bytes.size()); };
                         auto release = [](Document* pDoc) { pDoc->release(); };
                         for (auto _ : state)
                         {
                             Document* pDoc = parse();
                             benchmark::DoNotOptimize(pDoc->documentElement());
                             release(pDoc);
                         }
                         countHeap(state, parse, release);
                     });
    // A parser made for each document.
    registerPerInput(Kivo::Bench::smallXmlDocuments(), "DOMParse", "kivo:DOMParser-per-document",
                     [](benchmark::State& state, const Input& input)
                     {
                         for (auto _ : state)
                         {
                             DOMParser parser;
                             Document* pDoc = parser.parseMemory(input.bytes.data(), input.bytes.size());
                             benchmark::DoNotOptimize(pDoc->documentElement());
                             pDoc->release();
                         }
                     });
    // xmlReadMemory with no options.
    const std::string libxml2 = std::string("peer:libxml2-") + LIBXML_DOTTED_VERSION;
    registerPerInput(documents, "DOMParse", libxml2,
                     [](benchmark::State& state, const Input& input)
                     {
                         auto parse = [&] { return parseWithLibxml2(input.bytes); };
                         for (auto _ : state)
                         {
                             xmlDocPtr pDoc = parse();
                             benchmark::DoNotOptimize(xmlDocGetRootElement(pDoc));
                             xmlFreeDoc(pDoc);
                         }
                         countHeap(state, parse, xmlFreeDoc);
                     });
    // Writing a parsed tree back out to memory.
    registerPerInput(documents, "DOMWrite", "kivo:DOMWriter",
                     [](benchmark::State& state, const Input& input)
                     {
                         DOMParser parser;
                         Document* pDoc = parser.parseString(input.bytes);
                         DOMWriter writer;
                         for (auto _ : state)
                         {
                             std::ostringstream out;
                             writer.writeNode(out, pDoc);
                             benchmark::DoNotOptimize(out.str().size());
                         }
                         pDoc->release();
                     });
    // The same tree reported by a DOMSerializer to an XMLWriter: the
    // writer's public calls, one per event.
    registerPerInput(documents, "DOMWrite", "kivo:XMLWriter",
                     [](benchmark::State& state, const Input& input)
                     {
                         DOMParser parser;
                         Document* pDoc = parser.parseString(input.bytes);
                         for (auto _ : state)
                         {
                             std::ostringstream out;
                             XMLWriter writer(out, 0);
                             Kivo::Bench::serializeTree(pDoc, writer);
                             benchmark::DoNotOptimize(out.str().size());
                         }
                         pDoc->release();
                     });
    // xmlDocDumpMemory: no formatting.
    registerPerInput(documents, "DOMWrite", libxml2,
                     [](benchmark::State& state, const Input& input)
                     {
                         xmlDocPtr pDoc = parseWithLibxml2(input.bytes);
                         for (auto _ : state)
                         {
                             xmlChar* pText = nullptr;
                             int size = 0;
                             xmlDocDumpMemory(pDoc, &pText, &size);
                             benchmark::DoNotOptimize(size);
                             xmlFree(pText);
                         }
                         xmlFreeDoc(pDoc);
                     });
#if defined(KIVO_BENCH_PUGIXML)
    // pugixml's save to a stream without indentation (format_raw), as our
    // writer writes by default, of a tree that keeps the nodes our tree
    // keeps (parse_full: comments, processing instructions, the document
    // type; parse_ws_pcdata: text of white space only, such as the line
    // breaks and indentation between tags) and, as ours, neither keeps nor
    // adds an XML declaration (format_no_declaration). Both write the same
    // bytes but for the document type's internal subset, which our tree
    // does not keep.
    registerPerInput(documents, "DOMWrite",
                     "peer:pugixml-" + std::to_string(PUGIXML_VERSION / 1000) + "." +
                         std::to_string(PUGIXML_VERSION % 1000 / 10) + "-raw",
                     [](benchmark::State& state, const Input& input)
                     {
                         pugi::xml_document doc;
                         const unsigned options =
                             (pugi::parse_full & ~pugi::parse_declaration) | pugi::parse_ws_pcdata;
                         if (!doc.load_buffer(input.bytes.data(), input.bytes.size(), options))
                             state.SkipWithError("pugixml failed");
                         for (auto _ : state)
                         {
                             std::ostringstream out;
                             doc.save(out, "", pugi::format_raw | pugi::format_no_declaration);
                             benchmark::DoNotOptimize(out.str().size());
                         }
                     });
#endif
    return true;
}();

} // namespace
