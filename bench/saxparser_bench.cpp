/*
 * Times SAX parsing of XML documents by the Kivo parser and by expat used directly, once from
 * memory and once from a file. All variants feed handlers that merely count, so what differs is
 * the parsing and the way the input arrives. The counts start from zero for each document and are
 * passed to DoNotOptimize, so the work cannot be dropped. Registration happens while the program's
 * statics are initialized, and the lambdas run later, when the benchmark library calls them with
 * one input.
 */
#include "kivo/xml/inputsource.h"
#include "kivo/xml/saxparser.h"

#include "benchsupport.h"
#include "xmlcounting.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace
{

using namespace Kivo::XML;

using Kivo::Bench::CountingHandler;
using Kivo::Bench::Counts;
using Kivo::Bench::createCountingExpatParser;
using Kivo::Bench::Input;

// Both the size asked of expat's buffer and the most that one fread may put there, so the two
// cannot drift apart.
const int STREAM_BLOCK = 64 * 1024;

// The value itself is of no interest; initializing it runs the registrations.
const bool registered = []
{
    using Kivo::Bench::registerPerInput;
    const auto& documents = Kivo::Bench::xmlDocuments();
    // expat alone, with namespace processing as the SAX parser uses it by
    // default, and only the handlers the counting needs.
    const std::string expat = std::string("peer:") + XML_ExpatVersion() + "-ns";
    registerPerInput(documents, "SAXMemory", expat,
                     [](benchmark::State& state, const Input& input)
                     {
                         for (auto _ : state)
                         {
                             Counts counts;
                             // An expat parser handles one document, so making and freeing it is
                             // part of the measured time.
                             XML_Parser parser = createCountingExpatParser(counts);
                             // The whole document goes in with one call; the last argument, 1,
                             // marks it as the final piece, so expat also reports a document that
                             // ends too early.
                             if (XML_Parse(parser, input.bytes.data(), int(input.bytes.size()), 1) !=
                                 XML_STATUS_OK)
                                 state.SkipWithError("expat failed");
                             XML_ParserFree(parser);
                             benchmark::DoNotOptimize(counts);
                         }
                     });
    // expat reading the file with fread in blocks of 64 KiB straight into
    // its own buffer.
    registerPerInput(documents, "SAXFile", expat + "-fread64k",
                     [](benchmark::State& state, const Input& input)
                     {
                         // Opening and closing the file are timed too, as they are in the Kivo
                         // counterpart.
                         for (auto _ : state)
                         {
                             std::FILE* file = std::fopen(input.path.c_str(), "rb");
                             if (!file)
                             {
                                 state.SkipWithError("cannot open the document");
                                 // Leaves before a parser exists, so there is nothing to free.
                                 break;
                             }
                             Counts counts;
                             XML_Parser parser = createCountingExpatParser(counts);
                             bool ok = true;
                             bool done = false;
                             while (ok && !done)
                             {
                                 // Reading into expat's own memory spares the copy that XML_Parse
                                 // would make. A buffer has to be asked for again before each
                                 // XML_ParseBuffer.
                                 void* pBuffer = XML_GetBuffer(parser, STREAM_BLOCK);
                                 const std::size_t n = std::fread(pBuffer, 1, STREAM_BLOCK, file);
                                 // A short read marks the last block. A file of 150000 octets
                                 // comes as 65536, 65536 and 18928, the third being final. A file
                                 // of exactly 131072 needs a third, empty read, and that empty
                                 // block then closes the document.
                                 done = n < std::size_t(STREAM_BLOCK);
                                 ok = XML_ParseBuffer(parser, int(n), done) == XML_STATUS_OK;
                             }
                             // Reached after success and after a parse error alike, so neither the
                             // file nor the parser is leaked.
                             std::fclose(file);
                             if (!ok)
                                 state.SkipWithError("expat failed");
                             XML_ParserFree(parser);
                             benchmark::DoNotOptimize(counts);
                         }
                     });
    registerPerInput(documents, "SAXMemory", "kivo:SAXParser",
                     [](benchmark::State& state, const Input& input)
                     {
                         // Parser and handler are set up once and reused for all iterations, so
                         // their construction stays out of the timing.
                         SAXParser parser;
                         CountingHandler handler;
                         parser.setContentHandler(&handler);
                         for (auto _ : state)
                         {
                             // The handler outlives the iteration, so without this the counts
                             // would add up from one pass to the next.
                             handler.counts = Counts();
                             parser.parseString(input.bytes);
                             benchmark::DoNotOptimize(handler.counts);
                         }
                     });
    // A parser made for each document, as the peer makes its own.
    registerPerInput(Kivo::Bench::smallXmlDocuments(), "SAXMemory", "kivo:SAXParser-per-document",
                     [](benchmark::State& state, const Input& input)
                     {
                         CountingHandler handler;
                         for (auto _ : state)
                         {
                             // Constructed and destroyed within the iteration, so its setup is
                             // timed; the difference from the reused parser above is what that
                             // setup costs on small documents.
                             SAXParser parser;
                             parser.setContentHandler(&handler);
                             handler.counts = Counts();
                             parser.parseString(input.bytes);
                             benchmark::DoNotOptimize(handler.counts);
                         }
                     });
    registerPerInput(documents, "SAXFile", "kivo:SAXParser",
                     [](benchmark::State& state, const Input& input)
                     {
                         SAXParser parser;
                         CountingHandler handler;
                         parser.setContentHandler(&handler);
                         for (auto _ : state)
                         {
                             // Opened anew each time, because the previous pass has consumed its
                             // stream. It is declared before the source that refers to it and
                             // stays open throughout the parse.
                             std::ifstream istr(input.path, std::ios::binary);
                             InputSource source(istr);
                             handler.counts = Counts();
                             parser.parse(&source);
                             benchmark::DoNotOptimize(handler.counts);
                         }
                     });
    return true;
}();

} // namespace
