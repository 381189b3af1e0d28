/*
 * Builds parameters, variables, typedefs and functions from declaration text and compares the
 * parts derived from it, such as name, type, flags, default value, return type and signature.
 * Tables of cases drive the larger tests. Symbols made with a scope enter themselves in it, so a
 * later lookup or type check on that scope finds them.
 */
#include "kivo/cppparser/function.h"
#include "kivo/cppparser/parameter.h"
#include "kivo/cppparser/struct.h"
#include "kivo/cppparser/typedef.h"
#include "kivo/cppparser/variable.h"

#include "kivo/exception.h"

#include <gtest/gtest.h>

#include <memory>

using namespace Kivo::CppParser;

namespace
{

// Bits local to this test that pack four yes/no answers of a parameter into one int, so that a
// table row needs a single number: "const std::string&" gives CONST | REF, or 3.
enum ParamFlags
{
    CONST = 1,
    REF = 2,
    PTR = 4,
    DEFAULT = 8
};

int paramFlags(const Parameter& p)
{
    return (p.isConst() ? CONST : 0) | (p.isReference() ? REF : 0) | (p.isPointer() ? PTR : 0) |
           (p.hasDefaultValue() ? DEFAULT : 0);
}

} // namespace

TEST(Parameter, FromParameterText)
{
    const struct
    {
        const char* text;
        const char* name; // null: a generated name
        const char* type;
        int flags;
        const char* defaultValue;
        // Text inside the parentheses of the default value, "1, 2" for Foo(1, 2), or the value
        // itself when it has none, as "5". A null marks a text whose constructor must throw.
        const char* defaultContent;
    } cases[] = {
        {"const std::string&", nullptr, "std::string", CONST | REF, "", ""},
        {"int", "int", "int", 0, "", ""},
        {"char* buf", "buf", "char", PTR, "", ""},
        {"int x = 5", "x", "int", DEFAULT, "5", "5"},
        {"const Foo& f = Foo(1, 2)", "f", "Foo", CONST | REF | DEFAULT, "Foo(1, 2)", "1, 2"},
        {"std::vector < int >", nullptr, "std::vector < int >", 0, "", ""},
        {"const char * const * names", "names", "char * const", CONST | PTR, "", ""},
        {"int a = (", "a", "int", DEFAULT, "(", nullptr},
    };
    for (const auto& c : cases)
    {
        // Must leave the round here: the constructor is expected to throw, and the null could not
        // be compared with a std::string below.
        if (!c.defaultContent)
        {
            EXPECT_THROW(Parameter(c.text, nullptr), Kivo::SyntaxException) << c.text;
            continue;
        }
        Parameter param(c.text, nullptr);
        if (c.name)
            EXPECT_EQ(c.name, param.name()) << c.text;
        else
            EXPECT_EQ("param", param.name().substr(0, 5)) << c.text;
        EXPECT_EQ(c.type, param.type()) << c.text;
        EXPECT_EQ(c.flags, paramFlags(param)) << c.text;
        EXPECT_EQ(c.defaultValue, param.defaultValue()) << c.text;
        EXPECT_EQ(c.defaultContent, param.defaultContent()) << c.text;
        EXPECT_EQ(nullptr, param.nameSpace());
    }
}

// The generated number counts across the process: compare consecutive ones.
TEST(Parameter, UnnamedParametersAreNumberedInOrder)
{
    Parameter first("const Foo &", nullptr);
    Parameter second("int*", nullptr);
    // The prefix "param" has five characters, so the rest is the number: after "param7" the second
    // parameter must be "param8". No other unnamed parameter may be created between the two.
    const int n = std::stoi(first.name().substr(5));
    EXPECT_GE(n, 1);
    EXPECT_EQ("param" + std::to_string(n + 1), second.name());
    EXPECT_EQ("const Foo & " + first.name(), first.declaration());
}

TEST(Parameter, VectorTypes)
{
    NameSpace scope("S", nullptr);
    new TypeDef("typedef std::vector<int> Ints", &scope);
    new TypeDef("typedef int Plain", &scope);
    // A typedef that names itself: following it must end with false, not go round for ever.
    new TypeDef("typedef Loop Loop", &scope);
    const struct
    {
        const char* type;
        bool isVector;
    } cases[] = {{"std::vector<int>", true}, {"Ints", true},  {"const Ints", true},
                 {"Plain", false},           {"Loop", false}, {"Unknown", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.isVector, Parameter::isVectorType(c.type, &scope)) << c.type;
    // Without a scope the typedef cannot be looked up, so the same name that was a vector above is
    // not one here.
    EXPECT_FALSE(Parameter::isVectorType("Ints", nullptr));
}

TEST(Variable, FromDeclarationText)
{
    NameSpace scope("S", nullptr);
    const struct
    {
        const char* decl;
        const char* name;
        int flags;
        bool isPointer;
        // The type without flag words, pointer sign, array bounds or initializer: "const char*
        // name" gives "char", with the pointer recorded in isPointer.
        const char* type;
    } cases[] = {
        {"static int count", "count", Variable::VAR_STATIC, false, "int"},
        {"const char* name", "name", Variable::VAR_CONST, true, "char"},
        {"mutable std::string cache", "cache", Variable::VAR_MUTABLE, false, "std::string"},
        {"static volatile int flag", "flag", Variable::VAR_STATIC | Variable::VAR_VOLATILE, false, "int"},
        {"int values [ 4 ]", "values", 0, false, "int"},
        {"std::map < int , int > table = { }", "table", 0, false, "std::map < int , int >"},
    };
    for (const auto& c : cases)
    {
        Variable* pVar = new Variable(c.decl, &scope);
        EXPECT_EQ(c.name, pVar->name()) << c.decl;
        EXPECT_EQ(c.flags, pVar->flags()) << c.decl;
        EXPECT_EQ(c.isPointer, pVar->isPointer()) << c.decl;
        EXPECT_EQ(c.type, pVar->type()) << c.decl;
        EXPECT_EQ(Symbol::KIND_VARIABLE, pVar->kind());
    }
}

TEST(TypeDef, BaseType)
{
    NameSpace scope("S", nullptr);
    const struct
    {
        const char* decl;
        const char* name;
        // For a typedef, the text between the keyword and the name with its inner blanks kept; for
        // a using alias, the whole declaration.
        const char* baseType;
    } cases[] = {
        {"typedef std::map<int, std::string> Map", "Map", "std::map<int, std::string>"},
        {"typedef unsigned   int UInt", "UInt", "unsigned   int"},
        {"using X = int", "X", "using X = int"},
    };
    for (const auto& c : cases)
    {
        TypeDef* pType = new TypeDef(c.decl, &scope);
        EXPECT_EQ(c.name, pType->name()) << c.decl;
        EXPECT_EQ(c.baseType, pType->baseType()) << c.decl;
    }
}

TEST(Function, FromDeclarationText)
{
    NameSpace scope("S", nullptr);
    Struct* pFoo = new Struct("class Foo", true, &scope);
    const struct
    {
        const char* decl;
        NameSpace* pScope;
        int flags;
        const char* returnType;
        bool isConstructor;
        bool isDestructor;
        // In a class this is true for ordinary members, static ones included; a constructor or
        // destructor gives false here and in isFunction, which holds for the function outside a
        // class.
        bool isMethod;
        bool isFunction;
    } cases[] = {
        {"static int count", pFoo, Function::FUNC_STATIC, "int", false, false, true, false},
        {"template < class T > T get", &scope, Function::FUNC_TEMPLATE, "T", false, false, false, true},
        {"Foo", pFoo, 0, "", true, false, false, false},
        {"virtual ~Foo", pFoo, Function::FUNC_VIRTUAL, "", false, true, false, false},
        {"inline const std::string & name", pFoo, Function::FUNC_INLINE, "const std::string &", false, false,
         true, false},
        {"static inline virtual void all", pFoo,
         Function::FUNC_STATIC | Function::FUNC_INLINE | Function::FUNC_VIRTUAL, "void", false, false, true,
         false},
    };
    for (const auto& c : cases)
    {
        Function* pFunction = new Function(c.decl, c.pScope);
        EXPECT_EQ(c.flags, pFunction->flags()) << c.decl;
        EXPECT_EQ(c.returnType, pFunction->returnType()) << c.decl;
        EXPECT_EQ(c.isConstructor, pFunction->isConstructor()) << c.decl;
        EXPECT_EQ(c.isDestructor, pFunction->isDestructor()) << c.decl;
        EXPECT_EQ(c.isMethod, pFunction->isMethod()) << c.decl;
        EXPECT_EQ(c.isFunction, pFunction->isFunction()) << c.decl;
    }
    // The cast is valid because the first case entered "count" in Foo as a Function. Its signature
    // drops "static".
    Function* pCount = static_cast<Function*>(pFoo->lookup("count"));
    EXPECT_EQ("int count()", pCount->signature());
    EXPECT_EQ(nullptr, pCount->overriddenFunction());
    EXPECT_THROW(Function("int f", nullptr), Kivo::NullPointerException);
    EXPECT_THROW(new Function("template T broken", &scope), Kivo::SyntaxException);
}

TEST(Function, SettersSignatureAndText)
{
    NameSpace scope("S", nullptr);
    Struct* pFoo = new Struct("class Foo", true, &scope);
    Function* pSet = new Function("virtual void set", pFoo);
    pSet->addParameter(new Parameter("int value", pSet));
    pSet->addParameter(new Parameter("const std::string & name", pSet));
    // A single word serves as type and as name, so no generated name turns up in the text form
    // below.
    pSet->addParameter(new Parameter("bool", pSet));
    pSet->makeConst();
    pSet->makeOverride();
    pSet->makeFinal();
    pSet->makeNoexcept();
    // The virtual bit comes from the declaration text, the other four from the setters.
    EXPECT_EQ(Function::FUNC_VIRTUAL | Function::FUNC_CONST | Function::FUNC_OVERRIDE | Function::FUNC_FINAL |
                  Function::FUNC_NOEXCEPT,
              pSet->flags());
    // The signature keeps parameter types and the trailing const, but leaves out parameter names,
    // virtual, override, final and noexcept.
    EXPECT_EQ("void set(int, const std::string &, bool) const", pSet->signature());
    EXPECT_EQ("virtual void set(\n\tint value\n\tconst std::string & name\n\tbool\n);", pSet->toString());
    EXPECT_EQ(3u, pSet->countParameters());
    EXPECT_THROW(pSet->addParameter(nullptr), Kivo::NullPointerException);
}
