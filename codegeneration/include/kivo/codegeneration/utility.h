#ifndef KIVO_CODEGENERATION_UTILITY_H
#define KIVO_CODEGENERATION_UTILITY_H

#include "kivo/cppparser/attributes.h"

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace Kivo
{
namespace CppParser
{
class NameSpace;
class Struct;
} // namespace CppParser

namespace CodeGeneration
{

class CodeGenerator;

// Writes the recurring pieces of generated C++ (banner, include guard,
// include lines, namespace blocks, class heads, "//@" and "///" comments,
// access keywords) and qualifies type names against the code model. Texts
// that go into a comment line must not end it: values with line ends or
// other control characters are refused with InvalidArgumentException.
class Utility
{
public:
    static void writeFileHeader(std::ostream& out, const std::string& fileName, const std::string& library,
                                const std::string& package, const std::string& module,
                                const std::string& copyright, bool withDate);
    // "This file has been generated." and, with the date, "This file has
    // been generated on 2026-01-31 12:00:00 UTC.": the banner line of every
    // generated file, followed by the warning line.
    static std::string generatedNotice(bool withDate);
    static const std::string EDIT_WARNING;
    static void writeIncludeGuard(std::ostream& out, const std::string& prefix, const std::string& name);
    static void writeIncludeLine(std::ostream& out, const std::string& directory, const std::string& file);
    // "namespace A {" a line, outermost first.
    static void writeNameSpaceBegin(std::ostream& out, const std::string& nameSpace);
    // "}" a line, one per component.
    static void writeNameSpaceEnd(std::ostream& out, const std::string& nameSpace);
    // "} // namespace B" a line, innermost first.
    static void writeNamedNameSpaceEnd(std::ostream& out, const std::string& nameSpace);
    static void writeClassHead(std::ostream& out, const std::string& apiName, const std::string& className);
    static void writeClassDeclaration(std::ostream& out, const std::string& apiName,
                                      const CppParser::Struct* pStruct, bool writeAttributes);
    static void writeAccess(std::ostream& out, int access);
    // One "//@" line per attribute; quotes and backslashes in quoted values
    // are escaped so that the annotation parser reads the same value back.
    static void writeAttributes(std::ostream& out, const CppParser::Attributes& attributes, int indent);
    static void writeDocumentation(std::ostream& out, const std::string& text, int indent);
    static void writeLines(std::ostream& out, const std::vector<std::string>& lines, bool lineEnds);

    // The text as a C++ string literal in double quotes: backslash, quote,
    // "?" and control characters escaped (octal, so a following digit
    // cannot join the escape).
    static std::string stringLiteral(const std::string& text);
    // The value of a "//@" annotation in double quotes, with backslash,
    // quote and control characters escaped as in a string literal, so that
    // a value can neither end the annotation early nor its comment line, and
    // the annotation parser reads the same value back.
    static std::string quoted(const std::string& text);
    static std::string accessKeyword(int access);
    static std::string includeGuard(const std::string& prefix, const std::string& name);
    static std::string includePath(const std::string& filePath, bool flat);
    // The include path of the class's header; without a recorded header its
    // full name as a path.
    static std::string includeFile(const CppParser::Struct* pStruct, bool flat);
    static std::string templateDeclaration(const CppParser::Struct* pStruct);
    // The type with the names the code model knows replaced by their full
    // names. A chain of type definitions that leads back to itself throws
    // CircularReferenceException naming the type.
    static std::string resolveType(const CppParser::NameSpace* pScope, const std::string& type);
    static std::string resolveDeclaration(const CppParser::NameSpace* pScope, const std::string& declaration);
    static bool hasRemoteAttribute(const CppParser::Struct* pStruct);
    // The components of a "::"-separated namespace, trimmed, empty ones
    // dropped.
    static std::vector<std::string> nameSpaceComponents(const std::string& nameSpace);

    static void handleInclude(const CppParser::Struct* pStruct, CodeGenerator& gen);
    static void handleSrcInclude(const CppParser::Struct* pStruct, CodeGenerator& gen);
    // Adds the headers of the class's bases: a base known to the code model
    // by its header, one of the std namespace as a system include (cut
    // before its template arguments), any other by its name as a path, in
    // the class's library when it is unqualified.
    static void handleBaseIncludes(const CppParser::Struct* pStruct, CodeGenerator& gen);

    // Opens base + ".h" and base + ".cpp" for writing. OpenFileException
    // with the path that failed; when the second fails, the header just
    // opened is closed and removed.
    static void openFiles(const std::string& baseName, std::ofstream& header, std::ofstream& source);

    // InvalidArgumentException naming what when the text holds a line end
    // or another control character.
    static void checkCommentText(const std::string& text, const std::string& what);

private:
    static std::string resolveType(const CppParser::NameSpace* pScope, const std::string& type, int depth);
    static std::string quote(const std::string& text, bool escapeQuestionMark);
};

} // namespace CodeGeneration
} // namespace Kivo

#endif
