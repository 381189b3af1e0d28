#ifndef KIVO_XML_SAXPARSER_H
#define KIVO_XML_SAXPARSER_H

#include "kivo/xml/parserengine.h"
#include "kivo/xml/xmlreader.h"

namespace Kivo
{

class TextEncoding;

namespace XML
{

// The XML reader over expat. Namespace processing follows the namespaces
// and namespace-prefixes features, chosen anew at every parse. External
// entities are read only when a caller turns their features on. A parser
// may parse any number of documents one after the other; handlers,
// features and encodings stay set between parses.
class SAXParser : public XMLReader
{
public:
    // Pass data to expat as soon as some has arrived instead of waiting for
    // full blocks, so a document is processed while it is still arriving.
    static const XMLString FEATURE_PARTIAL_READS;

    // The encoding is detected from the document.
    SAXParser();
    // The encoding overrides the one the document declares.
    explicit SAXParser(const XMLString& encoding);
    ~SAXParser() override;

    void setEncoding(const XMLString& encoding);
    const XMLString& getEncoding() const;
    // An extra encoding for documents that declare name; not owned.
    void addEncoding(const XMLString& name, TextEncoding* pEncoding);

    void setEntityResolver(EntityResolver* pResolver) override;
    EntityResolver* getEntityResolver() const override;
    void setDTDHandler(DTDHandler* pDTDHandler) override;
    DTDHandler* getDTDHandler() const override;
    void setContentHandler(ContentHandler* pContentHandler) override;
    ContentHandler* getContentHandler() const override;
    void setErrorHandler(ErrorHandler* pErrorHandler) override;
    ErrorHandler* getErrorHandler() const override;

    // Unknown identifiers throw SAXNotRecognizedException; validation and
    // string interning SAXNotSupportedException.
    void setFeature(const XMLString& featureId, bool state) override;
    bool getFeature(const XMLString& featureId) const override;
    // The declaration and lexical handlers, passed as pointers.
    void setProperty(const XMLString& propertyId, const XMLString& value) override;
    void setProperty(const XMLString& propertyId, void* value) override;
    void* getProperty(const XMLString& propertyId) const override;

    // Reads the source's streams; a source without a stream is opened by
    // its system id.
    void parse(InputSource* pSource) override;
    // Opens the system id (a file path or a URI of a scheme registered with
    // the default URI stream opener).
    void parse(const XMLString& systemId) override;
    void parseMemoryNP(const char* xml, std::size_t size) override;
    void parseString(const std::string& xml);

private:
    SAXParser(const SAXParser&) = delete;
    SAXParser& operator=(const SAXParser&) = delete;

    void setupParse();

    ParserEngine _engine;
    bool _namespaces;
    bool _namespacePrefixes;
    // The namespace handling the engine's strategy was made for (-1: none
    // yet); a strategy that still fits is kept, with the element names it
    // has cached, for the next document.
    int _strategyMode;
};

} // namespace XML
} // namespace Kivo

#endif
