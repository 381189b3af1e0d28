/*
 * Writes C++ classes from parsed symbols to two streams, a header and a source. The calls have to
 * follow the nesting of the output: beginFile(), includes, namespace, beginClass(), methods and
 * variables, then the matching end calls. beginClass() and beginMethod() store the current class
 * and function, which later calls read to decide where text goes. Bodies normally go to the
 * source; those of class and function templates stay inside the class, and those of other inline
 * functions are held back until endClass() writes them below it.
 */
#include "kivo/codegeneration/cppgenerator.h"

#include "kivo/bugcheck.h"
#include "kivo/codegeneration/names.h"
#include "kivo/codegeneration/utility.h"
#include "kivo/cppparser/function.h"
#include "kivo/cppparser/struct.h"
#include "kivo/cppparser/typedef.h"
#include "kivo/cppparser/utility.h"
#include "kivo/cppparser/variable.h"
#include "kivo/stringfunctions.h"

namespace Kivo
{
namespace CodeGeneration
{

namespace
{

// "\t" + text, each embedded line end followed by the same indent.
std::string indented(const std::string& text, const std::string& indent)
{
    // A text that itself ends in a line end gets a last line holding just the indent.
    return indent + CppParser::Utility::replace(text, "\n", "\n" + indent);
}

// Accepts both kinds of slash and strips just the last extension, so "src/Foo.gen.h" gives
// "Foo.gen". Without a dot rfind() returns npos and the name is kept whole. An empty path gives an
// empty name, for which beginFile() has a fallback.
std::string baseNameOf(const std::string& path)
{
    std::string::size_type slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.rfind('.'));
}

} // namespace

CppGenerator::CppGenerator(const std::string& nameSpace, const std::string& libraryName, bool flatIncludes,
                           const std::string& copyright, std::ostream& header, std::ostream& source)
    : CodeGenerator(nameSpace, libraryName, flatIncludes, copyright), _header(header), _source(source),
      _inInlineFct(false), _headerOnly(false), _inPureVirtualFct(false),
      _access(CppParser::Symbol::ACCESS_PUBLIC), _pStruct(nullptr), _pFunc(nullptr), _writeAttributes(false),
      _writeTimestamp(true)
{
}

CppGenerator::~CppGenerator() = default;

// The text goes between the parentheses of the member's initializer and takes precedence over the
// value initializerList() would find by itself. The key is the address of the variable, so it has
// to be the same object that the class lists among its variables.
void CppGenerator::addSimpleConstrMapping(const CppParser::Variable* pVariable, const std::string& text)
{
    _simpleConstrMapping.emplace(pVariable, text);
}

void CppGenerator::beginFile(const CppParser::Struct* pStruct, const std::string& module,
                             const std::string& library, const std::string& package)
{
    KIVO_ASSERT_NOT_NULL(pStruct);
    // The definitions of a template must be visible where it is instantiated, so a class template
    // is written to the header alone.
    _headerOnly = (pStruct->flags() & CppParser::Struct::STRUCT_TEMPLATE) != 0;
    std::string baseName = baseNameOf(pStruct->fileName());
    if (baseName.empty())
        baseName = pStruct->name();
    Utility::writeFileHeader(_header, baseName + Names::HEADER_EXT, library, package, module, copyright(),
                             _writeTimestamp);

    // Specializations share the name of their primary template, so the argument is added to keep
    // the guards apart. A declaration ending in "Foo<Bar::Baz>" gives "Foo_Bar_Baz"; "::" is
    // replaced because a macro name cannot contain colons.
    std::string guardName = pStruct->name();
    if (pStruct->flags() & CppParser::Struct::STRUCT_TEMPLATE_SPECIALIZATION)
    {
        const std::string& decl = pStruct->declaration();
        std::string::size_type templTypeStart = decl.rfind('<');
        std::string::size_type templTypeEnd = decl.rfind('>');
        KIVO_ASSERT(templTypeStart != std::string::npos && templTypeEnd != std::string::npos);
        std::string templParam =
            templTypeEnd > templTypeStart
                ? trim(decl.substr(templTypeStart + 1, templTypeEnd - templTypeStart - 1))
                : std::string();
        templParam = CppParser::Utility::replace(templParam, "::", "_");
        KIVO_ASSERT(!templParam.empty());
        guardName += "_" + templParam;
    }
    // Kept until endFile(), which repeats the name behind the #endif.
    _includeGuard = Utility::includeGuard(libraryName(), guardName);
    Utility::writeIncludeGuard(_header, libraryName(), guardName);

    if (!_headerOnly)
    {
        Utility::writeFileHeader(_source, baseName + Names::SOURCE_EXT, library, package, module, copyright(),
                                 _writeTimestamp);
        // The source includes the header first, so that the class is declared before its members
        // are defined.
        _source << "#include \"" << Utility::includeFile(pStruct, flatIncludes()) << "\"\n";
    }
}

void CppGenerator::endFile()
{
    // Closes the #ifndef opened by beginFile(). The stored guard name is cleared afterwards so
    // that it cannot turn up in the next file.
    _header << "#endif";
    if (!_includeGuard.empty())
        _header << " // " << _includeGuard;
    _includeGuard.clear();
    _header << "\n\n";
}

void CppGenerator::writeInclude(const std::string& file, bool inHeader)
{
    (inHeader ? _header : _source) << "#include \"" << file << "\"\n";
}

// System includes go to the header even when there is a source, since a base class from the
// standard library must be known where the class is declared.
void CppGenerator::writeSystemInclude(const std::string& file)
{
    _header << "#include <" << file << ">\n";
}

void CppGenerator::beginNameSpace(const std::string& nameSpace)
{
    beginNameSpace(nameSpace, !_headerOnly);
}

// Opens the namespace in the header and, if withSource is set, in the source as well.
// writeFwdDecls() passes false, because its blocks exist in the header alone. An empty namespace
// yields nothing but blank lines.
void CppGenerator::beginNameSpace(const std::string& nameSpace, bool withSource)
{
    const std::vector<std::string> parts = Utility::nameSpaceComponents(nameSpace);
    _header << "\n\n";
    if (withSource)
        _source << "\n\n";
    if (parts.empty())
        return;
    Utility::writeNameSpaceBegin(_header, nameSpace);
    if (withSource)
        Utility::writeNameSpaceBegin(_source, nameSpace);
    _header << "\n\n";
    if (withSource)
        _source << "\n\n";
}

void CppGenerator::endNameSpace(const std::string& nameSpace)
{
    endNameSpace(nameSpace, !_headerOnly);
}

// withSource needs the same value as in the matching beginNameSpace(), or the braces in the source
// do not balance.
void CppGenerator::endNameSpace(const std::string& nameSpace, bool withSource)
{
    const std::vector<std::string> parts = Utility::nameSpaceComponents(nameSpace);
    if (parts.empty())
    {
        _header << "\n\n";
        return;
    }
    Utility::writeNamedNameSpaceEnd(_header, nameSpace);
    if (withSource)
        Utility::writeNamedNameSpaceEnd(_source, nameSpace);
    _header << "\n\n";
    if (withSource)
        _source << "\n";
}

// Declares the classes in the header and includes their files in the source. A change of namespace
// closes the open block and starts another; the ordering of FwdDecl keeps this to one block for
// each namespace. For example, A::X, A::Y and B::Z give a block for A with two classes and a block
// for B with one.
void CppGenerator::writeFwdDecls(const FwdDecls& fwdDecls)
{
    bool first = true;
    bool blockOpen = false;
    std::string blockNameSpace;
    for (const FwdDecl& decl : fwdDecls)
    {
        // The header already includes this file, so the class needs no declaration.
        if (includes().count(decl.includeFile) || systemIncludes().count(decl.includeFile))
            continue;
        // There is no source to hold the include, and the bodies in the header may need the
        // complete class, so the header includes the file itself.
        if (_headerOnly)
        {
            _header << "#include \"" << decl.includeFile << "\"\n";
            continue;
        }
        if (first)
            _header << "\n\n";
        // The test of first is needed for a first class in the global namespace: its empty
        // namespace equals the initial blockNameSpace, and without the test no block would be
        // marked as open.
        if (first || decl.nameSpace != blockNameSpace)
        {
            if (blockOpen)
            {
                _header << "\n\n";
                endNameSpace(blockNameSpace, false);
            }
            beginNameSpace(decl.nameSpace, false);
            blockNameSpace = decl.nameSpace;
            blockOpen = true;
        }
        first = false;
        _header << "class " << decl.className << ";\n";
        _source << "#include \"" << decl.includeFile << "\"\n";
    }
    if (blockOpen)
    {
        _header << "\n\n";
        endNameSpace(blockNameSpace, false);
    }
}

void CppGenerator::beginClass(const CppParser::Struct* pStruct, const Properties&)
{
    KIVO_ASSERT_NOT_NULL(pStruct);
    // Both values outlive this call: the struct serves as scope for type lookups and initializers,
    // the name qualifies the definitions outside the class.
    _pStruct = pStruct;
    _className = pStruct->name();
    Utility::writeClassDeclaration(_header, libraryName(), pStruct, _writeAttributes);
    _header << Names::PUBLIC << ":\n";
    // Records the label just written, so that public members coming next do not get a second one.
    _access = CppParser::Symbol::ACCESS_PUBLIC;
}

void CppGenerator::changeAccess(CppParser::Symbol::Access access)
{
    // _access mirrors the last label in the header, so a label is needed just when the access
    // differs. Code that writes a label by another way has to update it too.
    if (access == _access)
        return;
    _header << Utility::accessKeyword(access) << ":\n";
    _access = access;
}

// Tells whether the current function is written with its body inside the class. The answer depends
// on _pFunc, so beginMethod(), writeMethodImplementation() and endMethod() agree only as long as
// _pFunc stays unchanged between them.
bool CppGenerator::inClassForm() const
{
    return _headerOnly || (_pFunc && (_pFunc->flags() & CppParser::Function::FUNC_TEMPLATE));
}

// Default values are wrapped in the resolved parameter type: "int n" with the default 5 becomes
// "int n = int(5)". They are requested for the declaration alone, because C++ does not allow a
// definition outside the class to repeat them.
std::string CppGenerator::parameterList(const CppParser::Function* pFunction, bool withDefaults) const
{
    std::string result;
    for (auto it = pFunction->begin(); it != pFunction->end(); ++it)
    {
        if (!result.empty())
            result += ", ";
        result += (*it)->declaration();
        if (withDefaults && (*it)->hasDefaultValue())
            result +=
                " = " + Utility::resolveType(_pStruct, (*it)->type()) + "(" + (*it)->defaultValue() + ")";
    }
    return result;
}

// Stops before any semicolon or line end, because beginMethod() continues the line differently for
// a plain declaration and for a function with its body in the class.
void CppGenerator::writeDeclarationLine(std::ostream& out, const CppParser::Function* pFunction)
{
    const int flags = pFunction->flags();
    if (_writeAttributes)
        Utility::writeAttributes(out, pFunction->attributes(), 1);
    out << "\t";
    if (flags & (CppParser::Function::FUNC_VIRTUAL | CppParser::Function::FUNC_PURE_VIRTUAL))
        out << Names::VIRTUAL << " ";
    if (flags & CppParser::Function::FUNC_STATIC)
        out << Names::STATIC << " ";
    // Constructors have no return type, and an empty one must not leave a stray space.
    if (!pFunction->returnType().empty())
        out << pFunction->returnType() << " ";
    out << pFunction->name() << "(" << parameterList(pFunction, true)
        << ((flags & CppParser::Function::FUNC_CONST) ? ") const" : ")");
    if (flags & CppParser::Function::FUNC_PURE_VIRTUAL)
        out << " = 0";
}

// Opens a definition outside the class, in the source or, for a deferred inline function, in the
// header. The keywords virtual and static are left out because C++ accepts them only inside the
// class. The closing brace is up to endMethod() or endClass().
void CppGenerator::writeDefinitionHead(std::ostream& out, const CppParser::Function* pFunction)
{
    KIVO_ASSERT(!_inPureVirtualFct);
    const int flags = pFunction->flags();
    if (flags & CppParser::Function::FUNC_INLINE)
        out << "inline ";
    if (!pFunction->returnType().empty())
        out << pFunction->returnType() << " ";
    out << _className << "::" << pFunction->name() << "(" << parameterList(pFunction, false);
    if (pFunction->isConstructor())
        out << ")" << initializerList(pFunction) << "\n{\n";
    else if (flags & CppParser::Function::FUNC_CONST)
        out << ") const\n{\n";
    else
        out << ")\n{\n";
}

// Picks the base constructor that shares the most parameters with pConstructor and returns its
// parameter names as arguments. With a constructor taking (name, size) and base constructors
// taking (name) and (name, size), the counts are 1 and 2, so the result is "name, size".
std::string CppGenerator::baseArguments(const CppParser::Function* pConstructor,
                                        const CppParser::Struct* pBase) const
{
    CppParser::Struct::Functions candidates;
    pBase->constructors(candidates);
    const CppParser::Function* pBest = nullptr;
    std::size_t bestCount = 0;
    for (const CppParser::Function* pCandidate : candidates)
    {
        std::size_t count = 0;
        for (auto own = pConstructor->begin(); own != pConstructor->end(); ++own)
        {
            for (auto other = pCandidate->begin(); other != pCandidate->end(); ++other)
            {
                // Name and type must both match. Each type is resolved in the scope of its own
                // class, so that a typedef and the type it stands for compare equal.
                if ((*own)->name() == (*other)->name() && Utility::resolveType(_pStruct, (*own)->type()) ==
                                                              Utility::resolveType(pBase, (*other)->type()))
                {
                    ++count;
                    break;
                }
            }
        }
        // The strict comparison keeps the earlier candidate on a tie. If nothing matches, pBest
        // stays null and the base gets empty parentheses, which means its default constructor.
        if (count > bestCount)
        {
            bestCount = count;
            pBest = pCandidate;
        }
    }
    std::string result;
    if (pBest)
    {
        for (auto it = pBest->begin(); it != pBest->end(); ++it)
            result += (result.empty() ? "" : ", ") + (*it)->name();
    }
    return result;
}

// Builds the text between the parameter list and the body of a constructor: the bases first, then
// the members, each on its own line. The last entry gets no comma, and a class with neither bases
// nor members gets no list at all, since a lone colon would not compile.
std::string CppGenerator::initializerList(const CppParser::Function* pConstructor) const
{
    KIVO_ASSERT(_pStruct);
    std::vector<const CppParser::Variable*> members;
    CppParser::NameSpace::SymbolTable variables;
    _pStruct->variables(variables);
    for (const auto& entry : variables)
    {
        const auto* pVariable = static_cast<const CppParser::Variable*>(entry.second);
        // Static members belong to no object and cannot appear in an initializer list.
        if (!(pVariable->flags() & CppParser::Variable::VAR_STATIC))
            members.push_back(pVariable);
    }
    const bool hasBases = _pStruct->basesBegin() != _pStruct->basesEnd();
    if (!hasBases && members.empty())
        return std::string();

    std::string result = ":\n";
    for (auto it = _pStruct->basesBegin(); it != _pStruct->basesEnd(); ++it)
    {
        std::string args;
        // Arguments can be matched only if the base class itself was parsed. Virtual bases are
        // given empty parentheses.
        if (it->pClass && !it->isVirtual)
            args = baseArguments(pConstructor, it->pClass);
        result += "\t" + it->name + "(" + args + ")";
        // A comma follows each base unless it is the last one and no member comes after it.
        const bool last = std::next(it) == _pStruct->basesEnd();
        result += (last && members.empty()) ? "\n" : ",\n";
    }
    bool first = true;
    for (const CppParser::Variable* pMember : members)
    {
        if (!first)
            result += ",\n";
        first = false;
        std::string value;
        // The first source that yields a value wins: the registered mapping, then a constructor
        // parameter with the member's name less its leading underscore, then 0 for a pointer. A
        // member "_size" with a parameter "size" becomes "_size(size)"; one without any match
        // becomes "_size()", which value-initializes it.
        auto mapped = _simpleConstrMapping.find(pMember);
        if (mapped != _simpleConstrMapping.end())
            value = mapped->second;
        else
        {
            const std::string& name = pMember->name();
            bool found = false;
            if (!name.empty() && name[0] == '_')
            {
                for (auto it = pConstructor->begin(); it != pConstructor->end(); ++it)
                {
                    if ((*it)->name() == name.substr(1))
                    {
                        value = (*it)->name();
                        found = true;
                        break;
                    }
                }
            }
            if (!found && pMember->isPointer())
                value = "0";
        }
        result += "\t" + pMember->name() + "(" + value + ")";
    }
    return result;
}

// Writes the declaration and prepares the place for the body. Outside the class form, an ordinary
// function opens its definition in the source at once, an inline function is queued for
// endClass(), and a pure virtual one gets no definition.
void CppGenerator::beginMethod(const CppParser::Function* pFunction, const Properties& properties)
{
    KIVO_ASSERT_NOT_NULL(pFunction);
    changeAccess(pFunction->access());
    // Has to be set before inClassForm() is called, which looks at the template flag of this
    // function.
    _pFunc = pFunction;
    _inPureVirtualFct = (pFunction->flags() & CppParser::Function::FUNC_PURE_VIRTUAL) != 0;
    const std::string& doc = pFunction->documentation();
    if (inClassForm())
    {
        writeDeclarationLine(_header, pFunction);
        _header << "\n";
        if (!doc.empty())
            _header << "\t\t///" << CppParser::Utility::replace(doc, "\n", "\n\t\t///") << "\n";
        _header << "\t{\n";
        return;
    }
    writeDeclarationLine(_header, pFunction);
    _header << ";\n";
    if (doc.empty())
        _header << "\n";
    else
        _header << "\t\t///" << CppParser::Utility::replace(doc, "\n", "\n\t\t///") << "\n\n";
    // The header is still inside the class here, so the definition of an inline function has to
    // wait. The queue entry collects its code in the meantime.
    _inInlineFct = (pFunction->flags() & CppParser::Function::FUNC_INLINE) != 0;
    if (_inInlineFct)
        _inlineFunctions.push_back(InlineFunctionInfo{pFunction, properties, {}});
    else if (!_inPureVirtualFct)
        writeDefinitionHead(_source, pFunction);
}

// May be called several times between beginMethod() and endMethod(); each text is appended to the
// body. Code for a pure virtual function is dropped, as there is no body to hold it.
void CppGenerator::writeMethodImplementation(const std::string& code)
{
    KIVO_ASSERT(_pFunc);
    if (_inPureVirtualFct)
        return;
    // For an inline function the last queue entry is the one beginMethod() just added, so back()
    // belongs to the current function.
    if (inClassForm())
        _header << indented(code, "\t\t") << "\n";
    else if (_inInlineFct)
        _inlineFunctions.back().code.push_back(code);
    else
        _source << indented(code, "\t") << "\n";
}

// Writes code as it stands, without indent and outside any method, to the header if there is no
// source output.
void CppGenerator::writeImplementation(const std::string& code)
{
    (_headerOnly ? _header : _source) << code << "\n";
}

void CppGenerator::endMethod(const CppParser::Function*, const Properties&)
{
    // This test needs _pFunc and the two flags as beginMethod() left them, so they are reset only
    // afterwards. Inline functions get their closing brace from endClass().
    if (inClassForm())
        _header << "\t}\n\n";
    else if (!_inInlineFct && !_inPureVirtualFct)
        _source << "}\n\n\n";
    _inInlineFct = false;
    _inPureVirtualFct = false;
    _pFunc = nullptr;
}

void CppGenerator::beginVariables() {}

void CppGenerator::writeVariable(const CppParser::Variable* pVariable)
{
    KIVO_ASSERT_NOT_NULL(pVariable);
    changeAccess(pVariable->access());
    if (_writeAttributes)
        Utility::writeAttributes(_header, pVariable->attributes(), 1);
    _header << "\t" << pVariable->declaration() << ";\n";
}

// A null pointer writes just a line end, which GeneratorEngine::generate() uses to set the type
// definitions off from what follows.
void CppGenerator::writeTypeDef(const CppParser::TypeDef* pTypeDef)
{
    if (pTypeDef)
    {
        changeAccess(pTypeDef->access());
        _header << "\t" << pTypeDef->declaration() << ";";
    }
    _header << "\n";
}

void CppGenerator::endVariables() {}

// Closes the class and then writes the queued inline functions in the order of their beginMethod()
// calls.
void CppGenerator::endClass()
{
    _header << "};\n\n\n";
    for (const InlineFunctionInfo& info : _inlineFunctions)
    {
        // Still needs _className and _pStruct for the qualified name and the initializers, so the
        // name is cleared only after the loop.
        writeDefinitionHead(_header, info.pFunction);
        for (const std::string& code : info.code)
            _header << indented(code, "\t") << "\n";
        _header << "}\n\n\n";
    }
    // Without this the next class written by the same generator would repeat these functions.
    _inlineFunctions.clear();
    _className.clear();
}

} // namespace CodeGeneration
} // namespace Kivo
