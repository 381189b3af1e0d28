#ifndef KIVO_CPPPARSER_NAMESPACE_H
#define KIVO_CPPPARSER_NAMESPACE_H

#include "kivo/cppparser/symbol.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace Kivo
{
namespace CppParser
{

// A scope of the code model: owns the symbols declared in it and resolves
// names, possibly qualified, through its symbols, its "using" imports and
// its enclosing scopes. Classes are name spaces too.
class NameSpace : public Symbol
{
public:
    // Simple name to symbol, ordered by name; overloads keep insertion
    // order. Also serves as the parser's global table and as the result of
    // the extraction operations; it never owns what it points to.
    using SymbolTable = std::multimap<std::string, Symbol*>;
    using Iterator = SymbolTable::const_iterator;

    // The unnamed root form, without parent.
    NameSpace();
    NameSpace(const std::string& name, NameSpace* pParent);
    // Deletes the symbols of this scope.
    ~NameSpace() override;

    // Enters the symbol under its name and takes ownership of it.
    void addSymbol(Symbol* pSymbol);

    Iterator begin() const { return _symbols.begin(); }
    Iterator end() const { return _symbols.end(); }

    // Resolves a name such as x, A::b or ::x; null when nothing matches.
    // Looks in this scope first (the first of several overloads wins), then
    // in what it imports, then climbs to the enclosing scopes with the whole
    // name. Always ends, whatever the imports refer to; text that ends at
    // its first "::" names nothing.
    Symbol* lookup(const std::string& name) const;
    // The first symbol of this name declared in this scope itself; null when
    // there is none. Neither imports nor enclosing scopes are searched.
    Symbol* findOwn(const std::string& name) const;

    // "using A::b": b resolves through A::b from now on. A name without a
    // qualifying ':' changes nothing.
    void importSymbol(const std::string& fullName);
    // "using namespace A": unqualified names are also searched in A.
    void importNameSpace(const std::string& name);

    const std::map<std::string, std::string>& importedSymbols() const { return _importedSymbols; }
    const std::vector<std::string>& importedNameSpaces() const { return _importedNameSpaces; }

    // Insert the symbols of this scope of one kind into the table, in table
    // order; nested scopes are not searched.
    void extract(Symbol::Kind kind, SymbolTable& table) const;
    void enums(SymbolTable& table) const;
    void functions(SymbolTable& table) const;
    void nameSpaces(SymbolTable& table) const;
    void classes(SymbolTable& table) const;
    void typeDefs(SymbolTable& table) const;
    void variables(SymbolTable& table) const;

    Kind kind() const override;
    std::string toString() const override;

    // The scope of every top-level symbol; lives until program exit.
    static NameSpace& root();

    // Splits at the first "::": head is the text before it, tail the text
    // after it. Without ':' head is the whole name and tail is untouched. A
    // name ending right after its first "::" fails an assertion.
    static void splitName(const std::string& name, std::string& head, std::string& tail);

private:
    using Visited = std::set<const NameSpace*>;
    using ActiveImports = std::set<std::pair<const NameSpace*, std::string>>;

    friend class Symbol;

    Symbol* lookup(const std::string& name, Visited& visited, ActiveImports& active) const;
    Symbol* lookupImported(const std::string& name, ActiveImports& active) const;
    void removeSymbol(const Symbol* pSymbol);

    SymbolTable _symbols;
    std::map<std::string, std::string> _importedSymbols;
    std::vector<std::string> _importedNameSpaces;
};

} // namespace CppParser
} // namespace Kivo

#endif
