/*
 * Holds the in-memory description of the C++ classes to be generated: their types, variables,
 * methods, constructors and includes. A ClassInfo is filled step by step and keeps copies of what
 * it is given, so changing an object after adding it does not change the class. Variables and
 * parameters are keyed by an order number, methods by name. Holding a member by pointer is a later
 * change to a filled class: it flags the variable and the values of its accessors, so these have
 * to be added first.
 */
#include "kivo/bugcheck.h"
#include "kivo/exception.h"
#include "kivo/stringfunctions.h"
#include "kivo/xsd/codegen/classinfo.h"
#include "kivo/xsd/codegen/method.h"
#include "kivo/xsd/codegen/propertyholder.h"
#include "kivo/xsd/codegen/typeinfo.h"
#include "kivo/xsd/codegen/utility.h"
#include "kivo/xsd/codegen/variable.h"

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

void PropertyHolder::setProperty(const std::string& name, const std::string& value)
{
    // The insertion does not replace an entry already stored under the name, so a second call
    // cannot be used to change a property.
    _properties.insert(Properties::value_type(name, value));
}

// An unset property throws, while one set to the empty string is returned as such. Callers that
// are unsure ask hasProperty first.
const std::string& PropertyHolder::getProperty(const std::string& name) const
{
    Properties::const_iterator it = _properties.find(name);
    if (it == _properties.end())
        throw Kivo::NotFoundException(name);
    return it->second;
}

TypeInfo::TypeInfo() : _systemHeader(false), _isVector(false), _optional(false), _valueType(false) {}

// The qualified name is always joined with "::", so an empty C++ namespace and the name "int" give
// "::int". A new type is never optional; that is set afterwards.
TypeInfo::TypeInfo(const std::string& name, const std::string& cppNamespace, const std::string& xmlNamespace,
                   const std::string& header, bool systemHeader, bool isVector, bool valueType)
    : _name(name), _cppNamespace(cppNamespace), _xmlNamespace(xmlNamespace),
      _qualifiedName(cppNamespace + "::" + name), _header(header), _systemHeader(systemHeader),
      _isVector(isVector), _optional(false), _valueType(valueType)
{
}

// Orders by name and then by C++ namespace. Types that differ only in header, XML namespace or
// flags count as equal in an ordered container.
bool TypeInfo::operator<(const TypeInfo& other) const
{
    if (_name != other._name)
        return _name < other._name;
    return _cppNamespace < other._cppNamespace;
}

Variable::Variable(const std::string& name, const TypeInfo& type, int access, unsigned order, int flags,
                   bool optional, bool nillable)
    : _name(name), _type(type), _order(order), _flags(flags), _optional(optional), _nillable(nillable),
      _access(access)
{
}

Parameter::Parameter(const std::string& name, const TypeInfo& type, unsigned order, int flags, bool optional,
                     bool header, bool nillable)
    : Variable(name, type, ACC_PUBLIC, order, flags, optional, nillable), _header(header), _direction(DIR_IN)
{
}

AbstractMethod::AbstractMethod(const std::string& name, int access, bool isConst, bool isStatic,
                               bool isVirtual, bool isPureVirtual)
    : _name(name), _access(access), _isConst(isConst), _isStatic(isStatic), _isVirtual(isVirtual),
      _isPureVirtual(isPureVirtual), _returnParameter(nullptr)
{
    KIVO_ASSERT(!_name.empty());
}

void AbstractMethod::addCode(const std::string& line)
{
    _code.push_back(Kivo::trim(line));
}

void AbstractMethod::holdValuesByPointer()
{
    if (_returnParameter)
    {
        // The flag goes on a copy that then replaces the old return parameter, so another holder
        // of the old pointer keeps it unflagged.
        ParameterPtr pReturn(new Parameter(*_returnParameter));
        pReturn->setFlags(pReturn->flags() | Variable::VF_SHAREDPTR);
        _returnParameter = pReturn;
    }
    for (auto& entry : _parameters)
        entry.second.setFlags(entry.second.flags() | Variable::VF_SHAREDPTR);
}

void AbstractMethod::insertParameter(const Parameter& p)
{
    // The order number is the parameter's key, and two parameters of one method must not share it.
    const bool ok = _parameters.insert(Parameters::value_type(p.order(), p)).second;
    KIVO_ASSERT(ok);
}

Constructor::Constructor(const ClassInfo& cls, int access)
    : AbstractMethod(cls.name(), access, false, false, false, false)
{
}

void Constructor::addInitializer(const std::string& text)
{
    std::string line = Kivo::trim(text);
    // One trailing comma is dropped, so "_a(a)," and "_a(a)" are stored alike.
    if (!line.empty() && line[line.size() - 1] == ',')
        line.erase(line.size() - 1);
    _initializers.push_back(line);
}

// Lets a destructor exist before its class is known. The bare "~" satisfies the assertion that a
// method's name is not empty.
Destructor::Destructor() : AbstractMethod("~", Variable::ACC_PUBLIC, false, false, true, false) {}

Destructor::Destructor(const ClassInfo& cls, int access, bool isVirtual)
    : AbstractMethod("~" + cls.name(), access, false, false, isVirtual, false)
{
}

MethodInfo::MethodInfo(const std::string& name, int access, bool isConst, bool isStatic, bool isVirtual,
                       bool isPureVirtual)
    : AbstractMethod(name, access, isConst, isStatic, isVirtual, isPureVirtual)
{
}

ClassInfo::ClassInfo(const std::string& name, const std::string& cppNamespace,
                     const std::string& xmlNamespace, const std::string& header,
                     const std::string& exportMacro)
    : _type(name, cppNamespace, xmlNamespace, header, false, false, false), _exportMacro(exportMacro)
{
    // Assigned in the body because the destructor's name is built from the name of this class,
    // which must be set by then.
    _destructor = Destructor(*this, Variable::ACC_PUBLIC, true);
}

void ClassInfo::addVariable(const Variable& v)
{
    const bool ok = _variables.insert(Variables::value_type(v.order(), v)).second;
    KIVO_ASSERT(ok);
    _variableNames.insert(v.name());
}

void ClassInfo::holdMemberByPointer(unsigned order)
{
    // An order number without a variable throws here, before anything is flagged.
    Variable& var = _variables.at(order);
    var.setFlags(var.flags() | Variable::VF_SHAREDPTR);
    for (const std::string& name : {Utility::getterName(var.name()), Utility::setterName(var.name())})
    {
        // Overloads share a name, so each getter and setter under it is changed. A member without
        // accessors gives an empty range.
        const auto range = _methods.equal_range(name);
        for (auto it = range.first; it != range.second; ++it)
            it->second.holdValuesByPointer();
    }
}

void ClassInfo::addMethod(const MethodInfo& m)
{
    // A multimap keeps equal keys in the order of insertion.
    _methods.insert(_methods.end(), Methods::value_type(m.name(), m));
}

void ClassInfo::addConstructor(const Constructor& constr)
{
    // A constructor takes its name from the class it was built for, so one made for a class of
    // another name is caught here.
    KIVO_ASSERT(constr.name() == name());
    _constructors.push_back(constr);
}

void ClassInfo::setDestructor(int access, bool isVirtual)
{
    _destructor = Destructor(*this, access, isVirtual);
}

void ClassInfo::addInclude(const std::string& header, bool system)
{
    if (system)
        _systemSourceIncludes.insert(header);
    else
        _sourceIncludes.insert(header);
}

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo
