#ifndef KIVO_XSD_CODEGEN_METHOD_H
#define KIVO_XSD_CODEGEN_METHOD_H

#include "kivo/sharedptr.h"
#include "kivo/xsd/codegen/propertyholder.h"
#include "kivo/xsd/codegen/variable.h"

#include <map>
#include <string>
#include <vector>

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

class ClassInfo;

// What constructors, destructors and methods of a generated class share: a
// name, access and qualifiers, parameters by position, an optional return
// value (shared between copies), body lines and comment lines.
class AbstractMethod : public PropertyHolder
{
public:
    using Parameters = std::map<unsigned, Parameter>;
    using ParameterPtr = Kivo::SharedPtr<Parameter>;
    using Lines = std::vector<std::string>;

    // An empty name fails the assertion "!_name.empty()".
    AbstractMethod(const std::string& name, int access, bool isConst, bool isStatic, bool isVirtual,
                   bool isPureVirtual);

    const std::string& name() const { return _name; }
    int access() const { return _access; }
    bool isConst() const { return _isConst; }
    bool isStatic() const { return _isStatic; }
    bool isVirtual() const { return _isVirtual; }
    bool isPureVirtual() const { return _isPureVirtual; }
    const Parameters& parameters() const { return _parameters; }
    // Null for a method returning nothing.
    const ParameterPtr& returnParameter() const { return _returnParameter; }
    // Adds the shared-pointer flag to the result and every parameter.
    void holdValuesByPointer();
    const Lines& code() const { return _code; }
    const Lines& comments() const { return _comments; }

    // Appends the line trimmed of white space at both ends.
    void addCode(const std::string& line);

protected:
    // A position already taken fails the assertion "ok".
    void insertParameter(const Parameter& p);

    std::string _name;
    int _access;
    bool _isConst;
    bool _isStatic;
    bool _isVirtual;
    bool _isPureVirtual;
    Parameters _parameters;
    ParameterPtr _returnParameter;
    Lines _code;
    Lines _comments;
};

class Constructor : public AbstractMethod
{
public:
    Constructor(const ClassInfo& cls, int access);

    void addParameter(const Parameter& p) { insertParameter(p); }
    // Trims the text and drops one trailing ",".
    void addInitializer(const std::string& text);
    const Lines& initializers() const { return _initializers; }

private:
    Lines _initializers;
};

class Destructor : public AbstractMethod
{
public:
    // Named "~", public and virtual.
    Destructor();
    Destructor(const ClassInfo& cls, int access, bool isVirtual);
};

class MethodInfo : public AbstractMethod
{
public:
    MethodInfo(const std::string& name, int access, bool isConst = false, bool isStatic = false,
               bool isVirtual = false, bool isPureVirtual = false);

    void addParameter(const Parameter& p) { insertParameter(p); }
    // A null pointer makes the method return nothing.
    void setReturnParameter(const ParameterPtr& pReturn) { _returnParameter = pReturn; }
};

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo

#endif
