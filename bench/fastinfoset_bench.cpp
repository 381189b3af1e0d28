#include "kivo/fastinfoset/fastinfosetparser.h"
#include "kivo/fastinfoset/fastinfosetwriter.h"
#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/defaulthandler.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domparser.h"
#include "kivo/xml/domwriter.h"
#include "kivo/xml/saxparser.h"
#include "kivo/xml/xmlwriter.h"

#include "benchsupport.h"
#include "domserialize.h"
#include "xmlcounting.h"
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{

using namespace Kivo::XML;
using Kivo::FastInfoset::FastInfosetParser;
using Kivo::FastInfoset::FastInfosetWriter;

// Real documents from Debian packages (a large attribute-heavy code list,
// the MIME database with comments and text in many languages, keyboard
// rules), none of them written here. A missing one is left out.
const struct
{
    const char* name;
    const char* path;
} DOCUMENTS[] = {
    {"iso639", "/usr/share/xml/iso-codes/iso_639-3.xml"},
    {"mime", "/usr/share/mime/packages/freedesktop.org.xml"},
    {"xkb", "/usr/share/X11/xkb/rules/evdev.xml"},
};

std::string readFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return in ? out.str() : std::string();
}

// The content events of a document, kept so that both writers can be fed
// the same events without a parser in the measured loop. They are handed
// over as a parser hands them: names from its tables, text from its
// buffer, and the attributes of each start tag in one list that it fills
// anew for every tag (as the SAX parser and the DOM serializer do), so the
// list's records stay in the cache. A recorded event with its own strings
// and list took some 300 octets, 65 MB for the MIME database, and replaying
// such records measured mostly how fast memory streamed them in.
struct Event
{
    enum Kind
    {
        START,
        END,
        TEXT,
        START_PREFIX,
        END_PREFIX
    };
    Kind kind;
    // Text: its offset and length in Recording::text; a start tag: its
    // first attribute and their number in Recording::attributes.
    int start = 0;
    int length = 0;
    const std::string* pURI = nullptr;
    const std::string* pLocalName = nullptr;
    const std::string* pQName = nullptr;
};

struct AttributeRecord
{
    const std::string* pURI;
    const std::string* pLocalName;
    const std::string* pQName;
    const std::string* pType;
    int valueStart; // in Recording::text
    int valueLength;
};

class Recording : public DefaultHandler
{
public:
    void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                      const Attributes& list) override
    {
        events.push_back({Event::START, int(attributes.size()), list.getLength(), &intern(uri),
                          &intern(localName), &intern(qname)});
        for (int i = 0; i < list.getLength(); ++i)
        {
            attributes.push_back({&intern(list.getURI(i)), &intern(list.getLocalName(i)),
                                  &intern(list.getQName(i)), &intern(list.getType(i)), int(text.size()),
                                  int(list.getValue(i).size())});
            text += list.getValue(i);
        }
    }
    void endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname) override
    {
        events.push_back({Event::END, 0, 0, &intern(uri), &intern(localName), &intern(qname)});
    }
    void characters(const XMLChar ch[], int start, int length) override
    {
        events.push_back({Event::TEXT, int(text.size()), length});
        text.append(ch + start, std::size_t(length));
    }
    void startPrefixMapping(const XMLString& prefix, const XMLString& uri) override
    {
        events.push_back({Event::START_PREFIX, 0, 0, &intern(uri), &intern(prefix)});
    }
    void endPrefixMapping(const XMLString& prefix) override
    {
        events.push_back({Event::END_PREFIX, 0, 0, nullptr, &intern(prefix)});
    }

    std::vector<Event> events;
    std::vector<AttributeRecord> attributes;
    std::string text;

private:
    const std::string& intern(const std::string& s) { return *_strings.insert(s).first; }

    std::unordered_set<std::string> _strings; // nodes stay where they are
};

// Replays the recording into handler, filling list for each start tag.
void replay(const Recording& recording, ContentHandler& handler, AttributesImpl& list)
{
    handler.startDocument();
    for (const Event& e : recording.events)
    {
        switch (e.kind)
        {
        case Event::START:
            list.clear();
            for (int i = e.start; i < e.start + e.length; ++i)
            {
                const AttributeRecord& r = recording.attributes[std::size_t(i)];
                AttributesImpl::Attribute& a = list.addAttribute();
                a.namespaceURI = *r.pURI;
                a.localName = *r.pLocalName;
                a.qname = *r.pQName;
                a.value.assign(recording.text, std::size_t(r.valueStart), std::size_t(r.valueLength));
                if (a.type != *r.pType)
                    a.type = *r.pType;
            }
            handler.startElement(*e.pURI, *e.pLocalName, *e.pQName, list);
            break;
        case Event::END:
            handler.endElement(*e.pURI, *e.pLocalName, *e.pQName);
            break;
        case Event::TEXT:
            handler.characters(recording.text.data(), e.start, e.length);
            break;
        case Event::START_PREFIX:
            handler.startPrefixMapping(*e.pLocalName, *e.pURI);
            break;
        case Event::END_PREFIX:
            handler.endPrefixMapping(*e.pLocalName);
            break;
        }
    }
    handler.endDocument();
}

struct Document
{
    std::string xml;
    std::string fis;
    std::unique_ptr<Recording> pEvents = std::make_unique<Recording>();
};

// The documents by name and path: the real ones that are installed and the
// generated 1 KB one, where what a decoder sets up counts.
const std::vector<std::pair<std::string, std::string>>& documentList()
{
    static const std::vector<std::pair<std::string, std::string>> list = []
    {
        std::vector<std::pair<std::string, std::string>> result;
        for (const auto& d : DOCUMENTS)
        {
            if (std::ifstream(d.path))
                result.emplace_back(d.name, d.path);
        }
        for (const Kivo::Bench::Input& input : Kivo::Bench::xmlDocuments())
        {
            if (input.name == "markup1k")
                result.emplace_back(input.name, input.path);
        }
        return result;
    }();
    return list;
}

const Document* document(int index)
{
    static std::vector<Document> documents = []
    {
        // With KIVO_BENCH_FI_OUT naming a directory, each encoded document
        // is also written there as <name>.fi, for the Java decoder's
        // harness (bench/fijava).
        const char* out = std::getenv("KIVO_BENCH_FI_OUT");
        std::vector<Document> result;
        for (const auto& d : documentList())
        {
            Document doc;
            doc.xml = readFile(d.second.c_str());
            if (!doc.xml.empty())
            {
                SAXParser parser;
                parser.setFeature(XMLReader::FEATURE_NAMESPACES, true);
                parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
                parser.setContentHandler(doc.pEvents.get());
                parser.parseString(doc.xml);
                std::ostringstream fis;
                FastInfosetWriter writer(fis);
                AttributesImpl list;
                replay(*doc.pEvents, writer, list);
                doc.fis = fis.str();
                if (out && *out)
                    std::ofstream(std::string(out) + "/" + d.first + ".fi", std::ios::binary) << doc.fis;
            }
            result.push_back(std::move(doc));
        }
        return result;
    }();
    const Document& doc = documents.at(std::size_t(index));
    return doc.xml.empty() ? nullptr : &doc;
}

using Kivo::Bench::CountingHandler;
using Kivo::Bench::Counts;

// expat parsing the document as XML, with namespaces, as the baseline of
// decoding.
void decodeExpat(benchmark::State& state, const Document* pDoc)
{
    for (auto _ : state)
    {
        Counts counts;
        XML_Parser parser = Kivo::Bench::createCountingExpatParser(counts);
        if (XML_Parse(parser, pDoc->xml.data(), int(pDoc->xml.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat failed");
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pDoc->xml.size()));
}

// The Fast Infoset parser reading the same infoset from memory.
void decodeOurs(benchmark::State& state, const Document* pDoc)
{
    FastInfosetParser parser;
    CountingHandler handler;
    parser.setContentHandler(&handler);
    for (auto _ : state)
    {
        handler.counts = Counts();
        parser.parseMemoryNP(pDoc->fis.data(), pDoc->fis.size());
        benchmark::DoNotOptimize(handler.counts);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pDoc->xml.size()));
}

// The same with a new parser for every document, as expat is made anew.
void decodeOursAnew(benchmark::State& state, const Document* pDoc)
{
    CountingHandler handler;
    for (auto _ : state)
    {
        FastInfosetParser parser;
        parser.setContentHandler(&handler);
        handler.counts = Counts();
        parser.parseMemoryNP(pDoc->fis.data(), pDoc->fis.size());
        benchmark::DoNotOptimize(handler.counts);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pDoc->xml.size()));
}

// Writes the document's events with a fresh Writer into a reused buffer.
template <class Writer, class... Args>
void encode(benchmark::State& state, const Document* pDoc, Args... args)
{
    std::string buffer;
    AttributesImpl list;
    for (auto _ : state)
    {
        std::ostringstream out(std::move(buffer));
        Writer writer(out, args...);
        replay(*pDoc->pEvents, writer, list);
        buffer = std::move(out).str();
        benchmark::DoNotOptimize(buffer.data());
        buffer.clear();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pDoc->xml.size()));
}

// Each task on each installed document, ours beside what it is measured
// against, named "<task>/<document>/kivo:<what>" and, for a third party's
// code, "<task>/<document>/peer:<what>", for the project's own XML writer
// "<task>/<document>/baseline:<what>", so that bench/ratios.py pairs them.
const bool registered = []
{
    for (int i = 0; i < int(documentList().size()); ++i)
    {
        // Loaded on first use, so that other benchmarks do not wait for it.
        const std::string input = documentList()[std::size_t(i)].first;
        const struct
        {
            std::string name;
            void (*run)(benchmark::State&, const Document*);
        } runs[] = {
            {"FIDecode/" + input + "/peer:" + XML_ExpatVersion() + "-ns", decodeExpat},
            // The default row makes a parser for each document, as the peer
            // does; a parser kept from document to document is the extra row.
            {"FIDecode/" + input + "/kivo:fastinfoset", decodeOursAnew},
            {"FIDecode/" + input + "/kivo:fastinfoset-reused-parser", decodeOurs},
            {"FIEncode/" + input + "/baseline:xmlwriter", [](benchmark::State& state, const Document* p)
             { encode<XMLWriter>(state, p, int(XMLWriter::WRITE_DECLARATION)); }},
            {"FIEncode/" + input + "/kivo:fastinfoset",
             [](benchmark::State& state, const Document* p) { encode<FastInfosetWriter>(state, p); }},
        };
        for (const auto& r : runs)
        {
            auto run = r.run;
            benchmark::RegisterBenchmark(r.name.c_str(),
                                         [run, i](benchmark::State& state) { run(state, document(i)); })
                ->Unit(benchmark::kMillisecond);
        }
    }
    // Encoding a parsed tree: a DOMSerializer reporting it to the Fast
    // Infoset writer, beside the XML writer writing the same tree
    // (DOMWriter), on the generated documents, the 1 KB one among them.
    using Kivo::Bench::Input;
    const auto& documents = Kivo::Bench::xmlDocuments();
    Kivo::Bench::registerPerInput(documents, "FIEncodeDOM", "kivo:fastinfoset",
                                  [](benchmark::State& state, const Input& input)
                                  {
                                      DOMParser parser;
                                      Kivo::XML::Document* pDoc = parser.parseString(input.bytes);
                                      std::string buffer;
                                      for (auto _ : state)
                                      {
                                          std::ostringstream out(std::move(buffer));
                                          FastInfosetWriter writer(out);
                                          Kivo::Bench::serializeTree(pDoc, writer);
                                          buffer = std::move(out).str();
                                          benchmark::DoNotOptimize(buffer.data());
                                          buffer.clear();
                                      }
                                      pDoc->release();
                                  });
    Kivo::Bench::registerPerInput(documents, "FIEncodeDOM", "baseline:xmlwriter-DOMWriter",
                                  [](benchmark::State& state, const Input& input)
                                  {
                                      DOMParser parser;
                                      Kivo::XML::Document* pDoc = parser.parseString(input.bytes);
                                      DOMWriter writer;
                                      std::string buffer;
                                      for (auto _ : state)
                                      {
                                          std::ostringstream out(std::move(buffer));
                                          writer.writeNode(out, pDoc);
                                          buffer = std::move(out).str();
                                          benchmark::DoNotOptimize(buffer.data());
                                          buffer.clear();
                                      }
                                      pDoc->release();
                                  });
    return true;
}();

} // namespace
