/*
 * Checks the text helpers of Utility, mostly by comparing their output byte for byte with literal
 * strings. The printing helpers write into string streams, while the symbol-based ones work on
 * small trees built by hand from declaration text, without parsing any source. Tables of cases
 * pair an input with its expected result, and failure tests also check what is left behind after
 * an exception. The tests build their own symbols and streams, so they don't depend on each
 * other's order.
 */
#include "kivo/codegeneration/utility.h"

#include "kivo/codegeneration/codegenerator.h"
#include "kivo/cppparser/attributesparser.h"
#include "kivo/cppparser/function.h"
#include "kivo/cppparser/struct.h"
#include "kivo/cppparser/typedef.h"
#include "kivo/exception.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <sstream>

using namespace Kivo::CppParser;
using Kivo::CodeGeneration::Utility;

TEST(CodeUtility, BannerBytes)
{
    const struct
    {
        const char* library;
        const char* package;
        const char* module;
        const char* copyright;
        const char* expected;
    } cases[] = {
        {"", "", "", "",
         "//\n// Svc.h\n//\n//\n// This file has been generated.\n"
         "// Warning: All changes to this will be lost when the file is re-generated.\n//\n\n\n"},
        {"Lib", "Pkg", "Svc", " (c) Someone \nAll rights\n",
         "//\n// Svc.h\n//\n// Library: Lib\n// Package: Pkg\n// Module:  Svc\n//\n"
         "// This file has been generated.\n"
         "// Warning: All changes to this will be lost when the file is re-generated.\n"
         "//\n// (c) Someone\n// All rights\n// \n//\n\n\n"},
    };
    for (const auto& c : cases)
    {
        std::ostringstream out;
        Utility::writeFileHeader(out, "Svc.h", c.library, c.package, c.module, c.copyright, false);
        EXPECT_EQ(c.expected, out.str());
    }

    // With the last argument true the banner carries the current time, which can't be compared
    // with a fixed string. The pattern therefore checks only the digit layout, the UTC suffix and
    // the closing period.
    std::ostringstream dated;
    Utility::writeFileHeader(dated, "Svc.h", "", "", "", "", true);
    EXPECT_TRUE(std::regex_search(
        dated.str(), std::regex("// This file has been generated on "
                                "[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} UTC\\.\n")))
        << dated.str();
}

// A line break inside a value would end the // comment and turn the rest into live code, as
// "#define X" would here. Such values must be refused.
TEST(CodeUtility, CommentValuesCannotEndTheLine)
{
    std::ostringstream out;
    EXPECT_THROW(Utility::writeFileHeader(out, "Svc.h\n#define X", "", "", "", "", false),
                 Kivo::InvalidArgumentException);
    EXPECT_THROW(Utility::writeFileHeader(out, "Svc.h", "", "", "Mod\r", "", false),
                 Kivo::InvalidArgumentException);
    EXPECT_THROW(Utility::writeFileHeader(out, "Svc.h", "", "", "", "ok\nbad\x01", false),
                 Kivo::InvalidArgumentException);
    Attributes attrs;
    attrs.set("name", "a\nb");
    EXPECT_THROW(Utility::writeAttributes(out, attrs, 0), Kivo::InvalidArgumentException);
    // One stream is shared by all the failing calls, so this proves that none of them wrote
    // partial output before throwing.
    EXPECT_EQ("", out.str());
}

// Appends the output of many small helpers to one stream and compares the total, so a stray or
// lost byte anywhere fails the single check at the end.
TEST(CodeUtility, SmallPiecesBytes)
{
    std::ostringstream out;
    Utility::writeIncludeGuard(out, "", "Svc");
    Utility::writeIncludeGuard(out, "Lib", "Svc");
    Utility::writeIncludeLine(out, "", "a.h");
    Utility::writeIncludeLine(out, "Net/Dev", "a.h");
    // The blank in "A:: B" must not reach the output: two nested name spaces are opened, and the
    // matching end call writes two closing braces. The empty name below opens nothing.
    Utility::writeNameSpaceBegin(out, "A:: B");
    Utility::writeNameSpaceEnd(out, "A::B");
    Utility::writeNameSpaceBegin(out, "");
    Utility::writeClassHead(out, "Lib", "Svc");
    Utility::writeClassHead(out, "", "Svc");
    // The first three values give public, protected and private; the out-of-range 7 falls back to
    // private.
    for (int access : {0, 1, 2, 7})
    {
        Utility::writeAccess(out, access);
        out << "|";
    }
    // Empty documentation still produces one "/// " line. In the next call the level 1 becomes one
    // tab, the blanks around "one" are trimmed, and the trailing line end gives an extra empty
    // comment line.
    Utility::writeDocumentation(out, "", 0);
    Utility::writeDocumentation(out, "  one \ntwo\n", 1);
    // The flag decides whether a line end follows each entry: true gives "x\ny\n", false gives
    // "xy".
    Utility::writeLines(out, {"x", "y"}, true);
    Utility::writeLines(out, {"x", "y"}, false);
    EXPECT_EQ("#ifndef Svc_INCLUDED\n#define Svc_INCLUDED\n\n\n"
              "#ifndef Lib_Svc_INCLUDED\n#define Lib_Svc_INCLUDED\n\n\n"
              "#include \"a.h\"\n#include \"Net/Dev/a.h\"\n"
              "namespace A {\nnamespace B {\n}\n}\n"
              "class Lib_API Svc\n{\nclass Svc\n{\n"
              "public|protected|private|private|"
              "/// \n\t/// one\n\t/// two\n\t/// \n"
              "x\ny\nxy",
              out.str());
}

// Written annotations must be readable by AttributesParser. Values are chosen by how they have to
// be written: an empty one becomes a bare flag, braced text stays raw, and plain_1 needs no
// quotes. Text with blanks is quoted, as is 1.5, because the parser's grammar takes identifiers
// and integers but no floating-point literals.
TEST(CodeUtility, AttributeLinesReadBackThroughTheAnnotationParser)
{
    Attributes attrs;
    attrs.set("name", "");
    attrs.set("a", "{x = 1}");
    attrs.set("b", "some text");
    attrs.set("c", "say \"hi\" \\ there");
    attrs.set("d", "1.5");
    attrs.set("e", "plain_1");
    std::ostringstream out;
    Utility::writeAttributes(out, attrs, 1);
    // Attributes iterates over a sorted map, so the flag "name" comes last although it was set
    // first.
    EXPECT_EQ(
        "\t//@ a={x = 1}\n\t//@ b=\"some text\"\n\t//@ c=\"say \\\"hi\\\" \\\\ there\"\n\t//@ d=\"1.5\"\n"
        "\t//@ e=plain_1\n\t//@ name\n",
        out.str());

    std::string text;
    std::istringstream lines(out.str());
    // Removes the indentation and the marker, since the parser expects only the annotation text.
    // The 4 is the length of "//@ " with its blank.
    for (std::string line; std::getline(lines, line);)
        text += line.substr(line.find("//@ ") + 4) + "\n";
    Attributes readBack;
    std::istringstream in(text);
    AttributesParser(readBack, in).parse();
    // The braced value doesn't come back as text: the parser stores "a" as an empty flag and its
    // content as the nested name a.x, so the expectation is adjusted before comparing.
    Attributes expected(attrs);
    expected.set("a", "");
    expected.set("a.x", "1");
    EXPECT_EQ(expected.getString("c"), readBack.getString("c"));
    // Flattening both maps into strings compares names and values together and lets a failure
    // print the full contents.
    std::string all, allExpected;
    for (const auto& entry : readBack)
        all += entry.first + "=" + entry.second + ";";
    for (const auto& entry : expected)
        allExpected += entry.first + "=" + entry.second + ";";
    EXPECT_EQ(allExpected, all);
}

TEST(CodeUtility, IncludePaths)
{
    // The part after the include directory is kept, with backslashes turned into slashes. When
    // several directories qualify the last one counts, so the path ending in inner/include/Q/A.h
    // gives Q/A.h. Without such a directory, as in a/b/A.h, only the file name remains. Flat mode
    // always reduces the path to the file name.
    const struct
    {
        const char* path;
        bool flat;
        const char* expected;
    } cases[] = {
        {"src/include/Net/Dev/Svc.h", false, "Net/Dev/Svc.h"},
        {"src\\include\\Net\\Dev\\Svc.h", false, "Net/Dev/Svc.h"},
        {"src/include/Net/Dev/Svc.h", true, "Svc.h"},
        {"MyIncludes/A.h", false, "A.h"},
        {"a/b/A.h", false, "A.h"},
        {"A.h", false, "A.h"},
        {"/x/Include/inner/include/Q/A.h", false, "Q/A.h"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Utility::includePath(c.path, c.flat)) << c.path;
    EXPECT_THROW(Utility::includePath("", false), Kivo::AssertionViolationException);
    EXPECT_EQ("Svc_INCLUDED", Utility::includeGuard("", "Svc"));
    EXPECT_EQ("Lib_Svc_INCLUDED", Utility::includeGuard("Lib", "Svc"));

    NameSpace app("App", nullptr);
    NameSpace* pNet = new NameSpace("Net", &app);
    Struct* pSvc = new Struct("class Svc", true, pNet);
    // Svc has no file name set yet, so the path is built from its name spaces: App::Net::Svc gives
    // App/Net/Svc.h.
    EXPECT_EQ("App/Net/Svc.h", Utility::includeFile(pSvc, false));
    pSvc->setFileName("/src/include/App/Net/Svc.h");
    EXPECT_EQ("App/Net/Svc.h", Utility::includeFile(pSvc, false));
    EXPECT_EQ("Svc.h", Utility::includeFile(pSvc, true));
}

TEST(CodeUtility, ClassDeclarations)
{
    NameSpace scope("Decl", nullptr);
    Struct* pPlain = new Struct("class Plain", true, &scope);
    Struct* pDerived = new Struct("class Derived", true, &scope);
    pDerived->addBase("Plain", Symbol::ACCESS_PUBLIC, false);
    // The last argument marks virtual inheritance, printed after the access as "protected virtual
    // Other". Other is declared nowhere, which shows that base names are printed without having to
    // be resolved.
    pDerived->addBase("Other", Symbol::ACCESS_PROTECTED, true);
    pDerived->setDocumentation(" First line.\n Second line.");
    pDerived->attributes().set("remote", "");
    Struct* pBox = new Struct("template <class T> class Box", true, &scope);
    // The documentation goes between the class head and the opening brace, and attributes go
    // before the head only when asked for. Box gets no Lib_API even though "Lib" is passed,
    // because the export macro is left out for templates.
    const struct
    {
        const Struct* pStruct;
        const char* api;
        bool attributes;
        const char* expected;
    } cases[] = {
        {pPlain, "", false, "class Plain\n{\n"},
        {pPlain, "Lib", false, "class Lib_API Plain\n{\n"},
        {pDerived, "Lib", true,
         "//@ remote\nclass Lib_API Derived: public Plain, protected virtual Other\n\t/// First line.\n\t/// "
         "Second "
         "line.\n{\n"},
        {pBox, "Lib", false, "template <class T> class Box\n{\n"},
    };
    for (const auto& c : cases)
    {
        std::ostringstream out;
        Utility::writeClassDeclaration(out, c.api, c.pStruct, c.attributes);
        EXPECT_EQ(c.expected, out.str());
    }
    EXPECT_EQ("template <class T>", Utility::templateDeclaration(pBox));
    EXPECT_FALSE(Utility::hasRemoteAttribute(pPlain));
    EXPECT_TRUE(Utility::hasRemoteAttribute(pDerived));
    (new Function("void call", pPlain))->attributes().set("remote", "");
    // One remote method is enough to make the class count as remote. The function registers itself
    // with Plain on construction, so the negative check above has to run first.
    EXPECT_TRUE(Utility::hasRemoteAttribute(pPlain));
}

TEST(CodeUtility, ResolveTypes)
{
    NameSpace app("App", nullptr);
    Struct* pFoo = new Struct("class Foo", true, &app);
    new Struct("class Bar", true, &app);
    new TypeDef("typedef Bar Alias", &app);
    // Loop1 and Loop2 name each other and Self names itself, so following them would never end.
    // They feed the two exception checks at the end of this test.
    new TypeDef("typedef Loop2 Loop1", &app);
    new TypeDef("typedef Loop1 Loop2", &app);
    new TypeDef("typedef Self Self", &app);
    // Puts a function called Foo inside class Foo, as a constructor would be. Looking up "Foo"
    // from that class must still give the type App::Foo and not this function.
    new Function("Foo", pFoo);
    // A null scope returns the text unchanged, and so does a name that isn't found, such as int.
    // Typedefs are followed to their target, also inside nested template arguments: Alias within
    // the map becomes App::Bar. A leading const is skipped for the lookup and kept in the result,
    // whereas "Foo const&" stays as written.
    const struct
    {
        const NameSpace* pScope;
        const char* type;
        const char* expected;
    } cases[] = {
        {nullptr, "Foo", "Foo"},
        {&app, "const Foo&", "const App::Foo&"},
        {&app, "int", "int"},
        {&app, "Foo *", "App::Foo*"},
        {&app, "Foo const&", "Foo const&"},
        {&app, "std::vector<Foo>", "std::vector < App::Foo >"},
        {&app, "std::map<Foo, std::vector<Alias> >", "std::map < App::Foo, std::vector < App::Bar > >"},
        {&app, "Alias*", "App::Bar*"},
        {pFoo, "Foo", "App::Foo"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Utility::resolveType(c.pScope, c.type)) << c.type;
    // The trailing name is set apart and only the type before it is resolved. A single word, as in
    // the next check, is taken as the type itself.
    EXPECT_EQ("const App::Foo& value", Utility::resolveDeclaration(&app, "const Foo& value"));
    EXPECT_EQ("App::Foo", Utility::resolveDeclaration(&app, "Foo"));
    EXPECT_THROW(Utility::resolveType(&app, "Loop1"), Kivo::CircularReferenceException);
    EXPECT_THROW(Utility::resolveType(&app, "const Self&"), Kivo::CircularReferenceException);
}

TEST(CodeUtility, OpenFilesNamesTheFailingPathAndLeavesNoHalfPair)
{
    const std::string dir = ::testing::TempDir();
    const std::string base = dir + "/codeutility_open";
    std::ofstream header, source;
    Utility::openFiles(base, header, source);
    EXPECT_TRUE(header.is_open());
    EXPECT_TRUE(source.is_open());
    header.close();
    source.close();
    std::remove((base + ".h").c_str());
    std::remove((base + ".cpp").c_str());

    std::ofstream h2, s2;
    try
    {
        Utility::openFiles(dir + "/missing-dir/x", h2, s2);
        // FAIL returns from the test instead of throwing, so the handler below can't swallow it.
        FAIL() << "no exception";
    }
    catch (const Kivo::OpenFileException& exc)
    {
        // Neither file can be created in the missing directory, and the message names the header,
        // so the header is the one tried first.
        EXPECT_NE(std::string::npos, exc.displayText().find("missing-dir/x.h"));
    }

    // The source path is a directory: the header must not stay behind.
    const std::string blocked = dir + "/codeutility_blocked";
    // A directory occupying the .cpp path lets the header open but makes the source fail. ASSERT
    // ends the test if the setup didn't work, as the checks below would then prove nothing.
    ASSERT_EQ(0, system(("mkdir -p '" + blocked + ".cpp'").c_str()));
    std::ofstream h3, s3;
    EXPECT_THROW(Utility::openFiles(blocked, h3, s3), Kivo::OpenFileException);
    EXPECT_FALSE(h3.is_open());
    // A closed stream alone isn't enough: the header file already created on disk must be gone
    // too, so it is probed by opening it for reading.
    std::ifstream probe(blocked + ".h");
    EXPECT_FALSE(probe.good());
    system(("rmdir '" + blocked + ".cpp'").c_str());
}

// Covers four kinds of base class. Known has a file name and yields Bases/Known.h, std::map<int,
// int> becomes the system include map, the undeclared Base is assumed to be in the class's own
// library and gives Lib/Base.h, and A::B turns its qualifier into a directory, A/B.h.
TEST(CodeUtility, BaseIncludes)
{
    NameSpace scope("Bases", nullptr);
    Struct* pKnown = new Struct("class Known", true, &scope);
    pKnown->setFileName("src/include/Bases/Known.h");
    Struct* pClass = new Struct("class Svc", true, &scope);
    pClass->setLibrary("Lib");
    pClass->addBase("Known", Symbol::ACCESS_PUBLIC, false);
    pClass->addBase("std::map<int, int>", Symbol::ACCESS_PUBLIC, false);
    pClass->addBase("Base", Symbol::ACCESS_PUBLIC, false);
    pClass->addBase("A::B", Symbol::ACCESS_PUBLIC, false);
    // Connects the base named Known with its Struct, whose file name then supplies the include
    // path.
    pClass->resolveBases();

    // A generator whose overrides do nothing, because the result is read from the include sets
    // kept by CodeGenerator and not from any written output.
    struct Collect : Kivo::CodeGeneration::CodeGenerator
    {
        Collect() : CodeGenerator("", "", false, "") {}
        void beginFile(const Struct*, const std::string&, const std::string&, const std::string&) override {}
        void endFile() override {}
        void writeInclude(const std::string&, bool) override {}
        void writeSystemInclude(const std::string&) override {}
        void beginNameSpace(const std::string&) override {}
        void writeFwdDecls(const FwdDecls&) override {}
        void endNameSpace(const std::string&) override {}
        void beginClass(const Struct*, const Properties&) override {}
        void endClass() override {}
        void beginMethod(const Function*, const Properties&) override {}
        void writeMethodImplementation(const std::string&) override {}
        void writeImplementation(const std::string&) override {}
        void endMethod(const Function*, const Properties&) override {}
        void beginVariables() override {}
        void writeVariable(const Variable*) override {}
        void writeTypeDef(const TypeDef*) override {}
        void endVariables() override {}
    } gen;
    Utility::handleBaseIncludes(pClass, gen);
    // The sets ignore the order in which bases were added. The extra parentheses keep the macro
    // from splitting its arguments at the commas inside the braces.
    EXPECT_EQ((std::set<std::string>{"A/B.h", "Bases/Known.h", "Lib/Base.h"}), gen.includes());
    EXPECT_EQ((std::set<std::string>{"map"}), gen.systemIncludes());
}
