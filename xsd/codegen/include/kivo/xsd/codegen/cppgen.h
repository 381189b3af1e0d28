#ifndef KIVO_XSD_CODEGEN_CPPGEN_H
#define KIVO_XSD_CODEGEN_CPPGEN_H

#include "kivo/logger.h"
#include "kivo/xml/name.h"
#include "kivo/xsd/codegen/classinfo.h"
#include "kivo/xsd/codegen/schemainfo.h"
#include "kivo/xsd/types/abstractattribute.h"
#include "kivo/xsd/types/abstractattributegroup.h"
#include "kivo/xsd/types/bindingproperties.h"
#include "kivo/xsd/types/element.h"
#include "kivo/xsd/types/schema.h"
#include "kivo/xsd/types/type.h"
#include "kivo/xsd/types/visitor.h"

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
namespace CodeGen
{

// Turns the resolved schema model into the code model: one class per
// complex type, alias entries naming the C++ type of each simple type, and
// one interface class per document/literal SOAP service over HTTP. After
// all visits, addConstructors gives every class with members a member-wise
// constructor. The class table is kept per XML target namespace.
class CppGen : public Kivo::XSD::Types::Visitor
{
public:
    using ClassMap = std::map<std::string, ClassInfo>;
    using Schemas = std::map<std::string, ClassMap>;

    explicit CppGen(const std::map<std::string, SchemaInfo>& schemaInfos);
    ~CppGen() override;

    // Creates the classes and alias entries of a schema's types, so that
    // visits may refer to types declared later or elsewhere.
    void prepareSchema(const Kivo::XSD::Types::Schema& schema);
    void addConstructors();
    const Schemas& schemas() const { return _schemas; }
    // What the visits left out of the code model (bindings the classes do
    // not speak beside ones they do, the order between the elements of a
    // repeated model group, abstract elements without a substitute), one
    // line each, for the caller to report once the run has succeeded.
    const std::vector<std::string>& warnings() const { return _warnings; }
    // Mixed content of a derived type, whose text the classes do not hold,
    // is warned about, naming the document and line; with this set it stops
    // the build instead.
    void setRefuseUnheld(bool refuse) { _refuseUnheld = refuse; }

    void visit(const Kivo::XSD::Types::Service& object) override;
    void visit(const Kivo::XSD::Types::Binding& object) override;
    void visit(const Kivo::XSD::Types::PortType& object) override;
    void visit(const Kivo::XSD::Types::Operation& object) override;
    void visit(const Kivo::XSD::Types::Message& object) override;
    void visit(const Kivo::XSD::Types::Definitions& object) override;
    void visit(const Kivo::XSD::Types::SimpleRestrictionInlineType& object) override;
    void visit(const Kivo::XSD::Types::SimpleRestriction& object) override;
    void visit(const Kivo::XSD::Types::ListTypeRef& object) override;
    void visit(const Kivo::XSD::Types::List& object) override;
    void visit(const Kivo::XSD::Types::InheritanceInfo& object) override;
    void visit(const Kivo::XSD::Types::Union& object) override;
    void visit(const Kivo::XSD::Types::Notation& object) override;
    void visit(const Kivo::XSD::Types::Choice& object) override;
    void visit(const Kivo::XSD::Types::AnyAttribute& object) override;
    void visit(const Kivo::XSD::Types::Any& object) override;
    void visit(const Kivo::XSD::Types::All& object) override;
    void visit(const Kivo::XSD::Types::GroupRef& object) override;
    void visit(const Kivo::XSD::Types::Group& object) override;
    void visit(const Kivo::XSD::Types::AttributeGroupRef& object) override;
    void visit(const Kivo::XSD::Types::AttributeGroup& object) override;
    void visit(const Kivo::XSD::Types::AttributeTypeRef& object) override;
    void visit(const Kivo::XSD::Types::AttributeRef& object) override;
    void visit(const Kivo::XSD::Types::Attribute& object) override;
    void visit(const Kivo::XSD::Types::ComplexType& object) override;
    void visit(const Kivo::XSD::Types::SimpleType& object) override;
    void visit(const Kivo::XSD::Types::AppInfo& object) override;
    void visit(const Kivo::XSD::Types::Documentation& object) override;
    void visit(const Kivo::XSD::Types::Sequence& object) override;
    void visit(const Kivo::XSD::Types::Schema& object) override;
    void visit(const Kivo::XSD::Types::ElementTypeRef& object) override;
    void visit(const Kivo::XSD::Types::ElementRef& object) override;
    void visit(const Kivo::XSD::Types::ElementImpl& object) override;
    void visit(const Kivo::XSD::Types::Annotation& object) override;

private:
    using Type = Kivo::XSD::Types::Type;
    using BaseType = std::unique_ptr<TypeInfo>;

    CppGen(const CppGen&) = delete;
    CppGen& operator=(const CppGen&) = delete;

    const SchemaInfo& schemaInfo(const std::string& ns) const;
    ClassMap& classes(const std::string& ns);
    const ClassMap& classes(const std::string& ns) const;
    ClassInfo& findClass(const std::string& ns, const std::string& name);
    const ClassInfo& findClass(const std::string& ns, const std::string& name) const;
    TypeInfo typeInfo(const Type* pType);
    TypeInfo typeInfoNamed(const Type* pType, const std::string& elementName);
    std::string className(const std::string& name) const;
    std::string anonymousClassName() const;
    void prepareComplexType(const Kivo::XSD::Types::ComplexType& type);
    void prepareSimpleType(const Kivo::XSD::Types::SimpleType& type);
    // Prepares a complex type after the complex bases it derives from.
    void prepareBaseFirst(const Kivo::XSD::Types::ComplexType& val);
    bool isPrepared(const Kivo::XSD::Types::ComplexType& val) const;
    void ensureComplexClass(const Type* pVal);
    void ensureSimpleClass(const Type* pVal);
    bool resolveBaseType(const Type& val, bool& isList, bool& noParent, BaseType& base);
    // Inserts an alias or class entry; an entry of that name stays.
    void insertClass(const std::string& ns, const std::string& name, const ClassInfo& cls);
    // The class name of a type: for a named type of a schema its XML name
    // as a class name, numbered "_2", "_3", ... when an earlier type or
    // service of its namespace has that class name; the same for every
    // call. Unnamed types are named after their element.
    std::string classNameOf(const Type& type);
    // The name, or the first numbered form of it that no other owner of
    // the namespace holds, now held by pOwner.
    std::string reserveClassName(const std::string& ns, const std::string& name, const void* pOwner);
    // The namespace a local declaration travels in: its own when it is
    // qualified, none otherwise.
    static std::string localNamespace(bool qualified, const std::string& ns);
    // "decimal" when the type is, or restricts, xs:decimal, and the name of
    // the built-in type held as text (xs:anyURI, xs:duration, xs:token, ...;
    // Kivo::Drovik::SchemaString) that it is or restricts: the built-in
    // types whose C++ type (a double, a std::string) does not tell the form
    // of their text. Empty for every other type.
    static std::string lostSchemaType(const Type* pType);
    // A member for an element declaration that occurs as often as the
    // particle says, within the model groups around it.
    void addElement(const Kivo::XSD::Types::Element& particle, const Kivo::XSD::Types::Element& declaration,
                    const std::string& ns, TypeInfo t, const Type* pType);
    // A member for a global element where a reference to it (or to the head
    // of its substitution group) occurs.
    void addGlobalElement(const Kivo::XSD::Types::ElementRef& reference,
                          const Kivo::XSD::Types::Element& global);
    // The global elements of the registry that may stand where the head may:
    // its members, then theirs, each in the order of the registry; none
    // where the head blocks substitution.
    std::vector<const Kivo::XSD::Types::Element*> substitutesOf(const Kivo::XSD::Types::Element& head);
    // Visits a model group's particles, each occurring as often as the group
    // does: optional where the group may be absent, repeated where it
    // repeats. A group that repeats several elements becomes one ordered
    // member instead (addOrderedContent): a vector per element would lose
    // the order between them, and with it every element read after the
    // first of another kind.
    template <typename Visit>
    void visitRepeated(const Kivo::XSD::Types::Visitable& particle, const std::string& construct,
                       unsigned minOccurs, unsigned maxOccurs, Visit visitParticles);
    // Visits the particles of a sequence, or of a choice, whose elements
    // are then optional.
    void visitParticles(const std::vector<Kivo::AutoPtr<Kivo::XSD::Types::OrderContent>>& particles,
                        bool inChoice);
    // The ordered member of a repeated group of several elements: a vector
    // of items of a class of their own, each item one element of the group
    // (an optional member per element, exactly one of them set), in
    // document order. The item class carries the annotation "choice", the
    // member "content" = "ordered" and "inline" (it has no element of its
    // own). Returns false, and builds nothing, when the group holds at most
    // one element. For mixed content the items also hold a run of text, a
    // member "_text" marked "content" = "text", and are built however few
    // elements there are.
    template <typename Visit>
    bool addOrderedContent(const Kivo::XSD::Types::Visitable& particle, Visit visitParticles,
                           bool mixed = false);
    // Sets the type's vector and optional flags for a particle that occurs
    // as often as it says within the groups around it; answers whether it
    // may be absent.
    bool setOccurrence(const Kivo::XSD::Types::OrderContent& particle, TypeInfo& t) const;
    // A member of content a wildcard allows (xs:any, xs:anyAttribute),
    // marked "content" = content and "inline".
    void addOpenContent(const std::string& memberName, TypeInfo t, bool optional, const std::string& content);
    void addWarning(const std::string& warning);
    // The C++ type of a simple type: that of the built-in type its chain of
    // first parents ends in, or a vector of it for a list.
    TypeInfo simpleTypeInfo(const Kivo::XSD::Types::Type& type);
    // Says that a construct's content is not held: a warning, or the
    // refusal where setRefuseUnheld asks for it.
    void unheld(const Kivo::XSD::Types::Visitable& val, const std::string& construct);
    // The class being built and its document, for warnings; with the
    // object's line where the object knows where it was read.
    std::string where() const;
    std::string where(const Kivo::XSD::Types::Visitable& object) const;
    void addMember(ClassInfo& cls, const std::string& memberName, const std::string& xmlName,
                   const std::string& ns, const TypeInfo& type, bool optional, bool nillable,
                   const std::string& kind, bool fixed, bool hasDefault, const std::string& value,
                   bool isInline, const std::string& schemaType = std::string());
    void addAttribute(const Kivo::XSD::Types::AbstractAttribute& attribute, const TypeInfo& base);
    void addAttributeMember(const Kivo::XSD::Types::AbstractAttribute& attribute);
    void visitAttributeGroup(const Kivo::XSD::Types::AbstractAttributeGroup& group);

    // Services.
    std::string createMethod(MethodInfo& method, const Kivo::XML::Name& message, bool output);
    void addSoapHeaders(MethodInfo& method, const Kivo::XSD::Types::BindingProperties& properties,
                        const std::string& soapVersion, bool output);
    void addHeaderParameter(MethodInfo& method, const Kivo::XML::Name& message, const std::string& partName,
                            bool output);
    const ClassInfo& partClass(const Kivo::XML::Name& elementName, std::string& localName);
    static void uniqueParameterName(const AbstractMethod& method, std::string& name);

    // Member-wise constructors.
    // The members of a class and its bases, root first, by class; filled
    // base first, so a deep hierarchy is walked once.
    using HierarchyMembers = std::map<const ClassInfo*, std::vector<const Variable*>>;
    void createMemberConstructor(ClassInfo& cls, HierarchyMembers& known);
    // The class's base class in the table, or null when its base (if any)
    // adds no members.
    ClassInfo* memberBase(const ClassInfo& cls);
    const std::vector<const Variable*>& collectMembers(ClassInfo& cls, HierarchyMembers& known);
    // The generated class a type entry names, or null for built-in types,
    // aliases and template instantiations.
    const ClassInfo* generatedClass(const TypeInfo& type) const;
    // Members whose class needs the member's owner complete, directly or
    // through other classes, become shared pointers.
    void holdCyclicMembersByPointer();

    std::map<std::string, SchemaInfo> _schemaInfos;
    std::stack<ClassInfo> _classes;
    std::stack<std::string> _elements;
    Schemas _schemas;
    const SchemaInfo* _pLastSchema;
    std::string _targetNamespace;
    Kivo::Logger& _logger;
    std::vector<std::string> _warnings;
    bool _inChoice;
    // How often the model groups around the particle being visited may
    // repeat, within the class being built.
    unsigned _groupRepeat;
    // How few times they must occur, within the class being built: 0 where
    // one of them may be absent, which makes each element in it optional.
    unsigned _groupMinimum;
    // The schema of the named type being built.
    const Kivo::XSD::Types::Schema* _pDocument;
    // The global elements that name each head as their substitution group,
    // in the order of the registry; built on the first reference.
    std::map<const Kivo::XSD::Types::Element*, std::vector<const Kivo::XSD::Types::Element*>>
        _directSubstitutes;
    bool _substitutesIndexed;
    std::map<const Type*, std::string> _typeClassNames;
    std::map<const Type*, std::string> _typeNamespaces;
    // Which schema type or service holds each class name of a namespace.
    std::map<std::string, std::map<std::string, const void*>> _classOwners;
    // The class name given to each named type.
    std::map<const Type*, std::string> _assignedNames;
    // Types whose base chain is being resolved, to stop on a loop.
    std::set<const Type*> _resolving;
    // The content of the model groups being expanded, to stop on a group
    // that contains itself.
    std::set<const void*> _expandingGroups;
    // The complex types whose classes are being built, to stop where one is
    // met again inside its own content.
    std::set<const Kivo::XSD::Types::ComplexType*> _visitingTypes;
    // Set while the elements of a repeated group are built as members of
    // its item class: each is one optional occurrence.
    bool _inItem = false;
    bool _refuseUnheld = false;
    // Keys that tell the item classes apart when their names are reserved.
    std::deque<int> _itemKeys;
};

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo

#endif
