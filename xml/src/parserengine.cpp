#include "kivo/xml/parserengine.h"

#include "contextlocator.h"

#include "kivo/bugcheck.h"
#include "kivo/textencoding.h"
#include "kivo/threadspare.h"
#include "kivo/uri.h"
#include "kivo/xml/contenthandler.h"
#include "kivo/xml/declhandler.h"
#include "kivo/xml/dtdhandler.h"
#include "kivo/xml/entityresolverimpl.h"
#include "kivo/xml/errorhandler.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/lexicalhandler.h"
#include "kivo/xml/locatorimpl.h"
#include "kivo/xml/namespacestrategy.h"
#include "kivo/xml/saxexception.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <type_traits>
#include <typeinfo>

namespace Kivo
{
namespace XML
{

namespace
{

// Passed wherever expat reports an absent prefix, URI or identifier.
const XMLString EMPTY_STRING;
// Stands for "no position" outside a parse.
const LocatorImpl NO_POSITION;
// Separates namespace URI, local name and prefix in the names expat reports.
const XML_Char NAME_SEPARATOR = '\t';
// XML_Parse counts lengths in an int: larger buffers go in pieces.
const std::size_t MAX_PARSE_CHUNK = INT_MAX;

// The message of each expat error code. Code 1 ("No memory") is raised as a
// plain XMLException; codes without a message are unknown.
const char* const ERROR_MESSAGES[] = {
    nullptr,
    "No memory",
    "Syntax error",
    "No element found",
    "Invalid token",
    "Unclosed token",
    "Partial character",
    "Tag mismatch",
    "Duplicate attribute",
    "Junk after document element",
    "Illegal parameter entity reference",
    "Undefined entity",
    "Recursive entity reference",
    "Asynchronous entity",
    "Reference to invalid character number",
    "Reference to binary entity",
    "Reference to external entity in attribute",
    "XML processing instruction not at start of external entity",
    "Unknown encoding",
    "Encoding specified in XML declaration is incorrect",
    "Unclosed CDATA section",
    "Error in processing external entity reference",
    "Document is not standalone",
    "Unexpected parser state - please send a bug report",
    "Entity declared in parameter entity",
    "Requested feature requires XML_DTD support in Expat",
    "Cannot change setting once parsing has begun",
    "Unbound prefix",
    "Must not undeclare prefix",
    "Incomplete markup in parameter entity",
    "XML declaration not well-formed",
    "Text declaration not well-formed",
    "Illegal character(s) in public identifier",
    "Parser suspended",
    "Parser not suspended",
    "Parsing aborted",
    "Parsing finished",
    "Cannot suspend in external parameter entity",
    // The codes newer expat releases added.
    "Reserved prefix xml must not be undeclared or bound to another namespace",
    "Reserved prefix xmlns must not be declared or undeclared",
    "Prefix must not be bound to a reserved namespace name",
    "Invalid argument",
    "No buffer for parsing",
    "Entity expansion limit exceeded",
};

const int ERROR_MESSAGE_COUNT = int(sizeof(ERROR_MESSAGES) / sizeof(ERROR_MESSAGES[0]));

const char* errorMessage(int errorNo)
{
    return errorNo > 0 && errorNo < ERROR_MESSAGE_COUNT ? ERROR_MESSAGES[errorNo] : nullptr;
}

// The salt of expat's name tables for the next document. Left unset, expat
// draws one for every document from the kernel and looks up an environment
// variable for it, which costs a 1 KB document some 4 % of its parse. A
// generator per thread, seeded once from the system's entropy and stepped
// per document (splitmix64), keeps each salt as unknown to the document's
// author while taking no system call.
unsigned long nextHashSalt()
{
    thread_local std::uint64_t state = []
    {
        std::random_device device;
        return (std::uint64_t(device()) << 32) ^ std::uint64_t(device());
    }();
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // 0 would have expat draw its own.
    return static_cast<unsigned long>(z) | 1UL;
}

// What the stream's buffer can deliver without waiting; 0 where it cannot
// tell.
std::streamsize availableBytes(std::istream& istr)
{
    try
    {
        return std::max<std::streamsize>(istr.rdbuf()->in_avail(), 0);
    }
    catch (...)
    {
        // Dropped: a buffer failing here fails again at the next read,
        // which reports it as the stream's error.
        return 0;
    }
}

// Frees an expat parser when it goes out of scope.
class ExpatParserHolder
{
public:
    explicit ExpatParserHolder(XML_Parser parser) : _parser(parser) {}
    ~ExpatParserHolder() { XML_ParserFree(_parser); }
    ExpatParserHolder(const ExpatParserHolder&) = delete;
    ExpatParserHolder& operator=(const ExpatParserHolder&) = delete;

private:
    XML_Parser _parser;
};

// Gives an input source back to the resolver that produced it.
class InputSourceReleaser
{
public:
    InputSourceReleaser(EntityResolver& resolver, InputSource* pSource)
        : _resolver(resolver), _pSource(pSource)
    {
    }
    ~InputSourceReleaser() { _resolver.releaseInputSource(_pSource); }
    InputSourceReleaser(const InputSourceReleaser&) = delete;
    InputSourceReleaser& operator=(const InputSourceReleaser&) = delete;

private:
    EntityResolver& _resolver;
    InputSource* _pSource;
};

// The engine whose parse runs on this thread, for the exception paths of
// the callbacks that run most (start tag, end tag, text): they find the
// engine in expat's user data, and the rare path that catches finds it
// here, so that the usual call keeps nothing across the handler's call.
thread_local ParserEngine* tpActiveEngine = nullptr;

// Makes an engine the thread's active one for the time of a parse; a parse
// started by a handler inside another has its own engine made active and
// the outer one restored after it.
class ActiveEngine
{
public:
    explicit ActiveEngine(ParserEngine* pEngine) : _pPrevious(tpActiveEngine) { tpActiveEngine = pEngine; }
    ~ActiveEngine() { tpActiveEngine = _pPrevious; }
    ActiveEngine(const ActiveEngine&) = delete;
    ActiveEngine& operator=(const ActiveEngine&) = delete;

private:
    ParserEngine* _pPrevious;
};

// What engines destroyed on the thread left there, one of each per
// namespace mode: an expat parser made for the mode and a strategy of the
// engine's own class for it (null where none was left).
struct SpareEngineParts
{
    static const int MODES = 3;
    XML_Parser parsers[MODES] = {};
    std::unique_ptr<NamespaceStrategy> strategies[MODES];

    SpareEngineParts() = default;
    ~SpareEngineParts()
    {
        for (XML_Parser parser : parsers)
        {
            if (parser)
                XML_ParserFree(parser);
        }
    }
    SpareEngineParts(const SpareEngineParts&) = delete;
    SpareEngineParts& operator=(const SpareEngineParts&) = delete;
};

using EngineSpare = ThreadSpare<SpareEngineParts>;

// A parser that read no more than this in one document is left to the
// next engine; its buffer then holds at most one block of a stream.
const std::size_t MAX_SPARE_DOCUMENT = 64 * 1024;

// The namespace mode whose strategy has exactly the strategy's class, or -1.
int ownStrategyMode(const NamespaceStrategy& strategy)
{
    const std::type_info& type = typeid(strategy);
    if (type == typeid(NoNamespacesStrategy))
        return 0;
    if (type == typeid(NoNamespacePrefixesStrategy))
        return 1;
    if (type == typeid(NamespacePrefixesStrategy))
        return 2;
    return -1;
}

std::unique_ptr<NamespaceStrategy> newOwnStrategy(int mode)
{
    if (mode == 1)
        return std::make_unique<NoNamespacePrefixesStrategy>();
    if (mode == 2)
        return std::make_unique<NamespacePrefixesStrategy>();
    return std::make_unique<NoNamespacesStrategy>();
}

} // namespace

// Inline here: every start tag with attributes asks.
inline XML_Parser ParserEngine::currentParser() const
{
    return _context.empty() ? _parser : _context.back()->parser();
}

// The expat callbacks. expat is C: an exception must not unwind through it.
// Each callback catches what a handler throws, keeps it in the engine and
// stops the expat parser; the engine rethrows it when XML_Parse returns.
// Once an exception is pending, callbacks that expat still makes do nothing:
// the start tag, end tag and text callbacks are taken from every parser at
// work, the others look at the pending exception first.
class ExpatCallbacks
{
public:
    static ParserEngine& engine(void* userData) { return *static_cast<ParserEngine*>(userData); }

    // Called in a catch block: keeps the exception being handled.
    static void keepPending(ParserEngine& e)
    {
        // Not lost: rethrown by checkStatus once XML_Parse returns.
        e._pendingException = std::current_exception();
        XML_StopParser(e.currentParser(), XML_FALSE);
        for (const auto& pLocator : e._context)
        {
            XML_SetElementHandler(pLocator->parser(), nullptr, nullptr);
            XML_SetCharacterDataHandler(pLocator->parser(), nullptr);
        }
    }

    template <class F> static void guarded(ParserEngine& e, F&& f)
    {
        if (e._pendingException)
            return;
        try
        {
            f();
        }
        catch (...)
        {
            keepPending(e);
        }
    }

    // The catch block of the start and end tag callbacks, out of line. An
    // XML exception from an element callback (a DOM exception, say) is
    // reported at the element's position.
    [[gnu::noinline]] static void keepElementException()
    {
        ParserEngine& e = *tpActiveEngine;
        try
        {
            try
            {
                throw;
            }
            catch (XMLException& exc)
            {
                throw SAXParseException(exc.message(), e.locator());
            }
        }
        catch (...)
        {
            keepPending(e);
        }
    }

    [[gnu::noinline]] static void keepTextException() { keepPending(*tpActiveEngine); }

    // The three callbacks of every document: no test of a pending
    // exception (their callbacks are gone once one is) nor of the content
    // handler (they are set only while there is one), and the engine is
    // not kept across the handler's call. The element callbacks call a
    // strategy of exactly one of the engine's own classes directly, inline,
    // with the count of attributes written asked for only if they are read;
    // any other strategy (Strategy is then NamespaceStrategy) through its
    // virtual functions, with the count.
    template <class Strategy>
    static void XMLCALL startElement(void* userData, const XML_Char* name, const XML_Char** atts)
    {
        ParserEngine& e = engine(userData);
        try
        {
            if constexpr (std::is_same_v<Strategy, NamespaceStrategy>)
            {
                // The parser reading this element knows which attributes
                // were written; the count includes names and values.
                int specified = *atts ? countSpecified(&e) : 0;
                e._pNamespaceStrategy->startElement(name, atts, specified, e._pContentHandler);
            }
            else
            {
                static_cast<Strategy&>(*e._pNamespaceStrategy)
                    .startTag(name, atts, NamespaceStrategy::SPECIFIED_ON_DEMAND, e._pContentHandler);
            }
        }
        catch (...)
        {
            keepElementException();
        }
    }

    template <class Strategy> static void XMLCALL endElement(void* userData, const XML_Char* name)
    {
        ParserEngine& e = engine(userData);
        try
        {
            if constexpr (std::is_same_v<Strategy, NamespaceStrategy>)
                e._pNamespaceStrategy->endElement(name, e._pContentHandler);
            else
                static_cast<Strategy&>(*e._pNamespaceStrategy).endTag(name, e._pContentHandler);
        }
        catch (...)
        {
            keepElementException();
        }
    }

    // The attributes of the start tag being reported that were written in
    // it (the others come from the DTD's defaults).
    static int countSpecified(const void* pEngine)
    {
        return XML_GetSpecifiedAttributeCount(static_cast<const ParserEngine*>(pEngine)->currentParser()) / 2;
    }

    // The element callbacks for the engine's strategy.
    static void setElementHandlers(XML_Parser parser, const NamespaceStrategy& strategy)
    {
        const std::type_info& type = typeid(strategy);
        if (type == typeid(NoNamespacePrefixesStrategy))
            XML_SetElementHandler(parser, &startElement<NoNamespacePrefixesStrategy>,
                                  &endElement<NoNamespacePrefixesStrategy>);
        else if (type == typeid(NamespacePrefixesStrategy))
            XML_SetElementHandler(parser, &startElement<NamespacePrefixesStrategy>,
                                  &endElement<NamespacePrefixesStrategy>);
        else
            XML_SetElementHandler(parser, &startElement<NamespaceStrategy>, &endElement<NamespaceStrategy>);
    }

    static void XMLCALL characterData(void* userData, const XML_Char* s, int len)
    {
        ContentHandler* pHandler = engine(userData)._pContentHandler;
        try
        {
            pHandler->characters(s, 0, len);
        }
        catch (...)
        {
            keepTextException();
        }
    }

    // The start tag, end tag and text callbacks, while the engine has a
    // content handler.
    static void setContentCallbacks(XML_Parser parser, const ParserEngine& e)
    {
        if (e._pContentHandler)
        {
            setElementHandlers(parser, *e._pNamespaceStrategy);
            XML_SetCharacterDataHandler(parser, &characterData);
        }
        else
        {
            XML_SetElementHandler(parser, nullptr, nullptr);
            XML_SetCharacterDataHandler(parser, nullptr);
        }
    }

    static void XMLCALL processingInstruction(void* userData, const XML_Char* target, const XML_Char* data)
    {
        ParserEngine& e = engine(userData);
        if (e._pContentHandler)
            guarded(e, [&] { e._pContentHandler->processingInstruction(target, data ? data : ""); });
    }

    static void XMLCALL defaultHandler(void*, const XML_Char*, int) {}

    static void XMLCALL unparsedEntityDecl(void* userData, const XML_Char* entityName, const XML_Char*,
                                           const XML_Char* systemId, const XML_Char* publicId,
                                           const XML_Char* notationName)
    {
        ParserEngine& e = engine(userData);
        if (!e._pDTDHandler)
            return;
        guarded(e,
                [&]
                {
                    XMLString pubId(publicId ? publicId : "");
                    e._pDTDHandler->unparsedEntityDecl(entityName, publicId ? &pubId : nullptr,
                                                       systemId ? systemId : "",
                                                       notationName ? notationName : "");
                });
    }

    static void XMLCALL notationDecl(void* userData, const XML_Char* notationName, const XML_Char*,
                                     const XML_Char* systemId, const XML_Char* publicId)
    {
        ParserEngine& e = engine(userData);
        if (!e._pDTDHandler)
            return;
        guarded(e,
                [&]
                {
                    XMLString pubId(publicId ? publicId : "");
                    XMLString sysId(systemId ? systemId : "");
                    e._pDTDHandler->notationDecl(notationName, publicId ? &pubId : nullptr,
                                                 systemId ? &sysId : nullptr);
                });
    }

    static int XMLCALL externalEntityRef(XML_Parser parser, const XML_Char* context, const XML_Char*,
                                         const XML_Char* systemId, const XML_Char* publicId)
    {
        ParserEngine& e = engine(XML_GetUserData(parser));
        if (e._pendingException)
            return XML_STATUS_ERROR;
        try
        {
            return e.handleExternalEntityRef(parser, context, systemId, publicId);
        }
        catch (...)
        {
            keepPending(e);
            return XML_STATUS_ERROR;
        }
    }

    static void XMLCALL comment(void* userData, const XML_Char* data)
    {
        ParserEngine& e = engine(userData);
        if (e._pLexicalHandler)
            guarded(e, [&] { e._pLexicalHandler->comment(data, 0, int(std::strlen(data))); });
    }

    static void XMLCALL startCdataSection(void* userData)
    {
        ParserEngine& e = engine(userData);
        if (e._pLexicalHandler)
            guarded(e, [&] { e._pLexicalHandler->startCDATA(); });
    }

    static void XMLCALL endCdataSection(void* userData)
    {
        ParserEngine& e = engine(userData);
        if (e._pLexicalHandler)
            guarded(e, [&] { e._pLexicalHandler->endCDATA(); });
    }

    static void XMLCALL startDoctypeDecl(void* userData, const XML_Char* doctypeName,
                                         const XML_Char* systemId, const XML_Char* publicId, int)
    {
        ParserEngine& e = engine(userData);
        if (e._pLexicalHandler)
            guarded(e,
                    [&] {
                        e._pLexicalHandler->startDTD(doctypeName, publicId ? publicId : "",
                                                     systemId ? systemId : "");
                    });
    }

    static void XMLCALL endDoctypeDecl(void* userData)
    {
        ParserEngine& e = engine(userData);
        if (e._pLexicalHandler)
            guarded(e, [&] { e._pLexicalHandler->endDTD(); });
    }

    static void XMLCALL entityDecl(void* userData, const XML_Char* entityName, int, const XML_Char* value,
                                   int valueLength, const XML_Char*, const XML_Char* systemId,
                                   const XML_Char* publicId, const XML_Char*)
    {
        ParserEngine& e = engine(userData);
        // Entities can make expat's pools far larger than the document.
        e._parserKeepable = false;
        if (!e._pDeclHandler)
            return;
        guarded(e,
                [&]
                {
                    if (value)
                    {
                        e._pDeclHandler->internalEntityDecl(entityName,
                                                            XMLString(value, std::size_t(valueLength)));
                    }
                    else
                    {
                        XMLString pubId(publicId ? publicId : "");
                        e._pDeclHandler->externalEntityDecl(entityName, publicId ? &pubId : nullptr,
                                                            systemId ? systemId : "");
                    }
                });
    }

    static void XMLCALL skippedEntity(void* userData, const XML_Char* entityName, int)
    {
        ParserEngine& e = engine(userData);
        if (e._pContentHandler)
            guarded(e, [&] { e._pContentHandler->skippedEntity(entityName); });
    }

    static void XMLCALL startNamespaceDecl(void* userData, const XML_Char* prefix, const XML_Char* uri)
    {
        ParserEngine& e = engine(userData);
        if (e._pContentHandler)
            guarded(e, [&] { e._pContentHandler->startPrefixMapping(prefix ? prefix : "", uri ? uri : ""); });
    }

    static void XMLCALL endNamespaceDecl(void* userData, const XML_Char* prefix)
    {
        ParserEngine& e = engine(userData);
        if (e._pContentHandler)
            guarded(e, [&] { e._pContentHandler->endPrefixMapping(prefix ? prefix : ""); });
    }

    static int XMLCALL convert(void* data, const char* s)
    {
        return static_cast<const TextEncoding*>(data)->convert(reinterpret_cast<const unsigned char*>(s));
    }

    // expat asks only for the encodings it does not know itself.
    static int XMLCALL unknownEncoding(void* encodingHandlerData, const XML_Char* name, XML_Encoding* info)
    {
        ParserEngine& e = engine(encodingHandlerData);
        try
        {
            TextEncoding* pEncoding = nullptr;
            auto it = e._encodings.find(name);
            if (it != e._encodings.end())
                pEncoding = it->second;
            else
                pEncoding = TextEncoding::find(name).get(); // the registry keeps it alive
            if (!pEncoding)
                return XML_STATUS_ERROR;
            const TextEncoding::ByteMap& map = pEncoding->byteMap();
            for (int i = 0; i < 256; ++i)
                info->map[i] = map[i];
            info->data = pEncoding;
            info->convert = &ExpatCallbacks::convert;
            info->release = nullptr;
            return XML_STATUS_OK;
        }
        catch (...)
        {
            // The parse fails with "Unknown encoding", which is raised.
            return XML_STATUS_ERROR;
        }
    }
};

ParserEngine::ParserEngine()
    : _parser(nullptr), _parserNamespaceMode(0), _strategyNamespaceMode(0), _parserKeepable(false),
      _documentBytes(0), _encodingSpecified(false), _expandInternalEntities(true),
      _externalGeneralEntities(false), _externalParameterEntities(false), _enablePartialReads(false),
      _pEntityResolver(nullptr), _pDTDHandler(nullptr), _pDeclHandler(nullptr), _pContentHandler(nullptr),
      _pLexicalHandler(nullptr), _pErrorHandler(nullptr)
{
    // The spare is made here, by an engine being made, for engines being
    // destroyed to fill.
    EngineSpare::of(true);
    useOwnStrategy(0);
}

ParserEngine::ParserEngine(const XMLString& encoding) : ParserEngine()
{
    setEncoding(encoding);
}

ParserEngine::~ParserEngine()
{
    resetContext();
    releaseStrategy();
    releaseParser();
}

void ParserEngine::releaseParser()
{
    if (!_parser)
        return;
    EngineSpare* pSpare = EngineSpare::of(false);
    if (pSpare && _parserKeepable && !pSpare->parts.parsers[_parserNamespaceMode])
    {
        pSpare->parts.parsers[_parserNamespaceMode] = _parser;
    }
    else
    {
        XML_ParserFree(_parser);
    }
    _parser = nullptr;
}

XML_Parser ParserEngine::takeSpareParser(int namespaceMode, const XML_Char* encoding)
{
    EngineSpare* pSpare = EngineSpare::of(false);
    if (!pSpare || !pSpare->parts.parsers[namespaceMode])
        return nullptr;
    XML_Parser parser = pSpare->parts.parsers[namespaceMode];
    pSpare->parts.parsers[namespaceMode] = nullptr;
    // As between two documents of one engine: the reset clears every
    // handler, the position, the namespace context and the DTD.
    if (XML_ParserReset(parser, encoding))
        return parser;
    XML_ParserFree(parser);
    return nullptr;
}

void ParserEngine::countInput(std::size_t bytes)
{
    _documentBytes += bytes;
    if (_documentBytes > MAX_SPARE_DOCUMENT)
        _parserKeepable = false;
}

void ParserEngine::setEncoding(const XMLString& encoding)
{
    _encoding = encoding;
    _encodingSpecified = true;
}

void ParserEngine::addEncoding(const XMLString& name, TextEncoding* pEncoding)
{
    KIVO_ASSERT_NOT_NULL(pEncoding);

    if (_encodings.find(name) != _encodings.end())
        throw XMLException("Encoding already defined");
    _encodings[name] = pEncoding;
}

void ParserEngine::setContentHandler(ContentHandler* pContentHandler)
{
    _pContentHandler = pContentHandler;
    // The parsers at work switch at once, unless a pending exception has
    // taken their callbacks away. Without a handler the strategy sees no
    // tags: it forgets the elements open now, whose ends it would otherwise
    // take for those of the elements it sees once a handler is back.
    if (!_pendingException)
    {
        for (const auto& pLocator : _context)
            ExpatCallbacks::setContentCallbacks(pLocator->parser(), *this);
    }
    if (!_pContentHandler && !_context.empty())
        _pNamespaceStrategy->reset();
}

void ParserEngine::setNamespaceStrategy(NamespaceStrategy* pStrategy)
{
    KIVO_ASSERT_NOT_NULL(pStrategy);

    adoptStrategy(std::unique_ptr<NamespaceStrategy>(pStrategy));
}

void ParserEngine::useOwnStrategy(int mode)
{
    EngineSpare* pSpare = EngineSpare::of(false);
    std::unique_ptr<NamespaceStrategy> pStrategy;
    if (pSpare)
        pStrategy = std::move(pSpare->parts.strategies[mode]);
    if (pStrategy)
        pStrategy->reset();
    else
        pStrategy = newOwnStrategy(mode);
    adoptStrategy(std::move(pStrategy));
}

void ParserEngine::releaseStrategy()
{
    if (!_pNamespaceStrategy)
        return;
    const int mode = ownStrategyMode(*_pNamespaceStrategy);
    EngineSpare* pSpare = EngineSpare::of(false);
    if (mode >= 0 && pSpare && !pSpare->parts.strategies[mode])
    {
        pSpare->parts.strategies[mode] = std::move(_pNamespaceStrategy);
    }
    _pNamespaceStrategy.reset();
}

void ParserEngine::adoptStrategy(std::unique_ptr<NamespaceStrategy> pStrategy)
{
    releaseStrategy();
    _pNamespaceStrategy = std::move(pStrategy);
    NamespaceStrategy* pStrategyNow = _pNamespaceStrategy.get();
    // 0: no namespaces, 1: namespaces, 2: namespaces with prefixes.
    if (dynamic_cast<NoNamespacePrefixesStrategy*>(pStrategyNow))
        _strategyNamespaceMode = 1;
    else if (dynamic_cast<NamespacePrefixesStrategy*>(pStrategyNow))
        _strategyNamespaceMode = 2;
    else
        _strategyNamespaceMode = 0;
    _pNamespaceStrategy->_specifiedCounter = &ExpatCallbacks::countSpecified;
    _pNamespaceStrategy->_pSpecifiedContext = this;
    // A parse at work goes on with the new strategy's callbacks, unless a
    // pending exception has taken them away.
    if (!_pendingException)
    {
        for (const auto& pLocator : _context)
            ExpatCallbacks::setContentCallbacks(pLocator->parser(), *this);
    }
}

void ParserEngine::parse(InputSource* pInputSource)
{
    ActiveEngine active(this);
    init();
    resetContext();
    pushContext(_parser, pInputSource);
    if (_pContentHandler)
    {
        _pContentHandler->setDocumentLocator(this);
        _pContentHandler->startDocument();
    }
    std::istream* pStream = pInputSource->getCharacterStream();
    if (!pStream)
        pStream = pInputSource->getByteStream();
    if (!pStream)
        throw XMLException("Input source has no stream");
    parseStream(_parser, *pStream);
    if (_pContentHandler)
        _pContentHandler->endDocument();
    popContext();
}

void ParserEngine::parse(const char* pBuffer, std::size_t size)
{
    ActiveEngine active(this);
    init();
    resetContext();
    InputSource source;
    pushContext(_parser, &source);
    if (_pContentHandler)
    {
        _pContentHandler->setDocumentLocator(this);
        _pContentHandler->startDocument();
    }
    do
    {
        std::size_t chunk = std::min(size, MAX_PARSE_CHUNK);
        bool final = chunk == size;
        countInput(chunk);
        checkStatus(_parser, XML_Parse(_parser, pBuffer, int(chunk), final));
        pBuffer += chunk;
        size -= chunk;
    } while (size > 0);
    if (_pContentHandler)
        _pContentHandler->endDocument();
    popContext();
}

void ParserEngine::init()
{
    _pendingException = nullptr;
    _pNamespaceStrategy->reset();

    const XML_Char* encoding = _encodingSpecified ? _encoding.c_str() : nullptr;
    const int namespaceMode = _strategyNamespaceMode;

    // A parser from an earlier document is reset and used again: that
    // keeps its buffers and tables instead of building them per document.
    // A reset clears every handler but keeps the namespace processing.
    _documentBytes = 0;
    if (_parser && namespaceMode != _parserNamespaceMode)
        releaseParser();
    if (_parser && !XML_ParserReset(_parser, encoding))
    {
        XML_ParserFree(_parser);
        _parser = nullptr;
    }
    if (!_parser)
    {
        _parser = takeSpareParser(namespaceMode, encoding);
        _parserNamespaceMode = namespaceMode;
        _parserKeepable = true;
    }
    if (!_parser)
    {
        if (namespaceMode == 0)
            _parser = XML_ParserCreate(encoding);
        else
            _parser = XML_ParserCreateNS(encoding, NAME_SEPARATOR);
        if (!_parser)
            throw XMLException("No memory");
        if (namespaceMode == 2)
            XML_SetReturnNSTriplet(_parser, 1);
        _parserNamespaceMode = namespaceMode;
    }
    XML_SetHashSalt(_parser, nextHashSalt());
    if (namespaceMode != 0)
        XML_SetNamespaceDeclHandler(_parser, &ExpatCallbacks::startNamespaceDecl,
                                    &ExpatCallbacks::endNamespaceDecl);

    XML_SetUserData(_parser, this);
    ExpatCallbacks::setContentCallbacks(_parser, *this);
    XML_SetProcessingInstructionHandler(_parser, &ExpatCallbacks::processingInstruction);
    // Without a default handler expat expands internal entity references
    // and reports them as text (and drops the markup nobody handles);
    // with the plain default handler it hands the references to it, which
    // drops them.
    if (!_expandInternalEntities)
        XML_SetDefaultHandler(_parser, &ExpatCallbacks::defaultHandler);
    XML_SetUnparsedEntityDeclHandler(_parser, &ExpatCallbacks::unparsedEntityDecl);
    XML_SetNotationDeclHandler(_parser, &ExpatCallbacks::notationDecl);
    XML_SetExternalEntityRefHandler(_parser, &ExpatCallbacks::externalEntityRef);
    setLexicalCallbacks(_parser);
    XML_SetEntityDeclHandler(_parser, &ExpatCallbacks::entityDecl);
    XML_SetSkippedEntityHandler(_parser, &ExpatCallbacks::skippedEntity);
    XML_SetParamEntityParsing(_parser, _externalParameterEntities ? XML_PARAM_ENTITY_PARSING_ALWAYS
                                                                  : XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetUnknownEncodingHandler(_parser, &ExpatCallbacks::unknownEncoding, this);
}

void ParserEngine::setLexicalHandler(LexicalHandler* pLexicalHandler)
{
    _pLexicalHandler = pLexicalHandler;
    // The parsers at work switch at once; entity parsers made later copy
    // their parent's callbacks.
    if (_parser)
        setLexicalCallbacks(_parser);
    for (const auto& pLocator : _context)
        setLexicalCallbacks(pLocator->parser());
}

void ParserEngine::setLexicalCallbacks(XML_Parser parser) const
{
    // Without these callbacks expat hands the markup to the default
    // handler, which drops it, and saves copying every comment.
    if (_pLexicalHandler)
    {
        XML_SetCommentHandler(parser, &ExpatCallbacks::comment);
        XML_SetCdataSectionHandler(parser, &ExpatCallbacks::startCdataSection,
                                   &ExpatCallbacks::endCdataSection);
        XML_SetDoctypeDeclHandler(parser, &ExpatCallbacks::startDoctypeDecl, &ExpatCallbacks::endDoctypeDecl);
    }
    else
    {
        XML_SetCommentHandler(parser, nullptr);
        XML_SetCdataSectionHandler(parser, nullptr, nullptr);
        XML_SetDoctypeDeclHandler(parser, nullptr, nullptr);
    }
}

void ParserEngine::resetContext()
{
    _context.clear();
}

void ParserEngine::pushContext(XML_Parser parser, InputSource* pInputSource)
{
    _context.push_back(
        std::make_unique<ContextLocator>(parser, pInputSource->getPublicId(), pInputSource->getSystemId()));
}

void ParserEngine::popContext()
{
    KIVO_ASSERT(!_context.empty());

    _context.pop_back();
}

const Locator& ParserEngine::locator() const
{
    if (_context.empty())
        return NO_POSITION;
    return *_context.back();
}

std::streamsize ParserEngine::readBytes(std::istream& istr, char* pBuffer, std::streamsize bufferSize)
{
    std::streamsize n;
    if (_enablePartialReads)
    {
        // Wait for one byte, then take whatever else has already arrived.
        istr.read(pBuffer, 1);
        n = istr.gcount();
        if (n == 1)
            n += istr.readsome(pBuffer + 1, bufferSize - 1);
    }
    else
    {
        istr.read(pBuffer, bufferSize);
        n = istr.gcount();
    }
    // A short read at the end is normal; a failing stream is not the end of
    // the document.
    if (istr.bad())
        throw SAXParseException("Error reading input", locator());
    return n;
}

char* ParserEngine::streamBuffer(XML_Parser parser, std::streamsize size)
{
    char* pBuffer = static_cast<char*>(XML_GetBuffer(parser, int(size)));
    if (!pBuffer)
        handleError(XML_GetErrorCode(parser));
    return pBuffer;
}

void ParserEngine::parseStream(XML_Parser parser, std::istream& istr)
{
    bool firstBlock = true;
    for (;;)
    {
        char* pBuffer = streamBuffer(parser, READ_BLOCK_SIZE);
        std::streamsize n = istr.good() ? readBytes(istr, pBuffer, READ_BLOCK_SIZE) : 0;
        // A block that reached the end of the stream is the last: parsed as
        // such, expat does not count the lines of what it has parsed so far
        // (a non-final block costs that scan over all of its bytes).
        bool final = n == 0 || istr.eof();
        if (firstBlock && !final && !_enablePartialReads)
        {
            // A stream that tells it holds the rest (a file, a string) and
            // is not larger than MAX_WHOLE_READ is parsed as one last block,
            // as a document in memory is, with a byte more read to see the
            // end: that saves the scan and gives the same pieces of text.
            // The first block moves into the buffer for all of it.
            const std::streamsize rest = availableBytes(istr);
            if (rest > 0 && rest < MAX_WHOLE_READ - n)
            {
                std::unique_ptr<char[]> pFirst(new char[std::size_t(n)]);
                std::memcpy(pFirst.get(), pBuffer, std::size_t(n));
                pBuffer = streamBuffer(parser, n + rest + 1);
                std::memcpy(pBuffer, pFirst.get(), std::size_t(n));
                n += readBytes(istr, pBuffer + n, rest + 1);
                final = istr.eof();
            }
        }
        firstBlock = false;
        countInput(std::size_t(n));
        checkStatus(parser, XML_ParseBuffer(parser, int(n), final));
        if (final)
            break;
    }
}

void ParserEngine::checkStatus(XML_Parser parser, int status)
{
    if (_pendingException)
        rethrowPending();
    if (status == XML_STATUS_ERROR)
        handleError(XML_GetErrorCode(parser));
}

void ParserEngine::rethrowPending()
{
    std::exception_ptr pException;
    std::swap(pException, _pendingException);
    std::rethrow_exception(pException);
}

int ParserEngine::handleExternalEntityRef(XML_Parser parser, const char* context, const char* systemId,
                                          const char* publicId)
{
    // A null context marks a parameter entity (the external DTD subset
    // among them).
    if (!context && !_externalParameterEntities)
        return XML_STATUS_ERROR;
    if (context && !_externalGeneralEntities)
        return XML_STATUS_ERROR;

    URI uri(locator().getSystemId());
    uri.resolve(XMLString(systemId ? systemId : ""));
    XMLString resolvedId = uri.toString();
    XMLString pubId(publicId ? publicId : "");
    const XMLString* pPublicId = publicId ? &pubId : nullptr;

    EntityResolverImpl defaultResolver;
    EntityResolver* pResolver = nullptr;
    InputSource* pSource = nullptr;
    if (_pEntityResolver)
    {
        pSource = _pEntityResolver->resolveEntity(pPublicId, resolvedId);
        pResolver = _pEntityResolver;
    }
    if (!pSource && _externalGeneralEntities)
    {
        pSource = defaultResolver.resolveEntity(pPublicId, resolvedId);
        pResolver = &defaultResolver;
    }
    if (!pSource)
        return XML_STATUS_ERROR;

    // An entity parser can fill the pools its parent keeps.
    _parserKeepable = false;
    // Released in this order when the entity ends: the source, then the
    // entity's parser.
    XML_Parser extParser = XML_ExternalEntityParserCreate(parser, context, nullptr);
    if (!extParser)
    {
        pResolver->releaseInputSource(pSource);
        throw XMLException("No memory");
    }
    ExpatParserHolder parserHolder(extParser);
    InputSourceReleaser releaser(*pResolver, pSource);
    parseExternal(extParser, pSource);
    return XML_STATUS_OK;
}

void ParserEngine::parseExternal(XML_Parser extParser, InputSource* pInputSource)
{
    pushContext(extParser, pInputSource);
    // The entity's context goes when the entity ends, also by an error: its
    // parser is freed right after.
    struct ContextPopper
    {
        ParserEngine& engine;
        ~ContextPopper() { engine.popContext(); }
    } popper{*this};

    std::istream* pStream = pInputSource->getCharacterStream();
    if (!pStream)
        pStream = pInputSource->getByteStream();
    if (!pStream)
        throw XMLException("Input source has no stream");
    parseStream(extParser, *pStream);
}

void ParserEngine::handleError(int errorNo)
{
    try
    {
        if (errorNo == XML_ERROR_NO_MEMORY)
            throw XMLException("No memory");
        const char* message = errorMessage(errorNo);
        if (!message)
            throw XMLException("Unknown Expat error code");
        throw SAXParseException(message, locator());
    }
    catch (SAXException& exc)
    {
        if (_pErrorHandler)
            _pErrorHandler->error(exc);
        throw;
    }
    catch (Kivo::Exception& exc)
    {
        if (_pErrorHandler)
            _pErrorHandler->fatalError(SAXParseException("Fatal error", locator(), exc));
        throw;
    }
}

XMLString ParserEngine::getPublicId() const
{
    return locator().getPublicId();
}

XMLString ParserEngine::getSystemId() const
{
    return locator().getSystemId();
}

int ParserEngine::getLineNumber() const
{
    return locator().getLineNumber();
}

int ParserEngine::getColumnNumber() const
{
    return locator().getColumnNumber();
}

} // namespace XML
} // namespace Kivo
