#include "kivo/cppparser/attributes.h"
#include "kivo/cppparser/namespace.h"
#include "kivo/cppparser/variable.h"

#include "kivo/exception.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Kivo::CppParser;

TEST(SymbolName, FromDeclarationText)
{
    const struct
    {
        const char* decl;
        const char* name;
    } cases[] = {
        {"virtual void foo", "foo"},
        {"class Foo", "Foo"},
        {"int x = 5", "x"},
        {"char buf [ 16 ]", "buf"},
        {"char grid [ 2 ] [ 3 ]", "grid"},
        {"void Foo::bar", "Foo::bar"},
        {"Foo::~Foo", "Foo::~Foo"},
        {"virtual ~Foo", "~Foo"},
        {"bool operator ==", "operator =="},
        {"bool operator >", "operator >"},
        {"bool operator <", "operator <"},
        {"Foo & operator =", "operator ="},
        {"int operator ()", "operator ()"},
        {"int& operator[]", "operator []"},
        {"void (*handler)(int)", "handler"},
        {"static const int A::B::value", "A::B::value"},
        {"template < class T > T get", "get"},
        {"template < class T = int > class Box", "Box"},
        {"std::map < int , std::string > table", "table"},
        {"class Holder < int >", "Holder"},
        {"typedef std::map<int, std::string> Map", "Map"},
        {"int a->b", "b"},
        {"std::function < void (int) > onChange", "onChange"},
        {"std::map < int, std::function < bool () >> handlers", "handlers"},
        {"std::vector < int > (*make)(int)", "make"},
        {"x", "x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.name, Symbol::nameFromDeclaration(c.decl)) << c.decl;
}

// Malformed text yields some name and, under the sanitizers, reads nothing
// outside the text.
TEST(SymbolName, MalformedTextStaysInsideTheText)
{
    const char* cases[] = {"]",          ">",
                           "int a ]",    "[",
                           "<",          "(",
                           "((",         "(*",
                           "( *",        "=",
                           "a =",        "= a",
                           "::",         ":x",
                           "~",          "]]",
                           "a>",         "->",
                           "x[",         "template",
                           "template <", "template < class T",
                           "operator ",  " ",
                           "\t\n",       "a::",
                           "::~"};
    for (const char* decl : cases)
    {
        const std::string name = Symbol::nameFromDeclaration(decl);
        EXPECT_LE(name.size(), std::string(decl).size()) << decl;
    }
    EXPECT_EQ("", Symbol::nameFromDeclaration("]"));
    EXPECT_EQ("", Symbol::nameFromDeclaration("int a ]"));
    EXPECT_THROW(Symbol::nameFromDeclaration(""), Kivo::AssertionViolationException);
}

TEST(SymbolName, ContainsWordNeedsBlankAfterAndBlankOrStartBefore)
{
    const struct
    {
        const char* text;
        const char* word;
        bool found;
    } cases[] = {
        {"static int x", "static", true},
        {"const static int", "static", true},
        {"int static", "static", false},
        {"nonstatic int", "static", false},
        {"\tstatic int", "static", false},
        {"static\tint", "static", false},
        {"", "static", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.found, Symbol::containsWord(c.text, c.word)) << c.text;
}

TEST(Symbol, FullNameAndDocumentation)
{
    NameSpace top("Top", nullptr);
    NameSpace* pInner = new NameSpace("Inner", &top);
    Variable* pVar = new Variable("int member", pInner);
    EXPECT_EQ("Top::Inner::member", pVar->fullName());

    NameSpace unnamed;
    Variable* pPlain = new Variable("int x", &unnamed);
    EXPECT_EQ("x", pPlain->fullName());

    EXPECT_EQ(-1, pVar->lineNumber());
    EXPECT_EQ(Symbol::ACCESS_PUBLIC, pVar->access());
    pVar->addDocumentation("first");
    pVar->addDocumentation("second");
    EXPECT_EQ("first\nsecond", pVar->documentation());
    EXPECT_NE(pVar->id(), pPlain->id());

    pVar->attributes().set("remote", "");
    Attributes replaced;
    replaced.set("oneway", "true");
    pPlain->setAttributes(replaced);
    replaced.clear();
    EXPECT_TRUE(pVar->attributes().contains("remote"));
    EXPECT_TRUE(pPlain->attributes().getBool("oneway"));
}

TEST(Symbol, DeletingASymbolTakesItOutOfItsScope)
{
    NameSpace scope("S", nullptr);
    new Variable("int kept", &scope);
    std::unique_ptr<Variable> pGone(new Variable("int gone", &scope));
    pGone.reset();
    EXPECT_EQ(nullptr, scope.lookup("gone"));
    EXPECT_NE(nullptr, scope.lookup("kept"));
}

TEST(Attributes, GettersAndDefaults)
{
    Attributes attrs;
    attrs.set("flag", "");
    attrs.set("no", "no");
    attrs.set("zero", "0");
    attrs.set("off", "false");
    attrs.set("count", "42");
    attrs.set("text", "abc");

    const struct
    {
        const char* name;
        bool value;
    } bools[] = {{"flag", true}, {"no", true}, {"zero", true}, {"off", false}};
    for (const auto& b : bools)
        EXPECT_EQ(b.value, attrs.getBool(b.name)) << b.name;

    EXPECT_EQ(42, attrs.getInt("count"));
    EXPECT_EQ(7, attrs.getInt("missing", 7));
    EXPECT_THROW(attrs.getInt("text"), Kivo::SyntaxException);
    EXPECT_EQ("abc", attrs.getString("text"));
    EXPECT_EQ("dflt", attrs.getString("missing", "dflt"));
    EXPECT_TRUE(attrs.getBool("missing", true));
    try
    {
        attrs.getString("missing");
        FAIL() << "no exception";
    }
    catch (const Kivo::NotFoundException& exc)
    {
        EXPECT_EQ("missing", exc.message());
    }
    EXPECT_THROW(attrs.getBool("missing"), Kivo::NotFoundException);
    EXPECT_THROW(attrs.getInt("missing"), Kivo::NotFoundException);

    Attributes copy;
    copy = attrs;
    attrs.remove("text");
    attrs.remove("never there");
    EXPECT_FALSE(attrs.contains("text"));
    EXPECT_TRUE(copy.contains("text"));
    EXPECT_EQ("", copy["new"]);
    EXPECT_TRUE(copy.contains("new"));

    std::string names;
    for (const auto& entry : copy)
        names += entry.first + " ";
    EXPECT_EQ("count flag new no off text zero ", names);
}
