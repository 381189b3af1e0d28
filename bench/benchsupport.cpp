/*
 * Builds the benchmark inputs once per process, on the first call that asks for them, and turns a
 * task into one registered benchmark per input. Builder functions return text, an Inputs object
 * stores it with its path and owns the generated files, and the accessor functions hold the result
 * in function-local statics. Callers get references into those statics and registered benchmarks
 * keep pointers into them, so a list must not change once it is handed out.
 */
#include "benchsupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Kivo::Bench
{

namespace
{

const char* const SYSTEM_DOCUMENT = "/usr/share/mime/packages/freedesktop.org.xml";
// A large code list: short elements with several short attributes each.
const char* const ATTRIBUTE_DOCUMENT = "/usr/share/xml/iso-codes/iso_639-3.xml";

// Records of markup; 20,000 of them make about 4.6 MB, 4 about 1 KB.
std::string markupDocument(int items)
{
    // Both prefixes are declared here on the root, so the records below are namespace-well-formed
    // only inside it.
    std::string text = "<?xml version='1.0' encoding='UTF-8'?>\n"
                       "<inv:inventory xmlns:inv='urn:inventory' xmlns:x='urn:extra'>\n";
    for (int i = 0; i < items; ++i)
    {
        std::string id = std::to_string(i);
        text += "  <inv:item id='" + id +
                "' kind='tool' x:price='12.50'>\n"
                "    <name>Hammer &lt;large&gt; &amp; heavy, number " +
                id +
                "</name>\n"
                "    <note><![CDATA[raw <text> here]]></note>\n"
                "    <!-- checked -->\n"
                "    <flag/>\n"
                "  </inv:item>\n";
    }
    text += "</inv:inventory>\n";
    return text;
}

// ASCII only, in long runs of text, each paragraph broken by one nested element. At about 215
// bytes a paragraph the whole comes to a little over 2 MB.
std::string proseDocument()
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
}

std::string mixedText()
{
    // One unit has UTF-8 sequences of one, two, three and four bytes, 48 bytes in all. Only whole
    // units are appended, so no sequence is cut at the end: 21,846 units make 1,048,608 bytes, 32
    // more than 1 MiB.
    const std::string unit =
        "Hello, w\xC3\xB6rld! \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xF0\x9F\x98\x80 plain ascii text. ";
    std::string text;
    while (text.size() < 1024 * 1024)
        text += unit;
    return text;
}

// A path that cannot be opened gives an empty string, not an error.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Generated inputs are written to temporary files, removed at exit.
class Inputs
{
public:
    // The path is made of the name and the process id, so a name used in two lists, as "prose" is,
    // must stand for the same bytes in both.
    void addGenerated(const std::string& name, std::string bytes)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/kivo-bench-" + name + "-" +
                           std::to_string(::getpid());
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before its path is stored. The write has to come before bytes is moved from below.
        std::ofstream(path, std::ios::binary) << bytes;
        _generated.push_back(path);
        _inputs.push_back({name, path, std::move(bytes)});
    }

    void addSystem(const std::string& name, const std::string& path)
    {
        // A document that is not installed is left out of the list, and so gets no benchmark.
        if (::access(path.c_str(), R_OK) == 0)
            _inputs.push_back({name, path, readFile(path)});
    }

    ~Inputs()
    {
        for (const auto& path : _generated)
            std::remove(path.c_str());
    }

    const std::vector<Input>& inputs() const { return _inputs; }

private:
    std::vector<Input> _inputs;
    std::vector<std::string> _generated;
};

} // namespace

const std::vector<Input>& xmlDocuments()
{
    // Initialised on the first call, so the list is ready even for callers that run during the
    // static initialisation of another source file.
    static const Inputs inputs = []
    {
        Inputs result;
        result.addGenerated("markup", markupDocument(20000));
        // A small document, where what a parse or write sets up counts.
        result.addGenerated("markup1k", markupDocument(4));
        result.addGenerated("prose", proseDocument());
        result.addSystem("mime", SYSTEM_DOCUMENT);
        result.addSystem("iso639", ATTRIBUTE_DOCUMENT);
        return result;
    }();
    return inputs.inputs();
}

const std::vector<Input>& smallXmlDocuments()
{
    static const std::vector<Input> inputs = []
    {
        std::vector<Input> result;
        for (const Input& input : xmlDocuments())
        {
            // The limit is 65,536 bytes, which lets "markup1k" in and keeps "markup" and "prose"
            // out. The entries are copies, but their paths still name files that the list of
            // xmlDocuments() removes.
            if (input.bytes.size() <= 64 * 1024)
                result.push_back(input);
        }
        return result;
    }();
    return inputs;
}

const std::vector<Input>& textInputs()
{
    static const Inputs inputs = []
    {
        Inputs result;
        result.addGenerated("mixed", mixedText());
        // All ASCII, as most markup and configuration is.
        result.addGenerated("prose", proseDocument());
        result.addSystem("mime", SYSTEM_DOCUMENT);
        return result;
    }();
    return inputs.inputs();
}

void registerPerInput(const std::vector<Input>& inputs, const std::string& task, const std::string& side,
                      InputBenchmark run)
{
    for (const Input& input : inputs)
    {
        // The lambda runs long after this function has returned, so it holds the address of the
        // element in the caller's vector and not of anything local.
        const Input* pInput = &input;
        benchmark::RegisterBenchmark((task + "/" + input.name + "/" + side).c_str(),
                                     [pInput, run](benchmark::State& state)
                                     {
                                         run(state, *pInput);
                                         // Set after run has finished its loop, when the iteration
                                         // count is final; it replaces a byte count that run may
                                         // have set itself.
                                         state.SetBytesProcessed(std::int64_t(state.iterations()) *
                                                                 std::int64_t(pInput->bytes.size()));
                                     })
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace Kivo::Bench
