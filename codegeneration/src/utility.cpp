/*
 * Provides the text building blocks of the generators: comments, guards, namespaces, class heads,
 * attributes and string literals, along with include paths and type names worked out from parsed
 * symbols. Most functions write to a stream passed in or return a string and keep no state. Text
 * that ends up in a line comment is checked or split into lines first, because a line end inside
 * it would turn the rest into code. resolveType() is the recursive core for types, and the handle
 * functions register includes with a CodeGenerator.
 */
#include "kivo/codegeneration/utility.h"

#include "kivo/bugcheck.h"
#include "kivo/codegeneration/codegenerator.h"
#include "kivo/codegeneration/generatorengine.h"
#include "kivo/codegeneration/names.h"
#include "kivo/cppparser/function.h"
#include "kivo/cppparser/struct.h"
#include "kivo/cppparser/typedef.h"
#include "kivo/cppparser/utility.h"
#include "kivo/datetimeformatter.h"
#include "kivo/exception.h"
#include "kivo/stringfunctions.h"
#include "kivo/timestamp.h"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace Kivo
{
namespace CodeGeneration
{

namespace
{

// A chain of type definitions longer than this is taken for a cycle.
constexpr int MAX_TYPEDEF_DEPTH = 64;

bool isControl(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass as smaller than 0x20.
    // The conversion keeps UTF-8 text from being taken for control characters.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
}

bool isPlainValue(const std::string& value)
{
    for (char c : value)
    {
        // isalnum() is defined only for values of unsigned char and EOF, hence the conversion.
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    }
    return true;
}

// Lines of a text, each trimmed; a text ending in a line end has an empty
// last line, an empty text one empty line.
std::vector<std::string> trimmedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    for (;;)
    {
        std::string::size_type end = text.find('\n', start);
        lines.push_back(trim(text.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::string fileNameOf(const std::string& path)
{
    std::string::size_type pos = path.find_last_of("/\\");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

} // namespace

const std::string
    Utility::EDIT_WARNING("Warning: All changes to this will be lost when the file is re-generated.");

// Without the date the text is the same on each run, so files generated again from the same input
// do not differ by it.
std::string Utility::generatedNotice(bool withDate)
{
    if (!withDate)
        return "This file has been generated.";
    return "This file has been generated on " + DateTimeFormatter::format(Timestamp(), "%Y-%m-%d %H:%M:%S") +
           " UTC.";
}

// Throws if the text holds a control character, tabs included; what names the offending part in
// the message.
void Utility::checkCommentText(const std::string& text, const std::string& what)
{
    for (char c : text)
    {
        if (isControl(c))
            throw InvalidArgumentException("control character in " + what, text);
    }
}

void Utility::writeFileHeader(std::ostream& out, const std::string& fileName, const std::string& library,
                              const std::string& package, const std::string& module,
                              const std::string& copyright, bool withDate)
{
    checkCommentText(fileName, "file name");
    checkCommentText(library, "library name");
    checkCommentText(package, "package name");
    checkCommentText(module, "module name");
    std::vector<std::string> copyrightLines;
    if (!copyright.empty())
    {
        copyrightLines = trimmedLines(copyright);
        for (const std::string& line : copyrightLines)
            checkCommentText(line, "copyright text");
    }

    out << "//\n// " << fileName << "\n//\n";
    if (!library.empty())
        out << "// Library: " << library << "\n";
    if (!package.empty())
        out << "// Package: " << package << "\n";
    if (!module.empty())
        out << "// Module:  " << module << "\n";
    out << "//\n// " << generatedNotice(withDate) << "\n";
    out << "// " << EDIT_WARNING << "\n";
    if (!copyright.empty())
    {
        out << "//\n";
        for (const std::string& line : copyrightLines)
            out << "// " << line << "\n";
    }
    out << "//\n\n\n";
}

// Gives "Foundation_Foo_INCLUDED" for the prefix "Foundation" and the name "Foo", and
// "Foo_INCLUDED" without a prefix.
std::string Utility::includeGuard(const std::string& prefix, const std::string& name)
{
    return (prefix.empty() ? std::string() : prefix + "_") + name + "_INCLUDED";
}

void Utility::writeIncludeGuard(std::ostream& out, const std::string& prefix, const std::string& name)
{
    const std::string guard = includeGuard(prefix, name);
    out << "#ifndef " << guard << "\n#define " << guard << "\n\n\n";
}

// An empty directory adds no slash, so the file is then included by its bare name.
void Utility::writeIncludeLine(std::ostream& out, const std::string& directory, const std::string& file)
{
    out << "#include \"";
    if (!directory.empty())
        out << directory << "/";
    out << file << "\"\n";
}

// Splits at single colons and drops the empty parts, so the "::" in "A::B" gives "A", an empty
// part and "B", of which "A" and "B" remain. An empty string gives no parts, which callers take
// for the global namespace.
std::vector<std::string> Utility::nameSpaceComponents(const std::string& nameSpace)
{
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    // The comparison includes the end, so that a name ending in a colon runs into the npos case
    // and leaves through the break.
    while (start <= nameSpace.size())
    {
        std::string::size_type end = nameSpace.find(':', start);
        std::string part =
            trim(nameSpace.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (!part.empty())
            parts.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return parts;
}

void Utility::writeNameSpaceBegin(std::ostream& out, const std::string& nameSpace)
{
    for (const std::string& part : nameSpaceComponents(nameSpace))
        out << "namespace " << part << " {" << std::endl;
}

void Utility::writeNameSpaceEnd(std::ostream& out, const std::string& nameSpace)
{
    // Writes as many braces as writeNameSpaceBegin() opened, since both count the same components.
    for (std::size_t i = nameSpaceComponents(nameSpace).size(); i > 0; --i)
        out << "}" << std::endl;
}

void Utility::writeNamedNameSpaceEnd(std::ostream& out, const std::string& nameSpace)
{
    const std::vector<std::string> parts = nameSpaceComponents(nameSpace);
    // Goes backwards because the innermost namespace closes first: "A::B" ends with B and then A.
    for (auto it = parts.rbegin(); it != parts.rend(); ++it)
        out << "} // namespace " << *it << "\n";
}

void Utility::writeClassHead(std::ostream& out, const std::string& apiName, const std::string& className)
{
    out << "class ";
    if (!apiName.empty())
        out << apiName << "_API ";
    out << className << "\n{\n";
}

// Writes the class up to and including its opening brace, with bases and documentation. For the
// API name "Foundation" a class Foo with a public base Bar starts as "class Foundation_API Foo:
// public Bar". A template is written from its own declaration and without the API macro.
void Utility::writeClassDeclaration(std::ostream& out, const std::string& apiName,
                                    const CppParser::Struct* pStruct, bool writeAttributes)
{
    KIVO_ASSERT_NOT_NULL(pStruct);
    // The flag has the same name as the function and hides it, so the call needs the class name in
    // front.
    if (writeAttributes)
        Utility::writeAttributes(out, pStruct->attributes(), 0);
    if (pStruct->flags() & CppParser::Struct::STRUCT_TEMPLATE)
        out << pStruct->declaration();
    else
        out << "class " << (apiName.empty() ? std::string() : apiName + "_API ") << pStruct->name();
    bool first = true;
    for (auto it = pStruct->basesBegin(); it != pStruct->basesEnd(); ++it)
    {
        out << (first ? ": " : ", ");
        first = false;
        writeAccess(out, it->access);
        if (it->isVirtual)
            out << " " << Names::VIRTUAL;
        out << " " << it->name;
    }
    if (!pStruct->documentation().empty())
        out << "\n\t///" << CppParser::Utility::replace(pStruct->documentation(), "\n", "\n\t///");
    out << "\n{\n";
}

std::string Utility::accessKeyword(int access)
{
    switch (access)
    {
    case CppParser::Symbol::ACCESS_PUBLIC:
        return Names::PUBLIC;
    case CppParser::Symbol::ACCESS_PROTECTED:
        return Names::PROTECTED;
    // Any value other than public and protected is written as private.
    default:
        return Names::PRIVATE;
    }
}

void Utility::writeAccess(std::ostream& out, int access)
{
    out << accessKeyword(access);
}

// Writes each attribute as a "//@" comment line. A value made of letters, digits and underscores,
// or one starting with a brace, is written as it is, for example "//@ timeout=30"; others are
// quoted, for example "//@ path="/a/b"".
void Utility::writeAttributes(std::ostream& out, const CppParser::Attributes& attributes, int indent)
{
    for (const auto& attribute : attributes)
    {
        const std::string& name = attribute.first;
        const std::string& value = attribute.second;
        // The attribute has to stay on one line, or what follows a line end would be compiled.
        // Attributes before a rejected one have already been written at this point.
        checkCommentText(name, "attribute name");
        checkCommentText(value, "value of attribute " + name);
        out << std::string(indent, '\t') << "//@ " << name;
        // Handled first because the test below reads the first character of the value.
        if (value.empty())
        {
            out << std::endl;
            continue;
        }
        out << "=";
        if (value[0] == '{' || isPlainValue(value))
        {
            out << value << std::endl;
            continue;
        }
        out << quoted(value) << std::endl;
    }
}

std::string Utility::stringLiteral(const std::string& text)
{
    // "?" is escaped so that no trigraph forms where they are still read.
    return quote(text, true);
}

// Differs from stringLiteral() in leaving question marks alone, for text that goes into comments
// rather than into code.
std::string Utility::quoted(const std::string& text)
{
    return quote(text, false);
}

std::string Utility::quote(const std::string& text, bool escapeQuestionMark)
{
    static const char OCTAL[] = "01234567";
    std::string result("\"");
    for (char ch : text)
    {
        // Shifting a negative char would not give the plain bits of the byte, so the digits are
        // taken from the unsigned value.
        const auto c = static_cast<unsigned char>(ch);
        if (ch == '\\' || ch == '"' || (ch == '?' && escapeQuestionMark))
        {
            result += '\\';
            result += ch;
        }
        else if (isControl(ch))
        {
            // Three octal digits are written each time, because an octal escape ends after three
            // and a digit following in the text cannot be drawn into it. A line end, with the
            // value 10, becomes \012.
            result += '\\';
            result += OCTAL[(c >> 6) & 7];
            result += OCTAL[(c >> 3) & 7];
            result += OCTAL[c & 7];
        }
        else
            result += ch;
    }
    result += '"';
    return result;
}

// Each line gets its own comment mark, so documentation spanning several lines stays a comment
// throughout.
void Utility::writeDocumentation(std::ostream& out, const std::string& text, int indent)
{
    for (const std::string& line : trimmedLines(text))
        out << std::string(indent, '\t') << "/// " << line << "\n";
}

// Without lineEnds the entries follow each other directly, which suits lines that bring their own
// line ends.
void Utility::writeLines(std::ostream& out, const std::vector<std::string>& lines, bool lineEnds)
{
    for (const std::string& line : lines)
    {
        out << line;
        if (lineEnds)
            out << "\n";
    }
}

// Turns a file path into the path to use in an include line: the part below the directory whose
// name contains "include", in any case. "lib/include/kivo/Foo.h" gives "kivo/Foo.h". With flat
// set, or without such a directory, just the file name is returned.
std::string Utility::includePath(const std::string& filePath, bool flat)
{
    KIVO_ASSERT(!filePath.empty());
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;)
    {
        std::string::size_type end = filePath.find_first_of("/\\", start);
        std::string part = filePath.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Skips the empty parts that a leading or doubled slash produces.
        if (!part.empty())
            parts.push_back(part);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    const std::string fileName = fileNameOf(filePath);
    if (flat || parts.size() < 2)
        return fileName;
    // parts holds the directories and, last, the file name.
    for (std::size_t i = parts.size() - 1; i > 0; --i)
    {
        // The search runs from the file upwards, so with several matching directories the one
        // nearest to the file counts.
        if (toLower(parts[i - 1]).find("include") == std::string::npos)
            continue;
        std::string result;
        for (std::size_t j = i; j + 1 < parts.size(); ++j)
            result += parts[j] + "/";
        return result + fileName;
    }
    return fileName;
}

// A struct without a file name gets a path made from its full name, so that "A::B" becomes
// "A/B.h".
std::string Utility::includeFile(const CppParser::Struct* pStruct, bool flat)
{
    KIVO_ASSERT_NOT_NULL(pStruct);
    if (pStruct->fileName().empty())
        return CppParser::Utility::replace(pStruct->fullName(), "::", "/") + Names::HEADER_EXT;
    return includePath(pStruct->fileName(), flat);
}

// Returns the template head alone: "template <class T> class Foo" gives "template <class T>". It
// is meant for templates; the assertion fails if no ">" precedes the class name.
std::string Utility::templateDeclaration(const CppParser::Struct* pStruct)
{
    KIVO_ASSERT_NOT_NULL(pStruct);
    const std::string& decl = pStruct->declaration();
    // Searches from the end, because the class name could also occur in the template parameters.
    std::string::size_type namePos = decl.rfind(pStruct->name());
    std::string::size_type pos = namePos == std::string::npos ? std::string::npos : decl.rfind('>', namePos);
    KIVO_ASSERT(pos != std::string::npos);
    std::string::size_type start = decl.find("template");
    return decl.substr(start, pos + 1 - start);
}

// Replaces typedefs by the types they stand for and names by their full names, as seen from
// pScope. Without a scope the type is returned unchanged.
std::string Utility::resolveType(const CppParser::NameSpace* pScope, const std::string& type)
{
    return resolveType(pScope, type, 0);
}

// The depth grows with each typedef followed and each template argument entered. Two typedefs that
// refer to each other would otherwise recurse without end; the limit turns this into an exception.
std::string Utility::resolveType(const CppParser::NameSpace* pScope, const std::string& type, int depth)
{
    if (!pScope)
        return type;
    if (depth > MAX_TYPEDEF_DEPTH)
        throw CircularReferenceException("type definitions refer to each other", type);

    std::string::size_type open = type.find('<');
    std::string::size_type close = type.rfind('>');
    // A template type is resolved piece by piece: the name before the brackets, then each
    // argument, while qualifiers behind the brackets are kept. The arguments of "Map<K, Vec<int>>"
    // are "K" and "Vec<int>"; the space written before each ">" keeps nested brackets from
    // joining.
    if (open != std::string::npos && close != std::string::npos && close > open)
    {
        const std::string args = type.substr(open + 1, close - open - 1);
        std::string joined;
        int nesting = 0;
        std::string::size_type start = 0;
        // Runs one step past the end so that the last argument, which no comma follows, is
        // resolved too. Commas inside nested brackets do not separate arguments at this level.
        for (std::string::size_type i = 0; i <= args.size(); ++i)
        {
            if (i < args.size() && args[i] == '<')
                ++nesting;
            else if (i < args.size() && args[i] == '>')
                --nesting;
            else if (i == args.size() || (args[i] == ',' && nesting == 0))
            {
                if (!joined.empty())
                    joined += ", ";
                joined += resolveType(pScope, args.substr(start, i - start), depth + 1);
                start = i + 1;
            }
        }
        return resolveType(pScope, trim(type.substr(0, open)), depth + 1) + " < " + joined + " >" +
               trim(type.substr(close + 1));
    }

    std::string base = trim(type);
    std::string prefix;
    // The whitespace test keeps a name such as "constant" in one piece.
    if (base.compare(0, 5, "const") == 0 && base.size() > 5 &&
        std::isspace(static_cast<unsigned char>(base[5])))
    {
        prefix = "const ";
        base = trim(base.substr(5));
    }
    std::string suffix;
    while (base.size() > 1 && (base.back() == '&' || base.back() == '*'))
    {
        // Characters are taken from the back and inserted at the front, so "Foo*&" leaves "Foo"
        // with the suffix "*&" in its original order.
        suffix.insert(suffix.begin(), base.back());
        base.pop_back();
    }
    base = trim(base);

    const CppParser::Symbol* pSymbol = pScope->lookup(base);
    // Built-in types and names the parser does not know are put back together as they were.
    if (!pSymbol)
        return prefix + base + suffix;
    // Inside a class its own name may find the constructor instead of the class. The namespace of
    // the constructor is the class that is wanted.
    if (pSymbol->kind() == CppParser::Symbol::KIND_FUNCTION && pSymbol->name() == pScope->name())
        pSymbol = pSymbol->nameSpace();
    if (pSymbol->kind() == CppParser::Symbol::KIND_TYPEDEF)
    {
        const auto* pTypeDef = static_cast<const CppParser::TypeDef*>(pSymbol);
        // The base type was written where the typedef stands, so it is looked up from there and
        // not from pScope.
        return prefix + resolveType(pTypeDef->nameSpace(), pTypeDef->baseType(), depth + 1) + suffix;
    }
    return prefix + pSymbol->fullName() + suffix;
}

// Splits at the last space, so "const Foo& rhs" has its type resolved and " rhs" appended again.
// Without a space the whole text is taken as a type.
std::string Utility::resolveDeclaration(const CppParser::NameSpace* pScope, const std::string& declaration)
{
    std::string::size_type pos = declaration.rfind(' ');
    if (pos == std::string::npos)
        return resolveType(pScope, declaration);
    return resolveType(pScope, declaration.substr(0, pos)) + declaration.substr(pos);
}

// True if the class or at least one of its public methods carries the attribute. Its presence
// decides, not its value.
bool Utility::hasRemoteAttribute(const CppParser::Struct* pStruct)
{
    KIVO_ASSERT_NOT_NULL(pStruct);
    GeneratorEngine::Properties properties;
    GeneratorEngine::mergeProperties(*pStruct, properties);
    if (properties.count(Names::REMOTE))
        return true;
    CppParser::Struct::Functions methods;
    pStruct->methods(CppParser::Symbol::ACCESS_PUBLIC, methods);
    for (const CppParser::Function* pMethod : methods)
    {
        GeneratorEngine::Properties own;
        GeneratorEngine::mergeProperties(*pMethod, own);
        if (own.count(Names::REMOTE))
            return true;
    }
    return false;
}

void Utility::handleInclude(const CppParser::Struct* pStruct, CodeGenerator& gen)
{
    gen.addInclude(includeFile(pStruct, gen.flatIncludes()));
}

void Utility::handleSrcInclude(const CppParser::Struct* pStruct, CodeGenerator& gen)
{
    gen.addSrcInclude(includeFile(pStruct, gen.flatIncludes()));
}

// Registers the file of each base, since a class can be derived only from a complete type. Parsed
// bases have a known file; for the others the name has to do.
void Utility::handleBaseIncludes(const CppParser::Struct* pStruct, CodeGenerator& gen)
{
    KIVO_ASSERT(pStruct);
    for (auto it = pStruct->basesBegin(); it != pStruct->basesEnd(); ++it)
    {
        if (it->pClass)
        {
            handleInclude(it->pClass, gen);
            continue;
        }
        std::string::size_type pos = it->name.find("std::");
        if (pos != std::string::npos)
        {
            // Skips the five characters of "std::" and cuts off template arguments, so
            // "std::vector<int>" includes <vector>.
            std::string name = it->name.substr(pos + 5);
            name = trim(name.substr(0, name.find('<')));
            gen.addSystemInclude(name);
            continue;
        }
        std::string name = it->name;
        // A name without a qualifier is assumed to come from the library of the class itself:
        // "Base" in the library "Foundation" gives "Foundation/Base.h".
        if (name.find("::") == std::string::npos && !pStruct->library().empty())
            name = pStruct->library() + "::" + name;
        gen.addInclude(CppParser::Utility::replace(name + Names::HEADER_EXT, "::", "/"));
    }
}

// Opens the header and source together, emptying files that already exist. On failure it throws
// with the path that could not be opened.
void Utility::openFiles(const std::string& baseName, std::ofstream& header, std::ofstream& source)
{
    const std::string headerPath = baseName + Names::HEADER_EXT;
    const std::string sourcePath = baseName + Names::SOURCE_EXT;
    header.open(headerPath, std::ios::out | std::ios::trunc);
    if (!header.is_open())
        throw OpenFileException(headerPath);
    source.open(sourcePath, std::ios::out | std::ios::trunc);
    if (!source.is_open())
    {
        // Removes the new, empty header so that it does not remain without its source. It is
        // closed first because some platforms refuse to delete an open file.
        header.close();
        std::remove(headerPath.c_str());
        throw OpenFileException(sourcePath);
    }
}

} // namespace CodeGeneration
} // namespace Kivo
