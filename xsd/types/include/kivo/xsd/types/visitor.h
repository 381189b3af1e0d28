#ifndef KIVO_XSD_TYPES_VISITOR_H
#define KIVO_XSD_TYPES_VISITOR_H

namespace Kivo {
namespace XSD {
namespace Types {

class Service;
class Binding;
class PortType;
class Operation;
class Message;
class Definitions;
class SimpleRestrictionInlineType;
class SimpleRestriction;
class ListTypeRef;
class List;
class InheritanceInfo;
class Union;
class Notation;
class Choice;
class AnyAttribute;
class Any;
class All;
class GroupRef;
class Group;
class AttributeGroupRef;
class AttributeGroup;
class AttributeTypeRef;
class AttributeRef;
class Attribute;
class ComplexType;
class SimpleType;
class AppInfo;
class Documentation;
class Sequence;
class Schema;
class ElementTypeRef;
class ElementRef;
class ElementImpl;
class Annotation;

// One overload per concrete model class. The order of the overloads is fixed:
// code generators built against this interface depend on it. A visitor
// decides for itself whether and how it descends into children.
class Visitor
{
public:
    Visitor() = default;
    Visitor(const Visitor&) = default;
    Visitor& operator=(const Visitor&) = default;
    virtual ~Visitor() = default;

    virtual void visit(const Service& object) = 0;
    virtual void visit(const Binding& object) = 0;
    virtual void visit(const PortType& object) = 0;
    virtual void visit(const Operation& object) = 0;
    virtual void visit(const Message& object) = 0;
    virtual void visit(const Definitions& object) = 0;
    virtual void visit(const SimpleRestrictionInlineType& object) = 0;
    virtual void visit(const SimpleRestriction& object) = 0;
    virtual void visit(const ListTypeRef& object) = 0;
    virtual void visit(const List& object) = 0;
    virtual void visit(const InheritanceInfo& object) = 0;
    virtual void visit(const Union& object) = 0;
    virtual void visit(const Notation& object) = 0;
    virtual void visit(const Choice& object) = 0;
    virtual void visit(const AnyAttribute& object) = 0;
    virtual void visit(const Any& object) = 0;
    virtual void visit(const All& object) = 0;
    virtual void visit(const GroupRef& object) = 0;
    virtual void visit(const Group& object) = 0;
    virtual void visit(const AttributeGroupRef& object) = 0;
    virtual void visit(const AttributeGroup& object) = 0;
    virtual void visit(const AttributeTypeRef& object) = 0;
    virtual void visit(const AttributeRef& object) = 0;
    virtual void visit(const Attribute& object) = 0;
    virtual void visit(const ComplexType& object) = 0;
    virtual void visit(const SimpleType& object) = 0;
    virtual void visit(const AppInfo& object) = 0;
    virtual void visit(const Documentation& object) = 0;
    virtual void visit(const Sequence& object) = 0;
    virtual void visit(const Schema& object) = 0;
    virtual void visit(const ElementTypeRef& object) = 0;
    virtual void visit(const ElementRef& object) = 0;
    virtual void visit(const ElementImpl& object) = 0;
    virtual void visit(const Annotation& object) = 0;
};

} // namespace Types
} // namespace XSD
} // namespace Kivo

#endif
