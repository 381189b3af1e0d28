// Handlers of the elements that frame a schema document: schema, import,
// include, redefine, annotations, notations, foreign content, the facets and
// identity constraints, and the guards of the states that stand for no
// element.

#include "attributereaders.h"
#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/stringtokenizer.h"
#include "kivo/xsd/parser/constants.h"
#include "kivo/xsd/parser/xsdcontenthandler.h"
#include "kivo/xsd/types/annotation.h"
#include "kivo/xsd/types/appinfo.h"
#include "kivo/xsd/types/documentation.h"
#include "kivo/xsd/types/notation.h"
#include "kivo/xsd/types/schema.h"
#include "kivo/xsd/types/simpletype.h"
#include "kivo/xsd/types/typesmanager.h"
#include "kivo/xsd/types/xsdexception.h"

namespace Kivo
{
namespace XSD
{
namespace Parser
{

using namespace Kivo::XSD::Types;
using namespace Detail;

namespace
{

// A location written in a document, made absolute against the document's
// own location. A document fetched from the network may not make the parser
// read local files.
Kivo::URI resolveLocation(const std::string& text, const Kivo::URI& base)
{
    // For a base read over http, a relative "types.xsd" is resolved against that base and passes,
    // while a text with the file scheme throws. A base that has the file scheme, or none, may
    // refer to anything.
    Kivo::URI location(text);
    XSDContentHandler::resolveSchemaLocation(location, base);
    const std::string& baseScheme = base.getScheme();
    // An absolute path keeps no scheme and would be opened as a local file.
    const std::string& scheme = location.getScheme();
    if (!baseScheme.empty() && baseScheme != "file" && (scheme == "file" || scheme.empty()))
        throw SchemaException("A remote schema may not refer to a local file", location.toString());
    return location;
}

} // namespace

// Reads the schema-wide defaults, creates the Schema and registers it. The defaults must be read
// first: they go into the Schema's constructor, and the element and attribute handlers later start
// from the same members.
void XSDContentHandler::stateSchemaStart(const std::string&, const std::string&, const std::string&,
                                         const AttributeMap& attributes)
{
    const auto end = attributes.end();
    _qualifiedAttributeForm = formAttribute(end, attributes.find(Constants::XSD_ATTRIBUTEFORMDEFAULT), false);
    parseBlock(end, attributes.find(Constants::XSD_BLOCKDEFAULT), _blockRestriction, _blockExtension,
               _blockSubstitution);
    _qualifiedElementForm = formAttribute(end, attributes.find(Constants::XSD_ELEMENTFORMDEFAULT), false);
    parseFinalDefault(end, attributes.find(Constants::XSD_FINALDEFAULT), _finalRestriction, _finalExtension,
                      _finalList, _finalUnion);
    std::string targetNamespace =
        optionalAttribute(end, attributes.find(Constants::XSD_TARGETNAMESPACE), Constants::XSD_EMPTY_STRING);
    // Included without a target namespace of its own, a document declares
    // its components in the includer's.
    const bool chameleon = targetNamespace.empty() && !_chameleonNamespace.empty();
    if (chameleon)
        targetNamespace = _chameleonNamespace;
    else
        _chameleonNamespace.clear();
    _pSchema = new Schema(targetNamespace, _qualifiedAttributeForm, _qualifiedElementForm, _blockExtension,
                          _blockRestriction, _blockSubstitution, _finalExtension, _finalRestriction,
                          _finalList, _finalUnion, true);
    // The schema is the bottom entry of _objects, so annotations directly under it attach to it.
    // It is pushed before the return below, because stateSchemaEnd pops it in either case.
    _objects.push(_pSchema.cast<AnnotatedObject>());
    // The schema of XML Schema itself is built but not registered with the TypesManager.
    if (targetNamespace == TypesManager::XSD_NAMESPACE || targetNamespace == TypesManager::XSD_NAMESPACE1998)
        return;
    // Such a document, and one read for a redefinition, joins its includer
    // only: its block and final defaults are its own.
    if (chameleon || !_setAside.empty())
        TypesManager::instance().addIncludedSchema(_pSchema, _uri);
    else
        TypesManager::instance().addSchema(_pSchema, _uri);
}

// Checks that the handlers kept their stacks balanced. After the schema's own entry is popped,
// _objects and the stacks listed here must be empty; a leftover means that a start handler pushed
// something its end handler did not remove.
void XSDContentHandler::stateSchemaEnd(const std::string&, const std::string&, const std::string&)
{
    _objects.pop();
    KIVO_ASSERT(_objects.empty());
    KIVO_ASSERT(_any.empty());
    KIVO_ASSERT(_elements.empty());
    KIVO_ASSERT(_elementsImpl.empty());
    KIVO_ASSERT(_annotContent.empty());
    KIVO_ASSERT(_annot.empty());
    KIVO_ASSERT(_all.empty());
    KIVO_ASSERT(_attributes.empty());
    KIVO_ASSERT(_orders.empty());
    KIVO_ASSERT(_orderContents.empty());
    KIVO_ASSERT(_complexTypes.empty());
    KIVO_ASSERT(_complexInheritance.empty());
    KIVO_ASSERT(_simpleInheritance.empty());
    KIVO_ASSERT(_list.empty());
    KIVO_ASSERT(_listRef.empty());
    KIVO_ASSERT(_union.empty());
    KIVO_ASSERT(_group.empty());
    KIVO_ASSERT(_notation.empty());
    KIVO_ASSERT(_simpleTypes.empty());
    KIVO_ASSERT(_attributesInline.empty());
}

// Collects the locations to load from three sources: a single location, a list of pairs, or the
// known location of the namespace. Each one is resolved against this document and loaded before
// the content of the import element is read.
void XSDContentHandler::stateImportStart(const std::string&, const std::string&, const std::string&,
                                         const AttributeMap& attributes)
{
    const auto end = attributes.end();
    const std::string& ns =
        optionalAttribute(end, attributes.find(Constants::XSD_NAMESPACE), Constants::XSD_EMPTY_STRING);
    const std::string& schemaLocation =
        optionalAttribute(end, attributes.find(Constants::XSD_SCHEMALOCATION), Constants::XSD_EMPTY_STRING);
    std::vector<std::string> locations;
    if (!schemaLocation.empty())
    {
        // Empty tokens are dropped, so repeated blanks do not upset the count. An attribute of
        // blanks alone gives no tokens and is treated below like a missing one.
        Kivo::StringTokenizer tok(schemaLocation, " ",
                                  Kivo::StringTokenizer::IGNORE_EMPTY | Kivo::StringTokenizer::TRIM);
        if (tok.count() == 1)
            locations.push_back(tok[0]);
        else if (tok.count() > 1)
        {
            // Several tokens are pairs of namespace and location, as in an
            // instance's schema location hint; an odd count is no such list.
            if (tok.count() % 2 != 0)
                throw Kivo::DataFormatException("schemaLocation \"" + schemaLocation +
                                                    "\" is neither one location nor pairs of namespace and "
                                                    "location",
                                                location());
            // Takes the odd indexes, which hold the locations. "nsA a.xsd nsB b.xsd" has four
            // tokens, so indexes 1 and 3 give a.xsd and b.xsd; the namespaces at 0 and 2 are not
            // compared with ns.
            for (unsigned i = 1; i < tok.count(); i += 2)
                locations.push_back(tok[i]);
        }
    }
    if (locations.empty())
    {
        // With neither a location nor a namespace there is nothing to look up, so the import
        // fails.
        if (ns.empty())
            throw Kivo::NotFoundException(
                "Don't know where to find schema for target namespace \"" + ns + "\"", location());
        auto it = _schemaLocations.find(ns);
        // A namespace without a known location leaves the list empty. The loop below then does
        // nothing, and the import loads no document without raising an error.
        if (it != _schemaLocations.end())
            locations.push_back(it->second);
    }
    for (const std::string& text : locations)
        importXSD(resolveLocation(text, _uri), _schemaLocations);
    // A throwaway object that gives annotations inside the import something to attach to;
    // statePlaceholderEnd pops it.
    _objects.push(new SimpleType);
}

void XSDContentHandler::stateImportEnd(const std::string& namespaceURI, const std::string& localName,
                                       const std::string& qname)
{
    statePlaceholderEnd(namespaceURI, localName, qname);
}

// Loads the document and merges it at once, when the include element opens. The includer's target
// namespace goes along for a document that has none of its own, and the empty RedefinedNames says
// that no component takes another name.
void XSDContentHandler::stateIncludeStart(const std::string&, const std::string&, const std::string&,
                                          const AttributeMap& attributes)
{
    const std::string& schemaLocation =
        requiredAttribute(attributes.end(), attributes.find(Constants::XSD_SCHEMALOCATION));
    Kivo::AutoPtr<Schema> pIncluded =
        loadIncluded(referencedDocument(resolveLocation(schemaLocation, _uri)), _schemaLocations, _options,
                     _catalog, _pSchema->targetNamespace(), RedefinedNames());
    // A document including itself already holds everything it would merge.
    if (pIncluded.get() != _pSchema.get())
        _pSchema->includeSchema(pIncluded);
    _objects.push(new SimpleType);
}

void XSDContentHandler::stateIncludeEnd(const std::string& namespaceURI, const std::string& localName,
                                        const std::string& qname)
{
    statePlaceholderEnd(namespaceURI, localName, qname);
}

// Only notes the document and clears the names; the loading waits for stateRedefineEnd. Between
// the two, startRedefinition fills _redefinedNames with each component found inside the element.
void XSDContentHandler::stateRedefineStart(const std::string&, const std::string&, const std::string&,
                                           const AttributeMap& attributes)
{
    const std::string& schemaLocation =
        requiredAttribute(attributes.end(), attributes.find(Constants::XSD_SCHEMALOCATION));
    _redefinedDocument = referencedDocument(resolveLocation(schemaLocation, _uri));
    // Kept for the errors thrown in stateRedefineEnd, which then point to the start of the
    // redefine element instead of its end.
    _redefineLocation = location();
    _redefinedNames.clear();
    _objects.push(new SimpleType);
}

// The redefined document is read once its redefinitions are known: the
// originals take other names there, and every other reference to a
// redefined component, in either document, finds its redefinition (XML
// Schema Part 1 §4.2.2).
void XSDContentHandler::stateRedefineEnd(const std::string& namespaceURI, const std::string& localName,
                                         const std::string& qname)
{
    Kivo::AutoPtr<Schema> pRedefined = loadIncluded(_redefinedDocument, _schemaLocations, _options, _catalog,
                                                    _pSchema->targetNamespace(), _redefinedNames);
    const std::string& document = _redefinedDocument.toString();
    // A document without a target namespace takes on the includer's when it is read and so passes;
    // one that declares a different namespace is refused.
    if (pRedefined->targetNamespace() != _pSchema->targetNamespace())
        throw XSDException("Redefined schema " + document + " has another target namespace (" +
                               pRedefined->targetNamespace() + ")",
                           _redefineLocation);
    // Each redefined component must have had an original. For a redefined type "Addr" the loaded
    // schema must hold a type "Addr~redefined"; if it does not, the redefinition names something
    // the document never declared.
    for (const auto& redefined : _redefinedNames)
    {
        const std::string original = originalName(redefined.second);
        const bool found = redefined.first == Redefinable::TYPE ? pRedefined->getType(original) != nullptr
                           : redefined.first == Redefinable::GROUP
                               ? pRedefined->getGroup(original) != nullptr
                               : pRedefined->getAttributeGroup(original) != nullptr;
        if (!found)
            throw XSDException("Redefined component " + redefined.second + " not found in " + document,
                               _redefineLocation);
    }
    // Merged only after the checks above. Originals and redefinitions do not collide, since the
    // originals carry their changed names.
    _pSchema->includeSchema(pRedefined);
    statePlaceholderEnd(namespaceURI, localName, qname);
}

std::string XSDContentHandler::originalName(const std::string& name)
{
    // A tilde cannot occur in an XML name, so the result never equals a name written in a schema.
    // componentName, reference and stateRedefineEnd must all build the name here, or the originals
    // could not be found again.
    return name + "~redefined";
}

// Gives the name under which a component is stored. If _setAside holds the kind GROUP with
// "Items", a top-level group "Items" becomes "Items~redefined", while an attribute group "Items"
// keeps its name because the kind is part of the key. Components that are not direct children of
// the schema keep theirs too.
std::string XSDContentHandler::componentName(Redefinable kind, const std::string& name) const
{
    if (getParentState() == StateMachine::ST_INSCHEMA && _setAside.count(std::make_pair(kind, name)) > 0)
        return originalName(name);
    return name;
}

bool XSDContentHandler::redefinitionAbove(std::size_t levels) const
{
    // Level 0 is the current state, the last entry of _states, and level 1 its parent. The size is
    // compared first because the index is unsigned: with two states and levels 2, the subtraction
    // would wrap around.
    return _states.size() > levels && _states[_states.size() - 1 - levels] == StateMachine::ST_INREDEFINE;
}

// Resolves a reference and redirects it to the original when a component being redefined refers to
// itself. While group "Items" is redefined, a group reference to "Items" in the target namespace
// yields "Items~redefined"; a different kind, name or namespace is returned unchanged.
QName XSDContentHandler::reference(Redefinable kind, const std::string& text, bool ownDefinition)
{
    const QName name = createQName(text);
    if (!ownDefinition || _redefinedName.empty() || kind != _redefinedKind || name.name() != _redefinedName ||
        name.getNamespace() != _pSchema->targetNamespace())
        return name;
    // Counted so that endRedefinition can tell whether the original was used not at all, once or
    // more often.
    ++_selfReferences;
    return QName(originalName(name.name()), name.getNamespace());
}

void XSDContentHandler::startRedefinition(Redefinable kind, const std::string& name)
{
    // Called for every named group and attribute group; outside a redefine element there is
    // nothing to record.
    if (getParentState() != StateMachine::ST_INREDEFINE)
        return;
    // An empty _redefinedName stands for no open redefinition, so a nameless component could not
    // be tracked.
    if (name.empty())
        throw XSDException("A redefinition has no name", location());
    // The set holds pairs of kind and name, so a type and a group may share a name, but a second
    // redefinition of the same kind and name in one redefine element throws.
    if (!_redefinedNames.insert(std::make_pair(kind, name)).second)
        throw XSDException("Component redefined twice: " + name, location());
    _redefinedKind = kind;
    _redefinedName = name;
    _selfReferences = 0;
}

void XSDContentHandler::endRedefinition()
{
    // Only the closing of the redefined component itself, whose parent is redefine, counts.
    // Components nested in it return here and leave the redefinition open.
    if (getParentState() != StateMachine::ST_INREDEFINE || _redefinedName.empty())
        return;
    // A redefined type derives from its original; a redefined group may
    // hold its original once, or restate its content.
    if (_redefinedKind == Redefinable::TYPE && _selfReferences == 0)
        throw XSDException(
            "Redefined type " + _redefinedName + " does not derive from its original definition", location());
    // Applies to all kinds. Together with the check above, a type needs exactly one reference to
    // its original, and a group or attribute group may have none or one.
    if (_selfReferences > 1)
        throw XSDException("Redefinition of " + _redefinedName + " refers to its original more than once",
                           location());
    // Ends the redefinition, so that later references to this name resolve to the new definition
    // and are no longer counted.
    _redefinedName.clear();
}

// Opens an annotation on _annot only. Nothing goes on _objects, so its top remains the element
// that contains the annotation, which is what stateAnnotationEnd relies on.
void XSDContentHandler::stateAnnotationStart(const std::string&, const std::string&, const std::string&,
                                             const AttributeMap& attributes)
{
    _annot.push(new Annotation(optionalAttribute(attributes.end(), attributes.find(Constants::XSD_ID),
                                                 Constants::XSD_EMPTY_STRING)));
}

void XSDContentHandler::stateAnnotationEnd(const std::string&, const std::string&, const std::string&)
{
    KIVO_ASSERT(!_annot.empty());
    KIVO_ASSERT(!_objects.empty());
    // The annotation goes to the innermost open object. Inside import, include or redefine that is
    // the placeholder, so the annotation disappears with it.
    _objects.top()->addAnnotation(*_annot.top());
    _annot.pop();
}

// Opens an appinfo entry. It shares the _annotContent stack with documentation, which lets both be
// closed by the same code.
void XSDContentHandler::stateAppInfoStart(const std::string&, const std::string&, const std::string&,
                                          const AttributeMap& attributes)
{
    _annotContent.push(new AppInfo(optionalAttribute(attributes.end(), attributes.find(Constants::XSD_SOURCE),
                                                     Constants::XSD_EMPTY_STRING)));
}

void XSDContentHandler::stateAppInfoEnd(const std::string&, const std::string&, const std::string&)
{
    KIVO_ASSERT(!_annotContent.empty());
    KIVO_ASSERT(!_annot.empty());
    // The text must be set while the entry is on top of _annotContent. The entry is then handed to
    // the open annotation before it is popped, so it stays in the annotation's content.
    _annotContent.top()->setData(_text);
    _annot.top()->annotationContent().push_back(_annotContent.top());
    _annotContent.pop();
}

void XSDContentHandler::stateDocumentationStart(const std::string&, const std::string&, const std::string&,
                                                const AttributeMap& attributes)
{
    const auto end = attributes.end();
    _annotContent.push(new Documentation(
        optionalAttribute(end, attributes.find(Constants::XSD_SOURCE), Constants::XSD_EMPTY_STRING),
        optionalAttribute(end, attributes.find(Constants::XSD_LANG), Constants::XSD_EMPTY_STRING)));
}

// Closes a documentation entry the way appinfo is closed, provided that an annotation is open to
// receive it.
void XSDContentHandler::stateDocumentationEnd(const std::string& namespaceURI, const std::string& localName,
                                              const std::string& qname)
{
    // Below wsdl:definitions there is no open annotation to attach to.
    if (_annotContent.empty() || _annot.empty())
    {
        // A documentation entry without an annotation is dropped here; left on the stack, it would
        // break the check for an empty _annotContent in stateSchemaEnd.
        if (!_annotContent.empty())
            _annotContent.pop();
        return;
    }
    stateAppInfoEnd(namespaceURI, localName, qname);
}

// Opens a notation. The name is required, while the id and the public and system identifiers
// default to empty strings.
void XSDContentHandler::stateNotationStart(const std::string&, const std::string&, const std::string&,
                                           const AttributeMap& attributes)
{
    const auto end = attributes.end();
    const std::string& id =
        optionalAttribute(end, attributes.find(Constants::XSD_ID), Constants::XSD_EMPTY_STRING);
    const std::string& name = requiredAttribute(end, attributes.find(Constants::XSD_NAME));
    const std::string& publicId =
        optionalAttribute(end, attributes.find(Constants::XSD_PUBLIC), Constants::XSD_EMPTY_STRING);
    const std::string& systemId =
        optionalAttribute(end, attributes.find(Constants::XSD_SYSTEM), Constants::XSD_EMPTY_STRING);
    Kivo::AutoPtr<Notation> pNotation(new Notation(id, name, publicId, systemId));
    _notation.push(pNotation);
    _objects.push(pNotation.cast<AnnotatedObject>());
}

void XSDContentHandler::stateNotationEnd(const std::string&, const std::string&, const std::string&)
{
    KIVO_ASSERT(!_notation.empty());
    // Notations are accepted only as direct children of the schema, so there is no other owner to
    // look for.
    KIVO_ASSERT(getParentState() == StateMachine::ST_INSCHEMA);
    _pSchema->addNotation(_notation.top());
    _notation.pop();
    _objects.pop();
}

void XSDContentHandler::stateMetaAnyStart(const std::string&, const std::string&, const std::string&,
                                          const AttributeMap&)
{
}

// Closes an element of foreign content. Nested ones return early, so only the outermost passes the
// text on.
void XSDContentHandler::stateMetaAnyEnd(const std::string&, const std::string&, const std::string&)
{
    // The parent state is read next, which needs an entry below the current one.
    KIVO_ASSERT(_states.size() > 1);
    if (getParentState() == StateMachine::ST_INMETAANY)
        return;
    // Foreign content can also stand where no appinfo or documentation is open; its text is then
    // not stored.
    if (!_annotContent.empty())
        _annotContent.top()->setData(_text);
}

// Guards the initial state: an element event that arrives in it raises an exception instead of
// being handled.
void XSDContentHandler::stateUninitializedStart(const std::string&, const std::string&, const std::string&,
                                                const AttributeMap&)
{
    throw XSDException("Illegal startElement method call on uninitialized XSDContentHandler");
}

void XSDContentHandler::stateUninitializedEnd(const std::string&, const std::string&, const std::string&)
{
    throw XSDException("Illegal endElement method call on uninitialized XSDContentHandler");
}

// Used for elements whose own content is not kept. The SimpleType is never registered anywhere; it
// only keeps _objects balanced and takes the annotations that would otherwise reach the enclosing
// component.
void XSDContentHandler::statePlaceholderStart(const std::string&, const std::string&, const std::string&,
                                              const AttributeMap&)
{
    // Annotations inside go to this placeholder and are dropped with it.
    _objects.push(new SimpleType);
}

// Also ends import, include and redefine, whose start handlers push a placeholder of their own. A
// start handler that ends here must push exactly one entry on _objects.
void XSDContentHandler::statePlaceholderEnd(const std::string&, const std::string&, const std::string&)
{
    _objects.pop();
}

// Unlike a placeholder, an ignored element pushes nothing, so its end handler must pop nothing
// either.
void XSDContentHandler::stateIgnoreStart(const std::string&, const std::string&, const std::string&,
                                         const AttributeMap&)
{
}

void XSDContentHandler::stateIgnoreEnd(const std::string&, const std::string&, const std::string&) {}

} // namespace Parser
} // namespace XSD
} // namespace Kivo
