#ifndef KIVO_CODEGENERATION_CPPGENERATOR_H
#define KIVO_CODEGENERATION_CPPGENERATOR_H

#include "kivo/codegeneration/codegenerator.h"
#include "kivo/cppparser/symbol.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace Kivo
{
namespace CodeGeneration
{

// Writes a class of the code model as a C++ header and implementation file
// into two streams it does not own. A template class is written into the
// header alone, with its methods defined in the class body; inline methods
// are defined after the class; pure virtual ones get no definition.
class CppGenerator : public CodeGenerator
{
public:
    CppGenerator(const std::string& nameSpace, const std::string& libraryName, bool flatIncludes,
                 const std::string& copyright, std::ostream& header, std::ostream& source);
    ~CppGenerator() override;

    void setWriteAttributes(bool flag) { _writeAttributes = flag; }
    void setWriteTimestamp(bool flag) { _writeTimestamp = flag; }
    // The initialiser of a member in constructor initialiser lists; the
    // first text given for a member stays.
    void addSimpleConstrMapping(const CppParser::Variable* pVariable, const std::string& text);

    void beginFile(const CppParser::Struct* pStruct, const std::string& module, const std::string& library,
                   const std::string& package) override;
    void endFile() override;
    void writeInclude(const std::string& file, bool inHeader) override;
    void writeSystemInclude(const std::string& file) override;
    void beginNameSpace(const std::string& nameSpace) override;
    void writeFwdDecls(const FwdDecls& fwdDecls) override;
    void endNameSpace(const std::string& nameSpace) override;
    void beginClass(const CppParser::Struct* pStruct, const Properties& properties) override;
    void endClass() override;
    void beginMethod(const CppParser::Function* pFunction, const Properties& properties) override;
    void writeMethodImplementation(const std::string& code) override;
    void writeImplementation(const std::string& code) override;
    void endMethod(const CppParser::Function* pFunction, const Properties& properties) override;
    void beginVariables() override;
    void writeVariable(const CppParser::Variable* pVariable) override;
    void writeTypeDef(const CppParser::TypeDef* pTypeDef) override;
    void endVariables() override;

private:
    struct InlineFunctionInfo
    {
        const CppParser::Function* pFunction;
        Properties properties;
        std::vector<std::string> code;
    };

    void changeAccess(CppParser::Symbol::Access access);
    bool inClassForm() const;
    void writeDeclarationLine(std::ostream& out, const CppParser::Function* pFunction);
    void writeDefinitionHead(std::ostream& out, const CppParser::Function* pFunction);
    std::string parameterList(const CppParser::Function* pFunction, bool withDefaults) const;
    std::string initializerList(const CppParser::Function* pConstructor) const;
    std::string baseArguments(const CppParser::Function* pConstructor, const CppParser::Struct* pBase) const;
    void beginNameSpace(const std::string& nameSpace, bool withSource);
    void endNameSpace(const std::string& nameSpace, bool withSource);

    std::ostream& _header;
    std::ostream& _source;
    std::string _className;
    bool _inInlineFct;
    bool _headerOnly;
    bool _inPureVirtualFct;
    CppParser::Symbol::Access _access;
    const CppParser::Struct* _pStruct;
    const CppParser::Function* _pFunc;
    std::vector<InlineFunctionInfo> _inlineFunctions;
    std::map<const CppParser::Variable*, std::string> _simpleConstrMapping;
    std::string _includeGuard;
    bool _writeAttributes;
    bool _writeTimestamp;
};

} // namespace CodeGeneration
} // namespace Kivo

#endif
