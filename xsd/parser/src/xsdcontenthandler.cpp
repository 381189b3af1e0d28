/*
 * Reads a schema or WSDL document through SAX and steers the reading with a stack of states.
 * Loading goes through loadIncluded, which may reuse a registered schema and otherwise runs a new
 * handler and parser; an import repeats this one level deeper. For each element, startElement
 * checks it against the current state, pushes the next one and calls its start handler, and
 * endElement calls the end handler before undoing the pushes. These handlers share the object
 * stack, the collected text and the prefix declarations. The list of open documents is shared by
 * nested handlers of one thread and stops endless loading.
 */
#include "kivo/xsd/parser/xsdcontenthandler.h"

#include "kivo/bugcheck.h"
#include "kivo/format.h"
#include "kivo/path.h"
#include "kivo/stringfunctions.h"
#include "kivo/uristreamopener.h"
#include "kivo/xml/attributes.h"
#include "kivo/xml/inputsource.h"
#include "kivo/xml/locator.h"
#include "kivo/xml/saxparser.h"
#include "kivo/xml/xmlreader.h"
#include "kivo/xsd/parser/constants.h"
#include "kivo/xsd/types/schema.h"
#include "kivo/xsd/types/typesmanager.h"
#include "kivo/xsd/types/xsdexception.h"

#include <algorithm>
#include <istream>
#include <memory>

namespace Kivo
{
namespace XSD
{
namespace Parser
{

using namespace Kivo::XSD::Types;

namespace
{

// The documents being loaded on this thread, outermost first. An import or
// include of one of them is a cycle; the registry breaks most cycles, but
// schemas of the XML Schema and XML namespaces are never registered.
thread_local std::vector<std::string> tLoading;

// Keeps a document in tLoading exactly as long as it is being read. The destructor also runs when
// the parse throws, so a failed document does not look like a cycle to a later load. Guards have
// to end in reverse order, because pop_back removes the last entry, and a copy would pop an entry
// that is not its own.
class LoadingGuard
{
public:
    explicit LoadingGuard(const std::string& location)
    {
        // Locations are compared as exact text. Both checks throw before push_back, and no
        // destructor runs for an object whose constructor threw, so the list stays balanced.
        if (std::find(tLoading.begin(), tLoading.end(), location) != tLoading.end())
            throw SchemaException("Cyclic import or include of schema", location);
        // The size counts the documents already open. With a limit of 3, the third document would
        // see 2 and enter, while a fourth would see 3 and be refused.
        if (static_cast<int>(tLoading.size()) >= XSDContentHandler::MAX_LOAD_DEPTH)
            throw SchemaException("Schema imports and includes nested too deeply", location);
        tLoading.push_back(location);
    }
    ~LoadingGuard() { tLoading.pop_back(); }
    LoadingGuard(const LoadingGuard&) = delete;
    LoadingGuard& operator=(const LoadingGuard&) = delete;
};

// ST_INMETAANY is itself one of these states, so once startElement has entered foreign content,
// everything nested deeper stays foreign until the end tags pop back out.
bool holdsForeignContent(StateMachine::State state)
{
    return state == StateMachine::ST_INMETAANY || state == StateMachine::ST_INAPPINFO ||
           state == StateMachine::ST_INDOCUMENTATION || state == StateMachine::ST_INWSDLDOCUMENTATION;
}

} // namespace

// Quoted in the error of referencedDocument, so the user learns which option to pass.
const std::string XSDContentHandler::FETCH_REMOTE_OPTION("--fetch-remote");

// The empty catalog is static so that the returned reference stays valid for as long as a load may
// use it.
const XSDContentHandler::Catalog& XSDContentHandler::noCatalog()
{
    static const Catalog none;
    return none;
}

XSDContentHandler::XSDContentHandler(const Kivo::URI& uri,
                                     const std::map<std::string, std::string>& schemaLocations, int options,
                                     const Catalog& catalog)
    : _uri(uri), _pLocator(nullptr), _qualifiedAttributeForm(false), _qualifiedElementForm(false),
      _blockExtension(false), _blockRestriction(false), _blockSubstitution(false), _finalExtension(false),
      _finalRestriction(false), _finalList(false), _finalUnion(false), _schemaLocations(schemaLocations),
      _options(options), _catalog(catalog),
      _pDocumentName(std::make_shared<const std::string>(uri.toString()))
{
    // This bottom entry stays below the document state for the whole parse, so _states.back() is
    // valid even before startDocument and after endDocument.
    _states.push_back(StateMachine::ST_INUNINITIALIZED);
    _context.push("Schema: " + uri.toString());
}

XSDContentHandler::~XSDContentHandler()
{
    clear();
}

void XSDContentHandler::clear() {}

StateMachine& XSDContentHandler::stateMachine()
{
    // A function-local static: its first construction is thread safe.
    static StateMachine machine;
    return machine;
}

Kivo::AutoPtr<Schema> XSDContentHandler::loadXSD(const Kivo::URI& uri,
                                                 const std::map<std::string, std::string>& schemaLocations,
                                                 int options, const Catalog& catalog)
{
    // The empty namespace and the empty set of names mark an ordinary load, for which a schema
    // already registered under this URI is returned without reading.
    return loadIncluded(uri, schemaLocations, options, catalog, std::string(), RedefinedNames());
}

Kivo::AutoPtr<Schema> XSDContentHandler::loadIncluded(
    const Kivo::URI& uri, const std::map<std::string, std::string>& schemaLocations, int options,
    const Catalog& catalog, const std::string& chameleonNamespace, const RedefinedNames& setAside)
{
    // Names set aside call for a fresh reading, so the registry is not asked then. It is asked
    // before LoadingGuard is made: a document that is still open but already registered is
    // returned here, where the guard would report a cycle.
    if (setAside.empty())
    {
        Kivo::AutoPtr<Schema> pSchema = TypesManager::instance().findSchema(uri);
        // A document without a target namespace read before is read again
        // for each namespace that includes it.
        if (pSchema && (chameleonNamespace.empty() || !pSchema->targetNamespace().empty()))
            return pSchema;
    }

    const std::string text = uri.toString();
    LoadingGuard guard(text);
    // The input source reads from this stream, so the stream has to live until parse returns.
    std::unique_ptr<std::istream> pStream(Kivo::URIStreamOpener::defaultOpener().open(uri));
    Kivo::XML::InputSource source(*pStream);
    // The system id is what the locator gives back in location(), so it puts the document's name
    // into error messages.
    source.setSystemId(text);
    XSDContentHandler handler(uri, schemaLocations, options, catalog);
    handler._chameleonNamespace = chameleonNamespace;
    handler._setAside = setAside;
    Kivo::XML::SAXParser parser;
    // Handlers are chosen by namespace URI and local name, which needs the first feature. The
    // second makes SAX report the names as written as well, and error messages quote these.
    parser.setFeature(Kivo::XML::XMLReader::FEATURE_NAMESPACES, true);
    parser.setFeature(Kivo::XML::XMLReader::FEATURE_NAMESPACE_PREFIXES, true);
    // Documents come from outside: no external entity is ever fetched.
    parser.setFeature(Kivo::XML::XMLReader::FEATURE_EXTERNAL_GENERAL_ENTITIES, false);
    parser.setFeature(Kivo::XML::XMLReader::FEATURE_EXTERNAL_PARAMETER_ENTITIES, false);
    parser.setContentHandler(&handler);
    parser.parse(&source);
    // The handler is a local object; the returned pointer is what the caller keeps of it.
    return handler._pSchema;
}

void XSDContentHandler::importXSD(const Kivo::URI& uri,
                                  const std::map<std::string, std::string>& schemaLocations)
{
    // The catalog and the options are passed on, so nested imports obey the same rules as the
    // outermost document. _pSchema must be set before this is called.
    _pSchema->addImportedSchema(loadXSD(referencedDocument(uri), schemaLocations, _options, _catalog));
}

Kivo::URI XSDContentHandler::referencedDocument(const Kivo::URI& uri) const
{
    const std::string text = uri.toString();
    // The catalog comes before the scheme check, so an http address with an entry needs no option.
    // The lookup uses the full URI text, and an entry must match it exactly.
    const auto it = _catalog.find(text);
    if (it != _catalog.end())
        return Kivo::URI(it->second);
    // Lower case makes "HTTP" and "http" count as the same scheme. Other schemes pass through
    // unchanged.
    const std::string scheme = Kivo::toLower(uri.getScheme());
    if ((scheme == "http" || scheme == "https") && !(_options & OPT_FETCH_REMOTE))
        throw XSDException("Document " + text + " is not fetched without " + FETCH_REMOTE_OPTION +
                               " (or a catalog entry that maps it to a file)",
                           location());
    return uri;
}

// Rewrites location in place. An absolute URI or an absolute path is left as written; anything
// else is resolved against the base, or against the current directory when the base is empty.
void XSDContentHandler::resolveSchemaLocation(Kivo::URI& location, const Kivo::URI& base)
{
    if (!location.isRelative())
        return;
    Kivo::Path path(location.toString());
    if (path.isAbsolute())
        return;
    if (base.empty())
    {
        path.makeAbsolute();
        location = "file://" + path.toString(Kivo::Path::PATH_UNIX);
    }
    else if (base.isRelative())
    {
        Kivo::Path basePath(base.toString());
        basePath.makeAbsolute();
        basePath.resolve(path);
        location = "file://" + basePath.toString(Kivo::Path::PATH_UNIX);
    }
    else
    {
        // The base has a scheme here, so the URI rules apply and the location is resolved as a URI
        // reference, with forward slashes on every platform.
        const std::string relative = path.toString(Kivo::Path::PATH_UNIX);
        location = base;
        location.resolve(relative);
    }
}

void XSDContentHandler::setDocumentLocator(const Kivo::XML::Locator* pLocator)
{
    _pLocator = pLocator;
}

void XSDContentHandler::startDocument()
{
    KIVO_ASSERT(_states.back() == StateMachine::ST_INUNINITIALIZED);
    _states.push_back(StateMachine::ST_INDOCUMENT);
}

void XSDContentHandler::endDocument()
{
    // Each endElement has popped its own state by now, so this removes the document state and must
    // uncover the bottom entry.
    _states.pop_back();
    KIVO_ASSERT(_states.back() == StateMachine::ST_INUNINITIALIZED);
}

void XSDContentHandler::startElement(const std::string& uri, const std::string& localName,
                                     const std::string& qname, const Kivo::XML::Attributes& attributes)
{
    _context.push(localName + " " + attributes.getValue(Constants::XSD_NAME));
    _namespaces.pushContext();
    // Text starts afresh at each tag, so an end handler sees the characters that followed the last
    // tag inside its element.
    _text.clear();
    const StateMachine& machine = stateMachine();
    const StateMachine::State current = _states.back();
    const StateMachine::StateInfo& info = machine.stateInfo(current);
    // Known constructs that are not supported are named as such, not as
    // illegal elements.
    if (uri == Constants::WSDL_NAMESPACE_URI && localName == "import")
        throw XSDException("wsdl:import not supported", location());
    // An extensibility element of another namespace directly inside the
    // definitions may be ignored unless it says wsdl:required="true"
    // (WSDL 1.1 section 2.1.3).
    const bool extension = current == StateMachine::ST_INDEFINITIONS &&
                           uri != Constants::WSDL_NAMESPACE_URI && !info.isAllowed(uri, localName);
    if (extension)
    {
        const std::string& required = attributes.getValue(Constants::WSDL_NAMESPACE_URI, "required");
        if (required == "true" || required == "1")
            throw XSDException("Required extension element not supported: " + qname, location());
    }
    // An ignorable extension skips this check and is read as foreign content, together with all
    // that is nested in it.
    if (!extension && !info.isAllowed(uri, localName))
        throw XSDException("Illegal Element: " + qname, location());
    // The stack already holds the bottom and the document state, so the root element sees a size
    // of 2 and its child 3. Elements may therefore nest one level less than the limit.
    if (_states.size() > MAX_ELEMENT_DEPTH)
        throw XSDException("Elements nested too deeply: " + qname, location());
    // Inside foreign content and inside appinfo and documentation every
    // element is foreign content, whatever its name or namespace.
    StateMachine::State next = StateMachine::ST_INMETAANY;
    if (!holdsForeignContent(current) && !extension)
        next = machine.state(uri, localName, current);
    // ST_INUNINITIALIZED stands for "no state for this element here". The element is then accepted
    // as foreign content only if the current state allows any element.
    if (next == StateMachine::ST_INUNINITIALIZED)
    {
        if (!info.allowsAny())
            throw XSDException("Illegal Element: " + qname, location());
        next = StateMachine::ST_INMETAANY;
    }
    _states.push_back(next);
    AttributeMap map;
    convertAttributes(attributes, map);
    // The size taken before the start handler runs shows whether it pushed an object; without
    // this, an element that pushes nothing would overwrite the source of the object enclosing it.
    const std::size_t objects = _objects.size();
    (this->*machine.stateInfo(next).startHandler)(uri, localName, qname, map);
    // The object the element made remembers where it was read, so that the
    // stages after the parse can name the document and the line.
    if (_objects.size() > objects && _objects.top())
        _objects.top()->setSource(_pDocumentName, _pLocator ? _pLocator->getLineNumber() : 0);
}

void XSDContentHandler::endElement(const std::string& uri, const std::string& localName,
                                   const std::string& qname)
{
    (this->*stateMachine().stateInfo(_states.back()).endHandler)(uri, localName, qname);
    // Popped only after the end handler, which may still rely on _states.back() and getParentState
    // to describe its own element.
    _states.pop_back();
    _text.clear();
    _context.pop();
    _namespaces.popContext();
}

void XSDContentHandler::characters(const char ch[], int start, int length)
{
    // SAX may deliver one run of text in several calls, so the pieces are appended rather than
    // assigned.
    _text.append(ch + start, static_cast<std::size_t>(length));
}

void XSDContentHandler::ignorableWhitespace(const char ch[], int start, int length)
{
    // Kept like other text, so that the collected content loses no white space.
    characters(ch, start, length);
}

void XSDContentHandler::processingInstruction(const std::string&, const std::string&) {}

void XSDContentHandler::startPrefixMapping(const std::string& prefix, const std::string& uri)
{
    _namespaces.declarePrefix(prefix, uri);
}

void XSDContentHandler::endPrefixMapping(const std::string& prefix)
{
    _namespaces.undeclarePrefix(prefix);
}

void XSDContentHandler::skippedEntity(const std::string&) {}

std::string XSDContentHandler::location() const
{
    if (!_pLocator)
        return "Unknown location";
    return Kivo::format("<%s>, line %d, col %d", _pLocator->getSystemId(), _pLocator->getLineNumber(),
                        _pLocator->getColumnNumber());
}

void XSDContentHandler::convertAttributes(const Kivo::XML::Attributes& attributes, AttributeMap& map)
{
    // Keys are local names without their prefix: an attribute written p:action is found under
    // "action".
    for (int i = 0; i < attributes.getLength(); ++i)
        map.insert(AttributeMap::value_type(attributes.getLocalName(i), attributes.getValue(i)));
}

// Splits at the first colon: "tns:Order" becomes Order in the namespace bound to tns, while plain
// "Order" takes the default namespace. If that leaves no namespace, the one of the including
// schema is put in. Must be called while the element's prefixes are in scope.
QName XSDContentHandler::createQName(const std::string& name) const
{
    const std::string::size_type pos = name.find(Constants::XSD_COLONCHAR);
    QName result = pos == std::string::npos
                       ? QName(name, _namespaces.getURI(Constants::XSD_EMPTY_STRING))
                       : QName(name.substr(pos + 1), _namespaces.getURI(name.substr(0, pos)));
    // In a document included without a target namespace, a name of no
    // namespace names a component of the includer's (XML Schema Part 1
    // §4.2.1).
    if (result.getNamespace().empty() && !_chameleonNamespace.empty())
        result = QName(result.name(), _chameleonNamespace);
    // A SOAP-encoded array has a wire form of its own (an arrayType
    // attribute naming the item type and the count) that no generated class
    // speaks; it is refused where the schema uses it, not where the SOAP
    // encoding schema defines it.
    const bool definingSchema =
        _pSchema && _pSchema->targetNamespace() == Constants::SOAP_ENCODING_NAMESPACE_URI;
    if ((_options & OPT_REFUSE_SOAP_ENCODED_ARRAYS) &&
        result.getNamespace() == Constants::SOAP_ENCODING_NAMESPACE_URI && !definingSchema &&
        (result.name() == "Array" || result.name() == "arrayType"))
        throw XSDException("SOAP-encoded array (soapenc:" + result.name() + ") not supported", location());
    return result;
}

// Keeps the name as written next to its resolved parts. Unlike createQName, it does not put in the
// namespace of an including schema.
Kivo::XML::Name XSDContentHandler::createName(const std::string& value) const
{
    std::string namespaceURI;
    std::string localName;
    _namespaces.processName(value, namespaceURI, localName, false);
    return Kivo::XML::Name(value, namespaceURI, localName);
}

StateMachine::State XSDContentHandler::getParentState() const
{
    // Inside a handler the last entry is the element's own state, so the parent is the one before
    // it. For a message in definitions the stack holds 4 states, and index 2 is the definitions
    // state.
    const std::size_t s = _states.size();
    KIVO_ASSERT(s > 1);
    return _states[s - 2];
}

} // namespace Parser
} // namespace XSD
} // namespace Kivo
