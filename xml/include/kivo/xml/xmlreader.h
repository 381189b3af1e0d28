#ifndef KIVO_XML_XMLREADER_H
#define KIVO_XML_XMLREADER_H

#include "kivo/xml/xmlstring.h"

#include <cstddef>

namespace Kivo
{
namespace XML
{

class ContentHandler;
class DTDHandler;
class EntityResolver;
class ErrorHandler;
class InputSource;

// Reads one XML document and reports it as events to the registered
// handlers. The reader never owns a handler; a null handler drops the
// events of its kind. Features and properties are named by the identifiers
// below; identifiers compare as whole strings.
class XMLReader
{
public:
    XMLReader() = default;
    XMLReader(const XMLReader&) = default;
    XMLReader& operator=(const XMLReader&) = default;

    virtual void setEntityResolver(EntityResolver* pResolver) = 0;
    virtual EntityResolver* getEntityResolver() const = 0;
    virtual void setDTDHandler(DTDHandler* pDTDHandler) = 0;
    virtual DTDHandler* getDTDHandler() const = 0;
    virtual void setContentHandler(ContentHandler* pContentHandler) = 0;
    virtual ContentHandler* getContentHandler() const = 0;
    virtual void setErrorHandler(ErrorHandler* pErrorHandler) = 0;
    virtual ErrorHandler* getErrorHandler() const = 0;
    virtual void setFeature(const XMLString& featureId, bool state) = 0;
    virtual bool getFeature(const XMLString& featureId) const = 0;
    virtual void setProperty(const XMLString& propertyId, void* value) = 0;
    virtual void setProperty(const XMLString& propertyId, const XMLString& value) = 0;
    virtual void* getProperty(const XMLString& propertyId) const = 0;
    virtual void parse(const XMLString& systemId) = 0;
    virtual void parse(InputSource* pSource) = 0;
    // Parses a document held in memory (a non-standard extension).
    virtual void parseMemoryNP(const char* xml, std::size_t size) = 0;

    static const XMLString FEATURE_VALIDATION;
    static const XMLString FEATURE_NAMESPACES;
    static const XMLString FEATURE_NAMESPACE_PREFIXES;
    static const XMLString FEATURE_EXTERNAL_GENERAL_ENTITIES;
    static const XMLString FEATURE_EXTERNAL_PARAMETER_ENTITIES;
    static const XMLString FEATURE_STRING_INTERNING;
    static const XMLString PROPERTY_DECLARATION_HANDLER;
    static const XMLString PROPERTY_LEXICAL_HANDLER;

protected:
    virtual ~XMLReader() = default;
};

} // namespace XML
} // namespace Kivo

#endif
