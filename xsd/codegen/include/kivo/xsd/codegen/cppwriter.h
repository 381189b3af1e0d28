#ifndef KIVO_XSD_CODEGEN_CPPWRITER_H
#define KIVO_XSD_CODEGEN_CPPWRITER_H

#include "kivo/logger.h"
#include "kivo/xsd/codegen/classinfo.h"
#include "kivo/xsd/codegen/schemainfo.h"

#include <map>
#include <ostream>
#include <set>
#include <string>

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

// Writes the classes of one C++ namespace as one header and one
// implementation file each, with "//@" annotation lines carrying the
// property maps. Built-in types and template instantiations in the class
// map are skipped.
class CppWriter
{
public:
    enum Options
    {
        OPT_PRESERVE_OPTIONAL = 1, // optional nillable values keep their Optional wrapper
        OPT_TIMESTAMP = 8          // the banner tells when the file was generated
    };

    CppWriter(const SchemaInfo& settings, int options);

    void writeClasses(const std::map<std::string, ClassInfo>& classes);
    void writeClass(const ClassInfo& cls);
    // Whether the class gets files (aliases of existing C++ types do not),
    // and where they go.
    static bool writesFiles(const ClassInfo& cls);
    Kivo::Path headerPath(const ClassInfo& cls) const;
    Kivo::Path implementationPath(const ClassInfo& cls) const;

private:
    using Names = std::set<std::string>;

    void writeFileHeader(std::ostream& out, const std::string& fileName);
    std::string writeHeader(std::ostream& out, std::ostream& inlineOut, const ClassInfo& cls);
    void writeImplementation(std::ostream& out, std::ostream& header, const ClassInfo& cls);
    void collectIncludes(const ClassInfo& cls, Names& quoted, Names& system, Names& forward) const;
    static void addHeaders(const TypeInfo& type, Names& quoted, Names& system);
    void addVariableIncludes(const ClassInfo& cls, const Variable& var, bool withType, Names& quoted,
                             Names& system, Names& forward) const;
    static void writeForwardDeclarations(std::ostream& out, const Names& names);
    static void writeNamespaceBegin(std::ostream& out, const std::string& ns);
    static void writeNamespaceEnd(std::ostream& out, const std::string& ns);
    void writeClassDeclaration(std::ostream& out, const ClassInfo& cls);
    void writeMethodDeclaration(std::ostream& out, const MethodInfo& method);
    void writeConstructorDefinition(std::ostream& out, const ClassInfo& cls, const Constructor& constr);
    void writeMethodDefinition(std::ostream& out, const ClassInfo& cls, const MethodInfo& method,
                               bool inHeader);
    void writeParameters(std::ostream& out, const AbstractMethod& method, bool declaration);
    void writeType(std::ostream& out, const Variable& var, bool withName);
    void writeTypeName(std::ostream& out, const TypeInfo& type);
    void writeProperties(std::ostream& out, const PropertyHolder::Properties& properties, int indent);
    void writeAttributes(std::ostream& out, const AbstractMethod& method, int indent);
    // key={...} with the properties as an inline list, when there are any.
    void writeInlineProperties(std::ostream& out, const std::string& key,
                               const PropertyHolder::Properties& properties, int indent);
    static void writeIndented(std::ostream& out, const std::string& prefix, const std::string& text,
                              int indent);
    static void writeLines(std::ostream& out, const AbstractMethod::Lines& lines, int indent);
    static void writeComment(std::ostream& out, const AbstractMethod::Lines& lines, int indent);
    static bool needsForwardDeclaration(const ClassInfo& cls, const Variable& var);

    SchemaInfo _settings;
    int _options;
    std::string _namespace;
    Kivo::Logger& _logger;
};

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo

#endif
