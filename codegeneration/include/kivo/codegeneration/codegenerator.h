#ifndef KIVO_CODEGENERATION_CODEGENERATOR_H
#define KIVO_CODEGENERATION_CODEGENERATOR_H

#include <map>
#include <set>
#include <string>

namespace Kivo
{
namespace CppParser
{
class Struct;
class Function;
class Variable;
class TypeDef;
} // namespace CppParser

namespace CodeGeneration
{

// The abstract writer of generated source code. The generator engine walks
// a class of the code model and calls these operations in a fixed order; a
// concrete writer turns the calls into text. The base keeps what does not
// depend on the output language: namespace, library and copyright of the
// output, the include sets and the forward declarations.
class CodeGenerator
{
public:
    using Properties = std::map<std::string, std::string>;

    // A class declared ahead instead of including its header. Ordered by
    // namespace and class name; the include file does not take part.
    struct FwdDecl
    {
        FwdDecl(const std::string& includeFile, const std::string& className, const std::string& nameSpace);

        bool operator<(const FwdDecl& other) const;

        std::string includeFile;
        std::string className;
        std::string nameSpace;
    };

    using FwdDecls = std::set<FwdDecl>;
    using Includes = std::set<std::string>;

    CodeGenerator(const std::string& nameSpace, const std::string& libraryName, bool flatIncludes,
                  const std::string& copyright);
    virtual ~CodeGenerator();

    CodeGenerator(const CodeGenerator&) = delete;
    CodeGenerator& operator=(const CodeGenerator&) = delete;

    virtual void addInclude(const std::string& file);
    virtual void addSrcInclude(const std::string& file);
    virtual void addSystemInclude(const std::string& file);
    // The first declaration of a class in a namespace stays.
    virtual void addFwdDecl(const std::string& includeFile, const std::string& className,
                            const std::string& nameSpace);
    // System includes, header includes, source includes, each in ascending
    // order, then the forward declarations.
    virtual void writeIncludes();

    virtual void beginFile(const CppParser::Struct* pStruct, const std::string& module,
                           const std::string& library, const std::string& package) = 0;
    virtual void endFile() = 0;
    virtual void writeInclude(const std::string& file, bool inHeader) = 0;
    virtual void writeSystemInclude(const std::string& file) = 0;
    virtual void beginNameSpace(const std::string& nameSpace) = 0;
    virtual void writeFwdDecls(const FwdDecls& fwdDecls) = 0;
    virtual void endNameSpace(const std::string& nameSpace) = 0;
    virtual void beginClass(const CppParser::Struct* pStruct, const Properties& properties) = 0;
    virtual void endClass() = 0;
    virtual void beginMethod(const CppParser::Function* pFunction, const Properties& properties) = 0;
    // Body text of the method begun last.
    virtual void writeMethodImplementation(const std::string& code) = 0;
    // A line outside any method.
    virtual void writeImplementation(const std::string& code) = 0;
    virtual void endMethod(const CppParser::Function* pFunction, const Properties& properties) = 0;
    virtual void beginVariables() = 0;
    virtual void writeVariable(const CppParser::Variable* pVariable) = 0;
    // Null ends the block of typedefs.
    virtual void writeTypeDef(const CppParser::TypeDef* pTypeDef) = 0;
    virtual void endVariables() = 0;

    virtual const Includes& includes() const;
    virtual const Includes& systemIncludes() const;
    virtual const std::string& nameSpace() const;
    virtual const std::string& libraryName() const;
    virtual bool flatIncludes() const;
    virtual const std::string& copyright() const;

private:
    std::string _nameSpace;
    std::string _libraryName;
    bool _flatIncludes;
    std::string _copyright;
    Includes _includes;
    Includes _systemIncludes;
    Includes _srcIncludes;
    FwdDecls _fwdDecls;
};

} // namespace CodeGeneration
} // namespace Kivo

#endif
