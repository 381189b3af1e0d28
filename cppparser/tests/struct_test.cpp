/*
 * Builds classes and enumerations by hand from declaration strings, without the parser, and checks
 * what the symbol model derives from them. A symbol attaches itself to the parent passed to its
 * constructor, so the tests often drop the returned pointer. Base classes are first recorded by
 * name and become links between classes when resolveBases() runs. Queries about overriding,
 * inheritance and virtual destructors follow those links, so the tests resolve after the classes
 * exist.
 */
#include "kivo/cppparser/enum.h"
#include "kivo/cppparser/function.h"
#include "kivo/cppparser/struct.h"
#include "kivo/cppparser/variable.h"

#include "kivo/exception.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Kivo::CppParser;

namespace
{

// The new function registers with pClass in its constructor, which is why callers may ignore the
// result. A declaration without a return type, such as "Foo" or "~Foo", makes a constructor or
// destructor when it matches the class name.
Function* method(const char* decl, Struct* pClass, std::initializer_list<const char*> params = {},
                 Symbol::Access access = Symbol::ACCESS_PUBLIC)
{
    Function* pFunction = new Function(decl, pClass);
    for (const char* param : params)
        pFunction->addParameter(new Parameter(param, pFunction));
    pFunction->setAccess(access);
    return pFunction;
}

// Call this after the classes involved have been created, since a base is found by its name. In
// the cyclic test B names C before C exists.
void resolveAll(std::initializer_list<Struct*> classes)
{
    for (Struct* pClass : classes)
        pClass->resolveBases();
}

} // namespace

TEST(Struct, DeclarationNameAndFlags)
{
    // A null parent keeps this scope out of the process-wide root, so its names cannot meet those
    // of other tests.
    NameSpace scope("S", nullptr);
    // An empty template list marks a specialisation in addition to a template, with or without
    // blanks around the brackets. The name is what follows class or struct.
    const struct
    {
        const char* decl;
        const char* name;
        int flags;
    } cases[] = {
        {"class Foo", "Foo", 0},
        {"template < class T > class Box", "Box", Struct::STRUCT_TEMPLATE},
        {"template < > class Special", "Special",
         Struct::STRUCT_TEMPLATE | Struct::STRUCT_TEMPLATE_SPECIALIZATION},
        {"template<>struct Tight", "Tight", Struct::STRUCT_TEMPLATE | Struct::STRUCT_TEMPLATE_SPECIALIZATION},
    };
    for (const auto& c : cases)
    {
        Struct* pClass = new Struct(c.decl, true, &scope);
        EXPECT_EQ(c.name, pClass->name()) << c.decl;
        EXPECT_EQ(c.flags, pClass->flags()) << c.decl;
        EXPECT_EQ(c.decl, pClass->declaration());
    }
    Struct* pFinal = new Struct("struct Last", false, &scope);
    pFinal->makeFinal();
    EXPECT_EQ(Struct::STRUCT_FINAL, pFinal->flags());
    EXPECT_FALSE(pFinal->isClass());
    // A null class is refused with an exception instead of being stored.
    EXPECT_THROW(pFinal->addDerived(nullptr), Kivo::NullPointerException);
}

TEST(Struct, ConstructorsByArityAndDestructor)
{
    NameSpace scope("S", nullptr);
    Struct* pFoo = new Struct("class Foo", true, &scope);
    // Declared with one, zero and one parameters, so the expected order differs from the order of
    // declaration.
    Function* pOneA = method("Foo", pFoo, {"int a"});
    Function* pNone = method("Foo", pFoo);
    Function* pOneB = method("Foo", pFoo, {"const std::string & s"});
    Function* pDestructor = method("~Foo", pFoo);
    method("void run", pFoo);

    Struct::Functions ctors;
    pFoo->constructors(ctors);
    ASSERT_EQ(3u, ctors.size());
    // Sorted by number of parameters. The two constructors with one parameter keep their order of
    // declaration, and run and the destructor are left out.
    EXPECT_EQ(pNone, ctors[0]);
    EXPECT_EQ(pOneA, ctors[1]);
    EXPECT_EQ(pOneB, ctors[2]);
    EXPECT_EQ(pDestructor, pFoo->destructor());
    EXPECT_TRUE(pDestructor->isDestructor());
    EXPECT_FALSE(pDestructor->isVirtual());
    // A class that declares no destructor gives null.
    EXPECT_EQ(nullptr, (new Struct("class Empty", true, &scope))->destructor());
}

// Base { virtual ~Base; virtual void set(int) const; private helper; protected hook }
// Derived : Base { ~Derived; void set(int value) const; static int count }
TEST(Struct, VirtualsThroughResolvedBases)
{
    NameSpace scope("S", nullptr);
    Struct* pBase = new Struct("class Base", true, &scope);
    Function* pBaseDtor = method("virtual ~Base", pBase);
    // The parameter is called v here and value in Derived. Overriding must not depend on that
    // name.
    Function* pBaseSet = method("virtual void set", pBase, {"int v"});
    pBaseSet->makeConst();
    Function* pHelper = method("void helper", pBase, {}, Symbol::ACCESS_PRIVATE);
    Function* pHook = method("void hook", pBase, {}, Symbol::ACCESS_PROTECTED);
    method("Base", pBase);

    Struct* pDerived = new Struct("class Derived", true, &scope);
    pDerived->addBase("Base", Symbol::ACCESS_PUBLIC, false);
    // No class of this name exists, so this base stays unresolved and must not disturb the walks
    // over the bases.
    pDerived->addBase("Unknown::Thing", Symbol::ACCESS_PRIVATE, true);
    Function* pDerivedDtor = method("~Derived", pDerived);
    Function* pDerivedSet = method("void set", pDerived, {"int value"});
    pDerivedSet->makeConst();
    Function* pCount = method("static int count", pDerived);
    Function* pPlain = method("void plain", pDerived);

    // Derived's own destructor is not declared virtual and Base is still just a name. After
    // resolving, the same call gives true through ~Base.
    EXPECT_FALSE(pDerived->hasVirtualDestructor());
    resolveAll({pBase, pDerived});

    // The signature drops the name and keeps the type and the trailing const, so both versions of
    // set give the same text and can be matched by it.
    EXPECT_EQ("void set(int) const", pDerivedSet->signature());
    EXPECT_EQ(pDerivedSet, pDerived->findFunction("void set(int) const"));
    EXPECT_EQ(pBaseSet, pBase->findFunction("void set(int) const"));
    EXPECT_EQ(pBaseSet, pDerivedSet->overriddenFunction());
    // Virtual is inherited: set in Derived is declared without the word but overrides a virtual
    // function.
    EXPECT_TRUE(pDerivedSet->isVirtual());
    EXPECT_TRUE(pDerived->hasVirtualDestructor());
    EXPECT_TRUE(pDerivedDtor->isVirtual());
    EXPECT_FALSE(pPlain->isVirtual());
    EXPECT_EQ(nullptr, pCount->overriddenFunction());
    EXPECT_EQ(pBaseDtor, pBase->destructor());

    std::set<Function*> inherited;
    pDerived->inheritedMethods(inherited);
    // The overridden set of Base is still listed. The private helper, the constructor and the
    // destructor are not.
    EXPECT_EQ((std::set<Function*>{pBaseSet, pHook}), inherited);
    EXPECT_EQ(0u, inherited.count(pHelper));

    std::set<std::string> names;
    pDerived->baseNames(names);
    // A resolved base is reported with its full name, an unresolved one with the name as it was
    // written.
    EXPECT_EQ((std::set<std::string>{"S::Base", "Unknown::Thing"}), names);

    std::set<Struct*> derived;
    pBase->derivedClasses(derived);
    EXPECT_EQ((std::set<Struct*>{pDerived}), derived);

    Struct::Functions publicMethods;
    pDerived->methods(Symbol::ACCESS_PUBLIC, publicMethods);
    // These are set, count and plain. The destructor is public too but is not counted as a method.
    EXPECT_EQ(3u, publicMethods.size());
}

// class A : A, and B : C with C : B. Every walk over the bases ends.
TEST(Struct, CyclicBasesEnd)
{
    NameSpace scope("S", nullptr);
    Struct* pSelf = new Struct("class A", true, &scope);
    pSelf->addBase("A", Symbol::ACCESS_PUBLIC, false);
    Function* pSelfRun = method("void run", pSelf);

    Struct* pB = new Struct("class B", true, &scope);
    // C does not exist yet at this point, which works because addBase() just records the name.
    pB->addBase("C", Symbol::ACCESS_PUBLIC, false);
    Struct* pC = new Struct("class C", true, &scope);
    pC->addBase("B", Symbol::ACCESS_PUBLIC, false);
    Function* pBRun = method("void run", pB);
    Function* pCRun = method("void run", pC);
    // Gives the search for a virtual destructor one that is not virtual, so it has to go on to the
    // bases and round the cycle.
    method("~B", pB);
    resolveAll({pSelf, pB, pC});

    // The self reference really is linked. Without that the walks below would end for want of a
    // base and prove nothing.
    EXPECT_EQ(pSelf, pSelf->basesBegin()->pClass);
    EXPECT_FALSE(pSelfRun->isVirtual());
    EXPECT_FALSE(pBRun->isVirtual());
    EXPECT_FALSE(pCRun->isVirtual());
    EXPECT_FALSE(pB->hasVirtualDestructor());
    // A signature found nowhere is the hard case, since no hit ends the search before the cycle
    // closes.
    EXPECT_EQ(nullptr, pB->findFunction("void missing()"));

    std::set<std::string> names;
    pB->baseNames(names);
    // Going from B to C and back, B turns up among its own bases, once. The same holds for the
    // derived classes below.
    EXPECT_EQ((std::set<std::string>{"S::B", "S::C"}), names);
    std::set<Struct*> derived;
    pB->derivedClasses(derived);
    EXPECT_EQ((std::set<Struct*>{pB, pC}), derived);
    std::set<Function*> inherited;
    pSelf->inheritedMethods(inherited);
    // A's own run comes back as inherited because A is its own base.
    EXPECT_EQ((std::set<Function*>{pSelfRun}), inherited);
}

TEST(Struct, TextForm)
{
    NameSpace scope("S", nullptr);
    Struct* pFoo = new Struct("class Foo", true, &scope);
    method("void run", pFoo, {"int a"});
    // Members are printed with their qualified name on a line before the declaration, and each
    // parameter stands on an indented line of its own.
    EXPECT_EQ("class Foo\n{\nS::Foo::run\nvoid run(\n\tint a\n);\n};\n", pFoo->toString());
}

TEST(Enum, ValuesLiveInTheEnclosingScope)
{
    // This scope hangs under the root, unlike the others in these tests, so it must be deleted at
    // the end to leave nothing behind for later tests.
    std::unique_ptr<NameSpace> pScope(new NameSpace("N", &NameSpace::root()));
    NameSpace& scope = *pScope;
    Enum* pEnum = new Enum("E", &scope);
    EnumValue* pA = new EnumValue("A", "1 << 2", pEnum);
    EnumValue* pB = new EnumValue("B", "", pEnum);
    // The values were created with the enumeration as parent, yet the scope around it finds them,
    // by bare name and by the name qualified with N.
    EXPECT_EQ(pA, scope.lookup("A"));
    EXPECT_EQ(pA, scope.lookup("N::A"));
    EXPECT_EQ("1 << 2", pA->value());
    ASSERT_EQ(2, pEnum->end() - pEnum->begin());
    EXPECT_EQ(pB, *(pEnum->begin() + 1));
    // B has an empty value and is printed without an equals sign.
    EXPECT_EQ("enum E\n{\n\tA = 1 << 2\n\tB\n};", pEnum->toString());
    EXPECT_THROW(pEnum->addValue(nullptr), Kivo::NullPointerException);
}

// The number is process-wide: compare two consecutive ones.
TEST(Enum, UnnamedEnumerationsAreNumbered)
{
    NameSpace scope("N", nullptr);
    Enum* pFirst = new Enum("", &scope);
    Enum* pSecond = new Enum("", &scope);
    // Nine characters of prefix and four digits make 13. The digits are padded with zeros, which
    // std::stoi reads as decimal, so "0012" gives 12.
    ASSERT_EQ(13u, pFirst->name().size());
    EXPECT_EQ("#AnonEnum", pFirst->name().substr(0, 9));
    const int first = std::stoi(pFirst->name().substr(9));
    EXPECT_EQ("#AnonEnum", pSecond->name().substr(0, 9));
    EXPECT_EQ(first + 1, std::stoi(pSecond->name().substr(9)));
}
