#ifndef KIVO_CPPPARSER_STRUCT_H
#define KIVO_CPPPARSER_STRUCT_H

#include "kivo/cppparser/namespace.h"

#include <set>
#include <string>
#include <vector>

namespace Kivo
{
namespace CppParser
{

class Function;

// A class or struct: a name space that also records its declaration text,
// its bases, the classes derived from it and a few flags, and answers the
// questions the generators ask of a class. Bases are linked to their classes
// by resolveBases(), once all headers have been read; the walks over bases
// and derived classes see only resolved bases and end even when the class
// graph has cycles (each class is visited once per walk).
class Struct : public NameSpace
{
public:
    enum Flags
    {
        STRUCT_TEMPLATE = 1,
        STRUCT_TEMPLATE_SPECIALIZATION = 4,
        STRUCT_FINAL = 8
    };

    struct Base
    {
        Symbol::Access access;
        bool isVirtual;
        // As written, possibly qualified.
        std::string name;
        // Null until resolved, or when the name names no class.
        Struct* pClass;
    };

    using BaseIterator = std::vector<Base>::const_iterator;
    using DerivedIterator = std::vector<Struct*>::const_iterator;
    using Functions = std::vector<Function*>;

    // The declaration is the keyword and the name, after the template header
    // for a class template; it also gives the name and the template flags.
    Struct(const std::string& declaration, bool isClass, NameSpace* pNameSpace);
    ~Struct() override;

    const std::string& declaration() const { return _declaration; }
    // Declared with "class" (default access private) rather than "struct".
    bool isClass() const { return _isClass; }
    int flags() const { return _flags; }
    void makeFinal();

    void addBase(const std::string& name, Symbol::Access access, bool isVirtual);
    BaseIterator basesBegin() const { return _bases.begin(); }
    BaseIterator basesEnd() const { return _bases.end(); }

    void addDerived(Struct* pClass);
    DerivedIterator derivedBegin() const { return _derived.begin(); }
    DerivedIterator derivedEnd() const { return _derived.end(); }

    // Looks each base name up from this class; a class found becomes the
    // base's class and learns that this class derives from it.
    void resolveBases();

    // Full names of the resolved bases and, recursively, of their bases;
    // unresolved bases as written.
    void baseNames(std::set<std::string>& names) const;
    // Every class derived from this one, directly or further down.
    void derivedClasses(std::set<Struct*>& classes) const;

    // The constructors, fewest parameters first; equal counts keep
    // declaration order.
    void constructors(Functions& functions) const;
    Function* destructor() const;
    // Own methods (not constructors or destructors) with the given access.
    void methods(Symbol::Access access, Functions& functions) const;
    // Methods of the bases, recursively, except private ones.
    void inheritedMethods(std::set<Function*>& functions) const;
    // The first own function with the signature, else the first found in the
    // bases in order; null when none.
    Function* findFunction(const std::string& signature) const;
    // Whether this destructor or one of a base is virtual.
    bool hasVirtualDestructor() const;

    Kind kind() const override;
    std::string toString() const override;

private:
    using Visited = std::set<const Struct*>;

    void baseNames(std::set<std::string>& names, Visited& visited) const;
    void derivedClasses(std::set<Struct*>& classes, Visited& visited) const;
    void inheritedMethods(std::set<Function*>& functions, Visited& visited) const;
    Function* findFunction(const std::string& signature, Visited& visited) const;
    bool hasVirtualDestructor(Visited& visited) const;

    std::string _declaration;
    std::vector<Base> _bases;
    std::vector<Struct*> _derived;
    int _flags;
    bool _isClass;
};

} // namespace CppParser
} // namespace Kivo

#endif
