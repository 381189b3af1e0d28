#ifndef KIVO_XML_TESTS_SAXSCRIPT_H
#define KIVO_XML_TESTS_SAXSCRIPT_H

#include "kivo/xml/attributesimpl.h"
#include "kivo/xml/contenthandler.h"
#include "kivo/xml/dtdhandler.h"
#include "kivo/xml/lexicalhandler.h"
#include "kivo/xml/xmlreader.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Kivo
{
namespace XML
{
namespace Testing
{

// Events written as short tokens, so that a stream of events and the
// record of one read alike:
//   <a  start of element a (namespace URI and local name empty)
//   /a  end of element a
//   'x  characters x          ~x  ignorable whitespace x
//   !x  comment x             [ ]  start and end of a CDATA section
//   &x  skipped entity x      +x -x  start and end of entity x
//   ?t d  processing instruction t with data d
//   ^p=u  prefix mapping of p to u
//   dtd:n  start of the DTD named n, enddtd its end
//   notation:n  and  entity:n  declarations
//   startdoc, enddoc
using Events = std::vector<std::string>;

std::string join(const Events& events);

// A row of a table test: the events played and what they should give.
struct EventCase
{
    const char* what;
    Events events;
    const char* expected;
};

// A reader whose document is a script run against its handlers. Features
// are kept in a map (namespaces on by default); the lexical handler is its
// only property.
class ScriptedReader : public XMLReader
{
public:
    using Script = std::function<void(ScriptedReader&)>;

    ScriptedReader();
    ~ScriptedReader() override;

    void setScript(Script script) { _script = std::move(script); }
    // Plays the tokens as events, between startdoc and enddoc.
    void setEvents(const Events& events);
    // Sends one token's event to the handlers.
    void play(const std::string& token);

    ContentHandler* content() const { return _pContentHandler; }
    LexicalHandler* lexical() const { return _pLexicalHandler; }
    DTDHandler* dtd() const { return _pDTDHandler; }
    // The parse form last called: "uri:...", "source" or "memory:...".
    const std::string& lastParse() const { return _lastParse; }

    void setEntityResolver(EntityResolver* pResolver) override { _pEntityResolver = pResolver; }
    EntityResolver* getEntityResolver() const override { return _pEntityResolver; }
    void setDTDHandler(DTDHandler* pDTDHandler) override { _pDTDHandler = pDTDHandler; }
    DTDHandler* getDTDHandler() const override { return _pDTDHandler; }
    void setContentHandler(ContentHandler* pContentHandler) override { _pContentHandler = pContentHandler; }
    ContentHandler* getContentHandler() const override { return _pContentHandler; }
    void setErrorHandler(ErrorHandler* pErrorHandler) override { _pErrorHandler = pErrorHandler; }
    ErrorHandler* getErrorHandler() const override { return _pErrorHandler; }
    void setFeature(const XMLString& featureId, bool state) override;
    bool getFeature(const XMLString& featureId) const override;
    void setProperty(const XMLString& propertyId, void* value) override;
    void setProperty(const XMLString& propertyId, const XMLString& value) override;
    void* getProperty(const XMLString& propertyId) const override;
    void parse(const XMLString& systemId) override;
    void parse(InputSource* pSource) override;
    void parseMemoryNP(const char* xml, std::size_t size) override;

private:
    Script _script;
    std::string _lastParse;
    std::map<XMLString, bool> _features;
    EntityResolver* _pEntityResolver = nullptr;
    DTDHandler* _pDTDHandler = nullptr;
    ContentHandler* _pContentHandler = nullptr;
    ErrorHandler* _pErrorHandler = nullptr;
    LexicalHandler* _pLexicalHandler = nullptr;
};

// Records the events it receives as tokens (see above). Attributes are
// recorded after the element name as name=value, joined by commas.
class EventLog : public ContentHandler, public LexicalHandler, public DTDHandler
{
public:
    Events events;

    std::string str() const { return join(events); }

    void setDocumentLocator(const Locator*) override {}
    void startDocument() override { events.push_back("startdoc"); }
    void endDocument() override { events.push_back("enddoc"); }
    void startElement(const XMLString& uri, const XMLString& localName, const XMLString& qname,
                      const Attributes& attributes) override;
    void endElement(const XMLString&, const XMLString& localName, const XMLString& qname) override
    {
        events.push_back("/" + (qname.empty() ? localName : qname));
    }
    void characters(const XMLChar ch[], int start, int length) override
    {
        events.push_back("'" + std::string(ch + start, ch + start + length));
    }
    void ignorableWhitespace(const XMLChar ch[], int start, int length) override
    {
        events.push_back("~" + std::string(ch + start, ch + start + length));
    }
    void processingInstruction(const XMLString& target, const XMLString& data) override
    {
        events.push_back("?" + target + " " + data);
    }
    void startPrefixMapping(const XMLString& prefix, const XMLString& uri) override
    {
        events.push_back("^" + prefix + "=" + uri);
    }
    void endPrefixMapping(const XMLString&) override {}
    void skippedEntity(const XMLString& name) override { events.push_back("&" + name); }

    void startDTD(const XMLString& name, const XMLString&, const XMLString&) override
    {
        events.push_back("dtd:" + name);
    }
    void endDTD() override { events.push_back("enddtd"); }
    void startEntity(const XMLString& name) override { events.push_back("+" + name); }
    void endEntity(const XMLString& name) override { events.push_back("-" + name); }
    void startCDATA() override { events.push_back("["); }
    void endCDATA() override { events.push_back("]"); }
    void comment(const XMLChar ch[], int start, int length) override
    {
        events.push_back("!" + std::string(ch + start, ch + start + length));
    }

    void notationDecl(const XMLString& name, const XMLString*, const XMLString*) override
    {
        events.push_back("notation:" + name);
    }
    void unparsedEntityDecl(const XMLString& name, const XMLString*, const XMLString&,
                            const XMLString&) override
    {
        events.push_back("entity:" + name);
    }
};

} // namespace Testing
} // namespace XML
} // namespace Kivo

#endif
