/*
 * Turns class descriptions into a C++ header and source file for each class that needs them.
 * writeClass opens both streams and sets _namespace, which writeTypeName reads to decide on
 * qualifiers, so it must be set before any type is written. The header takes the includes, forward
 * declarations and class declaration; the source takes constructors, the destructor and longer
 * method bodies. Short bodies go back into the header as inline functions, so the header's
 * namespace stays open until writeImplementation is done. Headers of member types that were only
 * declared ahead follow after the namespace is closed.
 */
#include "kivo/xsd/codegen/cppwriter.h"

#include "kivo/bugcheck.h"
#include "kivo/codegeneration/utility.h"
#include "kivo/exception.h"
#include "kivo/file.h"
#include "kivo/path.h"
#include "kivo/stringfunctions.h"
#include "kivo/stringtokenizer.h"
#include "kivo/xsd/codegen/builtintypemap.h"
#include "kivo/xsd/codegen/utility.h"

#include <fstream>

namespace Kivo
{
namespace XSD
{
namespace CodeGen
{

namespace
{

// A value other than ACC_PUBLIC and ACC_PROTECTED comes out as private.
const char* accessLabel(int access)
{
    switch (access)
    {
    case Variable::ACC_PUBLIC:
        return "public:";
    case Variable::ACC_PROTECTED:
        return "protected:";
    default:
        return "private:";
    }
}

// Writes an access label before the first item of a class and whenever the
// access changes between items.
class AccessTracker
{
public:
    // The 0 in _current is never compared, because _first makes the first call to change write its
    // label whatever the access is.
    explicit AccessTracker(std::ostream& out) : _out(out), _first(true), _current(0) {}

    // Items with public, public and private access give "public:" once, then a blank line and
    // "private:". The caller must call this before it writes each item, since the label has to
    // stand above it.
    void change(int access)
    {
        if (_first)
            _out << accessLabel(access) << "\n";
        else if (access != _current)
            _out << "\n" << accessLabel(access) << "\n";
        _first = false;
        _current = access;
    }

private:
    std::ostream& _out;
    bool _first;
    int _current;
};

// The ranges are spelled out for ASCII, so the locale plays no part. "10" and "my_name" pass,
// "a-b" and "-1" do not. An empty string passes too; writeProperties deals with empty values
// before it asks.
bool isAnnotationWord(const std::string& value)
{
    for (char c : value)
    {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'))
            return false;
    }
    return true;
}

// Text of a comment line: control characters would end the comment or hide
// text, and a final backslash would join the next line to the comment.
std::string commentText(const std::string& text)
{
    // The cast to unsigned char matters where char is signed: the bytes of UTF-8 text from 0x80 up
    // would otherwise be negative, compare below 0x20 and turn into blanks.
    std::string result;
    for (char c : text)
        result += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? ' ' : c;
    result = Kivo::trim(result);
    while (!result.empty() && result[result.size() - 1] == '\\')
        result.erase(result.size() - 1);
    return Kivo::trim(result);
}

// An existing file is emptied on opening. A file that cannot be opened raises an exception here,
// so callers get a usable stream or none.
std::ofstream openFile(const Kivo::Path& path)
{
    std::ofstream out(path.toString().c_str(), std::ios::out | std::ios::trunc);
    if (!out.good())
        throw Kivo::OpenFileException(path.toString());
    return out;
}

} // namespace

CppWriter::CppWriter(const SchemaInfo& settings, int options)
    : _settings(settings), _options(options), _logger(Kivo::Logger::get("CppWriter"))
{
}

// Classes are written in the order of the map's keys. An exception from one class ends the loop,
// and the classes after it are not written.
void CppWriter::writeClasses(const std::map<std::string, ClassInfo>& classes)
{
    for (const auto& entry : classes)
        writeClass(entry.second);
}

// Built-in types already exist in C++ or the library, and a name with '<' is a template
// instantiation, which has no class of its own to generate and would not make a usable file name.
bool CppWriter::writesFiles(const ClassInfo& cls)
{
    return !builtinTypeMap().isBuiltin(cls.type()) && cls.name().find('<') == std::string::npos;
}

Kivo::Path CppWriter::headerPath(const ClassInfo& cls) const
{
    Kivo::Path path(_settings.include());
    path.setFileName(cls.name() + ".h");
    return path;
}

Kivo::Path CppWriter::implementationPath(const ClassInfo& cls) const
{
    Kivo::Path path(_settings.src());
    path.setFileName(cls.name() + ".cpp");
    return path;
}

void CppWriter::writeClass(const ClassInfo& cls)
{
    if (!writesFiles(cls))
        return;
    _logger.debug("generating class " + cls.name());
    if (cls.variables().empty())
        _logger.debug("class has no members: " + cls.name());

    // Opening an output stream does not create missing directories, so both must exist before
    // openFile is called.
    Kivo::File(_settings.src()).createDirectories();
    Kivo::File(_settings.include()).createDirectories();
    const Kivo::Path implPath = implementationPath(cls);
    const Kivo::Path headerPath = this->headerPath(cls);

    std::ofstream header = openFile(headerPath);
    std::ofstream impl = openFile(implPath);
    // writeTypeName compares against this member, so it has to be replaced for each class before
    // the first type is written. A value left from the previous class would drop or add qualifiers
    // wrongly.
    _namespace = cls.cppNamespace();
    writeFileHeader(header, headerPath.getFileName());
    writeFileHeader(impl, implPath.getFileName());
    const std::string guard = writeHeader(header, impl, cls);
    writeImplementation(impl, header, cls);
    // Only the header is closed here; writeImplementation closes the source's namespace itself.
    // This must come after it, because the inline definitions it adds to the header belong inside
    // the namespace.
    writeNamespaceEnd(header, cls.cppNamespace());

    // Uses the same test as addVariableIncludes, so a member type that was declared ahead gets its
    // full header here. If A holds B by shared pointer, A.h declares B, defines A and only then
    // includes B.h, so two classes that refer to each other can both be compiled.
    Names instantiation;
    for (const auto& entry : cls.variables())
    {
        const Variable& var = entry.second;
        if (!var.type().header().empty() && needsForwardDeclaration(cls, var))
            instantiation.insert(var.type().header());
    }
    if (!instantiation.empty())
    {
        header << "// The following headers are required for template instantiation.\n";
        for (const std::string& name : instantiation)
            header << "#include \"" << name << "\"\n";
        header << "\n\n";
    }
    header << "#endif // " << guard << "\n";
    // Closing flushes the buffers, and a failed flush is recorded in the stream's state. The check
    // therefore has to follow close to notice, for instance, a full disk.
    header.close();
    impl.close();
    if (!header || !impl)
        throw Kivo::WriteFileException(headerPath.toString());
}

void CppWriter::writeFileHeader(std::ostream& out, const std::string& fileName)
{
    writeIndented(out, "// ", "", 0);
    writeIndented(out, "// ", commentText(fileName), 0);
    writeIndented(out, "// ", "", 0);
    writeIndented(out, "// ", CodeGeneration::Utility::generatedNotice((_options & OPT_TIMESTAMP) != 0), 0);
    writeIndented(out, "// ", CodeGeneration::Utility::EDIT_WARNING, 0);
    writeIndented(out, "// ", "", 0);
    // These lines come from the settings, so they pass through writeComment, which replaces
    // control characters such as line breaks inside an entry.
    writeComment(out, _settings.copyright(), 0);
    writeIndented(out, "// ", "", 0);
    out << "\n\n";
}

// Returns the name of the include guard, which writeClass repeats in the comment after the closing
// #endif. On return the class's namespace is still open.
std::string CppWriter::writeHeader(std::ostream& out, std::ostream&, const ClassInfo& cls)
{
    // Joins the namespace parts with underscores: Acme::Orders gives Acme_Orders, and the global
    // namespace gives an empty prefix. writeIncludeGuard and includeGuard must get the same prefix
    // and class name, or the guard named after #endif would not match.
    std::string prefix;
    for (const std::string& part : CodeGeneration::Utility::nameSpaceComponents(cls.cppNamespace()))
        prefix += (prefix.empty() ? "" : "_") + part;
    CodeGeneration::Utility::writeIncludeGuard(out, prefix, cls.name());

    // A local set that starts from the configured headers. The three wrapper headers are added
    // whether or not the class uses them, since writeType may name Optional, Nullable or SharedPtr
    // for any member or parameter.
    Names quoted(_settings.alwaysInclude());
    quoted.insert(BuiltinTypeMap::OPTIONAL_HEADER);
    quoted.insert(BuiltinTypeMap::NULLABLE_HEADER);
    quoted.insert(BuiltinTypeMap::SHAREDPTR_HEADER);
    Names system;
    Names forward;
    collectIncludes(cls, quoted, system, forward);
    for (const std::string& name : quoted)
    {
        if (!name.empty())
            out << "#include \"" << name << "\"\n";
    }
    for (const std::string& name : system)
    {
        if (!name.empty())
            out << "#include <" << name << ">\n";
    }
    out << "\n\n";
    // Forward declarations open and close namespaces of their own, so they must be written before
    // the namespace of the class is opened.
    if (!forward.empty())
    {
        writeForwardDeclarations(out, forward);
        out << "\n\n";
    }
    writeNamespaceBegin(out, cls.cppNamespace());
    writeClassDeclaration(out, cls);
    return CodeGeneration::Utility::includeGuard(prefix, cls.name());
}

void CppWriter::writeClassDeclaration(std::ostream& out, const ClassInfo& cls)
{
    writeProperties(out, cls.properties(), 0);
    out << "class ";
    if (!cls.exportMacro().empty())
        out << cls.exportMacro() << " ";
    out << cls.name();
    // An empty parent name means that the class has no base.
    if (!cls.parent().name().empty())
    {
        out << ": public ";
        writeTypeName(out, cls.parent());
    }
    out << "\n{\n";

    // One tracker serves constructors, destructor, methods and variables alike, so a label is not
    // repeated when, say, public methods follow a public destructor.
    AccessTracker access(out);
    for (const Constructor& constr : cls.constructors())
    {
        access.change(constr.access());
        out << "\t" << constr.name() << "(";
        writeParameters(out, constr, true);
        out << ");\n";
        // Comments are written below the declaration they belong to, one tab deeper.
        writeComment(out, constr.comments(), 2);
        out << "\n";
    }
    const Destructor& destr = cls.destructor();
    access.change(destr.access());
    out << "\t" << (destr.isVirtual() ? "virtual " : "") << destr.name() << "();\n";
    writeComment(out, destr.comments(), 2);
    out << "\n";
    bool firstMethod = true;
    for (const auto& entry : cls.methods())
    {
        if (!firstMethod)
            out << "\n";
        firstMethod = false;
        access.change(entry.second.access());
        writeMethodDeclaration(out, entry.second);
    }
    for (const auto& entry : cls.variables())
    {
        const Variable& var = entry.second;
        access.change(var.access());
        writeProperties(out, var.properties(), 1);
        out << "\t";
        writeType(out, var, true);
        out << ";\n\n";
    }
    out << "};\n\n\n";
}

void CppWriter::writeMethodDeclaration(std::ostream& out, const MethodInfo& method)
{
    writeAttributes(out, method, 1);
    out << "\t";
    if (method.isStatic())
        out << "static ";
    // A pure virtual method gets the keyword even if it is not also marked virtual, because "= 0"
    // is only allowed on a virtual function.
    if (method.isVirtual() || method.isPureVirtual())
        out << "virtual ";
    if (method.returnParameter())
        writeType(out, *method.returnParameter(), false);
    else
        out << "void ";
    out << method.name() << "(";
    writeParameters(out, method, true);
    out << ")";
    if (method.isConst())
        out << " const";
    out << (method.isPureVirtual() ? " = 0;" : ";") << "\n";
    writeComment(out, method.comments(), 2);
}

// Takes both streams because the length of a method's body decides which file it goes to. The
// header must still be inside the namespace of the class when this is called.
void CppWriter::writeImplementation(std::ostream& out, std::ostream& header, const ClassInfo& cls)
{
    out << "#include \"" << cls.type().header() << "\"\n";
    for (const std::string& name : cls.sourceIncludes())
        out << "#include \"" << name << "\"\n";
    for (const std::string& name : cls.systemSourceIncludes())
        out << "#include <" << name << ">\n";
    out << "\n\n";
    writeNamespaceBegin(out, cls.cppNamespace());
    for (const Constructor& constr : cls.constructors())
        writeConstructorDefinition(out, cls, constr);

    const Destructor& destr = cls.destructor();
    // The destructor's name carries its tilde, and dropping the first character leaves the class
    // name: ~Order gives Order::~Order(). The name must not be empty, since substr(1) would throw.
    out << destr.name().substr(1) << "::" << destr.name() << "()\n{\n";
    writeLines(out, destr.code(), 0);
    out << "}\n\n\n";

    for (const auto& entry : cls.methods())
    {
        const MethodInfo& method = entry.second;
        // Bodies of two or more lines go to the source, those with one line or none to the header.
        // There they must be inline, or each source file that includes the header would define
        // them again and linking would fail.
        if (method.code().size() >= 2)
            writeMethodDefinition(out, cls, method, false);
        else
            writeMethodDefinition(header, cls, method, true);
    }
    writeNamespaceEnd(out, cls.cppNamespace());
}

void CppWriter::writeConstructorDefinition(std::ostream& out, const ClassInfo& cls, const Constructor& constr)
{
    out << cls.name() << "::" << cls.name() << "(";
    writeParameters(out, constr, false);
    out << ")";
    // Without given initialisers each variable is value-initialised, so numbers and pointers start
    // at zero instead of an undefined value. A class without variables gets no colon at all.
    if (constr.initializers().empty())
    {
        bool first = true;
        for (const auto& entry : cls.variables())
        {
            out << (first ? ":\n" : ",\n") << "\t" << entry.second.name() << "()";
            first = false;
        }
    }
    else
    {
        out << ":\n";
        // A working copy, from which each line is erased once it has been written.
        AbstractMethod::Lines code(constr.initializers());
        bool written = false;
        // A first line that does not begin with an underscore is taken for the base class
        // initialiser and goes first, as bases are constructed before members. This relies on
        // member names beginning with an underscore.
        if (!code.front().empty() && code.front()[0] != '_')
        {
            out << "\t" << code.front();
            code.erase(code.begin());
            written = true;
        }
        // Follows the same map as writeClassDeclaration, so initialisers appear in declaration
        // order, whatever order they were given in. With variables _a and _b, the lines "Base(x)"
        // and "_b(b)" become Base(x), _a(), _b(b).
        for (const auto& entry : cls.variables())
        {
            if (written)
                out << ",\n";
            written = true;
            // The member name must be followed by its parenthesis, so the
            // initialiser of _ab is never taken for the member _a.
            const std::string start = entry.second.name() + "(";
            AbstractMethod::Lines::iterator it = code.begin();
            while (it != code.end() && it->compare(0, start.size(), start) != 0)
                ++it;
            if (it != code.end())
            {
                out << "\t" << *it;
                code.erase(it);
            }
            else
                out << "\t" << entry.second.name() << "()";
        }
        // A line still left here matched no variable of the class, for example because a member
        // was renamed but its initialiser was not.
        KIVO_ASSERT(code.empty());
    }
    out << "\n{\n";
    writeLines(out, constr.code(), 1);
    out << "}\n\n\n";
}

void CppWriter::writeMethodDefinition(std::ostream& out, const ClassInfo& cls, const MethodInfo& method,
                                      bool inHeader)
{
    // A pure virtual method has only its declaration. The other definitions leave out static and
    // virtual, which C++ allows only inside the class.
    if (method.isPureVirtual())
        return;
    if (inHeader)
        out << "inline ";
    if (method.returnParameter())
        writeType(out, *method.returnParameter(), false);
    else
        out << "void ";
    out << cls.name() << "::" << method.name() << "(";
    writeParameters(out, method, false);
    out << ")";
    if (method.isConst())
        out << " const";
    out << "\n{\n";
    writeLines(out, method.code(), 1);
    out << "}\n\n\n";
}

void CppWriter::writeParameters(std::ostream& out, const AbstractMethod& method, bool declaration)
{
    // Two or more parameters go on lines of their own in a declaration; definitions keep them on
    // one line.
    const bool breakLines = declaration && method.parameters().size() > 1;
    bool first = true;
    for (const auto& entry : method.parameters())
    {
        if (!first)
            out << ", ";
        first = false;
        if (breakLines)
            out << "\n\t\t";
        writeType(out, entry.second, true);
    }
}

// Wrappers nest from the outside in: vector, then shared pointer or optional, then the nillable
// wrapper. An optional nillable class T becomes Kivo::Optional<Kivo::SharedPtr<T > >. If T is
// built in, it is just Kivo::Nullable<T > unless OPT_PRESERVE_OPTIONAL is set. A vector is never
// wrapped as optional, so an absent list and an empty one look the same.
void CppWriter::writeType(std::ostream& out, const Variable& var, bool withName)
{
    const bool vector = (var.flags() & Variable::VF_VECTOR) != 0;
    const bool shared = (var.flags() & Variable::VF_SHAREDPTR) != 0;
    // A nillable value of a class type is held by shared pointer, null
    // when nil; an optional one is also wrapped as optional, so that an
    // absent value (unspecified) and a nil one (a null pointer) differ.
    const bool optional = var.optional() && !vector &&
                          (!var.nillable() || (_options & OPT_PRESERVE_OPTIONAL) != 0 ||
                           !builtinTypeMap().isBuiltin(var.type()));
    const bool nullable = var.nillable();
    if (var.flags() & Variable::VF_CONST)
        out << "const ";
    if (vector)
        out << "std::vector<";
    if (shared)
        out << "Kivo::SharedPtr<";
    else if (optional)
        out << "Kivo::Optional<";
    if (nullable)
        out << (builtinTypeMap().isBuiltin(var.type()) ? "Kivo::Nullable<" : "Kivo::SharedPtr<");
    writeTypeName(out, var.type());
    if (nullable)
        out << " >";
    // Shared and optional exclude each other when opened, so one bracket closes either. The
    // brackets must be closed under the same conditions that opened them.
    if (shared || optional)
        out << " >";
    if (vector)
        out << " >";
    // The type always ends in a blank, which callers rely on when they write a name straight after
    // it.
    out << ((var.flags() & Variable::VF_REFERENCE) ? "& " : " ");
    if (withName)
        out << var.name();
}

// The namespace is left out for types without one and for those in the namespace of the class
// being written.
void CppWriter::writeTypeName(std::ostream& out, const TypeInfo& type)
{
    if (!type.cppNamespace().empty() && type.cppNamespace() != _namespace)
        out << type.cppNamespace() << "::";
    out << type.name();
}

void CppWriter::collectIncludes(const ClassInfo& cls, Names& quoted, Names& system, Names& forward) const
{
    // The parent always needs its full header, because a base class must be complete where the
    // class is defined.
    addHeaders(cls.parent(), quoted, system);
    // A member type without headers needs no declaration either.
    for (const auto& entry : cls.variables())
        addVariableIncludes(cls, entry.second, !entry.second.type().header().empty(), quoted, system,
                            forward);
    for (const auto& entry : cls.methods())
    {
        const MethodInfo& method = entry.second;
        if (method.returnParameter())
            addVariableIncludes(cls, *method.returnParameter(), true, quoted, system, forward);
        for (const auto& param : method.parameters())
            addVariableIncludes(cls, param.second, true, quoted, system, forward);
    }
}

void CppWriter::addVariableIncludes(const ClassInfo& cls, const Variable& var, bool withType, Names& quoted,
                                    Names& system, Names& forward) const
{
    if (withType)
    {
        if (needsForwardDeclaration(cls, var))
            forward.insert(var.type().qualifiedName());
        else
            addHeaders(var.type(), quoted, system);
    }
    // Needed even if the element type is only declared ahead, since the vector itself is a
    // template that must be defined.
    if (var.isVector())
        system.insert("vector");
}

// The header text may list several files separated by commas or semicolons. "string;a/b.h" puts
// string among the system headers and a/b.h among the quoted ones.
void CppWriter::addHeaders(const TypeInfo& type, Names& quoted, Names& system)
{
    if (type.header().empty())
        return;
    Kivo::StringTokenizer tok(type.header(), ",;",
                              Kivo::StringTokenizer::IGNORE_EMPTY | Kivo::StringTokenizer::TRIM);
    // A type marked as having a system header must name exactly one, as the text is taken over
    // whole.
    if (type.systemHeader())
    {
        KIVO_ASSERT(tok.count() == 1);
        system.insert(type.header());
        return;
    }
    for (const std::string& name : tok)
    {
        if (name == "string")
            system.insert(name);
        else
            quoted.insert(name);
    }
}

bool CppWriter::needsForwardDeclaration(const ClassInfo& cls, const Variable& var)
{
    // A template instantiation cannot be declared ahead; its header is
    // included instead. A class held by shared pointer is declared ahead, so
    // that classes that contain each other do not include each other.
    const bool ownClass = var.type().name() == cls.name() && var.type().cppNamespace() == cls.cppNamespace();
    // A nillable value of a class is held by shared pointer too, so it counts even for the class's
    // own type. A plain shared pointer to the own class does not.
    const bool byPointer = var.nillable() || (var.isSharedPtr() && !ownClass);
    return byPointer && !builtinTypeMap().isBuiltin(var.type()) &&
           var.type().name().find('<') == std::string::npos;
}

// Names that follow each other with the same namespace share one block. Acme::Orders::Item is
// split at the last "::" into Acme::Orders and Item, and its block is closed by two braces. A name
// without "::" is declared globally.
void CppWriter::writeForwardDeclarations(std::ostream& out, const Names& names)
{
    std::string previous;
    std::string closing;
    bool first = true;
    for (const std::string& name : names)
    {
        const std::string::size_type pos = name.rfind("::");
        const std::string ns = pos == std::string::npos ? std::string() : name.substr(0, pos);
        const std::string className = pos == std::string::npos ? name : name.substr(pos + 2);
        // On a change of namespace the open block is closed before the next one starts. A
        // namespace that turns up again later is reopened, which C++ permits.
        if (first || ns != previous)
        {
            if (!closing.empty())
            {
                out << closing << "\n";
                closing.clear();
            }
            CodeGeneration::Utility::writeNameSpaceBegin(out, ns);
            for (std::size_t i = CodeGeneration::Utility::nameSpaceComponents(ns).size(); i > 0; --i)
                closing += "} ";
        }
        first = false;
        previous = ns;
        out << "class " << className << ";\n";
    }
    if (!closing.empty())
        out << closing << "\n";
}

void CppWriter::writeNamespaceBegin(std::ostream& out, const std::string& ns)
{
    if (CodeGeneration::Utility::nameSpaceComponents(ns).empty())
        return;
    CodeGeneration::Utility::writeNameSpaceBegin(out, ns);
    out << "\n\n";
}

// Writes one brace for each part of the name, so Acme::Orders ends in "} } // Acme::Orders". The
// global namespace writes nothing, to match writeNamespaceBegin.
void CppWriter::writeNamespaceEnd(std::ostream& out, const std::string& ns)
{
    const std::vector<std::string> parts = CodeGeneration::Utility::nameSpaceComponents(ns);
    if (parts.empty())
        return;
    for (std::size_t i = 0; i < parts.size(); ++i)
        out << "} ";
    out << "// " << ns << "\n\n\n";
}

// With an indent of zero or more, each property gets its own annotation line. A negative indent
// means the caller has already begun a line, and the properties are put on it, separated by
// commas.
void CppWriter::writeProperties(std::ostream& out, const PropertyHolder::Properties& properties, int indent)
{
    if (!_settings.attributes())
        return;
    bool first = true;
    for (const auto& property : properties)
    {
        if (indent < 0 && !first)
            out << ", ";
        first = false;
        const std::string& value = property.second;
        // A property without a value is written as its bare name, with no equals sign.
        if (value.empty())
        {
            writeIndented(out, "//@ ", property.first, indent);
            continue;
        }
        std::string element = property.first + "=";
        // A value of two quotes stands for an explicit empty string and is kept as it is. Plain
        // words need no treatment either; the rest goes through annotationValue.
        if (value == "\"\"" || isAnnotationWord(value))
            element += value;
        else
            element += Utility::annotationValue(value);
        writeIndented(out, "//@ ", element, indent);
    }
}

// The method's own properties come first, then those of the return value, then those of each
// parameter, keyed by its name with a dollar sign.
void CppWriter::writeAttributes(std::ostream& out, const AbstractMethod& method, int indent)
{
    if (!_settings.attributes())
        return;
    writeProperties(out, method.properties(), indent);
    if (method.returnParameter())
        writeInlineProperties(out, "return", method.returnParameter()->properties(), indent);
    for (const auto& entry : method.parameters())
        writeInlineProperties(out, "$" + entry.second.name(), entry.second.properties(), indent);
}

void CppWriter::writeInlineProperties(std::ostream& out, const std::string& key,
                                      const PropertyHolder::Properties& properties, int indent)
{
    if (properties.empty())
        return;
    // The open brace at the end keeps writeIndented from ending the line, so the list and the
    // closing brace follow on it. Two properties of a parameter id could give "//@
    // $id={format=hex, required}".
    writeIndented(out, "//@ ", key + "={", indent);
    writeProperties(out, properties, -1);
    out << "}\n";
}

// A negative indent writes the trimmed text alone, without tabs, prefix or line end. Otherwise at
// most ten tabs are written, however large the indent.
void CppWriter::writeIndented(std::ostream& out, const std::string& prefix, const std::string& text,
                              int indent)
{
    if (indent >= 0)
    {
        for (int i = 0; i < indent && i < 10; ++i)
            out << "\t";
        out << prefix;
    }
    out << Kivo::trim(text);
    // The test for empty text must come first, since there is no last character to look at.
    if (indent >= 0 && (text.empty() || text[text.size() - 1] != '{'))
        out << "\n";
}

// Each line is trimmed and then gets the same indent, so indentation inside the given code lines
// is not kept.
void CppWriter::writeLines(std::ostream& out, const AbstractMethod::Lines& lines, int indent)
{
    for (const std::string& line : lines)
        writeIndented(out, "", line, indent);
}

void CppWriter::writeComment(std::ostream& out, const AbstractMethod::Lines& lines, int indent)
{
    for (const std::string& line : lines)
        writeIndented(out, "// ", commentText(line), indent);
}

} // namespace CodeGen
} // namespace XSD
} // namespace Kivo
