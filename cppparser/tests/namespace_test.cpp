/*
 * Checks how a tree of name spaces and classes finds names: from the inside outwards, through
 * imports, by overload and by kind. The lookup tests share a fixture that builds the same small
 * tree under the root name space before each test and takes it away afterwards, so they may add
 * symbols to it freely. The last tests need no shared tree and check name splitting and the text
 * form.
 */
#include "kivo/cppparser/function.h"
#include "kivo/cppparser/namespace.h"
#include "kivo/cppparser/struct.h"
#include "kivo/cppparser/typedef.h"
#include "kivo/cppparser/variable.h"

#include "kivo/exception.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Kivo::CppParser;

namespace
{

// A model of its own under the root name space, removed after each test:
//   Outer { A { b }, Inner { A { }, Nested (class) { x } }, x }
class NameSpaceLookup : public ::testing::Test
{
protected:
    NameSpaceLookup()
        : _pOuter(new NameSpace("Outer", &NameSpace::root())),
          _pTopX(new Variable("int x", &NameSpace::root()))
    {
        _pOuterA = new Struct("class A", true, _pOuter.get());
        _pOuterAb = new Variable("int b", _pOuterA);
        _pInner = new NameSpace("Inner", _pOuter.get());
        _pInnerA = new Struct("class A", true, _pInner);
        _pNested = new Struct("class Nested", true, _pInner);
        _pNestedX = new Variable("int x", _pNested);
        _pOuterX = new Variable("int x", _pOuter.get());
    }

    // The two symbols placed directly under the process-wide root are owned here, so that they
    // leave it when the test ends; the raw pointers below own nothing.
    std::unique_ptr<NameSpace> _pOuter;
    std::unique_ptr<Variable> _pTopX;
    Struct* _pOuterA;
    Variable* _pOuterAb;
    NameSpace* _pInner;
    Struct* _pInnerA;
    Struct* _pNested;
    Variable* _pNestedX;
    Variable* _pOuterX;
};

} // namespace

TEST_F(NameSpaceLookup, ResolvesQualifiedAndUnqualifiedNames)
{
    const struct
    {
        const NameSpace* from;
        const char* name;
        const Symbol* expected;
    } cases[] = {
        {_pNested, "x", _pNestedX},
        {_pNested, "::x", _pTopX.get()},
        {_pNested, "Outer::x", _pOuterX},
        {_pInner, "x", _pOuterX},
        // Inner's A has no b: the search climbs with the whole name.
        {_pInner, "A::b", _pOuterAb},
        {_pInner, "A", _pInnerA},
        {_pNested, "Inner::Nested::x", _pNestedX},
        {_pNested, "::Outer::Inner::A", _pInnerA},
        {_pNested, "missing", nullptr},
        {_pNested, "Outer::missing", nullptr},
        {_pNested, "x::y", nullptr},
        {_pNested, "", nullptr},
    };
    // From Nested, "Inner::Nested::x" climbs to Outer, the first scope that knows Inner, and goes
    // down from there. "x::y" gives null because x is a variable and has no members.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.from->lookup(c.name)) << c.name;
}

TEST_F(NameSpaceLookup, FirstOverloadWins)
{
    Function* pFirst = new Function("void f", _pInner);
    new Function("int f", _pInner);
    EXPECT_EQ(pFirst, _pNested->lookup("f"));
    NameSpace::SymbolTable table;
    _pInner->functions(table);
    // The table keeps both overloads under one key, while lookup from Nested climbs to Inner and
    // returns the one added first.
    EXPECT_EQ(2u, table.count("f"));
}

TEST_F(NameSpaceLookup, ImportsOfSymbolsAndNameSpaces)
{
    NameSpace* pUser = new NameSpace("User", _pOuter.get());
    pUser->importSymbol("Outer::Inner::Nested");
    // An import without a qualifier adds nothing, so the count below is one.
    pUser->importSymbol("plain");
    EXPECT_EQ(_pNested, pUser->lookup("Nested"));
    EXPECT_EQ(1u, pUser->importedSymbols().size());

    NameSpace* pOther = new NameSpace("Other", _pOuter.get());
    pOther->importNameSpace("Inner");
    EXPECT_EQ(_pNested, pOther->lookup("Nested"));
    // A qualified name is not tried through the imports.
    EXPECT_EQ(nullptr, pOther->lookup("Nested::x::y"));
}

TEST_F(NameSpaceLookup, ImportCyclesEnd)
{
    NameSpace* pSelf = new NameSpace("Self", _pOuter.get());
    pSelf->importNameSpace("Self");
    pSelf->importSymbol("Outer::Self::loop");

    NameSpace* pLeft = new NameSpace("Left", _pOuter.get());
    NameSpace* pRight = new NameSpace("Right", _pOuter.get());
    pLeft->importNameSpace("Right");
    pRight->importNameSpace("Left");
    // Neither side defines y, so each import leads only to the other and the search has to stop by
    // itself.
    pLeft->importSymbol("Right::y");
    pRight->importSymbol("Left::y");
    Variable* pFound = new Variable("int found", pRight);

    EXPECT_EQ(nullptr, pSelf->lookup("loop"));
    EXPECT_EQ(nullptr, pLeft->lookup("y"));
    EXPECT_EQ(nullptr, pRight->lookup("nothing"));
    EXPECT_EQ(pFound, pLeft->lookup("found"));
    // Found in the enclosing scope after the imports failed.
    EXPECT_EQ(_pOuterX, pLeft->lookup("x"));
}

TEST_F(NameSpaceLookup, ExtractsOneKindInNameOrder)
{
    new TypeDef("typedef int Count", _pOuter.get());
    NameSpace::SymbolTable table;
    _pOuter->classes(table);
    // Inner's classes A and Nested are not counted: only direct members are extracted, and the
    // typedef is of another kind.
    ASSERT_EQ(1u, table.size());
    EXPECT_EQ(_pOuterA, table.begin()->second);
    table.clear();
    _pOuter->nameSpaces(table);
    EXPECT_EQ(_pInner, table.begin()->second);
    table.clear();
    _pOuter->typeDefs(table);
    // Adds to what typeDefs stored, without emptying the table first; hence the calls to clear
    // above.
    _pOuter->variables(table);
    std::string names;
    for (const auto& entry : table)
        names += entry.first + " ";
    EXPECT_EQ("Count x ", names);
}

TEST(NameSpace, SplitName)
{
    const struct
    {
        const char* name;
        const char* head;
        const char* tail;
    } cases[] = {{"a", "a", "untouched"}, {"a::b", "a", "b"}, {"::b", "", "b"}, {"a::b::c", "a", "b::c"}};
    for (const auto& c : cases)
    {
        std::string head;
        std::string tail("untouched");
        NameSpace::splitName(c.name, head, tail);
        EXPECT_EQ(c.head, head) << c.name;
        EXPECT_EQ(c.tail, tail) << c.name;
    }
    std::string head;
    std::string tail;
    EXPECT_THROW(NameSpace::splitName("a::", head, tail), Kivo::AssertionViolationException);
    NameSpace scope;
    // splitName asserts on a name ending in "::", but lookup has to answer null for it and for the
    // other malformed names here.
    EXPECT_EQ(nullptr, scope.lookup("a::"));
    EXPECT_EQ(nullptr, scope.lookup("a:"));
    EXPECT_EQ(nullptr, scope.lookup("B < std : > x"));
    EXPECT_THROW(scope.addSymbol(nullptr), Kivo::NullPointerException);
}

TEST(NameSpace, TextForm)
{
    NameSpace scope("N", nullptr);
    new Variable("int b", &scope);
    new Variable("int a", &scope);
    // Members come in name order, a before b although b was added first, each under its full name.
    EXPECT_EQ("namespace N\n{\nN::a\nint a\nN::b\nint b\n}\n", scope.toString());
}
