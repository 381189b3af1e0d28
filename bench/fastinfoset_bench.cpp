#include "kivo/fastinfoset/fastinfosetparser.h"
#include "kivo/fastinfoset/fastinfosetwriter.h"
#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/defaulthandler.h"
#include "kivo/xml/saxparser.h"
#include "kivo/xml/xmlwriter.h"

#include "xmlcounting.h"
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>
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

// One content event, kept so that both writers can be fed the same events
// without a parser in the measured loop.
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
    std::string uri;
    std::string localName;
    std::string qname;
    AttributesImpl attributes;
};

class Recorder : public DefaultHandler
{
public:
    void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                      const Attributes& attributes) override
    {
        events.push_back({Event::START, uri, localName, qname, AttributesImpl(attributes)});
    }
    void endElement(const XMLString& uri, const XMLString& localName, const XMLString& qname) override
    {
        events.push_back({Event::END, uri, localName, qname, AttributesImpl()});
    }
    void characters(const XMLChar ch[], int start, int length) override
    {
        events.push_back({Event::TEXT, std::string(ch + start, length), "", "", AttributesImpl()});
    }
    void startPrefixMapping(const XMLString& prefix, const XMLString& uri) override
    {
        events.push_back({Event::START_PREFIX, uri, prefix, "", AttributesImpl()});
    }
    void endPrefixMapping(const XMLString& prefix) override
    {
        events.push_back({Event::END_PREFIX, "", prefix, "", AttributesImpl()});
    }

    std::vector<Event> events;
};

void replay(const std::vector<Event>& events, ContentHandler& handler)
{
    handler.startDocument();
    for (const Event& e : events)
    {
        switch (e.kind)
        {
        case Event::START:
            handler.startElement(e.uri, e.localName, e.qname, e.attributes);
            break;
        case Event::END:
            handler.endElement(e.uri, e.localName, e.qname);
            break;
        case Event::TEXT:
            handler.characters(e.uri.data(), 0, int(e.uri.size()));
            break;
        case Event::START_PREFIX:
            handler.startPrefixMapping(e.localName, e.uri);
            break;
        case Event::END_PREFIX:
            handler.endPrefixMapping(e.localName);
            break;
        }
    }
    handler.endDocument();
}

struct Document
{
    std::string xml;
    std::string fis;
    std::vector<Event> events;
};

const Document* document(int index)
{
    static std::vector<Document> documents = []
    {
        std::vector<Document> result;
        for (const auto& d : DOCUMENTS)
        {
            Document doc;
            doc.xml = readFile(d.path);
            if (!doc.xml.empty())
            {
                SAXParser parser;
                parser.setFeature(XMLReader::FEATURE_NAMESPACES, true);
                parser.setFeature(XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
                Recorder recorder;
                parser.setContentHandler(&recorder);
                parser.parseString(doc.xml);
                doc.events = std::move(recorder.events);
                std::ostringstream fis;
                FastInfosetWriter writer(fis);
                replay(doc.events, writer);
                doc.fis = fis.str();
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

// Writes the document's events with a fresh Writer into a reused buffer.
template <class Writer, class... Args>
void encode(benchmark::State& state, const Document* pDoc, Args... args)
{
    std::string buffer;
    for (auto _ : state)
    {
        std::ostringstream out(std::move(buffer));
        Writer writer(out, args...);
        replay(pDoc->events, writer);
        buffer = std::move(out).str();
        benchmark::DoNotOptimize(buffer.data());
        buffer.clear();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(pDoc->xml.size()));
}

// Each task on each installed document, ours beside the baseline, named
// "<task>/<document>/kivo:<what>" and "<task>/<document>/peer:<what>" so
// that bench/compare.sh pairs them.
const bool registered = []
{
    for (int i = 0; i < int(sizeof(DOCUMENTS) / sizeof(DOCUMENTS[0])); ++i)
    {
        // Loaded on first use, so that other benchmarks do not wait for it.
        if (!std::ifstream(DOCUMENTS[i].path))
            continue;
        const std::string input = DOCUMENTS[i].name;
        const struct
        {
            std::string name;
            void (*run)(benchmark::State&, const Document*);
        } runs[] = {
            {"FIDecode/" + input + "/peer:expat", decodeExpat},
            {"FIDecode/" + input + "/kivo:fastinfoset", decodeOurs},
            {"FIEncode/" + input + "/peer:xmlwriter", [](benchmark::State& state, const Document* p)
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
    return true;
}();

} // namespace
