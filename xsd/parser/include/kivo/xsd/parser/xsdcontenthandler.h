#ifndef KIVO_XSD_PARSER_XSDCONTENTHANDLER_H
#define KIVO_XSD_PARSER_XSDCONTENTHANDLER_H

#include "kivo/autoptr.h"
#include "kivo/bugcheck.h"
#include "kivo/nesteddiagnosticcontext.h"
#include "kivo/uri.h"
#include "kivo/xml/contenthandler.h"
#include "kivo/xml/name.h"
#include "kivo/xml/namespacesupport.h"
#include "kivo/xsd/parser/statemachine.h"
#include "kivo/xsd/types/abstractattributegroup.h"
#include "kivo/xsd/types/all.h"
#include "kivo/xsd/types/annotatedobject.h"
#include "kivo/xsd/types/annotation.h"
#include "kivo/xsd/types/annotationcontent.h"
#include "kivo/xsd/types/any.h"
#include "kivo/xsd/types/attribute.h"
#include "kivo/xsd/types/attributecontent.h"
#include "kivo/xsd/types/binding.h"
#include "kivo/xsd/types/bindingproperties.h"
#include "kivo/xsd/types/complextype.h"
#include "kivo/xsd/types/definitions.h"
#include "kivo/xsd/types/element.h"
#include "kivo/xsd/types/elementimpl.h"
#include "kivo/xsd/types/group.h"
#include "kivo/xsd/types/inheritanceinfo.h"
#include "kivo/xsd/types/list.h"
#include "kivo/xsd/types/listtyperef.h"
#include "kivo/xsd/types/notation.h"
#include "kivo/xsd/types/operation.h"
#include "kivo/xsd/types/order.h"
#include "kivo/xsd/types/ordercontent.h"
#include "kivo/xsd/types/qname.h"
#include "kivo/xsd/types/schema.h"
#include "kivo/xsd/types/simpletype.h"
#include "kivo/xsd/types/simpletypeinheritance.h"
#include "kivo/xsd/types/union.h"

#include <deque>
#include <map>
#include <memory>
#include <set>
#include <stack>
#include <string>
#include <vector>

namespace Kivo
{
namespace XSD
{

namespace Parser
{

// Reads one XML Schema or WSDL 1.1 document into the schema model. A SAX
// parser delivers the events; the element state table decides which element
// may stand where and which pair of handler members serves it. Imports and
// includes load further documents through loadXSD on the same thread. One
// handler serves exactly one document.
class XSDContentHandler : public Kivo::XML::ContentHandler
{
public:
    using AttributeMap = StateMachine::AttributeMap;

    // What a load accepts beyond the model's defaults; the values are or-ed
    // together, and imported and included documents load with the same.
    enum Options
    {
        // Documents that use SOAP-encoded arrays (soapenc:Array,
        // soapenc:arrayType), whose wire form no class generated from the
        // model speaks, are refused where they use them, with the document
        // and the line. Without it the model holds such types.
        OPT_REFUSE_SOAP_ENCODED_ARRAYS = 1,
        // Imports and includes of http and https URLs are fetched. Without
        // it such a reference that the catalog does not map is refused,
        // naming the URL: a document does not make the reader reach for
        // hosts it names.
        OPT_FETCH_REMOTE = 2
    };

    // Maps URLs of imported and included documents to the URIs they are
    // read from instead (local files).
    using Catalog = std::map<std::string, std::string>;

    // schemaLocations maps target namespaces to locations for imports that
    // give none; it must outlive the handler. options: Options or-ed.
    XSDContentHandler(const Kivo::URI& uri, const std::map<std::string, std::string>& schemaLocations,
                      int options = 0, const Catalog& catalog = noCatalog());
    ~XSDContentHandler() override;

    // The schema of the document at uri: the registered one, or the one
    // parsed now. Imports and includes nest through this call; a document
    // that is already being loaded further up on this thread is not loaded
    // again, and the nesting depth is bounded (SchemaException otherwise).
    static Kivo::AutoPtr<Kivo::XSD::Types::Schema>
    loadXSD(const Kivo::URI& uri, const std::map<std::string, std::string>& schemaLocations, int options = 0,
            const Catalog& catalog = noCatalog());
    static const Catalog& noCatalog();
    // The URL error of OPT_FETCH_REMOTE names this option of the schema
    // compiler.
    static const std::string FETCH_REMOTE_OPTION;
    // Makes a schema location found in a document absolute against base.
    static void resolveSchemaLocation(Kivo::URI& location, const Kivo::URI& base);

    void setDocumentLocator(const Kivo::XML::Locator* pLocator) override;
    void startDocument() override;
    void endDocument() override;
    void startElement(const std::string& uri, const std::string& localName, const std::string& qname,
                      const Kivo::XML::Attributes& attributes) override;
    void endElement(const std::string& uri, const std::string& localName, const std::string& qname) override;
    void characters(const char ch[], int start, int length) override;
    void ignorableWhitespace(const char ch[], int start, int length) override;
    void processingInstruction(const std::string& target, const std::string& data) override;
    void startPrefixMapping(const std::string& prefix, const std::string& uri) override;
    void endPrefixMapping(const std::string& prefix) override;
    void skippedEntity(const std::string& name) override;

    // Deepest element nesting accepted in one document.
    static const std::size_t MAX_ELEMENT_DEPTH = 256;
    // Deepest chain of documents importing or including one another.
    static const int MAX_LOAD_DEPTH = 32;

private:
    template <class T> using Stack = std::stack<T, std::deque<T>>;
    using ObjectPtr = Kivo::AutoPtr<Kivo::XSD::Types::AnnotatedObject>;

    friend class StateMachine;

    XSDContentHandler(const XSDContentHandler&) = delete;
    XSDContentHandler& operator=(const XSDContentHandler&) = delete;

    // The kinds of component an xs:redefine redefines, each a symbol space
    // of its own.
    enum class Redefinable
    {
        TYPE,
        GROUP,
        ATTRIBUTE_GROUP
    };
    using RedefinedNames = std::set<std::pair<Redefinable, std::string>>;

    // loadXSD for an included or redefined document. A document without a
    // target namespace takes chameleonNamespace (XML Schema Part 1 §4.2.1);
    // its schema is held by the registry for the includer and not found by
    // location. The top-level components named in setAside are the
    // originals of redefinitions: they take originalName; such a document
    // is always read afresh.
    static Kivo::AutoPtr<Kivo::XSD::Types::Schema>
    loadIncluded(const Kivo::URI& uri, const std::map<std::string, std::string>& schemaLocations, int options,
                 const Catalog& catalog, const std::string& chameleonNamespace,
                 const RedefinedNames& setAside);
    // The name under which the original of a redefined component stays
    // beside its redefinition; no schema can declare it (not an NCName).
    static std::string originalName(const std::string& name);
    // The name a top-level component of this document is filed under.
    std::string componentName(Redefinable kind, const std::string& name) const;
    // A reference to a component of kind: in the redefinition of that very
    // component (where ownDefinition says the reference may be its self
    // reference) it names the original definition.
    Kivo::XSD::Types::QName reference(Redefinable kind, const std::string& text, bool ownDefinition);
    // Whether the element `levels` above the current one is xs:redefine.
    bool redefinitionAbove(std::size_t levels) const;
    void startRedefinition(Redefinable kind, const std::string& name);
    void endRedefinition();
    void importXSD(const Kivo::URI& uri, const std::map<std::string, std::string>& schemaLocations);
    // The document an import or include reads: the catalog's entry for the
    // URI, or the URI itself; a remote one only with OPT_FETCH_REMOTE.
    Kivo::URI referencedDocument(const Kivo::URI& uri) const;
    std::string location() const;
    std::string anonymousTypeName(const std::string& elementName);
    void convertAttributes(const Kivo::XML::Attributes& attributes, AttributeMap& map);
    Kivo::XSD::Types::QName createQName(const std::string& name) const;
    Kivo::XML::Name createName(const std::string& value) const;
    StateMachine::State getParentState() const;
    void clear();
    static StateMachine& stateMachine();

    // Owners found on _objects by run-time type test; null for other kinds.
    template <class T> Kivo::AutoPtr<T> topObject() const;
    // Takes the top off stack and the entry pushed with it off _objects.
    template <class T> Kivo::AutoPtr<T> popWithObject(Stack<Kivo::AutoPtr<T>>& stack);
    // The input, output or fault properties that state s selects.
    Kivo::XSD::Types::BindingProperties& messageProperties(Kivo::XSD::Types::Operation& operation,
                                                           StateMachine::State s);
    void storeSoapHeader(const std::string& namespaceURI, const AttributeMap& attributes,
                         Kivo::XSD::Types::BindingProperties& properties, const std::string& prefix);

#define KIVO_XSD_STATE_PAIR(X)                                                                               \
    void state##X##Start(const std::string& namespaceURI, const std::string& localName,                      \
                         const std::string& qname, const AttributeMap& attributes);                          \
    void state##X##End(const std::string& namespaceURI, const std::string& localName,                        \
                       const std::string& qname);
    // Schema level, annotations, foreign content and the document guards.
    KIVO_XSD_STATE_PAIR(Schema)
    KIVO_XSD_STATE_PAIR(Import)
    KIVO_XSD_STATE_PAIR(Include)
    KIVO_XSD_STATE_PAIR(Redefine)
    KIVO_XSD_STATE_PAIR(Annotation)
    KIVO_XSD_STATE_PAIR(AppInfo)
    KIVO_XSD_STATE_PAIR(Documentation)
    KIVO_XSD_STATE_PAIR(Notation)
    KIVO_XSD_STATE_PAIR(MetaAny)
    KIVO_XSD_STATE_PAIR(Uninitialized)
    // Facets and identity constraints: accepted, their content not kept.
    KIVO_XSD_STATE_PAIR(Placeholder)
    // Elements whose tags carry nothing the model keeps.
    KIVO_XSD_STATE_PAIR(Ignore)
    // Type definitions.
    KIVO_XSD_STATE_PAIR(ComplexType)
    KIVO_XSD_STATE_PAIR(ComplexContent)
    KIVO_XSD_STATE_PAIR(SimpleContent)
    KIVO_XSD_STATE_PAIR(ComplexExtension)
    KIVO_XSD_STATE_PAIR(ComplexRestriction)
    KIVO_XSD_STATE_PAIR(SimpleExtension)
    KIVO_XSD_STATE_PAIR(SimpleContentRestriction)
    KIVO_XSD_STATE_PAIR(SimpleType)
    KIVO_XSD_STATE_PAIR(SimpleTypeRestriction)
    KIVO_XSD_STATE_PAIR(List)
    KIVO_XSD_STATE_PAIR(Union)
    // Particles and declarations.
    KIVO_XSD_STATE_PAIR(Element)
    KIVO_XSD_STATE_PAIR(Attribute)
    KIVO_XSD_STATE_PAIR(AttributeGroup)
    KIVO_XSD_STATE_PAIR(AnyAttribute)
    KIVO_XSD_STATE_PAIR(Group)
    KIVO_XSD_STATE_PAIR(Sequence)
    KIVO_XSD_STATE_PAIR(Choice)
    KIVO_XSD_STATE_PAIR(All)
    KIVO_XSD_STATE_PAIR(Any)
    // WSDL.
    KIVO_XSD_STATE_PAIR(Definitions)
    KIVO_XSD_STATE_PAIR(Message)
    KIVO_XSD_STATE_PAIR(Part)
    KIVO_XSD_STATE_PAIR(PortType)
    KIVO_XSD_STATE_PAIR(Operation)
    KIVO_XSD_STATE_PAIR(MessageReference)
    KIVO_XSD_STATE_PAIR(Service)
    KIVO_XSD_STATE_PAIR(Port)
    KIVO_XSD_STATE_PAIR(WSDLDocumentation)
    // WSDL bindings and their SOAP 1.1 and 1.2 extensions.
    KIVO_XSD_STATE_PAIR(Binding)
    KIVO_XSD_STATE_PAIR(SoapBinding)
    KIVO_XSD_STATE_PAIR(SoapOperation)
    KIVO_XSD_STATE_PAIR(SoapBody)
    KIVO_XSD_STATE_PAIR(SoapFault)
    KIVO_XSD_STATE_PAIR(SoapHeader)
    KIVO_XSD_STATE_PAIR(SoapHeaderFault)
#undef KIVO_XSD_STATE_PAIR

    template <class T> void startNamed(const AttributeMap& attributes, const char* message);
    template <class T>
    void endNamed(const char* expression, void (Kivo::XSD::Types::Definitions::*add)(Kivo::AutoPtr<T>));
    void startSoapBodyOrFault(const AttributeMap& attributes, const std::string& keyPrefix);
    void endModelGroup(const char* illegalMessage, bool single);
    template <class T> void startOrder(const AttributeMap& attributes);
    bool attachToAttributeOwner(const Kivo::AutoPtr<Kivo::XSD::Types::AttributeContent>& pContent);

    Kivo::URI _uri;
    const Kivo::XML::Locator* _pLocator;
    Kivo::XML::NamespaceSupport _namespaces;
    bool _qualifiedAttributeForm;
    bool _qualifiedElementForm;
    bool _blockExtension;
    bool _blockRestriction;
    bool _blockSubstitution;
    bool _finalExtension;
    bool _finalRestriction;
    bool _finalList;
    bool _finalUnion;
    std::vector<StateMachine::State> _states;
    Stack<Kivo::XSD::Types::Element*> _elements;
    Stack<Kivo::XSD::Types::ElementImpl*> _elementsImpl;
    Stack<ObjectPtr> _objects;
    Stack<Kivo::AutoPtr<Kivo::XSD::Types::AnnotationContent>> _annotContent;
    Stack<Kivo::AutoPtr<Kivo::XSD::Types::Annotation>> _annot;
    Stack<Kivo::AutoPtr<Kivo::XSD::Types::All>> _all;
    Stack<Kivo::AutoPtr<Kivo::XSD::Types::Any>> _any;
    Stack<Kivo::AutoPtr<Kivo::XSD::Types::AttributeContent>> _attributes;
    Stack<Kivo::AutoPtr<Kivo::XSD::Types::Attribute>> _attributesInline;
    Stack<Kivo::AutoPtr<Kivo::XSD::Types::AbstractAttributeGroup>> _attributeGroups;
    Stack<Kivo::AutoPtr<Kivo::XSD::Types::Order>> _orders;
    Stack<Kivo::AutoPtr<Kivo::XSD::Types::OrderContent>> _orderContents;
    Stack<Kivo::AutoPtr<Kivo::XSD::Types::ComplexType>> _complexTypes;
    Stack<Kivo::AutoPtr<Kivo::XSD::Types::InheritanceInfo>> _complexInheritance;
    Stack<Kivo::AutoPtr<Kivo::XSD::Types::SimpleTypeInheritance>> _simpleInheritance;
    Stack<Kivo::AutoPtr<Kivo::XSD::Types::List>> _list;
    Stack<Kivo::AutoPtr<Kivo::XSD::Types::ListTypeRef>> _listRef;
    Stack<Kivo::AutoPtr<Kivo::XSD::Types::Group>> _group;
    Stack<Kivo::AutoPtr<Kivo::XSD::Types::Union>> _union;
    Stack<Kivo::AutoPtr<Kivo::XSD::Types::Notation>> _notation;
    Stack<Kivo::AutoPtr<Kivo::XSD::Types::SimpleType>> _simpleTypes;
    // The names given to anonymous complex types of this document, taken
    // when their declaration starts so nested ones stay apart too.
    std::set<std::string> _anonymousTypeNames;
    std::string _text;
    Kivo::AutoPtr<Kivo::XSD::Types::Schema> _pSchema;
    Kivo::AutoPtr<Kivo::XSD::Types::Definitions> _pDefinitions;
    Kivo::AutoPtr<Kivo::XSD::Types::Binding> _pBinding;
    Kivo::NestedDiagnosticContext _context;
    const std::map<std::string, std::string>& _schemaLocations;
    const int _options;
    const Catalog& _catalog;
    // The document's URI, shared by the source location of its objects.
    std::shared_ptr<const std::string> _pDocumentName;
    // For an included document without a target namespace: the includer's.
    std::string _chameleonNamespace;
    // For a redefined document: the components whose originals take
    // originalName.
    RedefinedNames _setAside;
    // Inside xs:redefine: the document it redefines, where it stands, the
    // components redefined so far, and the one being read with the count
    // of its references to its original.
    Kivo::URI _redefinedDocument;
    std::string _redefineLocation;
    RedefinedNames _redefinedNames;
    Redefinable _redefinedKind = Redefinable::TYPE;
    std::string _redefinedName;
    int _selfReferences = 0;
};

template <class T> Kivo::AutoPtr<T> XSDContentHandler::topObject() const
{
    KIVO_ASSERT(!_objects.empty());
    return _objects.top().template cast<T>();
}

template <class T> Kivo::AutoPtr<T> XSDContentHandler::popWithObject(Stack<Kivo::AutoPtr<T>>& stack)
{
    Kivo::AutoPtr<T> pTop = stack.top();
    stack.pop();
    _objects.pop();
    return pTop;
}

} // namespace Parser
} // namespace XSD
} // namespace Kivo

#endif
