#ifndef KIVO_XML_DOMPARSER_H
#define KIVO_XML_DOMPARSER_H

#include "kivo/xml/saxparser.h"

#include <string>

namespace Kivo
{
class TextEncoding;
namespace XML
{

class Document;
class EntityResolver;
class InputSource;
class NamePool;

// Parses XML text into a DOM document in one call, over a SAX parser of its
// own with namespaces and namespace prefixes on. With the whitespace-filter
// feature on, text that is only whitespace between markup is left out of
// the document. The parser keeps only its configuration between parses:
// the handlers a parse installs on the SAX parser are taken away when it
// ends, whether it succeeds or fails.
class DOMParser
{
public:
    // Left out text that is only whitespace between markup; off at first.
    static const XMLString FEATURE_FILTER_WHITESPACE;

    // Every document shares the pool when one is given (the parser holds a
    // reference on it); each has a pool of its own otherwise.
    explicit DOMParser(NamePool* pNamePool = nullptr);
    ~DOMParser();

    void setEncoding(const XMLString& encoding);
    const XMLString& getEncoding() const;
    void addEncoding(const XMLString& name, TextEncoding* pEncoding);

    // The whitespace filter, or any feature of the SAX parser.
    void setFeature(const XMLString& name, bool state);
    bool getFeature(const XMLString& name) const;

    // Each returns a new document that the caller must release. A parse
    // that fails leaves no document behind and passes the error on.
    Document* parse(const XMLString& uri);
    Document* parse(InputSource* pInputSource);
    Document* parseMemory(const char* xml, std::size_t size);
    Document* parseString(const std::string& xml);

    // Consulted for external entities, also in parses through the
    // whitespace filter.
    EntityResolver* getEntityResolver() const;
    void setEntityResolver(EntityResolver* pEntityResolver);

private:
    DOMParser(const DOMParser&) = delete;
    DOMParser& operator=(const DOMParser&) = delete;

    template <class Parse> Document* build(Parse parse);

    SAXParser _saxParser;
    NamePool* _pNamePool;
    bool _filterWhitespace;
};

} // namespace XML
} // namespace Kivo

#endif
