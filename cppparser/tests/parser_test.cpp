/*
 * Feeds short C++ snippets to the parser as if they came from a preprocessed header and checks the
 * symbols, flags and error texts that result. The fixture's parse() wraps a snippet in the name
 * space ParserTest behind a line directive, and find() then looks results up below that scope.
 * Symbols hang under the process-wide root name space, so a test that parses several independent
 * snippets has to remove the scope between them. The fixture's destructor removes what is left at
 * the end. The last test drives the parser directly with real preprocessor output instead.
 */
#include "kivo/cppparser/enum.h"
#include "kivo/cppparser/function.h"
#include "kivo/cppparser/parser.h"
#include "kivo/cppparser/struct.h"
#include "kivo/cppparser/typedef.h"
#include "kivo/cppparser/variable.h"

#include "kivo/exception.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>

using namespace Kivo::CppParser;

namespace
{

// The file need not exist, because the text comes from a stream and this path just has to equal
// the one in the line directive. It must start with a slash: the error tests cut messages at ":
// /".
const char* const HEADER = "/virtual/include/parsertest.h";

// Parses a header body placed in the name space ParserTest (line 1 holds its
// opening, the body starts on line 2) and removes what it made afterwards.
class ParserTest : public ::testing::Test
{
protected:
    // Runs even when a failed ASSERT leaves the test body early, so the next test does not find
    // this one's symbols under the root.
    ~ParserTest() override { removeScope("ParserTest"); }

    // Does nothing when the name is unknown, so it may be called again after the scope is gone, as
    // the destructor does after the looping tests.
    static void removeScope(const char* name)
    {
        // The parent check makes sure that the symbol about to be deleted is a direct child of the
        // root and not something the lookup found elsewhere.
        Symbol* pScope = NameSpace::root().lookup(name);
        if (pScope && pScope->nameSpace() == &NameSpace::root())
            delete pScope;
    }

    // The error message, empty when parsing succeeded.
    std::string parse(const std::string& body, const std::string& prologue = std::string())
    {
        // The prologue stands before the directive, so its tokens do not count as part of HEADER.
        // The line break before the closing brace keeps a trailing // comment in the body from
        // swallowing it.
        std::istringstream istr(prologue + "# 1 \"" + HEADER + "\"\nnamespace ParserTest {\n" + body +
                                "\n}\n");
        // Calls within one test share _symbols, and a ParserTest scope left by an earlier call is
        // reopened, not replaced.
        Parser parser(_symbols, HEADER, istr);
        try
        {
            // An error thrown here can leave ParserTest half built under the root, which is why
            // the error tests remove the scope after each case.
            parser.parse();
        }
        catch (const Kivo::SyntaxException& exc)
        {
            return exc.message();
        }
        // Other exception types are not caught above and fail the test through the test framework.
        return std::string();
    }

    // Needs a preceding parse() that got as far as opening the name space. The lookup result is
    // dereferenced without a check.
    NameSpace& scope() { return *static_cast<NameSpace*>(NameSpace::root().lookup("ParserTest")); }

    // Takes qualified names such as "S::a" too, resolved from ParserTest. The result is null both
    // when the name is missing and when the symbol is of another kind, so EXPECT_EQ(nullptr, ...)
    // with a T proves just that no T has that name.
    template <typename T> T* find(const std::string& name)
    {
        Symbol* pSymbol = scope().lookup(name);
        return dynamic_cast<T*>(pSymbol);
    }

    // Counts the direct children of ParserTest. Members of its classes are held by those classes
    // and do not add to the number.
    std::size_t countOwn() { return std::distance(scope().begin(), scope().end()); }

    // The table the parser fills by name, apart from the scope tree. Counting a name here shows
    // whether a second declaration was registered as another symbol.
    NameSpace::SymbolTable _symbols;
};

} // namespace

TEST_F(ParserTest, Classes)
{
    // Foo is declared first and defined later, and Box has a primary template and a
    // specialisation, so both cases must end up as one symbol each.
    ASSERT_EQ("", parse("class Foo;\n"
                        "class Bar {};\n"
                        "class Baz {};\n"
                        "class Foo final : public virtual Bar, Baz {};\n"
                        "struct S { int a; };\n"
                        "class K { int a; };\n"
                        "template < class T > class Box { };\n"
                        "template <> class Box<int> { int x; };\n"));
    Struct* pFoo = find<Struct>("Foo");
    ASSERT_NE(nullptr, pFoo);
    // The definition's properties land on the symbol found under the name, although a forward
    // declaration without final came first.
    EXPECT_EQ(Struct::STRUCT_FINAL, pFoo->flags());
    ASSERT_EQ(2, pFoo->basesEnd() - pFoo->basesBegin());
    const Struct::Base& bar = *pFoo->basesBegin();
    const Struct::Base& baz = *(pFoo->basesBegin() + 1);
    EXPECT_EQ("Bar", bar.name);
    EXPECT_EQ(Symbol::ACCESS_PUBLIC, bar.access);
    EXPECT_TRUE(bar.isVirtual);
    EXPECT_EQ("Baz", baz.name);
    // Baz is written without an access word, so it takes the default of a class, private. The
    // virtual in front of Bar does not carry over to it.
    EXPECT_EQ(Symbol::ACCESS_PRIVATE, baz.access);
    EXPECT_FALSE(baz.isVirtual);
    EXPECT_EQ(5, pFoo->lineNumber());
    EXPECT_EQ(HEADER, pFoo->fileName());

    // Neither member follows an access label: a struct starts out public and a class private.
    EXPECT_EQ(Symbol::ACCESS_PUBLIC, find<Variable>("S::a")->access());
    EXPECT_EQ(Symbol::ACCESS_PRIVATE, find<Variable>("K::a")->access());
    Struct* pBox = find<Struct>("Box");
    EXPECT_EQ("template < class T > class Box", pBox->declaration());
    // STRUCT_TEMPLATE_SPECIALIZATION is absent because Box<int> left the primary template's symbol
    // untouched.
    EXPECT_EQ(Struct::STRUCT_TEMPLATE, pBox->flags());
    // Foo, Bar, Baz, S, K, Box: the forward declaration and the
    // specialisation made nothing of their own.
    EXPECT_EQ(6u, countOwn());
    EXPECT_EQ(1u, _symbols.count("Foo"));
}

TEST_F(ParserTest, Functions)
{
    // The member names checked through the table below are not overloaded, so a lookup by bare
    // name gives one definite function. The constructors share a name and are fetched separately.
    ASSERT_EQ("", parse("class C {\n"
                        "public:\n"
                        "  C() = default;\n"
                        "  C(int a, const std::string& s = \"x\");\n"
                        "  virtual ~C();\n"
                        "  virtual void f() = 0;\n"
                        "  int operator () (int x);\n"
                        "  bool operator == (const C& other) const;\n"
                        "  void bar();\n"
                        "  static int count() noexcept;\n"
                        "  void g() const override final;\n"
                        "  void h() throw();\n"
                        "  C& operator = (const C&) = delete;\n"
                        "  int inl() { return 1; }\n"
                        "protected:\n"
                        "  void p(void);\n"
                        "};\n"
                        "void C::bar() { }\n"
                        "void free(std::map<int, std::vector<int>> m, int x);\n"
                        "template < class T > T get(const T& fallback);\n"));
    Struct* pC = find<Struct>("C");
    ASSERT_NE(nullptr, pC);
    // Flags are compared as a whole, so an extra bit fails as well as a missing one. Three rows
    // are easy to misread: "= delete" sets FUNC_PURE_VIRTUAL besides FUNC_DELETE, g has no
    // FUNC_VIRTUAL because the word is not written, and throw() sets no flag at all. The lone void
    // in p(void) counts as no parameter.
    const struct
    {
        const char* name;
        int flags;
        std::size_t params;
        Symbol::Access access;
    } cases[] = {
        {"f", Function::FUNC_VIRTUAL | Function::FUNC_PURE_VIRTUAL, 0, Symbol::ACCESS_PUBLIC},
        {"operator ()", 0, 1, Symbol::ACCESS_PUBLIC},
        {"operator ==", Function::FUNC_CONST, 1, Symbol::ACCESS_PUBLIC},
        {"bar", Function::FUNC_INLINE, 0, Symbol::ACCESS_PUBLIC},
        {"count", Function::FUNC_STATIC | Function::FUNC_NOEXCEPT, 0, Symbol::ACCESS_PUBLIC},
        {"g", Function::FUNC_CONST | Function::FUNC_OVERRIDE | Function::FUNC_FINAL, 0,
         Symbol::ACCESS_PUBLIC},
        {"h", 0, 0, Symbol::ACCESS_PUBLIC},
        {"operator =", Function::FUNC_DELETE | Function::FUNC_PURE_VIRTUAL, 1, Symbol::ACCESS_PUBLIC},
        {"inl", Function::FUNC_INLINE, 0, Symbol::ACCESS_PUBLIC},
        {"p", 0, 0, Symbol::ACCESS_PROTECTED},
    };
    for (const auto& c : cases)
    {
        // lookup() on the class takes operator names with one blank after the keyword, whatever
        // the spacing in the source.
        Function* pFunction = dynamic_cast<Function*>(pC->lookup(c.name));
        ASSERT_NE(nullptr, pFunction) << c.name;
        EXPECT_EQ(c.flags, pFunction->flags()) << c.name;
        EXPECT_EQ(c.params, pFunction->countParameters()) << c.name;
        EXPECT_EQ(c.access, pFunction->access()) << c.name;
    }
    // The body given outside the class marks the member as inline but registers no second bar.
    EXPECT_EQ(1u, _symbols.count("bar"));

    Struct::Functions ctors;
    pC->constructors(ctors);
    // The list is ordered by number of parameters, so index 0 is C() and index 1 is the
    // constructor taking two.
    ASSERT_EQ(2u, ctors.size());
    // As with "= delete", "= default" sets the pure virtual bit together with its own.
    EXPECT_EQ(Function::FUNC_DEFAULT | Function::FUNC_PURE_VIRTUAL, ctors[0]->flags());
    ASSERT_EQ(2u, ctors[1]->countParameters());
    const Parameter& s = **(ctors[1]->begin() + 1);
    // The default value is kept as source text, with its quotes.
    EXPECT_EQ("const std::string & s = \"x\"", std::string("const std::string & s = ") + s.defaultValue());
    // type() leaves out const and the reference sign.
    EXPECT_EQ("std::string", s.type());
    EXPECT_TRUE(pC->hasVirtualDestructor());

    Function* pFree = find<Function>("free");
    ASSERT_NE(nullptr, pFree);
    // The comma inside map<...> must not split the parameter. Counting commas without regard to
    // the angle brackets would give three parameters here.
    ASSERT_EQ(2u, pFree->countParameters());
    // Declarations are rebuilt from tokens joined by blanks, and >> stays one token even where it
    // closes two template lists.
    EXPECT_EQ("std::map < int, std::vector < int >> m", (*pFree->begin())->declaration());
    EXPECT_EQ("void", pFree->returnType());
    Function* pGet = find<Function>("get");
    ASSERT_NE(nullptr, pGet);
    EXPECT_EQ(Function::FUNC_TEMPLATE, pGet->flags());
    EXPECT_EQ("T", pGet->returnType());
    EXPECT_TRUE(pGet->isFunction());
}

TEST_F(ParserTest, EnumerationsTypeDefsUsingAndVariables)
{
    ASSERT_EQ("", parse("enum { A, B = 2 };\n"
                        "enum Color { RED = 1 << 2, GREEN };\n"
                        "typedef std::map<int, std::string> Map;\n"
                        "typedef struct { int a; } Plain;\n"
                        "using std::string;\n"
                        "using namespace std;\n"
                        "int x;\n"
                        "struct Holder { int x; static const int max = 3; };\n"
                        "const int Holder::max;\n"
                        "extern \"C\" { int hidden(); }\n"
                        "extern int alsoHidden;\n"));
    // Enumerators are looked up in the scope around the enumeration, so the unnamed one needs no
    // name of its own to reach A and B.
    EnumValue* pA = find<EnumValue>("A");
    EnumValue* pB = find<EnumValue>("B");
    ASSERT_NE(nullptr, pA);
    ASSERT_NE(nullptr, pB);
    // No value is computed: an enumerator without an initialiser has an empty one, and "1 << 2"
    // stays text instead of becoming 4.
    EXPECT_EQ("", pA->value());
    EXPECT_EQ("2", pB->value());
    EXPECT_EQ("1 << 2", find<EnumValue>("RED")->value());
    NameSpace::SymbolTable enums;
    scope().enums(enums);
    ASSERT_EQ(2u, enums.size());
    // The table is sorted by name and '#' comes before 'C', so the unnamed enumeration is first.
    // Its running number depends on what was parsed earlier, so the test compares just the nine
    // characters of the prefix.
    EXPECT_EQ("#AnonEnum", enums.begin()->first.substr(0, 9));

    EXPECT_EQ("std::map < int, std::string >", find<TypeDef>("Map")->baseType());
    EXPECT_NE(nullptr, find<TypeDef>("Plain"));
    // A using declaration is stored under its last component with the full name as value, while a
    // using directive goes into a list of name spaces.
    EXPECT_EQ("std::string", scope().importedSymbols().at("string"));
    EXPECT_EQ(std::vector<std::string>{"std"}, scope().importedNameSpaces());
    // A member is kept even when an enclosing scope has the same name.
    EXPECT_NE(find<Variable>("x"), find<Variable>("Holder::x"));
    EXPECT_NE(nullptr, find<Variable>("Holder::x"));
    // The definition of the static member outside Holder adds no second entry.
    EXPECT_EQ(1u, _symbols.count("max"));
    // Declarations with extern, whether in a linkage block or single, leave no symbol behind.
    EXPECT_EQ(nullptr, scope().lookup("hidden"));
    EXPECT_EQ(nullptr, scope().lookup("alsoHidden"));
}

TEST_F(ParserTest, DocumentationAnnotationsAndMarkers)
{
    // Where a /// comment goes depends on its place. After a finished declaration it belongs to
    // that declaration, as with f. After an access label it belongs to the member that follows, as
    // with g and h. Directly after the opening brace of a name space it belongs to the name space.
    ASSERT_EQ("", parse("// Package: Core\n"
                        "// Library: Lib\n"
                        "void f();\n"
                        "/// documents f\n"
                        "class D {\n"
                        "  int before;\n"
                        "public:\n"
                        "  /// documents g\n"
                        "  void g();\n"
                        "};\n"
                        "class E {\n"
                        "public:\n"
                        "  /// documents h\n"
                        "  void h();\n"
                        "};\n"
                        "namespace N {\n"
                        "/// documents N\n"
                        "}\n"
                        "//@ remote\n"
                        "class R {};\n"
                        "//@remote\n"
                        "//@oneway\n"
                        "class Joined {};\n"
                        "//@ remote\n"
                        "//@ oneway, soap = { header = true }\n"
                        "class Two {};\n"));
    // The text after the three slashes is kept as it stands, including the leading blank.
    EXPECT_EQ(" documents f", find<Function>("f")->documentation());
    EXPECT_EQ(" documents g", find<Function>("D::g")->documentation());
    EXPECT_EQ(" documents h", find<Function>("E::h")->documentation());
    // The comment inside E went to h, so the class itself stays undocumented.
    EXPECT_EQ("", find<Struct>("E")->documentation());
    EXPECT_EQ(" documents N", find<NameSpace>("N")->documentation());
    // Package and library, once given, apply to the declarations after them, here to f and also to
    // the later class D.
    EXPECT_EQ("Core", find<Function>("f")->package());
    EXPECT_EQ("Lib", find<Struct>("D")->library());
    EXPECT_TRUE(find<Struct>("R")->attributes().contains("remote"));
    // An attribute without a value is present with an empty string, so contains() is the way to
    // test for it.
    EXPECT_EQ("", find<Struct>("R")->attributes().getString("remote"));
    // Consecutive //@ lines are joined without a separator. "remote" and "oneway" written directly
    // after the sign become one name, while the blank after //@ in front of Two keeps them apart.
    EXPECT_TRUE(find<Struct>("Joined")->attributes().contains("remoteoneway"));
    const Attributes& two = find<Struct>("Two")->attributes();
    EXPECT_TRUE(two.contains("remote"));
    EXPECT_TRUE(two.contains("oneway"));
    // Attributes nested in braces are reached by a dotted path.
    EXPECT_EQ("true", two.getString("soap.header"));
}

TEST_F(ParserTest, ConstructsThatMustNotRunToTheEnd)
{
    // Each construct here has brackets, braces or operators in which a parser looking for the end
    // of a declaration could lose its place. The variable after stands last, so finding it shows
    // that reading resumed correctly behind them.
    ASSERT_EQ("", parse("template <class T> class Base {};\n"
                        "class __attribute__((visibility(\"default\"))) D : public Base<std::vector<int>> {\n"
                        "public:\n"
                        "  D() : _a{1}, _b(2), _c{} { run(); }\n"
                        "  [[nodiscard]] int value() const noexcept(true) { return _a; }\n"
                        "  friend bool operator==(const D& a, const D& b) { return a._a == b._a; }\n"
                        "  void late() __attribute__((deprecated));\n"
                        "private:\n"
                        "  int _a;\n"
                        "  int _b;\n"
                        "  int _c;\n"
                        "};\n"
                        "class Callbacks {\n"
                        "  using Sender = std::function<void(Transport&)>;\n"
                        "  using Callable = void (*)(void*);\n"
                        "  using Method = void (Callbacks::*)(int);\n"
                        "  std::function<void(int, int)> onChange;\n"
                        "  std::map<std::string, std::function<bool()>> handlers;\n"
                        "  bool operator<(const Callbacks& other) const;\n"
                        "  Callbacks& operator<<(int value);\n"
                        "  bool operator>(const Callbacks& other) const;\n"
                        "};\n"
                        "template <class T, class U = std::vector<std::vector<T>>> class Deep {};\n"
                        "int after;\n"));
    Struct* pD = find<Struct>("D");
    ASSERT_NE(nullptr, pD);
    EXPECT_EQ("Base < std::vector < int >>", pD->basesBegin()->name);
    EXPECT_NE(nullptr, find<Function>("D::value"));
    EXPECT_NE(nullptr, find<Function>("D::late"));
    // _c follows three other constructs inside D. Finding it as private shows that the braces in
    // the initialiser list and in the inline bodies did not end the class early.
    EXPECT_EQ(Symbol::ACCESS_PRIVATE, find<Variable>("D::_c")->access());
    Struct* pCallbacks = find<Struct>("Callbacks");
    ASSERT_NE(nullptr, pCallbacks);
    // The alias of a function pointer is passed over without leaving a symbol.
    EXPECT_EQ(nullptr, pCallbacks->lookup("Callable"));
    // The parentheses inside the template arguments must not turn these data members into
    // functions.
    for (const char* name : {"onChange", "handlers"})
        EXPECT_EQ(Symbol::KIND_VARIABLE, pCallbacks->lookup(name)->kind()) << name;
    // In these names < and > are operators and must not open or close a template list, or the
    // parameter list behind them would be missed.
    for (const char* name : {"operator <", "operator <<", "operator >"})
    {
        const Function* pOperator = dynamic_cast<const Function*>(pCallbacks->lookup(name));
        ASSERT_NE(nullptr, pOperator) << name;
        EXPECT_EQ(1u, pOperator->countParameters()) << name;
    }
    EXPECT_NE(nullptr, find<Struct>("Deep"));
    EXPECT_NE(nullptr, find<Variable>("after"));
    // The friend is defined inside D but is not a member, so the class does not hold it.
    EXPECT_EQ(nullptr, pD->lookup("operator =="));
}

TEST_F(ParserTest, NameSpacesAreReused)
{
    // The scope is not removed between the two parses of this test. The second one reopens
    // ParserTest and N, which keeps pN valid for the later comparison.
    ASSERT_EQ("", parse("namespace N { int a; }\nnamespace N { int b; }\n"));
    NameSpace* pN = find<NameSpace>("N");
    ASSERT_NE(nullptr, pN);
    EXPECT_EQ(pN, find<Variable>("N::b")->nameSpace());
    EXPECT_EQ(pN, find<Variable>("N::a")->nameSpace());
    EXPECT_EQ(1u, _symbols.count("N"));

    // A name space of the same name further out is not the one reopened.
    ASSERT_EQ("", parse("namespace M { int d; }\nnamespace N { namespace M { int c; } }\n"));
    // M already exists directly in ParserTest when N opens its own M. Searching outwards for the
    // name would have put c into the wrong one.
    NameSpace* pInner = find<NameSpace>("N::M");
    NameSpace* pOuter = find<NameSpace>("M");
    ASSERT_NE(nullptr, pInner);
    ASSERT_NE(nullptr, pOuter);
    EXPECT_NE(pInner, pOuter);
    EXPECT_EQ(pN, pInner->nameSpace());
    EXPECT_EQ(pOuter, find<Variable>("M::d")->nameSpace());
}

// Each error names the file and the line where the parser stood.
TEST_F(ParserTest, SyntaxErrors)
{
    // The bodies are wrapped by parse(), so in the unfinished "class A { } " the brace reported as
    // found is the one that closes ParserTest.
    const struct
    {
        const char* body;
        const char* message;
    } cases[] = {
        {"namespace 1 { }", "Expected: namespace name"},
        {"using namespace ;", "Expected: identifier"},
        {"class { };", "Expected: class/struct name"},
        {"class A : public static B { };", "Expected: public, protected, private or virtual"},
        {"enum E { A B };", "Expected: , or }"},
        {"void f() = 1.5;", "Expected: 0, default or delete"},
        {"class A { void f() };", "Expected: ;, found }"},
        {"class A { } ", "Expected: ;, found }"},
        {"A::;", "Expected: identifier"},
        {"//@ a = -1\nclass A {};", "bad attribute declaration"},
    };
    for (const auto& c : cases)
    {
        const std::string error = parse(c.body);
        // Messages contain colons themselves, as in "Expected: identifier", so the cut is made at
        // ": /", where the path begins. An empty error, meaning that parsing succeeded, fails the
        // comparison.
        EXPECT_EQ(c.message, error.substr(0, error.find(": /"))) << c.body;
        EXPECT_NE(std::string::npos, error.find(std::string(": ") + HEADER + "(")) << c.body;
        // The error left a partly filled scope, and several cases declare a class A again.
        removeScope("ParserTest");
    }
    EXPECT_EQ(std::string("Expected: Additional tokens behind supposed EOF: ") + HEADER + "(4)",
              parse("int a;\n}\n}"));
}

TEST_F(ParserTest, OnlyTheHeaderItselfIsParsed)
{
    // Without a line directive no token is attributed to HEADER, so the input is read without
    // error and yields nothing.
    std::istringstream none("class Nothing {};\n");
    Parser noDirective(_symbols, HEADER, none);
    noDirective.parse();
    EXPECT_TRUE(_symbols.empty());

    // Tokens attributed to other files, comments included, are skipped.
    ASSERT_EQ("", parse("int mine;\n"
                        "# 7 \"/usr/include/other.h\"\n"
                        "/// not for theirs\n"
                        "//@ remote\n"
                        "class Theirs {};\n"
                        "#line 12 \"" +
                            std::string(HEADER) +
                            "\"\n"
                            "class Ours {};\n",
                        "# 1 \"/usr/include/before.h\"\nclass Before {};\n"));
    EXPECT_EQ(nullptr, find<Struct>("Theirs"));
    EXPECT_EQ(nullptr, NameSpace::root().lookup("Before"));
    Struct* pOurs = find<Struct>("Ours");
    ASSERT_NE(nullptr, pOurs);
    EXPECT_EQ(12, pOurs->lineNumber());
    // The //@ and /// lines in front of Theirs must be dropped with it. If they stayed pending,
    // they would attach to Ours, the next class read.
    EXPECT_TRUE(pOurs->attributes().begin() == pOurs->attributes().end());
    EXPECT_EQ("", pOurs->documentation());
}

// Constructs of the standard library's headers: read, or passed over where
// the model keeps nothing of them.
TEST_F(ParserTest, StandardLibraryConstructs)
{
    // Where the construct itself leaves nothing to look up, a plain int a follows it, and finding
    // that shows the parser stopped at the right place.
    const struct
    {
        const char* body;
        const char* symbol; // must be found after parsing
    } cases[] = {
        {"namespace std __attribute__ ((__visibility__ (\"default\"))) { int a; }", "std::a"},
        {"inline namespace __cxx11 __attribute__((__abi_tag__ (\"cxx11\"))) { class S {}; }", "__cxx11::S"},
        {"namespace { int hidden; }\nint a;", "a"},
        {"namespace A::B { int c; }", "A::B::c"},
        {"enum class Color : unsigned char { Red, Green = 2 };", "Color"},
        {"enum struct E;\nenum class F : int;\nint a;", "a"},
        {"using Size = unsigned long;\nusing Fn = void (*)(int);\nusing V = std::vector<int>;\nint a;", "a"},
        {"class U { union { char buf[16]; long cap; }; union N { void (*f)(); } n; int a; };", "U::a"},
        {"extern \"C++\" __attribute__((__noreturn__)) inline void t() { void u(); u(); }\nint a;", "a"},
        {"class S { __attribute ((__abi_tag__ (\"cxx11\"))) int f(); };", "S::f"},
    };
    for (const auto& c : cases)
    {
        ASSERT_EQ("", parse(c.body)) << c.body;
        EXPECT_NE(nullptr, scope().lookup(c.symbol)) << c.body;
        removeScope("ParserTest");
    }
}

// Each level is a recursion of the parser; without a bound a hostile header
// overflows the stack.
TEST_F(ParserTest, NestingIsBounded)
{
    // 10000 open levels go far beyond the limit of 256, and none is closed. The limit has to be
    // what stops the parser, since reaching the end of the input would give a different message.
    // The third text puts a member before the next level.
    for (const char* level : {"namespace n { ", "class C { ", "struct S { int a; "})
    {
        std::string body;
        for (int i = 0; i < 10000; ++i)
            body += level;
        const std::string error = parse(body);
        EXPECT_EQ("Name spaces and classes nested deeper than 256 levels", error.substr(0, error.find(": /")))
            << level;
        removeScope("ParserTest");
    }
}

// Text the tokenizer does not read as C++ (a raw string literal) is a
// syntax error, not a failed assertion.
TEST_F(ParserTest, UnbalancedDefaultArgumentIsASyntaxError)
{
    // Read as ordinary text, the first literal gives the string "x(a" followed by a closing
    // parenthesis outside the quotes. The second body takes the same path for a member function.
    for (const char* body :
         {"void f(const char* s = R\"x(a\")x\");", "class A { void f(const char* s = R\"((\"); };"})
    {
        const std::string error = parse(body);
        // Position 0 means the message starts with this text. An empty error gives npos and so
        // fails as well.
        EXPECT_EQ(0u, error.find("Unbalanced parenthesis in default argument")) << body << ": " << error;
        removeScope("ParserTest");
    }
}

// Standard headers as the preprocessor of this machine gives them, each
// read as the header of its own text.
TEST_F(ParserTest, PreprocessedStandardHeaders)
{
    const std::string dir = ::testing::TempDir();
    const std::string source = dir + "cppparser-std.cpp";
    const std::string output = dir + "cppparser-std.ii";
    // The temporary stream is destroyed at the end of the statement, which writes the file out
    // before the compiler reads it.
    std::ofstream(source) << "#include <string>\n#include <vector>\n#include <map>\n#include <memory>\n"
                             "#include <functional>\n#include <unordered_map>\n";
    // -E stops after preprocessing, so the output has the line markers that tell the parser which
    // file each part comes from.
    const std::string command =
        std::string(KIVO_CPPPARSER_CXX) + " -std=c++17 -E " + source + " -o " + output;
    ASSERT_EQ(0, std::system(command.c_str())) << command;
    std::ifstream in(output);
    // The extra parentheses around the first iterator keep this from being read as the declaration
    // of a function named text.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // These are internal headers of libstdc++. The closing quote in each entry ties the match to
    // the end of the path in a line marker.
    for (const char* header : {"/bits/c++config.h\"", "/bits/basic_string.h\"", "/bits/stl_vector.h\"",
                               "/bits/stl_tree.h\"", "/bits/stl_map.h\"", "/bits/shared_ptr.h\"",
                               "/bits/unique_ptr.h\"", "/bits/std_function.h\"", "/bits/hashtable.h\""})
    {
        const std::string::size_type end = text.find(header);
        ASSERT_NE(std::string::npos, end) << header;
        // Going back from the match to the opening quote gives the full path as the compiler wrote
        // it. For "/inc/bits/stl_map.h" the part before the match is 4 long and the entry 16 with
        // its quote, so 4 + 16 - 1 = 19 characters are taken.
        const std::string::size_type start = text.rfind('"', end) + 1;
        const std::string path = text.substr(start, end - start + std::strlen(header) - 1);
        // The whole output is read again for each header with a fresh stream and table, so the
        // check for symbols below concerns this header alone.
        std::istringstream istr(text);
        NameSpace::SymbolTable symbols;
        try
        {
            Parser(symbols, path, istr).parse();
        }
        catch (const Kivo::Exception& exc)
        {
            // Records the failure without leaving the test, so the remaining headers are still
            // tried and the files removed.
            ADD_FAILURE() << exc.displayText();
        }
        EXPECT_FALSE(symbols.empty()) << path;
    }
    std::remove(source.c_str());
    std::remove(output.c_str());
}
