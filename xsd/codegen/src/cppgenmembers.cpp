// Builds the attribute members of a class, from attributes, references and
// attribute groups, and the member entry every element and attribute gets:
// its annotations, accessors and default value.

#include "kivo/xsd/codegen/cppgen.h"

#include "cppgenshared.h"

#include "kivo/bugcheck.h"
#include "kivo/codegeneration/identifiers.h"
#include "kivo/codegeneration/names.h"
#include "kivo/numberformatter.h"
#include "kivo/xsd/codegen/builtintypemap.h"
#include "kivo/xsd/codegen/utility.h"
#include "kivo/xsd/types/attribute.h"
#include "kivo/xsd/types/attributegroup.h"
#include "kivo/xsd/types/attributegroupref.h"
#include "kivo/xsd/types/attributeref.h"
#include "kivo/xsd/types/attributetyperef.h"

using namespace Kivo::XSD::Types;

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

using namespace CppGenShared;

void CppGen::visit(const Attribute& val)
{
    _logger.debug("visiting attribute " + val.name());
    // An inline simple type is named after its attribute.
    NameScope scope(_elements, val.name());
    addAttributeMember(val);
}

void CppGen::visit(const AttributeRef& val)
{
    _logger.debug("visiting attribute ref " + val.name());
    addAttributeMember(val);
}

void CppGen::visit(const AttributeTypeRef& val)
{
    _logger.debug("visiting attribute type ref " + val.name());
    addAttributeMember(val);
}

void CppGen::addAttributeMember(const AbstractAttribute& val)
{
    KIVO_ASSERT(!_classes.empty());
    // A prohibited attribute must not occur: it is no member at all.
    if (val.usage() == AbstractAttribute::USAGE_PROHIBITED)
        return;
    const SimpleType* pType = val.type();
    BaseType base;
    if (!pType)
        base.reset(new TypeInfo(builtinTypeMap().get("anySimpleType")));
    else
    {
        bool isList = false;
        bool noParent = true;
        const bool simpleParent = resolveBaseType(*pType, isList, noParent, base);
        if (!noParent)
            KIVO_ASSERT_NOT_NULL(base.get());
        if (noParent || !simpleParent)
            base.reset(new TypeInfo(typeInfo(pType)));
    }
    addAttribute(val, *base);
}

void CppGen::addAttribute(const AbstractAttribute& val, const TypeInfo& base)
{
    const bool fixed = !val.fixedValue().empty();
    // A reference names a global attribute, which is always qualified.
    const std::string ns = dynamic_cast<const AttributeRef*>(&val)
                               ? val.nameSpace()
                               : localNamespace(val.qualifiedForm(), val.nameSpace());
    addMember(_classes.top(), Utility::memberName(val.name()), val.name(), ns, base,
              val.usage() == AbstractAttribute::USAGE_OPTIONAL, false, CodeGeneration::Names::ATTR, fixed,
              !val.defaultValue().empty(), fixed ? val.fixedValue() : val.defaultValue(), false,
              lostSchemaType(val.type()));
}

void CppGen::visit(const AttributeGroup& val)
{
    _logger.debug("visiting attribute group " + val.name());
    visitAttributeGroup(val);
}

void CppGen::visit(const AttributeGroupRef& val)
{
    _logger.debug("visiting attribute group ref " + val.name());
    visitAttributeGroup(val);
}

void CppGen::visitAttributeGroup(const AbstractAttributeGroup& group)
{
    for (const auto& entry : group.getAttributes())
        entry.second->accept(*this);
}

void CppGen::addMember(ClassInfo& cls, const std::string& memberName, const std::string& xmlName,
                       const std::string& ns, const TypeInfo& type, bool optional, bool nillable,
                       const std::string& kind, bool fixed, bool hasDefault, const std::string& value,
                       bool isInline, const std::string& schemaType)
{
    const bool selfRef = type.name() == cls.name() && type.cppNamespace() == cls.cppNamespace();
    const bool repeated = type.isVector();
    const int memberFlags = (repeated ? Variable::VF_VECTOR : 0) | (selfRef ? Variable::VF_SHAREDPTR : 0);
    const unsigned order = static_cast<unsigned>(cls.variables().size());

    // An element and an attribute of one name would give two members of one
    // name: later ones are numbered.
    const std::string name = CodeGeneration::numberedName(
        memberName, memberName, "", [&cls](const std::string& taken) { return cls.hasVariableNamed(taken); });

    Variable var(name, type, Variable::ACC_PRIVATE, order, memberFlags, optional, nillable);
    var.setProperty(CodeGeneration::Names::ORDER, Kivo::NumberFormatter::format(order));
    var.setProperty(CodeGeneration::Names::NAME, xmlName);
    if (kind != CodeGeneration::Names::ELEM)
        var.setProperty(CodeGeneration::Names::TYPE, kind);
    if (optional)
        var.setProperty(CodeGeneration::Names::MANDATORY, "false");
    if (nillable)
        var.setProperty(CodeGeneration::Names::NILLABLE, "true");
    if (ns != cls.type().xmlNamespace())
        var.setProperty(CodeGeneration::Names::NAMESPACE, ns);
    if (isInline)
        var.setProperty(CodeGeneration::Names::INLINE, "true");
    // A structure with such content is not the built-in type: its own
    // members say so.
    if (!schemaType.empty() && type.name() == builtinTypeMap().get(schemaType).name())
        var.setProperty(CodeGeneration::Names::SCHEMA_TYPE, schemaType);
    cls.addVariable(var);

    int flags = type.valueType() ? 0 : Variable::VF_REFERENCE | Variable::VF_CONST;
    if (repeated)
        flags = Variable::VF_VECTOR | Variable::VF_REFERENCE | Variable::VF_CONST;
    if (selfRef)
        flags |= Variable::VF_SHAREDPTR;
    const auto returnValue = [&](int returnFlags) {
        return AbstractMethod::ParameterPtr(
            new Parameter("", type, 0, returnFlags, optional, false, nillable));
    };
    MethodInfo getter(Utility::getterName(name), Variable::ACC_PUBLIC, true);
    getter.setReturnParameter(returnValue(flags));
    getter.addCode("return " + name + ";");
    MethodInfo setter(Utility::setterName(name), Variable::ACC_PUBLIC);
    setter.addParameter(Parameter("val", type, 0, flags, optional, false, nillable));
    if (!fixed)
        setter.addCode(name + " = val;");
    cls.addMethod(getter);
    cls.addMethod(setter);
    const auto addModifiableGetter = [&](int returnFlags)
    {
        MethodInfo modifiable(Utility::getterName(name), Variable::ACC_PUBLIC);
        modifiable.setReturnParameter(returnValue(returnFlags | (selfRef ? Variable::VF_SHAREDPTR : 0)));
        modifiable.addCode("return " + name + ";");
        cls.addMethod(modifiable);
    };
    // A repeated list member gets one modifiable getter, not two that
    // differ only in their result.
    if (type.name().compare(0, 9, "XSDVector") == 0 && !repeated)
        addModifiableGetter(Variable::VF_REFERENCE);
    if (repeated)
        addModifiableGetter(Variable::VF_VECTOR | Variable::VF_REFERENCE);

    if (!hasDefault && !fixed)
        return;
    // A default applies to one value of a built-in type; a collection or a
    // class has no literal to take it.
    if (repeated || !builtinTypeMap().isBuiltin(type))
    {
        _logger.debug("default value of " + cls.name() + "::" + name + " not representable, left out");
        return;
    }
    const Variable& member = cls.variables().at(order);
    for (Constructor& constr : cls.constructors())
        constr.addInitializer(name + "(" + builtinTypeMap().defaultValue(cls, constr, member, value) + ")");
}

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo
