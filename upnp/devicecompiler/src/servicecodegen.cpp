#include "kivo/upnp/devicecompiler/servicecodegen.h"

#include "kivo/bugcheck.h"
#include "kivo/codegeneration/cppgenerator.h"
#include "kivo/codegeneration/generatorengine.h"
#include "kivo/codegeneration/identifiers.h"
#include "kivo/codegeneration/names.h"
#include "kivo/codegeneration/utility.h"
#include "kivo/cppparser/function.h"
#include "kivo/cppparser/namespace.h"
#include "kivo/cppparser/struct.h"
#include "kivo/cppparser/typedef.h"
#include "kivo/cppparser/variable.h"
#include "kivo/exception.h"
#include "kivo/path.h"
#include "kivo/stringtokenizer.h"
#include "kivo/upnp/urn.h"

#include <cctype>
#include <set>

namespace Kivo
{
namespace UPnP
{
namespace DeviceCompiler
{

namespace
{

std::string joined(const std::vector<std::string>& tokens, const std::string& separator)
{
    std::string result;
    for (const std::string& token : tokens)
        result += (result.empty() ? "" : separator) + token;
    return result;
}

} // namespace

ServiceCodeGen::ServiceCodeGen(CodeGeneration::CodeGenerator& gen, const std::string& includeDir)
    : _gen(gen), _pNameSpace(&CppParser::NameSpace::root()), _includeDir(includeDir), _pService(nullptr)
{
    std::string qualified;
    for (const std::string& token : CodeGeneration::Utility::nameSpaceComponents(gen.nameSpace()))
    {
        qualified += (qualified.empty() ? "" : "::") + token;
        CppParser::Symbol* pSymbol = CppParser::NameSpace::root().lookup(qualified);
        if (pSymbol && pSymbol->kind() == CppParser::Symbol::KIND_NAMESPACE)
            _pNameSpace = static_cast<CppParser::NameSpace*>(pSymbol);
        else
            _pNameSpace = new CppParser::NameSpace(token, _pNameSpace);
    }
}

ServiceCodeGen::~ServiceCodeGen() = default;

const StateVariable& ServiceCodeGen::findStateVariable(const Service& service, const std::string& name)
{
    const StateVariable* pVariable = service.stateVariable(name);
    if (!pVariable)
        throw InvalidArgumentException("illegal reference to state variable: " + name);
    return *pVariable;
}

bool ServiceCodeGen::isPrimitive(const std::string& type)
{
    return !isPassedByReference(type);
}

std::string ServiceCodeGen::returnType(const StateVariable& var)
{
    return isPrimitive(var.type()) ? "const " + var.type() + "&" : var.type();
}

std::string ServiceCodeGen::identifier(const std::string& name, bool lowerFirst)
{
    std::string result = name;
    for (char& c : result)
    {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f)
            throw InvalidArgumentException("Control character in name in service description", name);
        if (!(u < 0x80 && (std::isalnum(u) || c == '_')))
            c = '_';
    }
    if (lowerFirst && !result.empty() && std::isupper(static_cast<unsigned char>(result[0])))
        result[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(result[0])));
    if (result.empty() || std::isdigit(static_cast<unsigned char>(result[0])) ||
        CodeGeneration::isReservedWord(result))
        throw InvalidArgumentException("Name in service description gives no C++ identifier", name);
    return result;
}

std::string ServiceCodeGen::methodName(const Action& action)
{
    return identifier(action.name(), true);
}

std::string ServiceCodeGen::parameterName(const Argument& argument)
{
    return identifier(argument.name(), true);
}

std::string ServiceCodeGen::eventName(const StateVariable& var, const std::string& suffix)
{
    return identifier(var.name() + suffix, true);
}

ServiceCodeGen::MemberNames ServiceCodeGen::memberNames(const Service& service, const std::string& className,
                                                        const std::string* pEventSuffix)
{
    MemberNames names;
    std::set<std::string> members{className, "Ptr"};
    for (const Action& action : service.actions())
    {
        names.methods.push_back(CodeGeneration::distinctName(methodName(action), members));
        std::set<std::string> parameters;
        names.parameters.emplace_back();
        for (const Argument& argument : action.arguments())
            names.parameters.back().push_back(
                CodeGeneration::distinctName(parameterName(argument), parameters));
    }
    for (const StateVariable& var : service.stateVariables())
    {
        const bool named = pEventSuffix && var.sendEvents();
        names.events.push_back(named ? CodeGeneration::distinctName(eventName(var, *pEventSuffix), members)
                                     : "");
    }
    return names;
}

void ServiceImplCodeGen::declareInterface(const std::vector<std::string>& tokens, const std::string& header)
{
    KIVO_ASSERT(!tokens.empty());
    CppParser::NameSpace* pNameSpace = &CppParser::NameSpace::root();
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i)
    {
        CppParser::Symbol* pSymbol = pNameSpace->findOwn(tokens[i]);
        pNameSpace = pSymbol && pSymbol->kind() == CppParser::Symbol::KIND_NAMESPACE
                         ? static_cast<CppParser::NameSpace*>(pSymbol)
                         : new CppParser::NameSpace(tokens[i], pNameSpace);
    }
    CppParser::Symbol* pSymbol = pNameSpace->findOwn(tokens.back());
    CppParser::Struct* pInterface = pSymbol && pSymbol->kind() == CppParser::Symbol::KIND_STRUCT
                                        ? static_cast<CppParser::Struct*>(pSymbol)
                                        : new CppParser::Struct("class " + tokens.back(), true, pNameSpace);
    pInterface->setFileName(header);
}

std::string ServiceCodeGen::headerPath(const std::string& className) const
{
    Path header(_includeDir);
    header.makeDirectory();
    header.setFileName(className + ".h");
    return header.toString();
}

CppParser::Struct* ServiceCodeGen::createClass(const std::string& className)
{
    const std::string& library = _gen.libraryName();
    CppParser::Struct* pClass = new CppParser::Struct(
        "class " + (library.empty() ? std::string(" ") : library + "_API ") + className, true, _pNameSpace);
    pClass->setFileName(headerPath(className));
    pClass->setPackage(library);
    pClass->setLibrary(library);
    return pClass;
}

void ServiceCodeGen::addMethods(CppParser::Struct* pClass, bool isVirtual, bool withAttributes)
{
    for (std::size_t i = 0; i < _pService->actions().size(); ++i)
    {
        const Action& action = _pService->actions()[i];
        const std::string& name = _names.methods[i];
        _fctToAction.emplace(name, action);
        std::string decl = isVirtual ? "virtual " : "";
        if (action.hasReturnValue())
            decl +=
                returnType(findStateVariable(*_pService, action.returnValue().relatedStateVariable())) + " ";
        else
            decl += "void ";
        CppParser::Function* pFunction = new CppParser::Function(decl + name, pClass);
        for (std::size_t j = 0; j < action.arguments().size(); ++j)
        {
            const Argument& argument = action.arguments()[j];
            const std::string& type = findStateVariable(*_pService, argument.relatedStateVariable()).type();
            const std::string& param = _names.parameters[i][j];
            const std::string paramDecl =
                (argument.direction() == Argument::DIR_OUT ? outParameterType(type) : inParameterType(type)) +
                " " + param;
            pFunction->addParameter(new CppParser::Parameter(paramDecl, pFunction));
            if (withAttributes)
            {
                pFunction->attributes().set(
                    "$" + param, "{name=" + CodeGeneration::Utility::quoted(argument.name()) +
                                     (argument.direction() == Argument::DIR_OUT ? ", direction=out}" : "}"));
            }
        }
        if (withAttributes)
        {
            pFunction->attributes().set(CodeGeneration::Names::NAME, action.name());
            pFunction->attributes().set(CodeGeneration::Names::REPLY_NAME, action.name() + "Response");
            if (action.isOptional())
                pFunction->attributes().set(CodeGeneration::Names::OPTIONAL, "true");
            pFunction->makePureVirtual();
        }
    }
}

ServiceInterfaceCodeGen::ServiceInterfaceCodeGen(CodeGeneration::CodeGenerator& gen,
                                                 const std::string& includeDir, bool plinth,
                                                 const std::string& eventSuffix)
    : ServiceCodeGen(gen, includeDir), _plinth(plinth), _eventSuffix(eventSuffix)
{
}

ServiceInterfaceCodeGen::~ServiceInterfaceCodeGen() = default;

void ServiceInterfaceCodeGen::generate(const Service& service, const std::string& className,
                                       const URN& serviceType)
{
    _fctToAction.clear();
    _pService = &service;
    _names = memberNames(service, className, &_eventSuffix);
    CppParser::Struct* pClass = createClass(className);
    new CppParser::TypeDef("typedef Kivo::SharedPtr<" + className + "> Ptr", pClass);
    if (_plinth)
    {
        _gen.addInclude("kivo/plinth/service.h");
        pClass->addBase("Kivo::Plinth::Service", CppParser::Symbol::ACCESS_PUBLIC, false);
    }
    _gen.addInclude("kivo/sharedptr.h");
    _gen.addInclude("kivo/uri.h");
    _gen.addInclude("kivo/basicevent.h");
    _gen.addInclude("kivo/types.h");
    for (const StateVariable& var : service.stateVariables())
    {
        if (var.type() == "Kivo::DateTime")
            _gen.addInclude("kivo/datetime.h");
    }
    pClass->attributes().set(CodeGeneration::Names::REMOTE, "");
    pClass->attributes().set(CodeGeneration::Names::NAMESPACE, serviceType.toString());

    addEvents(pClass);
    CppParser::Function* pConstructor = new CppParser::Function(className, pClass);
    pConstructor->setDocumentation(" Creates a " + className + ".");
    CppParser::Function* pDestructor = new CppParser::Function("virtual ~" + className, pClass);
    pDestructor->setDocumentation(" Destroys the " + className + ".");
    addMethods(pClass, true, true);

    CodeGeneration::GeneratorEngine engine;
    engine.generate(pClass, _gen, this, true, true);
}

void ServiceInterfaceCodeGen::addEvents(CppParser::Struct* pClass)
{
    for (std::size_t i = 0; i < _pService->stateVariables().size(); ++i)
    {
        const StateVariable& var = _pService->stateVariables()[i];
        if (!var.sendEvents())
            continue;
        const std::string& type = var.type();
        const std::string separator = !type.empty() && type.back() == '>' ? " > " : "> ";
        CppParser::Variable* pEvent =
            new CppParser::Variable("Kivo::BasicEvent<const " + type + separator + _names.events[i], pClass);
        pEvent->attributes().set(CodeGeneration::Names::NAME, var.name());
        pEvent->attributes().set(CodeGeneration::Names::ONEWAY, "true");
        if (var.isOptional())
            pEvent->attributes().set(CodeGeneration::Names::OPTIONAL, "true");
    }
}

ServiceImplCodeGen::ServiceImplCodeGen(CodeGeneration::CodeGenerator& gen, const std::string& includeDir)
    : ServiceCodeGen(gen, includeDir)
{
}

ServiceImplCodeGen::~ServiceImplCodeGen() = default;

void ServiceImplCodeGen::generate(const Service& service, const std::string& className,
                                  const std::string& parent)
{
    KIVO_ASSERT(!parent.empty());
    _parent = parent;
    _fctToAction.clear();
    _pService = &service;
    const std::vector<std::string> tokens = CodeGeneration::Utility::nameSpaceComponents(parent);
    const std::string shortName = tokens.empty() ? parent : tokens.back();
    // The names of the interface's methods, so that every method overrides;
    // events, which take their names after the methods, are not written here.
    _names = memberNames(service, shortName, nullptr);
    CppParser::Struct* pClass = createClass(className);

    CppParser::Variable* pLogger = new CppParser::Variable("Kivo::Logger& _logger", pClass);
    pLogger->setAccess(CppParser::Symbol::ACCESS_PRIVATE);
    _gen.addInclude("kivo/mutex.h");
    (new CppParser::Variable("Kivo::FastMutex _mutex", pClass))->setAccess(CppParser::Symbol::ACCESS_PRIVATE);

    pClass->setDocumentation(" This is an implementation of the UPnP " + shortName + " service.");
    pClass->addDocumentation("");
    pClass->addDocumentation(" Note: This header file and the accompanying source file will not be");
    pClass->addDocumentation(" overwritten or modified by the code generator.");
    // The interface is known by the header it is written to, in the same
    // include directory: the base class's include then follows the
    // configured folders, not the C++ namespace, which need not name one.
    declareInterface(tokens, headerPath(shortName));
    pClass->addBase(parent, CppParser::Symbol::ACCESS_PUBLIC, false);
    pClass->resolveBases();
    if (auto* pCpp = dynamic_cast<CodeGeneration::CppGenerator*>(&_gen))
        pCpp->addSimpleConstrMapping(pLogger, "Kivo::Logger::get(\"" + joined(tokens, ".") + "Impl\")");
    _gen.addInclude("kivo/logger.h");

    CppParser::Function* pConstructor = new CppParser::Function(className, pClass);
    pConstructor->setDocumentation(" Creates a " + className + ".");
    CppParser::Function* pDestructor = new CppParser::Function("virtual ~" + className, pClass);
    pDestructor->setDocumentation(" Destroys the " + className + ".");
    addMethods(pClass, false, false);

    CodeGeneration::GeneratorEngine engine;
    for (const auto& entry : _fctToAction)
        engine.registerCallback(entry.first, &ServiceImplCodeGen::writeMethodBody);
    engine.generate(pClass, _gen, this, true, true);
}

void ServiceImplCodeGen::writeMethodBody(const CppParser::Function* pFunction, const CppParser::Struct*,
                                         CodeGeneration::CodeGenerator& gen, void* userArg)
{
    ServiceImplCodeGen& sgen = *static_cast<ServiceImplCodeGen*>(userArg);
    auto it = sgen._fctToAction.find(pFunction->name());
    KIVO_ASSERT(it != sgen._fctToAction.end());
    const std::string& action = it->second.name();
    gen.writeMethodImplementation("_logger.debug(\"Entering " + pFunction->fullName() + "()\");");
    gen.writeMethodImplementation("Kivo::FastMutex::ScopedLock lock(_mutex);");
    gen.writeMethodImplementation("");
    gen.writeMethodImplementation("// TODO: Add implementation for action " + action + " here.");
    gen.writeMethodImplementation("throw Kivo::NotImplementedException(" +
                                  CodeGeneration::Utility::stringLiteral("Action: " + action) + ");");
}

} // namespace DeviceCompiler
} // namespace UPnP
} // namespace Kivo
