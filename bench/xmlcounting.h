#ifndef KIVO_BENCH_XMLCOUNTING_H
#define KIVO_BENCH_XMLCOUNTING_H

// The work the parsing benchmarks give every parser alike: count elements,
// attributes and octets of text, through SAX handlers or expat callbacks.

#include "kivo/xml/attributes.h"
#include "kivo/xml/defaulthandler.h"

#include <expat.h>

namespace Kivo::Bench
{

struct Counts
{
    long elements = 0;
    long attributes = 0;
    long textBytes = 0;
};

class CountingHandler : public Kivo::XML::DefaultHandler
{
public:
    void startElement(const Kivo::XML::XMLString&, const Kivo::XML::XMLString&, const Kivo::XML::XMLString&,
                      const Kivo::XML::Attributes& attrs) override
    {
        ++counts.elements;
        counts.attributes += attrs.getLength();
    }
    void characters(const Kivo::XML::XMLChar*, int, int length) override { counts.textBytes += length; }

    Counts counts;
};

// An expat parser with namespace processing, as the SAX parser uses it by
// default, and only the handlers the counting needs. The caller frees it.
inline XML_Parser createCountingExpatParser(Counts& counts)
{
    struct Callbacks
    {
        static void XMLCALL start(void* userData, const XML_Char*, const XML_Char** atts)
        {
            Counts& c = *static_cast<Counts*>(userData);
            ++c.elements;
            for (; *atts; atts += 2)
                ++c.attributes;
        }
        static void XMLCALL end(void*, const XML_Char*) {}
        static void XMLCALL text(void* userData, const XML_Char*, int length)
        {
            static_cast<Counts*>(userData)->textBytes += length;
        }
    };
    XML_Parser parser = XML_ParserCreateNS(nullptr, '\t');
    XML_SetUserData(parser, &counts);
    XML_SetElementHandler(parser, Callbacks::start, Callbacks::end);
    XML_SetCharacterDataHandler(parser, Callbacks::text);
    return parser;
}

} // namespace Kivo::Bench

#endif
