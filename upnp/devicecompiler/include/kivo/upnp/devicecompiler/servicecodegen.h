#ifndef KIVO_UPNP_DEVICECOMPILER_SERVICECODEGEN_H
#define KIVO_UPNP_DEVICECOMPILER_SERVICECODEGEN_H

#include "kivo/codegeneration/codegenerator.h"
#include "kivo/upnp/devicecompiler/service.h"

#include <map>
#include <string>
#include <vector>

namespace Kivo
{
namespace CppParser
{
class Function;
class NameSpace;
class Struct;
} // namespace CppParser

namespace UPnP
{
class URN;

namespace DeviceCompiler
{

// What the interface and implementation generators share: the output
// namespace in the code model, the naming rules that turn description
// names into C++ names, and the parameters of an action's method.
class ServiceCodeGen
{
public:
    using FunctionToAction = std::map<std::string, Action>;

    // The first state variable of the name; InvalidArgumentException
    // "illegal reference to state variable: <name>" when there is none.
    static const StateVariable& findStateVariable(const Service& service, const std::string& name);
    // Everything but std::string and Kivo::URI.
    static bool isPrimitive(const std::string& type);
    // "const T&" for a primitive type, else T.
    static std::string returnType(const StateVariable& var);
    // The name with every character other than a letter, digit or "_"
    // replaced by "_" and its first letter lower-cased. A name that still
    // is no C++ identifier (empty, starting with a digit, a keyword) is
    // refused with InvalidArgumentException naming it.
    static std::string methodName(const Action& action);
    static std::string parameterName(const Argument& argument);
    // The variable's name, first capital lower-cased, plus the suffix.
    static std::string eventName(const StateVariable& var, const std::string& suffix);
    static std::string identifier(const std::string& name, bool lowerFirst);

    // The C++ names of a service's members. Description names that differ
    // only in characters the naming rules change (case of the first letter,
    // "-" against "_"), or an in and an out argument of one name, would give
    // one C++ name twice; every later one gets "_2", "_3", ... appended, the
    // first free one. Methods take their names first, in document order,
    // then the events; parameters are distinct within their method. The
    // annotations keep the names as written, so the wire is unchanged.
    struct MemberNames
    {
        std::vector<std::string> methods;                 // one per action
        std::vector<std::vector<std::string>> parameters; // per action, one per argument
        std::vector<std::string> events;                  // per state variable; empty when not evented
    };
    // Without an event suffix, only the methods and parameters are named.
    static MemberNames memberNames(const Service& service, const std::string& className,
                                   const std::string* pEventSuffix);

protected:
    ServiceCodeGen(CodeGeneration::CodeGenerator& gen, const std::string& includeDir);
    ~ServiceCodeGen();

    CppParser::Struct* createClass(const std::string& className);
    // Where the header of a class goes: the include directory and the class
    // name with the header extension.
    std::string headerPath(const std::string& className) const;
    // Adds one method per action, recording it in _fctToAction.
    void addMethods(CppParser::Struct* pClass, bool isVirtual, bool withAttributes);

    CodeGeneration::CodeGenerator& _gen;
    CppParser::NameSpace* _pNameSpace;
    std::string _includeDir;
    FunctionToAction _fctToAction;
    const Service* _pService;
    MemberNames _names;
};

// Writes a service's annotated interface class: one pure virtual method per
// action, one event member per evented state variable, a Ptr typedef, a
// constructor and a virtual destructor.
class ServiceInterfaceCodeGen : public ServiceCodeGen
{
public:
    ServiceInterfaceCodeGen(CodeGeneration::CodeGenerator& gen, const std::string& includeDir, bool plinth,
                            const std::string& eventSuffix);
    ~ServiceInterfaceCodeGen();

    void generate(const Service& service, const std::string& className, const URN& serviceType);

private:
    void addEvents(CppParser::Struct* pClass);

    bool _plinth;
    std::string _eventSuffix;
};

// Writes a starting point for a service's implementation: a class derived
// from the interface whose methods log the call, take the object's mutex and
// throw NotImplementedException.
class ServiceImplCodeGen : public ServiceCodeGen
{
public:
    ServiceImplCodeGen(CodeGeneration::CodeGenerator& gen, const std::string& includeDir);
    ~ServiceImplCodeGen();

    // parent is the qualified name of the interface class.
    void generate(const Service& service, const std::string& className, const std::string& parent);

    static void writeMethodBody(const CppParser::Function* pFunction, const CppParser::Struct* pStruct,
                                CodeGeneration::CodeGenerator& gen, void* userArg);

private:
    // Declares the interface class in its C++ namespace of the code model,
    // as written to header (an earlier declaration gets that header).
    static void declareInterface(const std::vector<std::string>& tokens, const std::string& header);

    std::string _parent;
};

} // namespace DeviceCompiler
} // namespace UPnP
} // namespace Kivo

#endif
