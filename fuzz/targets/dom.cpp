// XML from a peer into a DOM document, which is then searched, copied,
// written back and released.

#include "fuzzsupport.h"
#include "kivo/xml/document.h"
#include "kivo/xml/domparser.h"
#include "kivo/xml/domwriter.h"
#include "kivo/xml/element.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace Kivo::XML;
    Kivo::Fuzz::Input input(data, size);
    // One byte serves two users: bit 0 switches the whitespace filter and the other seven bits
    // become the writer's options. 5, for example, turns the filter on and gives the writer 2.
    const std::uint8_t options = input.byte();
    const std::string xml = input.rest();
    Kivo::Fuzz::expectingFailures(
        [&]
        {
            DOMParser parser;
            parser.setFeature(DOMParser::FEATURE_FILTER_WHITESPACE, (options & 1) != 0);
            Document* pDoc = parser.parseMemory(xml.data(), xml.size());
            // Releases the document when the scope is left, also when a search, the copy or the
            // writer throws. If parseMemory throws, this is not reached and there is nothing to
            // release.
            struct Release
            {
                Document* pDoc;
                ~Release() { pDoc->release(); }
            } release{pDoc};
            (void)pDoc->findNodeByPath("/*/*[1]");
            (void)pDoc->findNodeByPath("//item[@id]");
            Node* pCopy = pDoc->documentElement() ? pDoc->documentElement()->cloneNode(true) : nullptr;
            // The clone is not part of the document's tree, so it needs a release of its own.
            if (pCopy)
                pCopy->release();
            std::ostringstream out;
            DOMWriter writer;
            writer.setOptions(options >> 1);
            writer.writeNode(out, pDoc);
        });
    return 0;
}
