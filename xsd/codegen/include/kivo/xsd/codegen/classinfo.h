#ifndef KIVO_XSD_CODEGEN_CLASSINFO_H
#define KIVO_XSD_CODEGEN_CLASSINFO_H

#include "kivo/xsd/codegen/method.h"
#include "kivo/xsd/codegen/typeinfo.h"
#include "kivo/xsd/codegen/variable.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

// The description of one generated class: its type, base class, members by
// position, methods by name (overloads in the order added), constructors,
// destructor and the extra includes of its implementation file.
class ClassInfo : public PropertyHolder
{
public:
    using Variables = std::map<unsigned, Variable>;
    using Methods = std::multimap<std::string, MethodInfo>;
    using Constructors = std::vector<Constructor>;
    using Includes = std::set<std::string>;

    ClassInfo(const std::string& name, const std::string& cppNamespace, const std::string& xmlNamespace,
              const std::string& header, const std::string& exportMacro);

    const std::string& name() const { return _type.name(); }
    const std::string& cppNamespace() const { return _type.cppNamespace(); }
    const Variables& variables() const { return _variables; }
    bool hasVariableNamed(const std::string& name) const { return _variableNames.count(name) != 0; }
    const Methods& methods() const { return _methods; }
    const Constructors& constructors() const { return _constructors; }
    Constructors& constructors() { return _constructors; }
    const Destructor& destructor() const { return _destructor; }
    const TypeInfo& type() const { return _type; }
    const TypeInfo& parent() const { return _parent; }
    const std::string& exportMacro() const { return _exportMacro; }
    const Includes& sourceIncludes() const { return _sourceIncludes; }
    const Includes& systemSourceIncludes() const { return _systemSourceIncludes; }

    // An order value already used fails the assertion "ok".
    void addVariable(const Variable& v);
    void addMethod(const MethodInfo& m);
    // The constructor must be one of this class ("constr.name() == name()").
    void addConstructor(const Constructor& constr);
    void setDestructor(int access, bool isVirtual);
    void setParent(const TypeInfo& t) { _parent = t; }
    // Makes the member of the given order a shared pointer, with its
    // accessors: a class it lies on a containment cycle with can then be
    // declared ahead instead of included.
    void holdMemberByPointer(unsigned order);
    void addInclude(const std::string& header, bool system);
    // Sets a property of the member of the given order.
    void setVariableProperty(unsigned order, const std::string& key, const std::string& value)
    {
        _variables.at(order).setProperty(key, value);
    }

private:
    Variables _variables;
    std::set<std::string> _variableNames;
    Methods _methods;
    Constructors _constructors;
    Destructor _destructor;
    TypeInfo _type;
    TypeInfo _parent;
    std::string _exportMacro;
    Includes _sourceIncludes;
    Includes _systemSourceIncludes;
};

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo

#endif
