// XML from a peer through the SAX parser, with namespace processing on or
// off and partial reads as the fuzzer chooses; the handler looks at every
// attribute it is given.

#include "fuzzsupport.h"
#include "kivo/xml/attributes.h"
#include "kivo/xml/defaulthandler.h"
#include "kivo/xml/saxparser.h"

namespace
{

// Drives the SAX parser over one input: a leading byte chooses three parser features, and what
// follows it is parsed from memory as the document. The handler adds the lengths of the strings it
// receives to a running sum, so the callbacks really use their arguments.
class Handler : public Kivo::XML::DefaultHandler
{
public:
    void startElement(const Kivo::XML::XMLString& uri, const Kivo::XML::XMLString& localName,
                      const Kivo::XML::XMLString& qname, const Kivo::XML::Attributes& attributes) override
    {
        _size += uri.size() + localName.size() + qname.size();
        // Fetches each value twice, by index and by URI plus local name, so both look-ups run.
        for (int i = 0; i < attributes.getLength(); ++i)
            _size += attributes.getValue(i).size() + attributes.getQName(i).size() +
                     attributes.getValue(attributes.getURI(i), attributes.getLocalName(i)).size();
    }
    void characters(const Kivo::XML::XMLChar ch[], int start, int length) override
    {
        // Touches both ends of the reported range: start 5 with length 3 reads ch[5] and ch[7].
        // With length 0 the last index would fall before start.
        if (length > 0)
            _size += std::size_t(ch[start] != 0) + std::size_t(ch[start + length - 1] != 0);
    }

private:
    std::size_t _size = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using Kivo::XML::SAXParser;
    Kivo::Fuzz::Input input(data, size);
    // Taken before rest(), so it is not part of the document. A value of 5 turns on namespaces and
    // partial reads but not namespace prefixes.
    const std::uint8_t options = input.byte();
    const std::string xml = input.rest();
    Kivo::Fuzz::expectingFailures(
        [&]
        {
            SAXParser parser;
            parser.setFeature(SAXParser::FEATURE_NAMESPACES, (options & 1) != 0);
            parser.setFeature(SAXParser::FEATURE_NAMESPACE_PREFIXES, (options & 2) != 0);
            parser.setFeature(SAXParser::FEATURE_PARTIAL_READS, (options & 4) != 0);
            Handler handler;
            parser.setContentHandler(&handler);
            parser.parseMemoryNP(xml.data(), xml.size());
        });
    return 0;
}
