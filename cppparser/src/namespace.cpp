#include "kivo/cppparser/namespace.h"

#include "kivo/bugcheck.h"

#include <memory>

namespace Kivo
{
namespace CppParser
{

namespace
{

// Marks an import as being resolved for as long as it is in scope, so that
// imports referring to each other (or to themselves) are not followed again.
class ImportGuard
{
public:
    ImportGuard(std::set<std::pair<const NameSpace*, std::string>>& active, const NameSpace* pScope,
                const std::string& name)
        : _active(active), _key(pScope, name), _entered(active.insert(_key).second)
    {
    }
    ~ImportGuard()
    {
        if (_entered)
            _active.erase(_key);
    }
    ImportGuard(const ImportGuard&) = delete;
    ImportGuard& operator=(const ImportGuard&) = delete;

    bool entered() const { return _entered; }

private:
    std::set<std::pair<const NameSpace*, std::string>>& _active;
    std::pair<const NameSpace*, std::string> _key;
    bool _entered;
};

bool isNameSpace(const Symbol* pSymbol)
{
    return pSymbol && (pSymbol->kind() == Symbol::KIND_NAMESPACE || pSymbol->kind() == Symbol::KIND_STRUCT);
}

} // namespace

NameSpace::NameSpace() = default;

NameSpace::NameSpace(const std::string& name, NameSpace* pParent) : Symbol(name, pParent) {}

NameSpace::~NameSpace()
{
    // Taken out first, so that the members' own unregistration finds nothing.
    SymbolTable symbols;
    symbols.swap(_symbols);
    for (auto& entry : symbols)
        delete entry.second;
}

void NameSpace::addSymbol(Symbol* pSymbol)
{
    KIVO_ASSERT_NOT_NULL(pSymbol);
    _symbols.insert(SymbolTable::value_type(pSymbol->name(), pSymbol));
}

void NameSpace::removeSymbol(const Symbol* pSymbol)
{
    auto range = _symbols.equal_range(pSymbol->name());
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second == pSymbol)
        {
            _symbols.erase(it);
            return;
        }
    }
}

Symbol* NameSpace::findOwn(const std::string& name) const
{
    Iterator it = _symbols.find(name);
    return it == _symbols.end() ? nullptr : it->second;
}

Symbol* NameSpace::lookup(const std::string& name) const
{
    Visited visited;
    ActiveImports active;
    return lookup(name, visited, active);
}

Symbol* NameSpace::lookup(const std::string& name, Visited& visited, ActiveImports& active) const
{
    if (name.empty() || visited.count(this))
        return nullptr;
    // Nothing is named by text that ends at its first "::" (or in a lone
    // ':'); such text, as a base name or a type may hold, finds nothing.
    std::string::size_type colon = name.find(':');
    if (colon != std::string::npos && colon + 2 >= name.length())
        return nullptr;

    std::string head;
    std::string tail;
    splitName(name, head, tail);
    visited.insert(this);

    if (head.empty())
        return root().lookup(tail, visited, active);

    Symbol* pResult = nullptr;
    if (Symbol* pSymbol = findOwn(head))
    {
        if (tail.empty())
            pResult = pSymbol;
        else if (isNameSpace(pSymbol))
            pResult = static_cast<NameSpace*>(pSymbol)->lookup(tail, visited, active);
    }
    else if (tail.empty())
    {
        pResult = lookupImported(head, active);
    }

    NameSpace* pParent = nameSpace();
    if (!pResult && pParent && !visited.count(pParent))
    {
        visited.erase(this);
        pResult = pParent->lookup(name, visited, active);
    }
    return pResult;
}

// An unqualified name through the imports of this scope: a "using" declaration
// names the symbol itself; a "using namespace" directive names a scope whose
// own symbols (and imports) are searched, the first hit winning. Imported
// names resolve from this scope, so they may climb to enclosing scopes.
Symbol* NameSpace::lookupImported(const std::string& name, ActiveImports& active) const
{
    ImportGuard guard(active, this, name);
    if (!guard.entered())
        return nullptr;

    auto it = _importedSymbols.find(name);
    if (it != _importedSymbols.end())
    {
        Visited visited;
        if (Symbol* pSymbol = lookup(it->second, visited, active))
            return pSymbol;
    }
    for (const std::string& nsName : _importedNameSpaces)
    {
        Visited visited;
        Symbol* pScope = lookup(nsName, visited, active);
        if (!isNameSpace(pScope))
            continue;
        const NameSpace* pNameSpace = static_cast<const NameSpace*>(pScope);
        Symbol* pSymbol = pNameSpace->findOwn(name);
        if (!pSymbol)
            pSymbol = pNameSpace->lookupImported(name, active);
        if (pSymbol)
            return pSymbol;
    }
    return nullptr;
}

void NameSpace::importSymbol(const std::string& fullName)
{
    std::string::size_type pos = fullName.rfind(':');
    if (pos != std::string::npos && pos + 1 < fullName.size())
        _importedSymbols[fullName.substr(pos + 1)] = fullName;
}

void NameSpace::importNameSpace(const std::string& name)
{
    _importedNameSpaces.push_back(name);
}

void NameSpace::extract(Symbol::Kind kind, SymbolTable& table) const
{
    for (const auto& entry : _symbols)
    {
        if (entry.second->kind() == kind)
            table.insert(entry);
    }
}

void NameSpace::enums(SymbolTable& table) const
{
    extract(KIND_ENUM, table);
}

void NameSpace::functions(SymbolTable& table) const
{
    extract(KIND_FUNCTION, table);
}

void NameSpace::nameSpaces(SymbolTable& table) const
{
    extract(KIND_NAMESPACE, table);
}

void NameSpace::classes(SymbolTable& table) const
{
    extract(KIND_STRUCT, table);
}

void NameSpace::typeDefs(SymbolTable& table) const
{
    extract(KIND_TYPEDEF, table);
}

void NameSpace::variables(SymbolTable& table) const
{
    extract(KIND_VARIABLE, table);
}

Symbol::Kind NameSpace::kind() const
{
    return KIND_NAMESPACE;
}

std::string NameSpace::toString() const
{
    std::string result("namespace ");
    result += name();
    result += "\n{\n";
    for (const auto& entry : _symbols)
    {
        result += entry.second->fullName();
        result += '\n';
        result += entry.second->toString();
        result += '\n';
    }
    result += "}\n";
    return result;
}

NameSpace& NameSpace::root()
{
    static NameSpace rootNameSpace;
    return rootNameSpace;
}

void NameSpace::splitName(const std::string& name, std::string& head, std::string& tail)
{
    std::string::size_type pos = name.find(':');
    if (pos == std::string::npos)
    {
        head = name;
        return;
    }
    head = name.substr(0, pos);
    pos += 2;
    KIVO_ASSERT(pos < name.length());
    tail = name.substr(pos);
}

} // namespace CppParser
} // namespace Kivo
