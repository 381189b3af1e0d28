#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domparser.h"
#include "kivo/xml/domwriter.h"
#include "kivo/xml/xmlwriter.h"

#include "benchsupport.h"
#include "domserialize.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

namespace
{

using Kivo::XML::AttributesImpl;
using Kivo::XML::XMLWriter;

// A document of state.range(0) records, each an element with two
// attributes, a child with text that needs escaping and an empty child.
void writeWithWriter(std::ostream& out, int records)
{
    XMLWriter writer(out, XMLWriter::WRITE_DECLARATION | XMLWriter::PRETTY_PRINT);
    writer.setNewLine(XMLWriter::NEWLINE_LF);
    AttributesImpl attributes;
    attributes.addAttribute("", "", "id", "CDATA", "");
    attributes.addAttribute("", "", "kind", "CDATA", "tool");
    const std::string text = "Hammer <large> & heavy, 12.50 EUR";
    writer.startDocument();
    writer.startElement("", "", "inventory");
    for (int i = 0; i < records; ++i)
    {
        attributes.setValue(0, std::to_string(i));
        writer.startElement("", "", "item", attributes);
        writer.startElement("", "", "name");
        writer.characters(text);
        writer.endElement("", "", "name");
        writer.emptyElement("", "", "flag");
        writer.endElement("", "", "item");
    }
    writer.endElement("", "", "inventory");
    writer.endDocument();
}

// The same bytes with plain stream output, as the lower bound.
void writeByHand(std::ostream& out, int records)
{
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<inventory>";
    for (int i = 0; i < records; ++i)
    {
        out << "\n\t<item id=\"" << i
            << "\" kind=\"tool\">\n\t\t<name>Hammer &lt;large&gt; &amp; heavy, 12.50 EUR"
            << "</name>\n\t\t<flag/>\n\t</item>";
    }
    out << "\n</inventory>\n";
}

// Both ways must produce the same bytes for the comparison to mean
// anything.
bool sameBytes()
{
    std::ostringstream viaWriter, byHand;
    writeWithWriter(viaWriter, 3);
    writeByHand(byHand, 3);
    return viaWriter.str() == byHand.str();
}

template <void (*WRITE)(std::ostream&, int)> void BM_LargeDocument(benchmark::State& state)
{
    if (!sameBytes())
    {
        state.SkipWithError("the two ways of writing no longer produce the same bytes");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        std::ostringstream out;
        WRITE(out, static_cast<int>(state.range(0)));
        bytes = out.str().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK_TEMPLATE(BM_LargeDocument, writeWithWriter)->Name("BM_XMLWriterLargeDocument")->Arg(10000);
BENCHMARK_TEMPLATE(BM_LargeDocument, writeByHand)->Name("BM_PlainStreamLargeDocument")->Arg(10000);

// A parsed tree written by a DOMWriter made for each document, as code that
// writes each message with a writer of its own does. Its bytes are first
// compared with those of a kept DOMWriter and of the tree reported to an
// XMLWriter by a DOMSerializer, which must be the same.
const bool registered = []
{
    Kivo::Bench::registerPerInput(Kivo::Bench::xmlDocuments(), "DOMWrite", "kivo:DOMWriter-new",
                                  [](benchmark::State& state, const Kivo::Bench::Input& input)
                                  {
                                      using namespace Kivo::XML;
                                      DOMParser parser;
                                      Document* pDoc = parser.parseString(input.bytes);
                                      std::ostringstream byNew, byKept, byEvents;
                                      {
                                          DOMWriter writer;
                                          writer.writeNode(byNew, pDoc);
                                      }
                                      DOMWriter kept;
                                      kept.writeNode(byKept, pDoc);
                                      kept.writeNode(byKept, pDoc);
                                      {
                                          XMLWriter writer(byEvents, 0);
                                          Kivo::Bench::serializeTree(pDoc, writer);
                                      }
                                      if (byKept.str() != byNew.str() + byNew.str() ||
                                          byNew.str() != byEvents.str())
                                          state.SkipWithError("the writers no longer write the same bytes");
                                      else
                                      {
                                          for (auto _ : state)
                                          {
                                              std::ostringstream out;
                                              DOMWriter writer;
                                              writer.writeNode(out, pDoc);
                                              benchmark::DoNotOptimize(out.str().size());
                                          }
                                      }
                                      pDoc->release();
                                  });
    return true;
}();

} // namespace
