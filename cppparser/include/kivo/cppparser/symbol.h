#ifndef KIVO_CPPPARSER_SYMBOL_H
#define KIVO_CPPPARSER_SYMBOL_H

#include "kivo/cppparser/attributes.h"

#include <string>

namespace Kivo
{
namespace CppParser
{

class NameSpace;

// A declaration of the C++ code model. A symbol constructed with a name
// space registers itself there and is owned by it from then on; one without
// (parameters, the root name space) belongs to whoever made it. Deleting a
// symbol takes it out of its name space's table.
class Symbol
{
public:
    enum Kind
    {
        KIND_ENUM = 0,
        KIND_ENUM_VALUE = 1,
        KIND_FUNCTION = 2,
        KIND_NAMESPACE = 3,
        KIND_PARAMETER = 4,
        KIND_STRUCT = 5,
        KIND_TYPEDEF = 6,
        KIND_VARIABLE = 8
    };

    enum Access
    {
        ACCESS_PUBLIC = 0,
        ACCESS_PROTECTED = 1,
        ACCESS_PRIVATE = 2
    };

    Symbol();
    Symbol(const std::string& name, NameSpace* pNameSpace);
    virtual ~Symbol();

    Symbol(const Symbol&) = delete;
    Symbol& operator=(const Symbol&) = delete;

    virtual Kind kind() const = 0;
    virtual std::string toString() const = 0;

    // A number no other symbol of this process has.
    int id() const { return _id; }
    const std::string& name() const { return _name; }
    NameSpace* nameSpace() const { return _pNameSpace; }
    Access access() const { return _access; }
    const std::string& documentation() const { return _documentation; }
    const std::string& fileName() const { return _file; }
    int lineNumber() const { return _line; }
    const std::string& package() const { return _package; }
    const std::string& library() const { return _library; }
    const Attributes& attributes() const { return _attributes; }
    // For setting attributes one by one.
    Attributes& attributes() { return _attributes; }

    void setAccess(Access access) { _access = access; }
    void setDocumentation(const std::string& text) { _documentation = text; }
    // Appends the text, on a new line when there is documentation already.
    void addDocumentation(const std::string& text);
    void setFileName(const std::string& file) { _file = file; }
    void setLineNumber(int line) { _line = line; }
    void setPackage(const std::string& package) { _package = package; }
    void setLibrary(const std::string& library) { _library = library; }
    void setAttributes(const Attributes& attributes) { _attributes = attributes; }

    // The enclosing scopes' names and this name joined with "::"; the root
    // name space adds nothing, so its members have their plain names.
    std::string fullName() const;

    // The name a declaration declares, from its text as the header parser
    // assembles it (a function's without its parameter list): "int x = 5"
    // gives x, "void Foo::bar" Foo::bar, "void (*handler)(int)" handler.
    // Never reads outside the text, whatever its shape.
    static std::string nameFromDeclaration(const std::string& decl);

    // Whether the first occurrence of word followed by a blank starts the
    // text or follows a blank. Tabs do not count as blanks.
    static bool containsWord(const std::string& text, const std::string& word);

    static bool isIdentifierChar(char c);

private:
    friend class NameSpace;

    int _id;
    std::string _name;
    NameSpace* _pNameSpace;
    Access _access;
    std::string _documentation;
    std::string _file;
    int _line;
    std::string _package;
    std::string _library;
    Attributes _attributes;
};

} // namespace CppParser
} // namespace Kivo

#endif
