/*
 * Collects the include files and forward declarations that generated code needs, and keeps the
 * settings shared by the generators. The add functions just fill the collections; writeIncludes()
 * later hands the entries to the write functions of the concrete generator. Whatever is added
 * after that call is not written by it, so the additions have to come first.
 */
#include "kivo/codegeneration/codegenerator.h"

#include "kivo/bugcheck.h"

namespace Kivo
{
namespace CodeGeneration
{

CodeGenerator::FwdDecl::FwdDecl(const std::string& includeFile, const std::string& className,
                                const std::string& nameSpace)
    : includeFile(includeFile), className(className), nameSpace(nameSpace)
{
    KIVO_ASSERT(!includeFile.empty());
    KIVO_ASSERT(!className.empty());
}

// Sorts by namespace first, so that the declarations of one namespace stand next to each other and
// can share a block. The include file takes no part: two declarations of the same class in the
// same namespace count as equal even if their include files differ.
bool CodeGenerator::FwdDecl::operator<(const FwdDecl& other) const
{
    if (nameSpace != other.nameSpace)
        return nameSpace < other.nameSpace;
    return className < other.className;
}

CodeGenerator::CodeGenerator(const std::string& nameSpace, const std::string& libraryName, bool flatIncludes,
                             const std::string& copyright)
    : _nameSpace(nameSpace), _libraryName(libraryName), _flatIncludes(flatIncludes), _copyright(copyright)
{
}

CodeGenerator::~CodeGenerator() = default;

void CodeGenerator::addInclude(const std::string& file)
{
    _includes.insert(file);
}

void CodeGenerator::addSrcInclude(const std::string& file)
{
    _srcIncludes.insert(file);
}

void CodeGenerator::addSystemInclude(const std::string& file)
{
    _systemIncludes.insert(file);
}

void CodeGenerator::addFwdDecl(const std::string& includeFile, const std::string& className,
                               const std::string& nameSpace)
{
    _fwdDecls.insert(FwdDecl(includeFile, className, nameSpace));
}

void CodeGenerator::writeIncludes()
{
    for (const std::string& file : systemIncludes())
        writeSystemInclude(file);
    // The flag picks the output: true stands for the header, false for the source.
    for (const std::string& file : includes())
        writeInclude(file, true);
    for (const std::string& file : _srcIncludes)
        writeInclude(file, false);
    writeFwdDecls(_fwdDecls);
}

const CodeGenerator::Includes& CodeGenerator::includes() const
{
    return _includes;
}

const CodeGenerator::Includes& CodeGenerator::systemIncludes() const
{
    return _systemIncludes;
}

const std::string& CodeGenerator::nameSpace() const
{
    return _nameSpace;
}

const std::string& CodeGenerator::libraryName() const
{
    return _libraryName;
}

bool CodeGenerator::flatIncludes() const
{
    return _flatIncludes;
}

const std::string& CodeGenerator::copyright() const
{
    return _copyright;
}

} // namespace CodeGeneration
} // namespace Kivo
