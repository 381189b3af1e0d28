/*
 * Models a class or struct as a scope that also knows its bases and derived classes. addBase()
 * records a base by name only; resolveBases() later looks the names up and links both directions,
 * so until it has run the hierarchy queries find no base or derived class to walk into. Those
 * queries share one pattern: the public method creates an empty visited set and an overload
 * recurses with it. Functions are not stored separately but filtered from the scope's symbols on
 * each call.
 */
#include "kivo/cppparser/struct.h"

#include "kivo/bugcheck.h"
#include "kivo/cppparser/function.h"
#include "kivo/stringfunctions.h"

#include <algorithm>

namespace Kivo
{
namespace CppParser
{

namespace
{

int templateFlags(const std::string& declaration)
{
    std::string::size_type pos = declaration.find("template");
    if (pos == std::string::npos)
        return 0;
    int flags = Struct::STRUCT_TEMPLATE;
    std::string::size_type lt = declaration.find('<', pos);
    // A missing '<' passes npos on to gt, so the one test below covers both brackets.
    std::string::size_type gt = lt == std::string::npos ? lt : declaration.find('>', lt);
    // Empty brackets mark a specialisation: "template <> class A<int>" leaves nothing between
    // them, while "template <typename T> class A" leaves "typename T" and gets the template flag
    // alone.
    if (gt != std::string::npos && trim(declaration.substr(lt + 1, gt - lt - 1)).empty())
        flags |= Struct::STRUCT_TEMPLATE_SPECIALIZATION;
    return flags;
}

// The own functions of a scope, in table order.
template <typename Predicate>
void collectFunctions(const NameSpace& scope, Predicate predicate, Struct::Functions& functions)
{
    for (NameSpace::Iterator it = scope.begin(); it != scope.end(); ++it)
    {
        if (it->second->kind() != Symbol::KIND_FUNCTION)
            continue;
        // The kind() test above is what makes this cast valid; the scope also holds symbols that
        // are not functions.
        Function* pFunction = static_cast<Function*>(it->second);
        if (predicate(*pFunction))
            functions.push_back(pFunction);
    }
}

} // namespace

Struct::Struct(const std::string& declaration, bool isClass, NameSpace* pNameSpace)
    : NameSpace(nameFromDeclaration(declaration), pNameSpace), _declaration(declaration),
      _flags(templateFlags(declaration)), _isClass(isClass)
{
}

Struct::~Struct() = default;

void Struct::makeFinal()
{
    _flags |= STRUCT_FINAL;
}

void Struct::addBase(const std::string& name, Symbol::Access access, bool isVirtual)
{
    // The class pointer stays null until resolveBases() finds the name.
    _bases.push_back(Base{access, isVirtual, name, nullptr});
}

void Struct::addDerived(Struct* pClass)
{
    KIVO_ASSERT_NOT_NULL(pClass);
    _derived.push_back(pClass);
}

// Needs the base classes to be in the symbol table already. A name that is not found, or that
// belongs to something other than a struct, leaves a null pointer, which the walks below check
// for. Each run also appends this class to the base's derived list without looking for an earlier
// entry.
void Struct::resolveBases()
{
    for (Base& base : _bases)
    {
        Symbol* pSymbol = lookup(base.name);
        if (pSymbol && pSymbol->kind() == KIND_STRUCT)
        {
            base.pClass = static_cast<Struct*>(pSymbol);
            base.pClass->addDerived(this);
        }
        else
        {
            base.pClass = nullptr;
        }
    }
}

void Struct::baseNames(std::set<std::string>& names) const
{
    Visited visited;
    baseNames(names, visited);
}

void Struct::baseNames(std::set<std::string>& names, Visited& visited) const
{
    // Each class is expanded once per query. If D has bases B and C, and both have base A, the
    // second path to A ends here, as would a cycle.
    if (!visited.insert(this).second)
        return;
    for (const Base& base : _bases)
    {
        if (base.pClass)
        {
            names.insert(base.pClass->fullName());
            base.pClass->baseNames(names, visited);
        }
        else
        {
            // An unresolved base still appears, under the name given to addBase() rather than a
            // full name.
            names.insert(base.name);
        }
    }
}

void Struct::derivedClasses(std::set<Struct*>& classes) const
{
    Visited visited;
    derivedClasses(classes, visited);
}

void Struct::derivedClasses(std::set<Struct*>& classes, Visited& visited) const
{
    if (!visited.insert(this).second)
        return;
    for (Struct* pDerived : _derived)
    {
        // Direct and indirect descendants land in the same set, so a class reached by several
        // paths is listed once.
        classes.insert(pDerived);
        pDerived->derivedClasses(classes, visited);
    }
}

void Struct::constructors(Functions& functions) const
{
    Functions own;
    collectFunctions(
        *this, [](const Function& f) { return f.isConstructor(); }, own);
    // Sorted in a list of their own, so that entries already in the caller's list keep their
    // place. The sort is stable: constructors with equally many parameters stay in table order.
    std::stable_sort(own.begin(), own.end(),
                     [](const Function* a, const Function* b)
                     { return a->countParameters() < b->countParameters(); });
    functions.insert(functions.end(), own.begin(), own.end());
}

Function* Struct::destructor() const
{
    Functions found;
    collectFunctions(
        *this, [](const Function& f) { return f.isDestructor(); }, found);
    // Null means that the class declares no destructor; bases are not consulted.
    return found.empty() ? nullptr : found.front();
}

void Struct::methods(Symbol::Access access, Functions& functions) const
{
    collectFunctions(
        *this, [access](const Function& f) { return f.isMethod() && f.access() == access; }, functions);
}

void Struct::inheritedMethods(std::set<Function*>& functions) const
{
    Visited visited;
    inheritedMethods(functions, visited);
}

// Each level adds the non-private methods of its direct bases and then lets each base do the same,
// so the class's own methods are not added on its own account. The set compares pointers: a method
// and the one it overrides in a deeper base both stay in.
void Struct::inheritedMethods(std::set<Function*>& functions, Visited& visited) const
{
    if (!visited.insert(this).second)
        return;
    for (const Base& base : _bases)
    {
        if (!base.pClass)
            continue;
        Functions found;
        collectFunctions(
            *base.pClass, [](const Function& f) { return f.isMethod() && f.access() != ACCESS_PRIVATE; },
            found);
        functions.insert(found.begin(), found.end());
        base.pClass->inheritedMethods(functions, visited);
    }
}

Function* Struct::findFunction(const std::string& signature) const
{
    Visited visited;
    return findFunction(signature, visited);
}

Function* Struct::findFunction(const std::string& signature, Visited& visited) const
{
    if (!visited.insert(this).second)
        return nullptr;
    Functions found;
    collectFunctions(
        *this, [&signature](const Function& f) { return f.signature() == signature; }, found);
    // Own functions come before those of the bases, so a redeclared signature yields the most
    // derived version. The bases are then searched depth first, in the order they were added.
    if (!found.empty())
        return found.front();
    for (const Base& base : _bases)
    {
        if (!base.pClass)
            continue;
        if (Function* pFunction = base.pClass->findFunction(signature, visited))
            return pFunction;
    }
    return nullptr;
}

bool Struct::hasVirtualDestructor() const
{
    Visited visited;
    return hasVirtualDestructor(visited);
}

bool Struct::hasVirtualDestructor(Visited& visited) const
{
    if (!visited.insert(this).second)
        return false;
    // In C++ a destructor is virtual without the keyword once a base has a virtual one, so a
    // missing flag here is not the answer yet and the bases have to be asked.
    const Function* pDestructor = destructor();
    if (pDestructor && (pDestructor->flags() & Function::FUNC_VIRTUAL))
        return true;
    for (const Base& base : _bases)
    {
        if (base.pClass && base.pClass->hasVirtualDestructor(visited))
            return true;
    }
    return false;
}

Symbol::Kind Struct::kind() const
{
    return KIND_STRUCT;
}

std::string Struct::toString() const
{
    std::string result = _declaration;
    result += "\n{\n";
    for (Iterator it = begin(); it != end(); ++it)
    {
        result += it->second->fullName();
        result += '\n';
        result += it->second->toString();
        result += '\n';
    }
    result += "};\n";
    return result;
}

} // namespace CppParser
} // namespace Kivo
