#ifndef KIVO_XML_PARSERENGINE_H
#define KIVO_XML_PARSERENGINE_H

#include "kivo/xml/locator.h"
#include "kivo/xml/xmlstring.h"

#include <cstddef>
#include <exception>
#include <istream>
#include <map>
#include <memory>
#include <vector>

// expat's parser handle, declared as expat declares it, so that this header
// does not need expat's.
struct XML_ParserStruct;
typedef struct XML_ParserStruct* XML_Parser;

namespace Kivo
{

class TextEncoding;

namespace XML
{

class ContentHandler;
class ContextLocator;
class DTDHandler;
class DeclHandler;
class EntityResolver;
class ErrorHandler;
class InputSource;
class LexicalHandler;
class NamespaceStrategy;
class SAXParser;

// The working part of SAXParser: creates an expat parser per parse, feeds it
// the input in blocks and turns expat's callbacks into calls on the SAX
// handlers. External entities are read by child expat parsers; a stack of
// entity contexts keeps positions relative to the entity being read. The
// engine is the locator handed to the content handler.
//
// expat errors become SAXParseException (XMLException for "No memory" and
// unknown codes) after the error handler has seen them. An exception thrown
// by a handler stops expat and reaches the caller of parse unchanged (XML
// exceptions from element callbacks become SAXParseException at the
// element's position); no callback runs after it. A stream that fails
// while it is read is an error, not the end of the input.
//
// External entities are read only when their feature flag is set; expat's
// protection against runaway entity expansion stays on.
//
// An engine being destroyed leaves its expat parser and a namespace
// strategy of its own classes on the thread for the next engine made
// there, which resets them before its first document as an engine does
// between its own documents; nothing of the engine's settings, handlers
// or position goes with them.
class ParserEngine : public Locator
{
public:
    ParserEngine();
    // The encoding overrides the one the document declares.
    explicit ParserEngine(const XMLString& encoding);
    ~ParserEngine() override;
    ParserEngine(const ParserEngine&) = delete;
    ParserEngine& operator=(const ParserEngine&) = delete;

    void setEncoding(const XMLString& encoding);
    const XMLString& getEncoding() const { return _encoding; }
    // An encoding for documents that declare name; not owned. Throws
    // XMLException "Encoding already defined" for a known name.
    void addEncoding(const XMLString& name, TextEncoding* pEncoding);

    // Owned; deletes the previous strategy. The strategy's class also
    // decides how expat is created (namespace processing, prefixes).
    void setNamespaceStrategy(NamespaceStrategy* pStrategy);
    NamespaceStrategy* getNamespaceStrategy() const { return _pNamespaceStrategy.get(); }

    // Flags take effect at the next parse; the external-entity flags are
    // read at every external entity reference.
    void setExpandInternalEntities(bool flag) { _expandInternalEntities = flag; }
    bool getExpandInternalEntities() const { return _expandInternalEntities; }
    void setExternalGeneralEntities(bool flag) { _externalGeneralEntities = flag; }
    bool getExternalGeneralEntities() const { return _externalGeneralEntities; }
    void setExternalParameterEntities(bool flag) { _externalParameterEntities = flag; }
    bool getExternalParameterEntities() const { return _externalParameterEntities; }
    // With partial reads, data goes to expat as soon as some has arrived.
    void setEnablePartialReads(bool flag) { _enablePartialReads = flag; }
    bool getEnablePartialReads() const { return _enablePartialReads; }

    void setEntityResolver(EntityResolver* pResolver) { _pEntityResolver = pResolver; }
    EntityResolver* getEntityResolver() const { return _pEntityResolver; }
    void setDTDHandler(DTDHandler* pDTDHandler) { _pDTDHandler = pDTDHandler; }
    DTDHandler* getDTDHandler() const { return _pDTDHandler; }
    void setDeclHandler(DeclHandler* pDeclHandler) { _pDeclHandler = pDeclHandler; }
    DeclHandler* getDeclHandler() const { return _pDeclHandler; }
    // The parsers at work take the change at once.
    void setContentHandler(ContentHandler* pContentHandler);
    ContentHandler* getContentHandler() const { return _pContentHandler; }
    // expat reports comments, CDATA sections and the document type only
    // while a lexical handler is set (also when it is set during a parse).
    void setLexicalHandler(LexicalHandler* pLexicalHandler);
    LexicalHandler* getLexicalHandler() const { return _pLexicalHandler; }
    void setErrorHandler(ErrorHandler* pErrorHandler) { _pErrorHandler = pErrorHandler; }
    ErrorHandler* getErrorHandler() const { return _pErrorHandler; }

    // Reads the character stream of the source, else its byte stream;
    // XMLException "Input source has no stream" when it has neither.
    void parse(InputSource* pInputSource);
    // Parses a buffer holding the whole document (empty ids).
    void parse(const char* pBuffer, std::size_t size);

    // The position in the entity being read; no position outside a parse.
    XMLString getPublicId() const override;
    XMLString getSystemId() const override;
    int getLineNumber() const override;
    int getColumnNumber() const override;

    enum
    {
        PARSE_BUFFER_SIZE = 4096
    };

private:
    friend class ExpatCallbacks;
    friend class SAXParser;

    // A strategy of the engine's own class for the namespace mode (0: no
    // namespaces, 1: namespaces, 2: namespaces with prefixes), the
    // thread's spare one where it has one.
    void useOwnStrategy(int mode);
    void adoptStrategy(std::unique_ptr<NamespaceStrategy> pStrategy);
    // Hands the strategy to the thread's spare when it is of an own class
    // and the spare has none of that class; else it is deleted.
    void releaseStrategy();
    // Counts the bytes the parser is given for the document: one that read
    // a large document is not left to the next engine.
    void countInput(std::size_t bytes);
    // Hands the parser to the thread's spare when it may be kept and the
    // spare has none for its mode; else frees it.
    void releaseParser();
    // The spare's parser for the mode, reset for a document, or null.
    static XML_Parser takeSpareParser(int namespaceMode, const char* encoding);

    void init();
    void resetContext();
    void pushContext(XML_Parser parser, InputSource* pInputSource);
    void popContext();
    const Locator& locator() const;
    XML_Parser currentParser() const;
    void setLexicalCallbacks(XML_Parser parser) const;

    std::streamsize readBytes(std::istream& istr, char* pBuffer, std::streamsize bufferSize);
    // Reads the stream straight into expat's own buffer, in blocks of
    // READ_BLOCK_SIZE; a stream that tells it holds all of a document of
    // less than MAX_WHOLE_READ bytes (a file, a string) in one.
    void parseStream(XML_Parser parser, std::istream& istr);
    // expat's buffer for the next size bytes.
    char* streamBuffer(XML_Parser parser, std::streamsize size);
    // Checks the result of one XML_Parse call: a pending handler exception
    // is rethrown, an expat error reported.
    void checkStatus(XML_Parser parser, int status);
    void parseExternal(XML_Parser extParser, InputSource* pInputSource);
    int handleExternalEntityRef(XML_Parser parser, const char* context, const char* systemId,
                                const char* publicId);
    [[noreturn]] void handleError(int errorNo);
    void rethrowPending();

    static const int READ_BLOCK_SIZE = 65536;
    static const int MAX_WHOLE_READ = 16 * 1024 * 1024;

    XML_Parser _parser;
    // How _parser treats namespaces (expat keeps that across a reset): a
    // parser made for another strategy is made anew.
    int _parserNamespaceMode;
    // How a parser for the strategy treats namespaces, told when it is set.
    int _strategyNamespaceMode;
    // Whether _parser may be left to the next engine on the thread: it read
    // only small documents, without entities (its buffers and pools stay
    // as large as its documents made them).
    bool _parserKeepable;
    std::size_t _documentBytes;
    bool _encodingSpecified;
    XMLString _encoding;
    bool _expandInternalEntities;
    bool _externalGeneralEntities;
    bool _externalParameterEntities;
    bool _enablePartialReads;
    std::unique_ptr<NamespaceStrategy> _pNamespaceStrategy;
    std::map<XMLString, TextEncoding*> _encodings;
    std::vector<std::unique_ptr<ContextLocator>> _context;
    // An exception thrown by a handler inside expat, carried out of
    // XML_Parse and rethrown there.
    std::exception_ptr _pendingException;

    EntityResolver* _pEntityResolver;
    DTDHandler* _pDTDHandler;
    DeclHandler* _pDeclHandler;
    ContentHandler* _pContentHandler;
    LexicalHandler* _pLexicalHandler;
    ErrorHandler* _pErrorHandler;
};

} // namespace XML
} // namespace Kivo

#endif
