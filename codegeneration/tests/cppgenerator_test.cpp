/*
 * Runs small class models through GeneratorEngine and CppGenerator and compares the C++ text that
 * lands in the header and source streams. The tests build a model inside a NameSpace, and most
 * pass it to generate(), which sets up the generator, registers the body callback and starts the
 * engine. The two streams live in an Output owned by the test, so the text can still be read after
 * generate() has returned and its generator is gone. Much of the comparison is exact, so
 * whitespace and member order are part of what is checked.
 */
#include "kivo/codegeneration/cppgenerator.h"

#include "kivo/codegeneration/generatorengine.h"
#include "kivo/cppparser/function.h"
#include "kivo/cppparser/struct.h"
#include "kivo/cppparser/typedef.h"
#include "kivo/cppparser/variable.h"
#include "kivo/exception.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Kivo::CppParser;
using Kivo::CodeGeneration::CodeGenerator;
using Kivo::CodeGeneration::CppGenerator;
using Kivo::CodeGeneration::GeneratorEngine;

namespace
{

// Builds a function under pClass and its parameters under the function, in the order given. The
// returned pointer is there for further setup, such as makeConst() or setAccess(); the callers
// don't delete it.
Function* method(const char* decl, Struct* pClass, std::initializer_list<const char*> params = {})
{
    Function* pFunction = new Function(decl, pClass);
    for (const char* param : params)
        pFunction->addParameter(new Parameter(param, pFunction));
    return pFunction;
}

// Puts the function's name into the generated body, so the expected text shows which call produced
// which definition. The line break in the text also shows that each line of a body is indented.
void body(const Function* pFunction, const Struct*, CodeGenerator& gen, void*)
{
    gen.writeMethodImplementation("// " + pFunction->name() + "\nreturn;");
}

struct Output
{
    std::ostringstream header;
    std::ostringstream source;
};

// The generator writes into the streams of out and is destroyed on return. With withBody set to
// false no callback is registered, so the definitions come out with empty braces.
void generate(const Struct* pClass, Output& out, const std::string& ns, const std::string& library,
              void (*setup)(CppGenerator&) = nullptr, bool withBody = true)
{
    CppGenerator gen(ns, library, true, "", out.header, out.source);
    // A time in the banner would differ from run to run and defeat the exact comparisons.
    gen.setWriteTimestamp(false);
    gen.setWriteAttributes(true);
    // setup runs after the fixed settings and before the engine starts, so what it adds is known
    // when the includes and constructors are written.
    if (setup)
        setup(gen);
    GeneratorEngine engine;
    if (withBody)
        engine.registerCallback(GeneratorEngine::ANY_METHOD, body);
    engine.generate(pClass, gen, nullptr);
}

// The part of the banner that doesn't depend on the class; the tests put the lines with file name
// and module in front of it.
const char* BANNER_TAIL =
    "//\n// This file has been generated.\n"
    "// Warning: All changes to this will be lost when the file is re-generated.\n//\n\n\n";

} // namespace

TEST(CppGenerator, WritesHeaderAndSourceOfAClass)
{
    NameSpace scope("Gen", nullptr);
    Struct* pBase = new Struct("class Base", true, &scope);
    // The first constructor shares the parameters count and name with the Svc constructor below,
    // which leads to Base(count, name) in its initialiser list. The second one, with other, has no
    // counterpart there.
    method("Base", pBase, {"int count", "const std::string& name"});
    method("Base", pBase, {"int other"});
    Struct* pClass = new Struct("class Svc", true, &scope);
    pClass->setFileName("/x/include/Gen/Svc.h");
    pClass->setDocumentation(" A service.");
    pClass->attributes().set("remote", "");
    pClass->addBase("Base", Symbol::ACCESS_PUBLIC, false);
    // addBase() was given only a name, so this has to follow it, at a point where Base already
    // exists in the scope.
    pClass->resolveBases();
    // The default value is written to the header as bool(true) and left out of the definition in
    // the source file.
    method("Svc", pClass, {"int count", "const std::string& name", "bool flag = true"});
    method("virtual ~Svc", pClass);
    Function* pGet = method("int get", pClass);
    pGet->makeConst();
    pGet->attributes().set("name", "Get Value");
    pGet->setDocumentation(" Returns it.");
    // A pure virtual method gets a declaration ending in = 0 and no definition, even though the
    // callback is registered for any method.
    method("virtual void pure", pClass)->makePureVirtual();
    // For an inline method the class holds a plain declaration, while the body follows the class
    // in the header and stays out of the source file.
    method("inline int fast", pClass, {"int x"});
    method("static void helper", pClass)->setAccess(Symbol::ACCESS_PROTECTED);
    // The variables cover the ways a member is initialised. _count takes the parameter count,
    // whose name matches without the underscore; _other has no match and becomes _other(); the
    // pointer _pBase becomes 0; the static _instances is left out of the list.
    new Variable("int _count", pClass);
    Variable* pFlag = new Variable("bool _flag", pClass);
    pFlag->setAccess(Symbol::ACCESS_PRIVATE);
    (new Variable("Base* _pBase", pClass))->setAccess(Symbol::ACCESS_PRIVATE);
    (new Variable("int _other", pClass))->setAccess(Symbol::ACCESS_PRIVATE);
    (new Variable("static int _instances", pClass))->setAccess(Symbol::ACCESS_PRIVATE);
    new TypeDef("typedef int Number", pClass);

    Output out;
    // A lambda converts to the plain function pointer that generate() expects only if it captures
    // nothing, so the variable reaches it through a static.
    static const Variable* pMapped = pFlag;
    generate(pClass, out, "App::Net", "Lib",
             [](CppGenerator& gen)
             {
                 // The explicit mapping wins over the name match: _flag is initialised with false
                 // although the constructor has a parameter called flag.
                 gen.addSimpleConstrMapping(pMapped, "false");
                 // The header only declares Far::Other, and the source file includes Other.h in
                 // its place.
                 gen.addFwdDecl("Other.h", "Other", "Far");
             });
    // Members are regrouped, not kept in creation order: the constructor, the destructor, then the
    // other public methods by name (fast, get, pure), then the protected helper. Variables follow
    // in a section of their own, which is why public: appears a second time. An access label is
    // written only where the access changes.
    EXPECT_EQ(std::string("//\n// Svc.h\n//\n// Module:  Svc\n") + BANNER_TAIL +
                  "#ifndef Lib_Svc_INCLUDED\n#define Lib_Svc_INCLUDED\n\n\n"
                  "#include \"Gen/Base.h\"\n"
                  "\n\n\n\nnamespace Far {\n\n\n"
                  "class Other;\n"
                  "\n\n} // namespace Far\n\n\n"
                  "\n\nnamespace App {\nnamespace Net {\n\n\n"
                  "//@ remote\n"
                  "class Lib_API Svc: public Base\n\t/// A service.\n{\n"
                  "public:\n"
                  "\ttypedef int Number;\n"
                  "\n"
                  "\tSvc(int count, const std::string& name, bool flag = bool(true));\n\n"
                  "\tvirtual ~Svc();\n\n"
                  "\tint fast(int x);\n\n"
                  "\t//@ name=\"Get Value\"\n"
                  "\tint get() const;\n\t\t/// Returns it.\n\n"
                  "\tvirtual void pure() = 0;\n\n"
                  "protected:\n"
                  "\tstatic void helper();\n\n"
                  "public:\n"
                  "\tint _count;\n"
                  "private:\n"
                  "\tbool _flag;\n"
                  "\tstatic int _instances;\n"
                  "\tint _other;\n"
                  "\tBase* _pBase;\n"
                  "};\n\n\n"
                  "inline int Svc::fast(int x)\n{\n\t// fast\n\treturn;\n}\n\n\n"
                  "} // namespace Net\n} // namespace App\n\n\n"
                  "#endif // Lib_Svc_INCLUDED\n\n",
              out.header.str());
    // The initialiser list starts with the base and then follows the order of the variables in the
    // header.
    EXPECT_EQ(std::string("//\n// Svc.cpp\n//\n// Module:  Svc\n") + BANNER_TAIL +
                  "#include \"Svc.h\"\n"
                  "#include \"Other.h\"\n"
                  "\n\nnamespace App {\nnamespace Net {\n\n\n"
                  "Svc::Svc(int count, const std::string& name, bool flag):\n"
                  "\tBase(count, name),\n"
                  "\t_count(count),\n"
                  "\t_flag(false),\n"
                  "\t_other(),\n"
                  "\t_pBase(0)\n{\n\t// Svc\n\treturn;\n}\n\n\n"
                  "Svc::~Svc()\n{\n\t// ~Svc\n\treturn;\n}\n\n\n"
                  "int Svc::get() const\n{\n\t// get\n\treturn;\n}\n\n\n"
                  "void Svc::helper()\n{\n\t// helper\n\treturn;\n}\n\n\n"
                  "} // namespace Net\n} // namespace App\n\n",
              out.source.str());
}

TEST(CppGenerator, ConstructorInitialiserListShapes)
{
    NameSpace scope("Init", nullptr);
    Struct* pEmpty = new Struct("class Empty", true, &scope);
    method("Empty", pEmpty);
    Struct* pOnlyBase = new Struct("class OnlyBase", true, &scope);
    // Unknown names no class in the scope, so there are no constructors to compare with; the base
    // is still initialised, with an empty argument list.
    pOnlyBase->addBase("Unknown", Symbol::ACCESS_PUBLIC, true);
    method("OnlyBase", pOnlyBase);
    const struct
    {
        const Struct* pClass;
        const char* head;
        const char* definition;
    } cases[] = {
        {pEmpty, "class Empty\n{\npublic:\n", "Empty::Empty()\n{\n}\n\n\n"},
        {pOnlyBase, "class OnlyBase: public virtual Unknown\n{\npublic:\n",
         "OnlyBase::OnlyBase():\n\tUnknown()\n\n{\n}\n\n\n"},
    };
    for (const auto& c : cases)
    {
        Output out;
        // Empty namespace and library names remove the namespace blocks and the guard prefix,
        // leaving for example Empty_INCLUDED.
        generate(c.pClass, out, "", "", nullptr, false);
        const std::string source = out.source.str();
        EXPECT_NE(std::string::npos, source.find(std::string("\n\n") + c.definition)) << source;
        EXPECT_NE(std::string::npos, out.header.str().find(c.head));
        EXPECT_NE(std::string::npos, out.header.str().find("#ifndef " + c.pClass->name() + "_INCLUDED\n"));
    }
}

TEST(CppGenerator, TemplateClassIsWrittenIntoTheHeaderAlone)
{
    NameSpace scope("Tmpl", nullptr);
    Struct* pBox = new Struct("template <class T> class Box", true, &scope);
    method("void put", pBox, {"const T& value"});
    Output out;
    // Being static, the counter can be used in the lambda without a capture.
    static int calls = 0;
    {
        // The inner block ends the generator's life before the streams are compared.
        CppGenerator gen("", "Lib", true, "", out.header, out.source);
        gen.setWriteTimestamp(false);
        // With no source file to hold the include, Item.h is included by the header itself and no
        // forward declaration of Item is written.
        gen.addFwdDecl("Item.h", "Item", "");
        GeneratorEngine engine;
        engine.registerCallback("put",
                                [](const Function*, const Struct*, CodeGenerator& g, void*)
                                {
                                    // Text passed to writeMethodImplementation() is indented to
                                    // fit the body inside the class, whereas writeImplementation()
                                    // copies its line without indentation.
                                    g.writeMethodImplementation("_v = value;\n++calls;");
                                    g.writeImplementation("// raw");
                                    ++calls;
                                });
        engine.generate(pBox, gen, nullptr);
    }
    EXPECT_EQ(1, calls);
    EXPECT_EQ("", out.source.str());
    EXPECT_EQ(std::string("//\n// Box.h\n//\n// Module:  Box\n") + BANNER_TAIL +
                  "#ifndef Lib_Box_INCLUDED\n#define Lib_Box_INCLUDED\n\n\n"
                  "#include \"Item.h\"\n"
                  "\n\n"
                  "template <class T> class Box\n{\npublic:\n"
                  "\tvoid put(const T& value)\n\t{\n\t\t_v = value;\n\t\t++calls;\n// raw\n\t}\n\n"
                  "};\n\n\n\n\n"
                  "#endif // Lib_Box_INCLUDED\n\n",
              out.header.str());
}

TEST(CppGenerator, ForwardDeclarationsAlreadyIncludedAreSkipped)
{
    std::ostringstream header, source;
    CppGenerator gen("", "", true, "", header, source);
    // A.h is included here first, so the forward declaration of A is dropped from both streams.
    // The remaining two are ordered by namespace, M before N, and the source includes follow that
    // same order.
    gen.addInclude("A.h");
    gen.addFwdDecl("A.h", "A", "N");
    gen.addFwdDecl("B.h", "B", "N");
    gen.addFwdDecl("C.h", "C", "M");
    gen.writeIncludes();
    EXPECT_EQ("#include \"A.h\"\n\n\n\n\nnamespace M {\n\n\nclass C;\n\n\n} // namespace M\n\n\n"
              "\n\nnamespace N {\n\n\nclass B;\n\n\n} // namespace N\n\n\n",
              header.str());
    EXPECT_EQ("#include \"C.h\"\n#include \"B.h\"\n", source.str());
}

TEST(CppGenerator, MisuseIsAnAssertion)
{
    std::ostringstream header, source;
    CppGenerator gen("", "", true, "", header, source);
    // No method has been begun at this point, so there is no definition the text could belong to.
    EXPECT_THROW(gen.writeMethodImplementation("x"), Kivo::AssertionViolationException);
    NameSpace scope("Special", nullptr);
    // The guard name must be a valid identifier: each run of spaces, colons and angle brackets
    // turns into one underscore, and none is left over at the end, giving Holder_Kivo_Item.
    Struct* pSpecialized = new Struct("template < > class Holder < Kivo::Item >", true, &scope);
    Output out;
    generate(pSpecialized, out, "", "");
    EXPECT_NE(std::string::npos, out.header.str().find("#ifndef Holder_Kivo_Item_INCLUDED\n"));
}
